#include "platform/system/Failure.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QImage>

#include <functional>
#include <set>
#include <vector>

namespace pictures = shell::pictures;
using platform::ImageList;

namespace {

struct ListCase {
    const char* name;
    std::function<const ImageList&()> list;
    QSize size;
    QPoint plain;  // a point of the shape that no caption covers
    QColor colours[3];
};

const QColor orange(255, 128, 0), lightOrange(255, 192, 64), red(255, 0, 0);
const QColor darkGreen(0, 123, 66), lightGreen(0, 173, 132);
const QColor purple(128, 0, 128), lilac(173, 132, 214);

const std::vector<ListCase>& lists() {
    static const std::vector<ListCase> all{
        {"ImageNew", pictures::ImageNew, {177, 30}, {42, 15}, {orange, lightOrange, red}},
        {"ImageOpen", pictures::ImageOpen, {177, 30}, {42, 15}, {orange, lightOrange, red}},
        {"ImageSave", pictures::ImageSave, {177, 30}, {42, 15}, {{255, 132, 0}, {255, 198, 66}, red}},
        {"ImageClose", pictures::ImageClose, {177, 30}, {42, 15}, {orange, lightOrange, red}},
        {"ImagePrint", pictures::ImagePrint, {177, 30}, {42, 15}, {orange, lightOrange, red}},
        {"ImageHelp", pictures::ImageHelp, {177, 30}, {42, 15}, {orange, lightOrange, red}},
        {"ImageEnd", pictures::ImageEnd, {177, 30}, {42, 15}, {{0, 128, 64}, {0, 160, 128}, red}},
        {"ImageOK", pictures::ImageOK, {120, 30}, {8, 15}, {darkGreen, lightGreen, red}},
        {"ImageCancel", pictures::ImageCancel, {120, 30}, {8, 15}, {darkGreen, lightGreen, red}},
        {"ImageReplace", pictures::ImageReplace, {120, 30}, {8, 15}, {darkGreen, lightGreen, red}},
        {"ImageSearch", pictures::ImageSearch, {90, 28}, {2, 14}, {purple, lilac, red}},
        {"ImageSaveNow", pictures::ImageSaveNow, {90, 28}, {2, 14}, {purple, lilac, red}},
        {"ImageEncode", pictures::ImageEncode, {90, 28}, {2, 14}, {purple, lilac, red}},
        {"ImageMini", pictures::ImageMini, {41, 40}, {20, 20}, {{189, 189, 0}, {255, 255, 0}, {255, 41, 0}}},
    };
    return all;
}

QImage image(const ImageList& list, int k) { return list.ListImages(k)->toImage(); }

// Lettering and underline are black on bright bars: "ink" is a pixel that is
// mostly black.
bool ink(const QImage& picture, int x, int y) {
    const QColor c = picture.pixelColor(x, y);
    return std::max({c.red(), c.green(), c.blue()}) < 40;
}

struct Span {
    int first = -1;
    int last = -1;
    bool empty() const { return first < 0; }
};

// The caption's letters and underline inside the bar part of a picture:
// letters are runs of ink columns; the underline is a thin band of ink below
// them.
struct Caption {
    std::vector<Span> letters;
    Span underline;
};

Caption readCaption(const QImage& picture, int fromX, int toX) {
    std::vector<bool> inkRow(picture.height(), false);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            inkRow[y] = inkRow[y] || ink(picture, x, y);

    // Blocks of ink rows from the top; a thin last block is the underline.
    std::vector<Span> blocks;
    for (int y = 0; y < picture.height(); ++y) {
        if (inkRow[y] && (y == 0 || !inkRow[y - 1]))
            blocks.push_back({y, y});
        if (inkRow[y])
            blocks.back().last = y;
    }
    int lettersEnd = picture.height();  // one past the last row of the letters
    if (blocks.size() > 1 && blocks.back().last - blocks.back().first < 4)
        lettersEnd = blocks.back().first;

    Caption caption;
    bool inLetter = false;
    for (int x = fromX; x < toX; ++x) {
        bool column = false;
        bool below = false;
        for (int y = 0; y < picture.height(); ++y) {
            if (ink(picture, x, y))
                (y < lettersEnd ? column : below) = true;
        }
        if (column && !inLetter)
            caption.letters.push_back({x, x});
        if (column)
            caption.letters.back().last = x;
        inLetter = column;
        if (below) {
            if (caption.underline.empty())
                caption.underline.first = x;
            caption.underline.last = x;
        }
    }
    return caption;
}

}  // namespace

class PicturesTest : public TolvendiTest {};

TEST_F(PicturesTest, EveryListHoldsThreeOpaquePicturesOfItsSizeAndColours) {
    for (const ListCase& c : lists()) {
        SCOPED_TRACE(c.name);
        const ImageList& list = c.list();
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(QSize(list.ImageWidth(), list.ImageHeight()), c.size);
        for (int k = 1; k <= 3; ++k) {
            const QImage picture = image(list, k);
            EXPECT_EQ(picture.size(), c.size) << k;
            EXPECT_EQ(picture.pixelColor(c.plain), c.colours[k - 1]) << "picture " << k;
            bool opaque = true;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    opaque = opaque && qAlpha(picture.pixel(x, y)) == 255;
            EXPECT_TRUE(opaque) << k;
        }
    }
}

TEST_F(PicturesTest, ListsAndPicturesKeepTheirIdentity) {
    std::set<const void*> seen;
    for (const ListCase& c : lists()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&c.list(), &c.list()) << "drawn once";
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(c.list().ListImages(k), c.list().ListImages(k));
            seen.insert(c.list().ListImages(k).get());
        }
    }
    EXPECT_EQ(seen.size(), 3 * lists().size()) << "no two lists share a picture";

    try {
        pictures::ImageNew().ListImages(4);
        ADD_FAILURE() << "picture 4 was handed out";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.Number(), 35600);
    }
}

TEST_F(PicturesTest, ShapesOnBlackGround) {
    const QColor black(Qt::black);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QImage tab = image(pictures::ImageNew(), k);
        const QColor bar = tab.pixelColor(42, 15);
        EXPECT_EQ(tab.pixelColor(0, 0), black);
        EXPECT_EQ(tab.pixelColor(0, 29), black);
        EXPECT_EQ(tab.pixelColor(1, 15), bar) << "the half disc reaches the left edge";
        EXPECT_EQ(tab.pixelColor(29, 0), bar);
        EXPECT_EQ(tab.pixelColor(29, 29), bar);
        for (int x = 30; x <= 39; ++x)
            for (int y = 0; y < 30; ++y)
                ASSERT_EQ(tab.pixelColor(x, y), black) << "stripe at " << x << "," << y;
        EXPECT_EQ(tab.pixelColor(40, 0), bar);
        EXPECT_EQ(tab.pixelColor(176, 0), bar);
        EXPECT_EQ(tab.pixelColor(176, 29), bar);

        const QImage pill = image(pictures::ImageOK(), k);
        for (QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 29), QPoint(119, 29)})
            EXPECT_EQ(pill.pixelColor(corner), black);
        EXPECT_EQ(pill.pixelColor(60, 1), pill.pixelColor(8, 15));
        EXPECT_EQ(pill.pixelColor(112, 15), pill.pixelColor(8, 15));

        const QImage bar28 = image(pictures::ImageSearch(), k);
        for (QPoint corner : {QPoint(0, 0), QPoint(89, 0), QPoint(0, 27), QPoint(89, 27)})
            EXPECT_EQ(bar28.pixelColor(corner), bar28.pixelColor(2, 14));

        const QImage block = image(pictures::ImageMini(), k);
        const QColor fill = block.pixelColor(20, 20);
        EXPECT_EQ(block.pixelColor(0, 0), black);
        EXPECT_EQ(block.pixelColor(0, 39), black);
        EXPECT_EQ(block.pixelColor(40, 0), fill);
        EXPECT_EQ(block.pixelColor(40, 39), fill);
        EXPECT_EQ(block.pixelColor(0, 20), fill);
    }
}

TEST_F(PicturesTest, CaptionsUnderlineTheAltKeyLetter) {
    struct Case {
        const char* name;
        std::function<const ImageList&()> list;
        int letters;     // letters of the caption as drawn
        int underlined;  // which of them carries the underline, -1 for none
        int fromX;       // where the bar part of the shape begins and ends
        int toX;
    };
    const Case cases[] = {
        {"ImageNew", pictures::ImageNew, 9, 0, 40, 177},        // NEUE DATEI
        {"ImageOpen", pictures::ImageOpen, 11, -1, 40, 177},    // DATEI ÖFFNEN
        {"ImageSave", pictures::ImageSave, 12, 9, 40, 177},     // SPEICHERN ALS
        {"ImageClose", pictures::ImageClose, 10, 1, 40, 177},   // SCHLIESSEN
        {"ImagePrint", pictures::ImagePrint, 7, -1, 40, 177},   // DRUCKEN
        {"ImageHelp", pictures::ImageHelp, 5, 0, 40, 177},      // HILFE
        {"ImageEnd", pictures::ImageEnd, 7, 0, 40, 177},        // BEENDEN
        {"ImageOK", pictures::ImageOK, 2, 1, 15, 105},          // OK
        {"ImageCancel", pictures::ImageCancel, 9, 0, 15, 105},  // ABBRECHEN
        {"ImageReplace", pictures::ImageReplace, 8, 0, 15, 105},  // ERSETZEN
        {"ImageSearch", pictures::ImageSearch, 6, -1, 0, 90},   // SUCHEN
        {"ImageSaveNow", pictures::ImageSaveNow, 9, 0, 0, 90},  // SPEICHERN
        {"ImageEncode", pictures::ImageEncode, 8, 0, 0, 90},    // KODIEREN
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << " picture " << k);
            const Caption caption = readCaption(image(c.list(), k), c.fromX, c.toX);
            ASSERT_EQ(static_cast<int>(caption.letters.size()), c.letters);
            if (c.underlined < 0) {
                EXPECT_TRUE(caption.underline.empty());
                continue;
            }
            ASSERT_FALSE(caption.underline.empty());
            const Span letter = caption.letters[c.underlined];
            // Edge pixels of the letter are lighter than ink; the neighbours
            // are further away than that.
            EXPECT_GE(caption.underline.first, letter.first - 2);
            EXPECT_LE(caption.underline.last, letter.last + 2);
            EXPECT_GE(caption.underline.last - caption.underline.first, (letter.last - letter.first) / 2);
        }
    }
}

TEST_F(PicturesTest, CaptionsSitFlushRightOnTabsAndBarsAndCentredOnPills) {
    const Caption tab = readCaption(image(pictures::ImageHelp(), 1), 40, 177);
    EXPECT_GE(tab.letters.back().last, 177 - 12);
    const Caption bar = readCaption(image(pictures::ImageSearch(), 1), 0, 90);
    EXPECT_GE(bar.letters.back().last, 90 - 12);
    const Caption pill = readCaption(image(pictures::ImageOK(), 1), 15, 105);
    const int leftRoom = pill.letters.front().first;
    const int rightRoom = 119 - pill.letters.back().last;
    EXPECT_NEAR(leftRoom, rightRoom, 3);
}
