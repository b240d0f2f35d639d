#pragma once

#include "shell/MainScreen.h"

#include <chrono>

// The idle drawing's state: its mode, the wipe count and the moving line's hold.
struct MainScreen::IdleDrawingState {
    // The drawing mode (1 = on; at most one is 1).
    short DemoCircles = 0;
    short DemoLines = 0;
    short DemoDots = 0;
    short DemoMovingLine = 0;
    // Timer6's ticks since the last wipe.
    short DemoWipeTicks = 0;
    // Until when the moving line holds its place (a quarter second a figure).
    std::chrono::steady_clock::time_point movingLineHeldUntil{};

    void setMode(short circles, short lines, short dots, short movingLine) {
        DemoCircles = circles;
        DemoLines = lines;
        DemoDots = dots;
        DemoMovingLine = movingLine;
    }
};
