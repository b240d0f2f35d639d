#include "services/Funktionen.h"

#include "platform/window/EventPump.h"

namespace {
// The delay of the speed level "Langsam"; "Sehr langsam" gives more.
constexpr double SlowLevelDelay = 0.005;
// A screen change takes a thousand steps and more on a large window: the
// slow levels wait a tenth of their delay per step (0.5 to 0.6 ms).
constexpr double WaitPerDelay = 0.1;
}  // namespace

void PauseAnimation(double delay) {
    // Yields once and, at the usual levels, does not wait, so a screen change
    // costs only its steps. The two slow levels wait briefly after
    // each step that moved something visible, so the level still shows.
    platform::events::pump(delay >= SlowLevelDelay ? delay * WaitPerDelay : 0.0);
}
