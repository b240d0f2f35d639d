// Writes a PNG contact sheet of every image list's three pictures, and below
// them the splash pictures and the padlock, drawn 1:1, so the set can be
// judged at a glance.
//   contact_sheet <out.png> [scale]   scale: a whole enlargement for close looks

#include "services/Pictures.h"
#include "shell/SplashPictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Entry {
    const char* name;
    std::function<const platform::ImageList&()> list;
};

const std::vector<Entry>& entries() {
    namespace p = shell::pictures;
    static const std::vector<Entry> all{
        {"ImageNew", p::ImageNew},       {"ImageOpen", p::ImageOpen},
        {"ImageSave", p::ImageSave},     {"ImageClose", p::ImageClose},
        {"ImagePrint", p::ImagePrint},   {"ImageHelp", p::ImageHelp},
        {"ImageEnd", p::ImageEnd},       {"ImageOK", p::ImageOK},
        {"ImageCancel", p::ImageCancel}, {"ImageReplace", p::ImageReplace},
        {"ImageSearch", p::ImageSearch}, {"ImageSaveNow", p::ImageSaveNow},
        {"ImageEncode", p::ImageEncode}, {"ImageMini", p::ImageMini},
    };
    return all;
}

constexpr int margin = 16;
constexpr int nameWidth = 110;
constexpr int cellWidth = 177 + 24;
constexpr int rowHeight = 40 + 12;
constexpr int headerHeight = 24;
constexpr int singlesHeight = headerHeight + 128 + 12;

struct Single {
    const char* name;
    std::function<platform::PictureRef()> picture;
    bool onBlack;  // drawn on black as well, where it is shown on black
};

const std::vector<Single>& singles() {
    namespace p = shell::pictures;
    static const std::vector<Single> all{
        {"SplashEndCap", p::SplashEndCap, false},
        {"SplashWordmark", p::SplashWordmark, false},
        {"Padlock", p::Padlock, true},
    };
    return all;
}

// One row of single pictures: each under its name; a transparent one is shown
// on the sheet's grey and again on black.
void drawSingles(QPainter& painter, int top) {
    int left = margin;
    for (const Single& single : singles()) {
        const QPixmap& picture = *single.picture();
        painter.drawText(QRect(left, top, cellWidth, headerHeight), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromLatin1(single.name));
        painter.drawPixmap(left, top + headerHeight, picture);
        left += std::max(picture.width(), nameWidth) + 24;
        if (single.onBlack) {
            painter.fillRect(QRect(left, top + headerHeight, picture.width(), picture.height()), Qt::black);
            painter.drawPixmap(left, top + headerHeight, picture);
            left += picture.width() + 24;
        }
    }
}

QImage drawSheet() {
    const int rows = static_cast<int>(entries().size());
    QImage sheet(margin * 2 + nameWidth + 3 * cellWidth, margin * 2 + headerHeight + rows * rowHeight + singlesHeight,
                 QImage::Format_RGB32);
    // Grey around the pictures shows where their own black ground ends.
    sheet.fill(QColor(64, 64, 64));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(230, 230, 230));

    const char* heads[] = {"image 1 (normal)", "image 2 (hover)", "image 3 (pressed)"};
    for (int k = 0; k < 3; ++k)
        painter.drawText(QRect(margin + nameWidth + k * cellWidth, margin, cellWidth, headerHeight),
                         Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(heads[k]));

    int top = margin + headerHeight;
    for (const Entry& entry : entries()) {
        const platform::ImageList& list = entry.list();
        painter.drawText(QRect(margin, top, nameWidth, list.ImageHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(entry.name));
        for (int k = 1; k <= list.Count(); ++k)
            painter.drawPixmap(margin + nameWidth + (k - 1) * cellWidth, top, *list.ListImages(k));
        top += rowHeight;
    }
    drawSingles(painter, top + 12);
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: contact_sheet <out.png> [scale]\n");
        return 2;
    }
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QImage sheet = drawSheet();
    if (scale > 1)
        sheet = sheet.scaled(sheet.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
