#pragma once

#include <functional>

namespace platform {

// Ends the program at once, as Windows' End: takes the windows off the
// screen, flushes the settings store, then ends the process without
// returning into nested event loops and without waiting for its threads.
[[noreturn]] void endProgram(int code = 0);

// Tests replace the end of the process; the replacement must not return
// normally (it throws, and the test catches ProgramEnded).
struct ProgramEnded {};
void setProgramEndHandler(std::function<void()> handler);

}  // namespace platform
