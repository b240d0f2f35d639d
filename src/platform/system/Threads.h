#pragma once

#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// Threads that may not start. With the address space or the thread limit
// spent, std::thread and std::async throw std::system_error; a caller that
// can go on without the thread asks through these and does the work itself.
namespace platform::threads {

// Throws as std::thread does when no thread can be had; by itself only
// under the test hook.
void checkRoom();

// Test hook: every start through these fails as with no room for a thread.
void failStarts(bool fail);

// A thread running `work`, or none when no thread can be started.
template <typename Work>
std::optional<std::thread> start(Work work) {
    try {
        checkRoom();
        return std::thread(std::move(work));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// `work` on a thread of its own; where none can be started, on the caller's
// thread at the first get() or wait().
template <typename Work>
std::future<std::invoke_result_t<Work&>> async(Work work) {
    try {
        checkRoom();
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

// `work` on a thread of its own; no future (not valid()) where none can be
// started, for work the caller can as well leave undone.
template <typename Work>
std::future<std::invoke_result_t<Work&>> asyncOrNone(Work work) {
    try {
        checkRoom();
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

}  // namespace platform::threads
