#include "platform/window/Twips.h"

#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace platform::twips {
namespace {

constexpr const char* Property = "tolvendiTwips";

QRect pixelsOf(const QRectF& r) {
    return QRect(toPixels(r.x()), toPixels(r.y()), toPixels(r.width()), toPixels(r.height()));
}

QRect actual(const QWidget* w) {
    return w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
}

// The exact values as set, unless something else (the desktop, a layout)
// has moved the widget since: then its real geometry counts.
QRectF stored(const QWidget* w) {
    const QVariant v = w->property(Property);
    const QRect g = actual(w);
    if (v.isValid()) {
        const QRectF r = v.toRectF();
        if (pixelsOf(r) == g)
            return r;
    }
    return QRectF(fromPixels(g.x()), fromPixels(g.y()), fromPixels(g.width()), fromPixels(g.height()));
}

void apply(QWidget* w, const QRectF& r) {
    w->setProperty(Property, r);
    const QRect pixels = pixelsOf(r);
    if (w->isVisible() && actual(w) != pixels)
        events::noteVisibleChange();
    if (w->isWindow()) {
        if (w->pos() != pixels.topLeft())
            w->move(pixels.topLeft());
        if (w->size() != pixels.size())
            w->resize(pixels.size());
    } else if (w->geometry() != pixels) {
        w->setGeometry(pixels);
    }
}

void refuseNegative(double value) {
    if (value < 0)
        raise(error::InvalidPropertyValue);
}

}  // namespace

int toPixels(double twipsValue) { return static_cast<int>(std::lround(twipsValue / PerPixel)); }
double fromPixels(int pixels) { return pixels * PerPixel; }

double Left(const QWidget* w) { return stored(w).x(); }
double Top(const QWidget* w) { return stored(w).y(); }
double Width(const QWidget* w) { return stored(w).width(); }
double Height(const QWidget* w) { return stored(w).height(); }

void setLeft(QWidget* w, double value) {
    QRectF r = stored(w);
    r.moveLeft(value);
    apply(w, r);
}

void setTop(QWidget* w, double value) {
    QRectF r = stored(w);
    r.moveTop(value);
    apply(w, r);
}

void setWidth(QWidget* w, double value) {
    refuseNegative(value);
    QRectF r = stored(w);
    r.setWidth(value);
    apply(w, r);
}

void setHeight(QWidget* w, double value) {
    refuseNegative(value);
    QRectF r = stored(w);
    r.setHeight(value);
    apply(w, r);
}

void Move(QWidget* w, double left, double top) {
    QRectF r = stored(w);
    r.moveTo(left, top);
    apply(w, r);
}

void Move(QWidget* w, double left, double top, double width, double height) {
    refuseNegative(width);
    refuseNegative(height);
    apply(w, QRectF(left, top, width, height));
}

void adoptPixelGeometry(QWidget* w) {
    w->setProperty(Property, QVariant());
    w->setProperty(Property, stored(w));
}

void centreOnScreen(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    Move(w, fromPixels(area.left()) + (fromPixels(area.width()) - Width(w)) / 2,
         fromPixels(area.top()) + (fromPixels(area.height()) - Height(w)) / 2);
}

}  // namespace platform::twips
