#include "services/MouseSurface.h"

#include "platform/window/Keys.h"
#include "platform/window/Twips.h"

#include <QMouseEvent>
#include <QWidget>

namespace keys = platform::keys;
namespace twips = platform::twips;

MouseSurface::MouseSurface(QWidget* surface, Handler onMove, Handler onDown)
    : QObject(surface), surface_(surface), onMove_(std::move(onMove)), onDown_(std::move(onDown)) {
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
}

void MouseSurface::watch(QWidget* surface, Handler onMove, Handler onDown) {
    new MouseSurface(surface, std::move(onMove), std::move(onDown));
}

bool MouseSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface_)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            pressed_ = false;
        return false;
    }
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress)
        pressed_ = false;
    // A move with a button held belongs to the surface that took the press,
    // as a captured mouse does on Windows: a child passes such moves on to
    // its parent once the pointer leaves the child, in the parent's
    // coordinates, and a drag handler there would jump the window.
    const bool held = event->type() == QEvent::MouseMove && mouse->buttons() != Qt::NoButton;
    if (held && !pressed_)
        return false;
    if (QWidget* child = surface_->childAt(mouse->position().toPoint()); child && child != surface_ && !held)
        return false;
    const int shift = keys::shiftState(mouse->modifiers());
    const double x = mouse->position().x() * twips::PerPixel;
    const double y = mouse->position().y() * twips::PerPixel;
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = true;
        if (onDown_)
            onDown_(keys::mouseButton(mouse->button()), shift, x, y);
    } else if (onMove_) {
        onMove_(keys::mouseButtons(mouse->buttons()), shift, x, y);
    }
    return false;
}
