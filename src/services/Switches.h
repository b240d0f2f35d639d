#pragma once

#include <functional>

// The program's two live switches. Each is on when its stored option is 1 or
// the options dialog's check box is ticked. The options folder hands over its
// boxes when it starts, so that no service reaches up into a window.
namespace switches {

void setBoxes(std::function<bool()> soundsTicked, std::function<bool()> animationsTicked);

bool soundSettingOn();
bool soundBoxTicked();
// Both halves every time, the setting first: reading a box loads the options
// window hidden.
bool soundsOn();
bool animationsOn();

}  // namespace switches
