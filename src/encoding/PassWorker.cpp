#include "encoding/PassWorker.h"

#include <chrono>
#include <utility>

namespace encoding {

namespace {

// How the shares' ends make the pass's: a refusal outweighs a stop, and a
// stop the end.
int rank(PassResult result) {
    switch (result) {
    case PassResult::Done:
        return 0;
    case PassResult::Stopped:
        return 1;
    case PassResult::NotInCodePage:
        break;
    }
    return 2;
}

}  // namespace

PassWorker::PassWorker(SharedSizes sizes, PlacedPass pass, int workers) {
    sizing_ = workers;
    running_ = workers;
    try {
        for (int index = 0; index < workers; ++index) {
            threads_.emplace_back([this, sizes, pass, share = Share{index, workers}] {
                PassResult result = PassResult::Stopped;
                std::exception_ptr failure;
                try {
                    result = placed(share, sizes, pass);
                } catch (...) {
                    failure = std::current_exception();
                }
                ended(result, failure);
            });
        }
    } catch (...) {
        stop();
        throw;
    }
}

PassResult PassWorker::placed(Share share, const SharedSizes& sizes, const PlacedPass& pass) {
    Sized blocks;
    const PassResult sized = sizes(
        share, [&](qsizetype number, qint64 bytes) { blocks.emplace_back(number, bytes); },
        [this] {
            const std::lock_guard lock(mutex_);
            return !stopping_;
        });
    counted(blocks, sized == PassResult::Done);
    if (sized != PassResult::Done)
        return sized;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || room_ != nullptr; });
        if (stopping_)
            return PassResult::Stopped;
    }
    // The places are fixed before the room is given, and read only after.
    return pass(
        share, [this](qsizetype number) { return room_ + blockAt_[size_t(number)]; },
        [this](qsizetype number, QByteArrayView block) { return handPlaced(number, block); });
}

PassWorker::~PassWorker() { stop(); }

void PassWorker::counted(const Sized& blocks, bool known) {
    const std::lock_guard lock(mutex_);
    if (sizing_ == 0)
        return;
    for (const auto& [number, bytes] : blocks) {
        if (size_t(number) >= blockAt_.size())
            blockAt_.resize(size_t(number) + 1, 0);
        blockAt_[size_t(number)] = bytes;
        if (size_ >= 0)
            size_ += bytes;
    }
    if (!known)
        size_ = -1;
    --sizing_;
    changed_.notify_all();
}

void PassWorker::place(char* room) {
    const std::lock_guard lock(mutex_);
    qint64 at = 0;
    for (qint64& block : blockAt_)
        at += std::exchange(block, at);
    room_ = room;
    changed_.notify_all();
}

bool PassWorker::resultSize(qint64& bytes, int waitMs) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [&] { return sizing_ == 0 || stopping_ || running_ == 0; }))
        return false;
    bytes = sizing_ == 0 ? size_ : -1;
    return true;
}

void PassWorker::ended(PassResult result, std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (failure && !failure_)
        failure_ = failure;
    if (rank(result) > rank(result_))
        result_ = result;
    // The other shares' work is lost once one share is refused or failed.
    if (failure || result == PassResult::NotInCodePage)
        stopping_ = true;
    --running_;
    changed_.notify_all();
}

bool PassWorker::handPlaced(qsizetype number, QByteArrayView block) {
    // Counted here while the block is still in this worker's cache.
    platform::PositionIndex::CountedPiece counted =
        platform::PositionIndex::count(std::string_view(block.data(), size_t(block.size())));
    const std::lock_guard lock(mutex_);
    if (stopping_)
        return false;
    filled_.emplace(number, Block{block, std::move(counted)});
    changed_.notify_all();
    return true;
}

bool PassWorker::next(const CountedTake& take, int waitMs) {
    Block block;
    {
        std::unique_lock lock(mutex_);
        const auto due = [&] { return !filled_.empty() && filled_.begin()->first == taken_; };
        if (!changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return due() || running_ == 0; }))
            return true;
        if (!due())
            return false;
        block = std::move(filled_.begin()->second);
        filled_.erase(filled_.begin());
        ++taken_;
    }
    take(block.placed, block.counted);
    return true;
}

void PassWorker::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    const std::lock_guard joining(joining_);
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

PassResult PassWorker::result() const {
    if (failure_)
        std::rethrow_exception(failure_);
    return result_;
}

}  // namespace encoding
