#pragma once

class QWidget;

// Positions and sizes of windows and controls in twips (1/1440 inch).
// A control keeps the values exactly as set; its pixel geometry follows them.
namespace platform::twips {

inline constexpr double PerPixel = 15.0;

double Left(const QWidget* w);
double Top(const QWidget* w);
double Width(const QWidget* w);
double Height(const QWidget* w);

// A negative width or height is refused with Failure 380, as Windows
// controls refuse it; animation loops rely on that to end.
void setLeft(QWidget* w, double value);
void setTop(QWidget* w, double value);
void setWidth(QWidget* w, double value);
void setHeight(QWidget* w, double value);
// The Windows Move: left, top and, when given (>= 0 checks apply), width and height.
void Move(QWidget* w, double left, double top);
void Move(QWidget* w, double left, double top, double width, double height);

// Takes the current pixel geometry as the twips values (for controls laid out
// before anything was set).
void adoptPixelGeometry(QWidget* w);

// Places a window in the centre of the primary screen (a window "placed in
// the centre of the screen" at design).
void centreOnScreen(QWidget* w);

int toPixels(double twipsValue);
double fromPixels(int pixels);

}  // namespace platform::twips
