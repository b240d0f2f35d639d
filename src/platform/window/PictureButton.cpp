#include "platform/window/PictureButton.h"

#include "platform/window/Keys.h"
#include "platform/window/Twips.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace platform {

namespace {

double twipsX(const QMouseEvent* event) { return event->position().x() * twips::PerPixel; }
double twipsY(const QMouseEvent* event) { return event->position().y() * twips::PerPixel; }

}  // namespace

// Though it paints every pixel, the button is not marked opaque: Qt then
// moves opaque controls by copying pixels on screen, and the copies left the
// title row unpainted after the first screen change.
PictureButton::PictureButton(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // What it shows does not depend on its size (its colour, the picture
    // from the top left corner): a resize paints only the area it gains,
    // not the whole button again at every step of a growth.
    setAttribute(Qt::WA_StaticContents);
}

void PictureButton::setPicture(PictureRef picture) {
    if (picture == picture_)
        return;
    picture_ = std::move(picture);
    if (autoSize_)
        fitToPicture();
    update();
}

bool PictureButton::shows(const ImageList& list, int index) const {
    const PictureRef candidate = list.ListImages(index);
    return picture_ && picture_ == candidate;
}

void PictureButton::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_)
        fitToPicture();
}

void PictureButton::setBackColor(const QColor& colour) {
    if (colour == backColor_)
        return;
    backColor_ = colour;
    update();
}

QSize PictureButton::sizeHint() const {
    return picture_ ? picture_->deviceIndependentSize().toSize() : QSize(0, 0);
}

void PictureButton::fitToPicture() {
    if (!picture_)
        return;
    const QSize size = picture_->deviceIndependentSize().toSize();
    twips::setWidth(this, twips::fromPixels(size.width()));
    twips::setHeight(this, twips::fromPixels(size.height()));
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backColor_);
    // Drawn at its own size from the top left corner, never stretched.
    if (picture_)
        painter.drawPixmap(0, 0, *picture_);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    releaseEndsDoubleClick_ = false;
    emit MouseDown(keys::mouseButton(event->button()), keys::shiftState(event->modifiers()),
                   twipsX(event), twipsY(event));
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the left button double-clicks; for the others the second press is
    // a press like the first.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    releaseEndsDoubleClick_ = true;
    emit DblClick();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool endsDoubleClick = std::exchange(releaseEndsDoubleClick_, false);
    const bool over = QRectF(rect()).contains(event->position());
    emit MouseUp(keys::mouseButton(event->button()), keys::shiftState(event->modifiers()),
                 twipsX(event), twipsY(event));
    if (event->button() == Qt::LeftButton && over && !endsDoubleClick)
        emit Click();
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(keys::mouseButtons(event->buttons()), keys::shiftState(event->modifiers()),
                   twipsX(event), twipsY(event));
}

}  // namespace platform
