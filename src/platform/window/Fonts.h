#pragma once

#include <QString>

class QFont;

// The font faces the windows are designed for. Fonts are requested by their
// Windows names ("MS Sans Serif", "Arial", "Courier New"), and code and
// settings keep those names; the faces drawn are installed ones of close
// metrics, so that every caption fits the control it was sized for.
namespace platform::fonts {

// Maps each Windows name to its installed stand-in. Safe to call again.
void mapWindowsFaces();

// The font a window and its controls have unless they set their own:
// "MS Sans Serif" 8.25 points.
QFont windowDefault();

// The face that is actually drawn for a font.
QString faceUsed(const QFont& font);

}  // namespace platform::fonts
