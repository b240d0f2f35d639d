#include "services/Pictures.h"

#include <QFont>
#include <QPixmap>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace shell::pictures {

QPainterPath roundedLeftBlock(double w, double h, double r);

namespace {

using Colours = std::array<QColor, 3>;

const Colours orange{QColor(255, 128, 0), QColor(255, 192, 64), QColor(255, 0, 0)};
const Colours saveOrange{QColor(255, 132, 0), QColor(255, 198, 66), QColor(255, 0, 0)};
const Colours endGreen{QColor(0, 128, 64), QColor(0, 160, 128), QColor(255, 0, 0)};
const Colours okGreen{QColor(0, 123, 66), QColor(0, 173, 132), QColor(255, 0, 0)};
const Colours purple{QColor(128, 0, 128), QColor(173, 132, 214), QColor(255, 0, 0)};
const Colours olive{QColor(189, 189, 0), QColor(255, 255, 0), QColor(255, 41, 0)};

enum class Shape { Tab, Pill, Bar, Block };

struct Look {
    Shape shape;
    QString caption;
    int underlined;  // index of the Alt key letter in the caption, -1 for none
    Colours colours;
};

QSize sizeOf(Shape shape) {
    switch (shape) {
    case Shape::Tab: return {177, 30};
    case Shape::Pill: return {120, 30};
    case Shape::Bar: return {90, 28};
    case Shape::Block: return {41, 40};
    }
    return {};
}

// Tab: a half disc with a square behind it (columns 0 to 29), a black stripe
// (30 to 39), then the bar to the right edge.
QPainterPath outline(Shape shape) {
    const QSize size = sizeOf(shape);
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    switch (shape) {
    case Shape::Tab:
        path.moveTo(30, 0);
        path.lineTo(h / 2, 0);
        path.arcTo(0, 0, h, h, 90, 180);
        path.lineTo(30, h);
        path.closeSubpath();
        path.addRect(40, 0, w - 40, h);
        break;
    case Shape::Pill:
        path.addRoundedRect(0, 0, w, h, h / 2, h / 2);
        break;
    case Shape::Bar:
        path.addRect(0, 0, w, h);
        break;
    case Shape::Block:
        path = roundedLeftBlock(w, h, 12);
        break;
    }
    return path;
}

// Where the caption may go, and how it sits there.
QRectF captionArea(Shape shape) {
    switch (shape) {
    case Shape::Tab: return QRectF(46, 0, 177 - 46 - 7, 30);
    case Shape::Pill: return QRectF(15, 0, 90, 30);
    case Shape::Bar: return QRectF(5, 0, 90 - 5 - 5, 28);
    case Shape::Block: break;
    }
    return {};
}

// A narrow, tall lettering: a bold sans face squeezed horizontally.
QFont captionFont(Shape shape) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setPixelSize(shape == Shape::Bar ? 21 : 23);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    // Squeezed letters need air between them to stay readable at 1:1.
    font.setKerning(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

constexpr double squeeze = 0.6;

void drawCaption(QPainter& painter, const Look& look) {
    if (look.caption.isEmpty())
        return;
    const QRectF area = captionArea(look.shape);
    const QFont font = captionFont(look.shape);
    const QFontMetricsF metrics(font);

    // Squeezed further only when a caption would not fit its area.
    const double natural = metrics.horizontalAdvance(look.caption);
    const double sx = std::min(squeeze, area.width() / natural);
    const double width = natural * sx;
    const double left = look.shape == Shape::Pill ? area.center().x() - width / 2
                                                   : area.right() - width;
    const double baseline = std::round((area.height() + metrics.capHeight()) / 2);

    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.translate(left, baseline);
    painter.scale(sx, 1.0);
    painter.drawText(QPointF(0, 0), look.caption);
    painter.restore();

    if (look.underlined < 0)
        return;
    const QString letter = look.caption.mid(look.underlined, 1);
    const QRectF ink = metrics.tightBoundingRect(letter);
    const double start = left + metrics.horizontalAdvance(look.caption.left(look.underlined)) * sx;
    const double x0 = std::round(start + ink.left() * sx);
    const double x1 = std::round(start + ink.right() * sx);
    painter.fillRect(QRectF(x0, baseline + 2, x1 - x0, 2), Qt::black);
}

QPixmap drawPicture(const Look& look, const QColor& colour) {
    QPixmap picture(sizeOf(look.shape));
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(outline(look.shape), colour);
    drawCaption(painter, look);
    return picture;
}

// Never destroyed: the pictures live as long as the program, and a pixmap
// must not outlive the application object's graphics system at exit.
const platform::ImageList& keep(const Look& look) {
    const QSize size = sizeOf(look.shape);
    auto* list = new platform::ImageList(size.width(), size.height());
    list->setCaption(look.caption);
    for (const QColor& colour : look.colours)
        list->add(drawPicture(look, colour));
    return *list;
}

}  // namespace

QPainterPath roundedLeftBlock(double w, double h, double r) {
    QPainterPath path;
    path.moveTo(w, 0);
    path.lineTo(r, 0);
    path.arcTo(0, 0, 2 * r, 2 * r, 90, 90);
    path.lineTo(0, h - r);
    path.arcTo(0, h - 2 * r, 2 * r, 2 * r, 180, 90);
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

const platform::ImageList& ImageNew() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("NEUE DATEI"), 0, orange});
    return list;
}

const platform::ImageList& ImageOpen() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("DATEI ÖFFNEN"), -1, orange});
    return list;
}

const platform::ImageList& ImageSave() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("SPEICHERN ALS"), 10, saveOrange});
    return list;
}

const platform::ImageList& ImageClose() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("SCHLIESSEN"), 1, orange});
    return list;
}

const platform::ImageList& ImagePrint() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("DRUCKEN"), -1, orange});
    return list;
}

const platform::ImageList& ImageHelp() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("HILFE"), 0, orange});
    return list;
}

const platform::ImageList& ImageEnd() {
    static const platform::ImageList& list = keep({Shape::Tab, QStringLiteral("BEENDEN"), 0, endGreen});
    return list;
}

const platform::ImageList& ImageOK() {
    static const platform::ImageList& list = keep({Shape::Pill, QStringLiteral("OK"), 1, okGreen});
    return list;
}

const platform::ImageList& ImageCancel() {
    static const platform::ImageList& list = keep({Shape::Pill, QStringLiteral("ABBRECHEN"), 0, okGreen});
    return list;
}

const platform::ImageList& ImageReplace() {
    static const platform::ImageList& list = keep({Shape::Pill, QStringLiteral("ERSETZEN"), 0, okGreen});
    return list;
}

const platform::ImageList& ImageSearch() {
    static const platform::ImageList& list = keep({Shape::Bar, QStringLiteral("SUCHEN"), -1, purple});
    return list;
}

const platform::ImageList& ImageSaveNow() {
    static const platform::ImageList& list = keep({Shape::Bar, QStringLiteral("SPEICHERN"), 0, purple});
    return list;
}

const platform::ImageList& ImageEncode() {
    static const platform::ImageList& list = keep({Shape::Bar, QStringLiteral("KODIEREN"), 0, purple});
    return list;
}

const platform::ImageList& ImageMini() {
    static const platform::ImageList& list = keep({Shape::Block, QString(), -1, olive});
    return list;
}

QImage ProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a grid of 64 units.
    painter.scale(size / 64.0, size / 64.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, 64, 64), 11, 11);

    painter.setBrush(orange[0]);
    painter.drawPath(roundedLeftBlock(14, 10, 4).translated(6, 6));
    painter.setBrush(olive[0]);
    painter.drawRect(QRectF(23, 6, 35, 10));

    QPainterPath elbow;
    elbow.moveTo(6, 58);
    elbow.lineTo(6, 28);
    elbow.quadTo(6, 20, 14, 20);
    elbow.lineTo(58, 20);
    elbow.lineTo(58, 27);
    elbow.lineTo(19, 27);
    elbow.quadTo(15, 27, 15, 31);
    elbow.lineTo(15, 58);
    elbow.closeSubpath();
    painter.setBrush(purple[0]);
    painter.drawPath(elbow);

    painter.setBrush(QColor(192, 192, 192));
    for (const auto& [top, width] : {std::pair{33.0, 36.0}, {41.0, 30.0}, {49.0, 22.0}})
        painter.drawRect(QRectF(21, top, width, 4));
    painter.setBrush(orange[0]);
    painter.drawRect(QRectF(45, 47, 3, 8));
    return image;
}

const QIcon& ProgramIcons() {
    static const QIcon icons = [] {
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            icon.addPixmap(QPixmap::fromImage(ProgramIcon(size)));
        return icon;
    }();
    return icons;
}

}  // namespace shell::pictures
