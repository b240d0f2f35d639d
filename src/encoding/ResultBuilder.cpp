#include "encoding/ResultBuilder.h"

#include "encoding/PassWorker.h"
#include "platform/system/Failure.h"

#include <chrono>

namespace encoding {

namespace {

// How long the thread waits for the next block before it looks again.
constexpr int WaitForBlockMs = 50;

}  // namespace

ResultBuilder::ResultBuilder(PassWorker& worker) : worker_(worker), fill_(platform::RichEdit::makeFill()) {
    thread_ = std::thread([this] { load(); });
}

ResultBuilder::~ResultBuilder() {
    worker_.stop();
    if (thread_.joinable())
        thread_.join();
}

void ResultBuilder::load() {
    qint64 size = -1;
    while (!worker_.resultSize(size, WaitForBlockMs)) {
    }
    // Not known: the pass was refused or stopped before any block.
    bool sound = size < 0 || fill_.reserve(size);
    if (sound && size >= 0) {
        char* const room = fill_.room(size);
        sound = room != nullptr;
        if (sound)
            worker_.place(room);
    }
    while (sound && worker_.next(
                        [&](QByteArrayView block, const platform::PositionIndex::CountedPiece& counted) {
                            sound = fill_.add(block, counted);
                        },
                        WaitForBlockMs)) {
    }
    // Out of memory: the blocks still to come are of no use.
    if (!sound)
        worker_.stop();
    const std::lock_guard lock(mutex_);
    failed_ = !sound;
    done_ = true;
    ended_.notify_all();
}

bool ResultBuilder::wait(int waitMs) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return done_; });
}

void ResultBuilder::raiseFailure() {
    if (thread_.joinable())
        thread_.join();
    if (failed_)
        platform::raise(platform::error::OutOfMemory);
}

void ResultBuilder::adoptInto(platform::RichEdit& shown) {
    raiseFailure();
    if (!shown.adoptFill(fill_))
        platform::raise(platform::error::OutOfMemory);
}

}  // namespace encoding
