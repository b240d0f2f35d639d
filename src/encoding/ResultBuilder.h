#pragma once

#include "platform/editor/RichEdit.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace encoding {

class PassWorker;

// Takes the blocks of a pass, in order, into a text out of sight on a thread
// of its own, so that the shown editor stays empty until the end, a Cancel
// finds it untouched, and the window's thread only handles events. The
// room for the whole result is reserved first, once, at the size the
// workers counted; they write their blocks into it, and the blocks are
// taken where they lie. Made on the window's thread.
class ResultBuilder {
public:
    explicit ResultBuilder(PassWorker& worker);
    // Stops the pass and waits for the thread.
    ~ResultBuilder();
    ResultBuilder(const ResultBuilder&) = delete;
    ResultBuilder& operator=(const ResultBuilder&) = delete;

    // Waits at most `waitMs`; true once the last block is in or the pass
    // ended otherwise (then the worker tells how).
    bool wait(int waitMs);
    // After the end: raises the out-of-memory failure when the room or a
    // block could not be had.
    void raiseFailure();
    // After the end: moves the result into `shown` without a copy.
    void adoptInto(platform::RichEdit& shown);

private:
    void load();

    PassWorker& worker_;
    platform::RichEdit::Fill fill_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace encoding
