#pragma once

#include <functional>

// The desktop's end of the session (logout, shutdown) in place of the
// Windows query-end-session message.
namespace platform::session {

// Runs `handler` when the session ends and lets it ask the user. The handler
// returns only when the program keeps running; the desktop is then asked to
// cancel the end of the session.
void onEnd(std::function<void()> handler);

}  // namespace platform::session
