// The far end of a line tens of megabytes long: past 2^24 pixels a float
// holds no whole pixels, yet its characters must be drawn, show the caret
// and take clicks exactly as the same characters at a line's start.

#include "platform/editor/RichEdit.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <vector>

using platform::RichEdit;
using Sci = QsciScintillaBase;

namespace {

// Words and numbers, narrow and wide letters among them.
const QList<QByteArray> Words = {"Ende", "dort", "Wasser", "lila", "Milch", "Welt", "illi", "Haus", "Mai", "WWW",
                                 "frei", "Zug", "12", "96", "1111", "7", "4000", "und", "Mittwoch", "ja"};

// The line's last characters, compared with themselves at a line's start.
const QByteArray Tail = "Ende96 dort97 Wasser 1234 Milch lila 7 Wille i.W. SCHLUSS";

// One block: every word once, in an order of its own, each after a blank.
// All blocks hold the same characters, so they are equally wide; Qt's
// advances are whole 64ths of a pixel, so 64 blocks are whole pixels wide.
QByteArray block(QRandomGenerator& random) {
    std::vector<int> order(size_t(Words.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::shuffle(order.begin(), order.end(), random);
    QByteArray text;
    for (int i : order)
        text += Words[i] + ' ';
    return text;
}

long xOf(RichEdit& editor, long pos) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos); }

}  // namespace

class LineFarEndTest : public TolvendiTest {
protected:
    static constexpr int Width = 600;
    static constexpr int Height = 40;

    void SetUp() override {
        for (RichEdit* editor : {&far, &near}) {
            editor->setSelFontName(QStringLiteral("Liberation Sans"));
            editor->setSelFontSize(10);
            editor->SendScintilla(Sci::SCI_SETCARETPERIOD, 0l);
            editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor->resize(Width, Height);
            editor->show();
        }
    }

    // With the caret: the control draws it only while it has the keys.
    QImage view(RichEdit& editor) {
        QCoreApplication::processEvents();
        editor.SendScintilla(Sci::SCI_SETFOCUS, 1ul);
        return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    RichEdit far;
    RichEdit near;
};

// Lines of 10 and 40 MB of words and numbers, each block of them in an
// order of its own, ending in the tail; the same tail alone on a line. With
// the view scrolled so that the tail starts where it does alone, the pixels
// (the caret after the tail included), every character's x, every column's
// hit and a click at every boundary are the same.
TEST_F(LineFarEndTest, TheFarEndStandsAsTheLineStartDoes) {
    QRandomGenerator random(55);
    const QByteArray one = block(random);
    near.SendScintilla(Sci::SCI_SETTEXT, 0ul, one.repeated(64).constData());
    // 64 blocks near the start, where a float is exact: whole pixels.
    const long width64 = xOf(near, long(one.size()) * 64) - xOf(near, 0);
    near.SendScintilla(Sci::SCI_SETTEXT, 0ul, Tail.constData());
    near.SendScintilla(Sci::SCI_DOCUMENTEND);
    const QImage reference = view(near);
    const long tailEnd = long(Tail.size());
    for (const long megabytes : {10l, 40l}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        const long blocks = (megabytes * 1000000 / long(one.size()) / 64 + 1) * 64;
        QByteArray line;
        line.reserve(blocks * one.size() + Tail.size() + 1);
        for (long b = 0; b < blocks; ++b)
            line += block(random);
        const long start = long(line.size());
        line += Tail;
        far.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.constData());
        line.clear();
        // End, as a person goes there: the caret moves at once, the view
        // follows once the layout's slices reach it; then the caret in view.
        far.SendScintilla(Sci::SCI_DOCUMENTEND);
        EXPECT_EQ(far.SendScintilla(Sci::SCI_GETCURRENTPOS), long(start + tailEnd));
        const auto waited = std::chrono::steady_clock::now();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        while (far.SendScintilla(Sci::SCI_GETCARETWAITSLAYOUT) != 0 &&
               std::chrono::steady_clock::now() - waited < std::chrono::minutes(2));
        ASSERT_EQ(far.SendScintilla(Sci::SCI_GETCARETWAITSLAYOUT), 0l) << "the view never reached the caret";
        const long caret = xOf(far, start + tailEnd);
        EXPECT_GE(caret, 0);
        EXPECT_LT(caret, Width);
        // The tail where it stands alone.
        const long tailAtStart = blocks / 64 * width64;
        far.SendScintilla(Sci::SCI_SETXOFFSET, tailAtStart);
        for (long i = 0; i <= tailEnd; ++i)
            ASSERT_EQ(xOf(far, start + i), xOf(near, i)) << "character " << i << " of the tail";
        const QImage shown = view(far);
        ASSERT_EQ(shown.size(), reference.size());
        int column = -1;
        for (int x = 0; x < shown.width() && column < 0; ++x)
            for (int y = 0; y < shown.height() && column < 0; ++y)
                if (shown.pixel(x, y) != reference.pixel(x, y))
                    column = x;
        EXPECT_EQ(column, -1) << "the tail is drawn otherwise than at a line's start from this column on";
        const long y = far.SendScintilla(Sci::SCI_TEXTHEIGHT, 0ul) / 2;
        // Left of the tail lies the blank before it, on the other line nothing.
        for (long x = xOf(near, 0); x < Width; ++x) {
            ASSERT_EQ(far.SendScintilla(Sci::SCI_POSITIONFROMPOINT, ulong(x), y) - start,
                      near.SendScintilla(Sci::SCI_POSITIONFROMPOINT, ulong(x), y))
                << "column " << x;
            ASSERT_EQ(far.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, ulong(x), y) - start,
                      near.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, ulong(x), y))
                << "column " << x;
        }
        // A click on each boundary as drawn at a line's start, one after
        // the other far apart (else two would make a double click). The
        // control counts x from the text's left margin, a click from the
        // view's edge.
        const long margin = far.SendScintilla(Sci::SCI_GETMARGINLEFT);
        for (long k = 0; k <= tailEnd; ++k) {
            const long i = k % 2 ? (tailEnd + k) / 2 : k / 2;
            // A caret near the edge scrolls the view.
            far.SendScintilla(Sci::SCI_SETXOFFSET, tailAtStart);
            QTest::mouseClick(far.viewport(), Qt::LeftButton, {}, QPoint(int(xOf(near, i) + margin), int(y)));
            ASSERT_EQ(far.SendScintilla(Sci::SCI_GETCURRENTPOS), start + i) << "a click on boundary " << i;
        }
        far.SendScintilla(Sci::SCI_SETTEXT, 0ul, "");
    }
}

// Two such lines of 10 MB: a click on a boundary of the first line's tail,
// the view scrolled back to the lines' start, Down and Up put the caret on
// the same boundary of the other line and back; the column kept is far past
// what a float holds to the pixel.
TEST_F(LineFarEndTest, UpAndDownFromTheFarEndKeepTheColumn) {
    QRandomGenerator random(56);
    QByteArray line;
    while (line.size() < 10000000)
        line += block(random);
    const long start = long(line.size());
    line += Tail;
    const long next = long(line.size()) + 1;
    far.SendScintilla(Sci::SCI_SETTEXT, 0ul, (line + '\n' + line).constData());
    line.clear();
    far.SendScintilla(Sci::SCI_GOTOPOS, start);
    QCoreApplication::processEvents();
    const long y = far.SendScintilla(Sci::SCI_TEXTHEIGHT, 0ul) / 2;
    const long margin = far.SendScintilla(Sci::SCI_GETMARGINLEFT);
    const long tailEnd = long(Tail.size());
    for (long k = 0; k <= tailEnd; ++k) {
        const long i = k % 2 ? (tailEnd + k) / 2 : k / 2;
        far.SendScintilla(Sci::SCI_SETXOFFSET, far.SendScintilla(Sci::SCI_GETXOFFSET) + xOf(far, start) - Width / 4);
        QTest::mouseClick(far.viewport(), Qt::LeftButton, {}, QPoint(int(xOf(far, start + i) + margin), int(y)));
        ASSERT_EQ(far.SendScintilla(Sci::SCI_GETCURRENTPOS), start + i) << "a click on boundary " << i;
        far.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
        QTest::keyClick(&far, Qt::Key_Down);
        ASSERT_EQ(far.SendScintilla(Sci::SCI_GETCURRENTPOS), next + start + i) << "Down from boundary " << i;
        far.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
        QTest::keyClick(&far, Qt::Key_Up);
        ASSERT_EQ(far.SendScintilla(Sci::SCI_GETCURRENTPOS), start + i) << "Up to boundary " << i;
    }
}
