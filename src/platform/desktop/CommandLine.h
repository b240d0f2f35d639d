#pragma once

#include <QString>

namespace platform {

// The Windows command-line text: the arguments after the program's name,
// joined by blanks. Qt itself is given only the program's name.
QString commandLineText(int argc, char** argv);

// A command-line path taken relative to the working folder at start.
QString absoluteCommandLinePath(const QString& text);

// On a Wayland session, asks for X11 (XWayland) where it is there, so that
// window positions, centring and staying on top work.
void preferX11OnWayland();

}  // namespace platform
