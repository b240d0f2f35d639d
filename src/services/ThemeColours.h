#pragma once

#include <QColor>

// The colours the windows' design gives their controls, named once.
namespace theme {

inline const QColor Green(0, 255, 0);
inline const QColor Cyan(0, 255, 255);
inline const QColor LightGrey(192, 192, 192);
inline const QColor DesignGrey(0x80, 0x80, 0x80);

}  // namespace theme
