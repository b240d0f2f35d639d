#pragma once

#include "platform/files/WatchedCalls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

// A share that stops answering one kind of watched call (by its name:
// "write", "rename", ...) until the test lets it go, at the latest after a
// deadline, so that a call without its limit fails a test instead of
// hanging it until CTest's.
namespace stuck {

inline constexpr auto Deadline = std::chrono::seconds(30);

struct Gate {
    std::mutex mutex;
    std::condition_variable answers;
    const char* call = "";
    bool back = false;
    std::atomic<int> entered{0};
};

inline Gate& gate() {
    static Gate* g = new Gate;  // outlives the calls that hang on it
    return *g;
}

inline void stopHere(const char* call) {
    Gate& g = gate();
    if (std::strcmp(call, g.call) != 0)
        return;
    ++g.entered;
    std::unique_lock lock(g.mutex);
    g.answers.wait_for(lock, Deadline, [&] { return g.back; });
}

// From now on the calls of that name hang. Every watched call has the
// program's own limit: the calls before the held one take longer than a
// short one on a busy machine.
inline void stopAt(const char* call, int limitMs = 2000) {
    Gate& g = gate();
    {
        std::lock_guard lock(g.mutex);
        g.call = call;
        g.back = false;
    }
    g.entered = 0;
    platform::watched::setLimit(limitMs);
    platform::watched::setGate(&stopHere);
}

inline int entered() { return gate().entered; }

// The share answers again; later calls of that name pass.
inline void answer() {
    Gate& g = gate();
    {
        std::lock_guard lock(g.mutex);
        g.back = true;
        g.call = "";
    }
    g.answers.notify_all();
}

// Answers, counts afresh and puts the default limit and no gate back.
inline void reset() {
    answer();
    gate().entered = 0;
    platform::watched::setGate(nullptr);
    platform::watched::setLimit(2000);
}

template <typename Probe>
bool eventually(Probe probe) {
    const auto deadline = std::chrono::steady_clock::now() + Deadline;
    while (!probe()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace stuck
