#include "services/MouseSurface.h"

#include "platform/Keys.h"
#include "platform/Twips.h"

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
    if (watched != surface_ || (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (QWidget* child = surface_->childAt(mouse->position().toPoint()); child && child != surface_)
        return false;
    const int shift = keys::shiftState(mouse->modifiers());
    const double x = mouse->position().x() * twips::PerPixel;
    const double y = mouse->position().y() * twips::PerPixel;
    if (event->type() == QEvent::MouseButtonPress) {
        if (onDown_)
            onDown_(keys::mouseButton(mouse->button()), shift, x, y);
    } else if (onMove_) {
        onMove_(keys::mouseButtons(mouse->buttons()), shift, x, y);
    }
    return false;
}
