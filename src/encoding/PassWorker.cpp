#include "encoding/PassWorker.h"

#include <chrono>
#include <cstring>

namespace encoding {

namespace {

// Enough for the worker to run ahead while one block goes into the editor.
constexpr int BlockBuffers = 4;

}  // namespace

PassWorker::PassWorker(Pass pass) {
    thread_ = std::thread([this, pass = std::move(pass)] {
        PassResult result = PassResult::Stopped;
        std::exception_ptr failure;
        try {
            result = pass([this](QByteArrayView block) { return hand(block); });
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        result_ = result;
        failure_ = failure;
        ended_ = true;
        changed_.notify_all();
    });
}

PassWorker::~PassWorker() { stop(); }

bool PassWorker::hand(QByteArrayView block) {
    QByteArray buffer;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || !spare_.empty() || buffers_ < BlockBuffers; });
        if (stopping_)
            return false;
        if (spare_.empty()) {
            ++buffers_;
        } else {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // A buffer keeps its room when it shrinks, so it is touched only once.
    buffer.resize(block.size());
    if (!block.isEmpty())
        std::memcpy(buffer.data(), block.data(), size_t(block.size()));
    const std::lock_guard lock(mutex_);
    filled_.push_back(std::move(buffer));
    changed_.notify_all();
    return !stopping_;
}

bool PassWorker::next(const std::function<void(QByteArrayView block)>& take, int waitMs) {
    QByteArray block;
    {
        std::unique_lock lock(mutex_);
        const bool any = changed_.wait_for(lock, std::chrono::milliseconds(waitMs),
                                           [&] { return !filled_.empty() || ended_; });
        if (!any)
            return true;
        if (filled_.empty())
            return false;
        block = std::move(filled_.front());
        filled_.pop_front();
    }
    take(block);
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block));
    changed_.notify_all();
    return true;
}

void PassWorker::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

PassResult PassWorker::result() const {
    if (failure_)
        std::rethrow_exception(failure_);
    return result_;
}

}  // namespace encoding
