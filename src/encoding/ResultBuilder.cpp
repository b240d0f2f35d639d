#include "encoding/ResultBuilder.h"

#include "encoding/PassWorker.h"
#include "platform/Failure.h"

#include <chrono>

namespace encoding {

namespace {

// How long the thread waits for the next block before it looks again.
constexpr int WaitForBlockMs = 50;

}  // namespace

ResultBuilder::ResultBuilder(qint64 bytes, PassWorker& worker)
    : worker_(worker), fill_(platform::RichEdit::makeFill()) {
    thread_ = std::thread([this, bytes] { load(bytes); });
}

ResultBuilder::~ResultBuilder() {
    worker_.stop();
    if (thread_.joinable())
        thread_.join();
}

void ResultBuilder::load(qint64 bytes) {
    qint64 size = -1;
    while (!worker_.resultSize(size, WaitForBlockMs)) {
    }
    bool sound = fill_.reserve(size >= 0 ? size : bytes);
    // Written in place: the workers go on to write the result into the room.
    if (sound && worker_.inPlace() && size >= 0) {
        char* const room = fill_.room(size);
        sound = room != nullptr;
        if (sound)
            worker_.place(room);
    }
    // Counts the workers left out are made here.
    while (sound && worker_.next(
                        [&](QByteArrayView block, const platform::PositionIndex::CountedPiece& counted) {
                            sound = counted.size == block.size() ? fill_.add(block, counted) : fill_.add(block);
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
