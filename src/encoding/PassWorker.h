#pragma once

#include "encoding/EncodedDocument.h"
#include "platform/editor/PositionIndex.h"

#include <QByteArrayView>

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace encoding {

// Runs a pass on worker threads, written in place: each worker first counts
// its share's blocks; once the caller has given the room for the whole
// result (place), each writes its blocks there, and the caller takes them in
// order where they lie, with the counts an editor's position index needs,
// made on the worker while the block is in its cache. The pass's input must
// stay unchanged until the workers have ended (stop, or next answering
// false).
class PassWorker {
public:
    using SharedSizes = std::function<PassResult(Share share, const BlockSized& sized, const GoOn& goOn)>;
    using PlacedPass = std::function<PassResult(Share share, const Place& place, const NumberedSink& sink)>;

    PassWorker(SharedSizes sizes, PlacedPass pass, int workers);
    // Stops the pass.
    ~PassWorker();
    PassWorker(const PassWorker&) = delete;
    PassWorker& operator=(const PassWorker&) = delete;

    // Waits at most `waitMs` for every share's count; true once all are in or
    // the pass ended first, with `bytes` then the whole result's size or -1
    // when it is not known.
    bool resultSize(qint64& bytes, int waitMs);
    // Once resultSize has given the size: `room` holds that many bytes, and
    // the workers go on to write the blocks there.
    void place(char* room);
    // Hands the next block to `take`, waiting at most `waitMs` for it; false
    // once every worker has ended and no further block follows (after a
    // refusal or a failure the blocks behind it never come).
    using CountedTake = std::function<void(QByteArrayView block, const platform::PositionIndex::CountedPiece& counted)>;
    bool next(const CountedTake& take, int waitMs);
    // Asks every worker to stop and waits for their end; from any thread.
    void stop();
    // How the pass ended, once next has answered false: a failure of any
    // share is thrown here, on the caller's thread; otherwise a refusal
    // comes before a stop, and a stop before the end.
    PassResult result() const;

private:
    using Sized = std::vector<std::pair<qsizetype, qint64>>;
    PassResult placed(Share share, const SharedSizes& sizes, const PlacedPass& pass);
    bool handPlaced(qsizetype number, QByteArrayView block);
    void counted(const Sized& blocks, bool known);
    void ended(PassResult result, std::exception_ptr failure);

    std::mutex mutex_;
    // Held while the workers are joined: the window's thread and the thread
    // taking the blocks may both stop the pass.
    std::mutex joining_;
    std::condition_variable changed_;
    // Finished blocks by number, where they lie; the caller takes `taken_`
    // next.
    struct Block {
        QByteArrayView placed;
        platform::PositionIndex::CountedPiece counted;
    };
    std::map<qsizetype, Block> filled_;
    qsizetype taken_ = 0;
    // Shares whose size is still being counted, and the sum of the others
    // (-1 once one was not known).
    int sizing_ = 0;
    qint64 size_ = 0;
    // Each block's bytes, then where it begins in `room_`.
    std::vector<qint64> blockAt_;
    char* room_ = nullptr;
    bool stopping_ = false;
    int running_ = 0;
    PassResult result_ = PassResult::Done;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace encoding
