#pragma once

#include "encoding/EncodedDocument.h"
#include "platform/PositionIndex.h"

#include <QByteArray>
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

// Runs a pass on worker threads while the caller's thread puts its blocks
// where they belong and handles the window's events, so that the cipher and
// the copying into the editor overlap. A few block buffers go round between
// the threads: a worker waits while its block lies too far ahead of the
// caller, and no block costs fresh memory. The pass's input must stay
// unchanged until the workers have ended (stop, or next answering false).
class PassWorker {
public:
    using Pass = std::function<PassResult(const Sink& sink)>;
    // Called once on each worker with its share; the blocks of all shares
    // reach the caller in the order of their numbers.
    using SharedPass = std::function<PassResult(Share share, const NumberedSink& sink)>;

    // What a share's blocks will hold in all, counted by its worker before
    // it makes them; -1 when not known. `goOn` answers false once the pass
    // is stopped.
    using SharedSize = std::function<qint64(Share share, const GoOn& goOn)>;

    // A pass written in place: each worker first counts its share's blocks
    // with `sizes`; once the caller has given the room for the whole result
    // (place), each writes its blocks there with `pass`, and the caller
    // takes them in order where they lie.
    using SharedSizes = std::function<PassResult(Share share, const BlockSized& sized, const GoOn& goOn)>;
    using PlacedPass = std::function<PassResult(Share share, const Place& place, const NumberedSink& sink)>;

    // The pass on one worker.
    explicit PassWorker(Pass pass);
    // `countBlocks`: each block comes with its counts (the counted next).
    // `size`: each worker first counts its share's bytes (see resultSize).
    PassWorker(SharedPass pass, int workers, bool countBlocks = false, SharedSize size = {});
    // Each block comes with its counts.
    PassWorker(SharedSizes sizes, PlacedPass pass, int workers);
    // Stops the pass.
    ~PassWorker();
    PassWorker(const PassWorker&) = delete;
    PassWorker& operator=(const PassWorker&) = delete;

    // Hands the next block to `take`, waiting at most `waitMs` for it; false
    // once every worker has ended and no further block follows (after a
    // refusal or a failure the blocks behind it never come).
    bool next(const std::function<void(QByteArrayView block)>& take, int waitMs);
    // The same with each block's counts for an editor's position index,
    // worked out on the worker that made the block.
    using CountedTake = std::function<void(QByteArrayView block, const platform::PositionIndex::CountedPiece& counted)>;
    bool next(const CountedTake& take, int waitMs);
    // With a size counted: waits at most `waitMs` for every share's count;
    // true once all are in or the pass ended first, with `bytes` then the
    // whole result's size or -1 when it is not known. Without: true at once
    // with -1.
    bool resultSize(qint64& bytes, int waitMs);
    // Written in place, once resultSize has given the size: `room` holds
    // that many bytes, and the workers go on to write the blocks there.
    void place(char* room);
    bool inPlace() const { return inPlace_; }
    // Asks every worker to stop and waits for their end; from any thread.
    void stop();
    // How the pass ended, once next has answered false: a failure of any
    // share is thrown here, on the caller's thread; otherwise a refusal
    // comes before a stop, and a stop before the end.
    PassResult result() const;

private:
    using Sized = std::vector<std::pair<qsizetype, qint64>>;
    void start(int workers, const std::function<PassResult(Share share)>& work);
    PassResult placed(Share share, const SharedSizes& sizes, const PlacedPass& pass);
    bool hand(qsizetype number, QByteArrayView block);
    bool handPlaced(qsizetype number, QByteArrayView block);
    void counted(qint64 bytes);
    void counted(const Sized& blocks, bool known);
    void ended(PassResult result, std::exception_ptr failure);

    std::mutex mutex_;
    // Held while the workers are joined: the window's thread and the thread
    // taking the blocks may both stop the pass.
    std::mutex joining_;
    std::condition_variable changed_;
    // Finished blocks by number; the caller takes `taken_` next.
    struct Block {
        QByteArray bytes;
        platform::PositionIndex::CountedPiece counted;
        // Written in place: where it lies.
        QByteArrayView placed;
    };
    std::map<qsizetype, Block> filled_;
    qsizetype taken_ = 0;
    qsizetype ahead_ = 0;
    std::vector<QByteArray> spare_;
    // Whether each block is counted for a position index.
    bool counting_ = false;
    bool inPlace_ = false;
    // Shares whose size is still being counted, and the sum of the others
    // (-1 once one was not known).
    int sizing_ = 0;
    qint64 size_ = 0;
    // Written in place: each block's bytes, then where it begins in `room_`.
    std::vector<qint64> blockAt_;
    char* room_ = nullptr;
    bool stopping_ = false;
    int running_ = 0;
    PassResult result_ = PassResult::Done;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace encoding
