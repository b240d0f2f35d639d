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

    // The pass on one worker.
    explicit PassWorker(Pass pass);
    // `countBlocks`: each block comes with its counts (the counted next).
    // `size`: each worker first counts its share's bytes (see resultSize).
    PassWorker(SharedPass pass, int workers, bool countBlocks = false, SharedSize size = {});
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
    // Asks every worker to stop and waits for their end; from any thread.
    void stop();
    // How the pass ended, once next has answered false: a failure of any
    // share is thrown here, on the caller's thread; otherwise a refusal
    // comes before a stop, and a stop before the end.
    PassResult result() const;

private:
    bool hand(qsizetype number, QByteArrayView block);
    void counted(qint64 bytes);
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
    };
    std::map<qsizetype, Block> filled_;
    qsizetype taken_ = 0;
    qsizetype ahead_ = 0;
    std::vector<QByteArray> spare_;
    // Whether each block is counted for a position index.
    bool counting_ = false;
    // Shares whose size is still being counted, and the sum of the others
    // (-1 once one was not known).
    int sizing_ = 0;
    qint64 size_ = 0;
    bool stopping_ = false;
    int running_ = 0;
    PassResult result_ = PassResult::Done;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace encoding
