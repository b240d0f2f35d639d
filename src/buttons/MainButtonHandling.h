#pragma once

#include "services/ButtonLooks.h"
#include "services/WindowDrag.h"
#include "shell/MainScreen.h"

// The main window's picture-button state: the looks of its sixteen buttons,
// the lists their handlers reset, and the window drag.
struct MainScreen::ButtonHandling {
    explicit ButtonHandling(MainScreen* window) : drag(window) {}

    ButtonLooks looks;
    WindowDrag drag;
    // Every button in the order a full reset takes them, Image1 marked.
    ButtonLooks::ResetList all;
    // What a press of the open panel's OK puts back to image 1.
    ButtonLooks::ResetList command1Press;
};
