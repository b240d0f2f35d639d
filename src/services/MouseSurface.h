#pragma once

#include <QObject>

#include <functional>

class QWidget;

// The presses and moves on a widget's own surface as Windows' events:
// button 1 left, 2 right, 4 middle (held buttons added up for a move), the
// shift state, and x and y in twips. A press or move over a child control
// is the child's, also when the child passes it on to its parent, and a
// move with a button held is the surface's only when the press was. The
// widget tracks the mouse from then on, so moves without a button arrive.
class MouseSurface : public QObject {
public:
    using Handler = std::function<void(int button, int shift, double x, double y)>;

    // Watches `surface` (for a scroll area, give its viewport) until it is
    // destroyed; an empty handler ignores its events.
    static void watch(QWidget* surface, Handler onMove, Handler onDown = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MouseSurface(QWidget* surface, Handler onMove, Handler onDown);

    QWidget* surface_;
    Handler onMove_;
    Handler onDown_;
    bool pressed_ = false;  // the press under way began on this surface
};
