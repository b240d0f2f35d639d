#pragma once

#include "encoding/EncodedDocument.h"

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace encoding {

// Runs a pass on a worker thread while the caller's thread puts its blocks
// where they belong and handles the window's events, so that the cipher and
// the copying into the editor overlap. A few block buffers go round between
// the two threads: the worker waits while all are full, and no block costs
// fresh memory. The pass's input must stay unchanged until the worker has
// ended (stop, or next answering false).
class PassWorker {
public:
    using Pass = std::function<PassResult(const Sink& sink)>;

    explicit PassWorker(Pass pass);
    // Stops the pass.
    ~PassWorker();
    PassWorker(const PassWorker&) = delete;
    PassWorker& operator=(const PassWorker&) = delete;

    // Hands the next finished block to `take`, waiting at most `waitMs` for
    // one; false once the pass has ended and every block has been taken.
    bool next(const std::function<void(QByteArrayView block)>& take, int waitMs);
    // Asks the pass to stop and waits for the worker's end.
    void stop();
    // How the pass ended, once next has answered false; a failure of the
    // pass is thrown here, on the caller's thread.
    PassResult result() const;

private:
    bool hand(QByteArrayView block);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> filled_;
    std::vector<QByteArray> spare_;
    int buffers_ = 0;
    bool stopping_ = false;
    bool ended_ = false;
    PassResult result_ = PassResult::Stopped;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace encoding
