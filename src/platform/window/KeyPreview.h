#pragma once

#include <functional>

class QWidget;

namespace platform {

// The Windows key preview: the window's KeyDown sees every key pressed in
// it first, with the Windows key code and shift state, and never consumes
// it. Installed on the application, since keys go to the focused control.
// The first preview also makes Alt keys (without Ctrl or AltGr) system keys
// everywhere in the program: they reach the previews but type nothing.
void installKeyPreview(QWidget* window, std::function<void(int& keyCode, int& shift)> keyDown);

}  // namespace platform
