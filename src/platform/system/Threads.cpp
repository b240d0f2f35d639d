#include "platform/system/Threads.h"

#include <atomic>
#include <cerrno>

namespace platform::threads {
namespace {

std::atomic<bool> startsFail{false};

}  // namespace

void checkRoom() {
    if (startsFail.load())
        throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test hook");
}

void failStarts(bool fail) { startsFail.store(fail); }

}  // namespace platform::threads
