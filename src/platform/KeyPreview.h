#pragma once

#include <functional>

class QWidget;

namespace platform {

// The original's key preview: the window's KeyDown sees every key pressed in
// it first, with the original key code and shift state, and never consumes
// it. Installed on the application, since keys go to the focused control.
void installKeyPreview(QWidget* window, std::function<void(int& keyCode, int& shift)> keyDown);

}  // namespace platform
