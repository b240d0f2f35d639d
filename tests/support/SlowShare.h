#pragma once

#include "platform/files/WatchedCalls.h"

#include <chrono>
#include <thread>

#include <unistd.h>

// A share that answers reads at a low but steady rate: each read takes as
// long as its bytes need at that rate, so one large read outlasts a limit
// that many small ones keep well within.
namespace slow {

inline constexpr double BytesPerSecond = 60'000;
inline constexpr int LimitMs = 600;

inline ssize_t pacedRead(int fd, void* buffer, size_t size) {
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(double(size) * 1e6 / BytesPerSecond)));
    return ::read(fd, buffer, size);
}

// From now on the watched reads of whole small files go at that rate.
inline void readsArePaced() {
    platform::watched::setLimit(LimitMs);
    platform::watched::setReadCall(&pacedRead);
}

inline void reset() {
    platform::watched::setReadCall(nullptr);
    platform::watched::setLimit(2000);
}

}  // namespace slow
