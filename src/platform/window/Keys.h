#pragma once

#include <Qt>

class QKeyEvent;

// Keys as Windows' handlers see them: key codes and shift masks.
namespace platform::keys {

inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;  // F2 to F12 follow

// The letter keys are their capital letters' codes (A = 65), digits their
// digits' codes (0 = 48).
int keyCode(int qtKey);
int keyCode(const QKeyEvent* event);

int shiftState(Qt::KeyboardModifiers modifiers);
// A key typed with AltGr counts as Ctrl+Alt, as on Windows.
int shiftState(const QKeyEvent* event);

// AltGr reaches Qt as Ctrl+Alt, as the group switch, or (where the desktop
// maps it onto Alt) as Alt with a character the key gives on another level.
bool typedWithAltGr(const QKeyEvent* event);

// A key pressed with Alt (and neither Ctrl nor AltGr) is a system key: it
// runs commands but never types its character.
bool isAltSystemKey(const QKeyEvent* event);

// Mouse buttons as Windows gives them: 1 left, 2 right, 4 middle.
int mouseButton(Qt::MouseButton button);
int mouseButtons(Qt::MouseButtons buttons);

}  // namespace platform::keys
