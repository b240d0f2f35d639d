#pragma once

#include <functional>

class QWidget;

// Letting the event loop run in the middle of a handler, as animations do.
namespace platform::events {

// Handles every pending event once. When `seconds` (scaled by the pace) is
// more than zero and something visible moved since the last pump, it then
// lets that time pass while still handling events, sleeping rather than
// spinning; a step that moved only hidden controls costs no wait.
void pump(double seconds);

// Called by the geometry layer when a shown control moved or changed size.
void noteVisibleChange();

// The waits all pumps have let pass so far, in seconds.
double waitedSeconds();

// 1.0 by default; tests set 0 so that animations take no time.
void setPace(double factor);
double pace();

// For a long step that yields to nothing (a print job): shows the window and
// lets the desktop map and expose it, so that it stands painted on the
// screen before the step starts; waits at most `limitMs`.
void showPainted(QWidget* window, int limitMs = 2000);

// Lets pending painting happen (exposes, repaints) in the middle of such a
// step, and nothing else: no input, no timers, no close requests, no drops
// from other programs run.
void keepPainted();

// Whether the window's thread is inside such a paint step: there nothing
// may change the document or the program's state, or ask the user.
bool waiting();

// Lets the keys and clicks held by a wait act where they were aimed, in
// order, before anything else asks the user: a box opened with input still
// held would take it (a held Return closing it unread). Nothing to do when
// no wait ran since the last call; nothing inside a wait. Before a box
// (`beforeABox`) only what types goes through: from the first key or click
// that would start a command on, the input acts once the command asking has
// ended, or that command would run inside the one asking.
void deliverHeldInput(bool beforeABox = false);

// Said by a loop of its own that held the user's input (a sound played to
// its end): deliverHeldInput() then lets that input act too.
void noteInputHeld();

// Runs `work` now, or, inside a wait or while earlier work still waits its
// turn, from the event loop once no wait is under way, in the order given.
// Commands and requests that can arrive during a wait (an end signal, the
// tray, a close from the desktop, a box) come through here.
void whenIdle(std::function<void()> work);

}  // namespace platform::events
