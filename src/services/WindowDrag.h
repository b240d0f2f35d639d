#pragma once

class QWidget;

// Moving a borderless window by one of its surfaces: a press of the left
// button alone keeps the grab point, and every move with the left button
// alone moves the window by the pointer's offset from it, so the grab point
// stays under the pointer. No clamping to the screen.
class WindowDrag {
public:
    explicit WindowDrag(QWidget* window);

    // The grab point, twips of the pressed surface, single precision; 0
    // before the first grab. Kept between drags.
    float GrabX = 0;
    float GrabY = 0;

    void grab(int button, double x, double y);
    // A maximised or minimised window refuses the move and stays; each
    // coordinate is tried on its own.
    void drag(int button, double x, double y);

private:
    QWidget* window_;
    // Where clients cannot place their windows (Wayland without X11), the
    // desktop moves the window itself, once per press.
    bool systemMoveStarted_ = false;
};
