#pragma once

#include <functional>

// SIGTERM, SIGHUP and SIGINT (the desktop or the system ending the program,
// the terminal going away, Ctrl+C in it) in place of Windows' end of a
// process.
namespace platform {

// Holds the end signals back from ending the process at once: the end
// takes the windows off and writes the settings even while a thread hangs
// in a read, which their default action does not. Call it first thing in
// main, before any thread starts: threads take the mask of the one that
// starts them.
void holdEndSignals();

// Runs `handler` on the window's thread, from the event loop, when an end
// signal arrives (one held back before counts too). A later call
// replaces the handler.
void onEndSignal(std::function<void()> handler);

}  // namespace platform
