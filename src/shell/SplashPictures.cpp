#include "shell/SplashPictures.h"

#include "services/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <memory>
#include <utility>

namespace shell::pictures {

namespace {

const QColor Olive(189, 189, 0);
const QColor Orange(255, 123, 0);

// Never destroyed: a pixmap must not outlive the application object's
// graphics system at exit.
const platform::PictureRef& keep(QPixmap picture) {
    return *new platform::PictureRef(std::make_shared<const QPixmap>(std::move(picture)));
}

QPixmap drawEndCap() {
    const int w = 43;
    const int h = 41;
    QPixmap picture(w, h);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedLeftBlock(w, h, 12), Olive);

    // The design's two black lines over the cap, (0,0)-(660,0) and
    // (180,0)-(90,60) in twips, drawn crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, 0, 44, 0);
    painter.drawLine(12, 0, 6, 4);
    return picture;
}

QPixmap drawWordmark() {
    const QSize size(138, 40);
    QPixmap picture(size);
    picture.fill(Qt::black);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setPixelSize(40);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("TOLVENDI"));

    // Stretching the letters' ink to the box makes them tall and narrow
    // whatever face the desktop matched.
    const QRectF ink = text.boundingRect();
    const QRectF box(3, 3, size.width() - 6, size.height() - 6);
    QTransform fit;
    fit.translate(box.left(), box.top());
    fit.scale(box.width() / ink.width(), box.height() / ink.height());
    fit.translate(-ink.left(), -ink.top());

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fit.map(text), Orange);
    return picture;
}

QPixmap drawPadlock() {
    QPixmap picture(128, 128);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The shackle: a thick arch standing on the body.
    QLinearGradient steel(28, 0, 100, 0);
    steel.setColorAt(0.0, QColor(120, 124, 130));
    steel.setColorAt(0.35, QColor(235, 238, 242));
    steel.setColorAt(0.7, QColor(170, 174, 180));
    steel.setColorAt(1.0, QColor(110, 114, 120));
    QPainterPath shackle;
    shackle.moveTo(36, 62);
    shackle.lineTo(36, 44);
    shackle.arcTo(36, 14, 56, 60, 180, -180);
    shackle.lineTo(92, 62);
    painter.setPen(QPen(QBrush(steel), 13, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);

    // The body: brushed silver with a darker rim.
    const QRectF body(18, 58, 92, 64);
    QLinearGradient silver(0, body.top(), 0, body.bottom());
    silver.setColorAt(0.0, QColor(240, 242, 245));
    silver.setColorAt(0.45, QColor(196, 200, 206));
    silver.setColorAt(1.0, QColor(132, 136, 142));
    painter.setPen(QPen(QColor(90, 94, 100), 2));
    painter.setBrush(silver);
    painter.drawRoundedRect(body, 10, 10);

    // A highlight along the top of the body.
    painter.setPen(QPen(QColor(255, 255, 255, 170), 2));
    painter.drawLine(QPointF(28, 62), QPointF(100, 62));

    // The keyhole.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 42, 46));
    painter.drawEllipse(QPointF(64, 84), 8, 8);
    QPainterPath slot;
    slot.moveTo(60, 86);
    slot.lineTo(68, 86);
    slot.lineTo(70, 106);
    slot.lineTo(58, 106);
    slot.closeSubpath();
    painter.drawPath(slot);
    return picture;
}

}  // namespace

platform::PictureRef SplashEndCap() {
    static const platform::PictureRef& picture = keep(drawEndCap());
    return picture;
}

platform::PictureRef SplashWordmark() {
    static const platform::PictureRef& picture = keep(drawWordmark());
    return picture;
}

platform::PictureRef Padlock() {
    static const platform::PictureRef& picture = keep(drawPadlock());
    return picture;
}

}  // namespace shell::pictures
