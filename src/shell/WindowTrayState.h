#pragma once

#include "shell/MainScreen.h"

#include <QString>

// The window state's fields: the window as Timer1 last saw it and as it was
// hidden into the tray, and the guard of the tray's messages.
struct MainScreen::WindowTrayState {
    // 1 while the window is maximised, as Timer1 last saw it.
    short WindowMaximized = 0;
    // The window's height in twips as decimal text, kept as it is hidden.
    QString TrayRestoreHeight;
    // 1 when the window was maximised as it was hidden, else 0.
    short TrayWasMaximized = 0;
    // True while a tray message is handled: a second one is dropped.
    bool InTrayCallback = false;
};
