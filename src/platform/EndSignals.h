#pragma once

#include <functional>

// SIGTERM and SIGHUP (the desktop or the system ending the program, the
// terminal going away) in place of Windows' end of a process.
namespace platform {

// Holds SIGTERM and SIGHUP back from ending the process at once: by
// default their end left the windows on the screen, frozen, while a thread
// hung in a read, and wrote no settings. Call it first thing in main,
// before any thread starts: threads take the mask of the one that starts them.
void holdEndSignals();

// Runs `handler` on the window's thread, from the event loop, when SIGTERM
// or SIGHUP arrives (one held back before counts too). A later call
// replaces the handler.
void onEndSignal(std::function<void()> handler);

}  // namespace platform
