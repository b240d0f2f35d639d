#pragma once

#include "shell/MainScreen.h"

#include <QtGlobal>

// The editor watch's state.
struct MainScreen::EditorWatchState {
    // The change counter of the editor when Timer9 last saw a change, and
    // whether the text was empty then (an emptied text stays "unchanged").
    quint64 lastTickCounter = 0;
    bool lastTickTextEmpty = true;
    // The last character typed into the editor (Text2_KeyPress); Timer9
    // clears it.
    short LastKeyAscii = 0;
};
