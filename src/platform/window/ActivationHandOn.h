#pragma once

namespace platform {

// Installed once for the program (the first window does it): a window
// disabled behind another never keeps the activation the desktop gives it,
// but passes it on to the window it waits for.
void installActivationHandOn();

}  // namespace platform
