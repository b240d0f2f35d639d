// The editor control measures most text from tables of glyph advances and
// lays out only the rest with QTextLayout; where a character stands on
// screen must not depend on which way it was measured.

#include "platform/editor/RichEdit.h"

#include "support/TestSupport.h"

#include <QsciAdvances.h>

#include <QFontDatabase>
#include <QRandomGenerator>
#include <QTextLayout>

#include <vector>

using platform::RichEdit;
using Sci = QsciScintillaBase;

namespace {

struct Sample {
    const char* name;
    QString text;
    bool fromTables;  // all of it answered without QTextLayout
};

// Text the tables answer, and text that must go through QTextLayout: marks,
// right-to-left and shaped scripts, characters outside the BMP, and
// characters the font lacks.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> table = {
        {"ASCII", QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), true},
        {"ligature and kerning pairs", QStringLiteral("office ffi fl AVAWAYTo Te LT Vo ff"), true},
        {"umlauts and euro", QStringLiteral("Größe Übermaß äöüÄÖÜß kostet 5 € — „Anführung“ «» ½ ©"), true},
        {"Greek and Cyrillic", QStringLiteral("Αλφάβητο ωμέγα Кириллица ёжик"), true},
        {"combining marks", QStringLiteral("e\u0301 a\u0308 n\u0303o\u0328 x\u20DD"), false},
        {"Hebrew", QStringLiteral("abc \u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD def"), false},
        {"Arabic", QStringLiteral("abc \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 12"), false},
        {"Devanagari", QStringLiteral("abc \u0928\u092E\u0938\u094D\u0924\u0947 def"), false},
        {"surrogate pairs", QStringLiteral("a\U0001D11E b \U0001F600 c \U00010348"), false},
        {"missing glyph", QStringLiteral("ab \u4E2D\u6587 cd \u2603 ef"), false},
        {"tabs and control characters", QString("col1\tcol2\t\tend \x01 bell\x07 esc\x1b x").append(QChar(0x85)).append("next"), false},
    };
    return table;
}

// Runs of text Scintilla measures in one piece: representations (tabs,
// control characters) are measured on their own.
bool breaksRun(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// The font the control draws a run with: kerning off; text that needs no
// shaping is drawn unshaped.
QFont fontFor(const QString& family, double points, bool shaped) {
    QFont font(family);
    font.setPointSizeF(float(points));
    font.setKerning(false);
    if (!shaped)
        font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

bool needsShaping(const QString& run, const QFont& font) {
    for (char32_t c : run.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (c > 0xffff || QChar::isMark(c) || QChar::direction(c) == QChar::DirR
            || QChar::direction(c) == QChar::DirAL || QChar::direction(c) == QChar::DirNSM
            || (script != QChar::Script_Common && script != QChar::Script_Latin
                && script != QChar::Script_Greek && script != QChar::Script_Cyrillic)
            || !QFontMetricsF(font).inFontUcs4(c))
            return true;
    }
    return false;
}

}  // namespace

class TextWidthsTest : public TolvendiTest {};

const QStringList& families() {
    static const QStringList list{QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")};
    return list;
}
const double sizes[] = {8.0, 10.0, 11.5, 17.0};

// The tables give exactly QTextLayout's positions for the unshaped font, or
// refuse, and they refuse only what may lay out otherwise.
TEST_F(TextWidthsTest, TablesGiveQtLayoutPositionsOrRefuse) {
    QWidget device;
    for (const QString& family : families()) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        for (double points : sizes) {
            Scintilla::QsciFont font(fontFor(family, points, true));
            for (int pass = 0; pass < 2; ++pass) {  // tables empty, then filled
                for (const Sample& sample : samples()) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 pt, %3").arg(family).arg(points).arg(sample.name).toStdString());
                    const QByteArray raw = sample.text.toUtf8();
                    std::vector<float> positions(raw.size());
                    const bool measured = font.measure(&device, true, raw.constData(), int(raw.size()), positions.data());
                    EXPECT_EQ(measured, sample.fromTables);
                    EXPECT_EQ(font.simple(&device, true, raw.constData(), int(raw.size())), sample.fromTables);
                    if (!measured)
                        continue;
                    QTextLayout layout(sample.text, font.plain(), &device);
                    layout.beginLayout();
                    QTextLine line = layout.createLine();
                    layout.endLayout();
                    int unit = 0;
                    qsizetype byte = 0;
                    for (char32_t c : sample.text.toUcs4()) {
                        const QString one = QString::fromUcs4(&c, 1);
                        unit += int(one.size());
                        const qsizetype bytes = one.toUtf8().size();
                        for (qsizetype b = 0; b < bytes; ++b)
                            EXPECT_EQ(positions[byte + b], float(line.cursorToX(unit))) << "byte " << byte + b;
                        byte += bytes;
                    }
                }
            }
            // Latin-1 text, as a control in single-byte mode hands it over.
            const QByteArray latin1 = QStringLiteral("Maß für Öl").toLatin1();
            std::vector<float> positions(latin1.size());
            ASSERT_TRUE(font.measure(&device, false, latin1.constData(), int(latin1.size()), positions.data()));
            QTextLayout layout(QString::fromLatin1(latin1), font.plain(), &device);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            for (qsizetype i = 0; i < latin1.size(); ++i)
                EXPECT_EQ(positions[i], float(line.cursorToX(int(i) + 1)));
        }
    }
}

// Positions read in one pass over a layout's glyphs equal QTextLine's own
// cursorToX at every cursor position (inside a character too) of text
// drawn from all kinds at once: right-to-left letters and digits beside
// left-to-right ones, marks, ligatures, joiners, controls of direction,
// tabs, characters outside the BMP and from fallback fonts.
TEST_F(TextWidthsTest, OnePassGivesQtCursorPositions) {
    QStringList pool;
    for (const char16_t* piece :
         {u"a", u"f", u"i", u"l", u"W", u"1", u"2", u" ", u",", u".", u"\"", u":", u"{", u"}", u"[", u"(", u"\t",
          u"\u05E9", u"\u05DC", u"\u05D5", u"\u05DD", u"\u05B8", u"\u05C1", u"\u05B9", u"\u0645", u"\u0631", u"\u062D",
          u"\u0628", u"\u0627", u"\u0644", u"\u064E", u"\u0650", u"\u0660", u"\u060C", u"\u65E5", u"\u672C", u"\u8A9E",
          u"\uFF0C", u"\u3002", u"\u3042", u"\uD55C", u"\u0301", u"\u0308", u"\u200D", u"\u200E", u"\u200F", u"\u202B",
          u"\u202C", u"\u2067", u"\u2069", u"\U0001F600", u"\U0001F468", u"\u0928", u"\u094D", u"\u0924", u"\u00E9",
          u"\u0416", u"\u2603"})
        pool << QString::fromUtf16(piece);
    QWidget device;
    QRandomGenerator random(42);
    for (const QString& family : families()) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        for (double points : sizes) {
            const QFont font = fontFor(family, points, true);
            for (int round = 0; round < 400; ++round) {
                QString text;
                for (int i = int(random.bounded(1, 40)); i > 0; --i)
                    text += pool[int(random.bounded(pool.size()))];
                QTextLayout layout(text, font, &device);
                QTextOption option;
                option.setTextDirection(Qt::LeftToRight);
                layout.setTextOption(option);
                layout.beginLayout();
                QTextLine line = layout.createLine();
                layout.endLayout();
                std::vector<int> units;
                for (int unit = 0; unit <= text.size(); ++unit)
                    units.push_back(unit);
                std::vector<double> xs(units.size());
                Scintilla::cursorXs(layout, units.data(), int(units.size()), xs.data());
                for (int unit : units)
                    ASSERT_EQ(xs[size_t(unit)], line.cursorToX(unit))
                        << qPrintable(family) << " " << points << " pt, unit " << unit << " of "
                        << text.toUtf8().toHex().constData();
            }
        }
    }
}

// Malformed UTF-8 and characters of four bytes are left to QTextLayout.
TEST_F(TextWidthsTest, TablesRefuseMalformedText) {
    QWidget device;
    Scintilla::QsciFont font(fontFor(QStringLiteral("DejaVu Sans"), 10.0, true));
    for (const QByteArray& raw : {QByteArray("ab\xC3"), QByteArray("\xC3("), QByteArray("a\xE2\x82"),
                                  QByteArray("\xED\xA0\x80"), QByteArray("\xC0\xAF"), QByteArray("\xF0\x9F\x98\x80")}) {
        std::vector<float> positions(raw.size());
        EXPECT_FALSE(font.measure(&device, true, raw.constData(), int(raw.size()), positions.data())) << raw.toHex().constData();
    }
}

// Through the control: Scintilla adds the pieces up and measures tabs and
// control characters itself; it answers in whole pixels.
TEST_F(TextWidthsTest, CharactersStandWhereQtLaysThemOut) {
    RichEdit editor;
    editor.resize(900, 300);
    editor.show();
    for (const QString& family : families()) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        for (double points : sizes) {
            editor.setSelFontName(family);
            editor.setSelFontSize(points);
            for (const Sample& sample : samples()) {
                SCOPED_TRACE(QStringLiteral("%1 %2 pt, %3").arg(family).arg(points).arg(sample.name).toStdString());
                const QByteArray raw = sample.text.toUtf8();
                editor.SendScintilla(Sci::SCI_CLEARALL);
                editor.SendScintilla(Sci::SCI_ADDTEXT, raw.size(), raw.constData());

                // Walk the text by characters, one run between representations at a time.
                const QList<uint> chars = sample.text.toUcs4();
                qsizetype i = 0;
                long byte = 0;
                while (i < chars.size()) {
                    if (breaksRun(chars[i])) {
                        byte += QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 1).toUtf8().size();
                        ++i;
                        continue;
                    }
                    qsizetype end = i;
                    while (end < chars.size() && !breaksRun(chars[end]))
                        ++end;
                    const QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), end - i);
                    const QFont plainFont = fontFor(family, points, false);
                    const QFont font = fontFor(family, points, needsShaping(run, plainFont));
                    QTextLayout layout(run, font, editor.viewport());
                    layout.beginLayout();
                    QTextLine line = layout.createLine();
                    layout.endLayout();

                    const long startX = editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, byte);
                    int unit = 0;
                    for (qsizetype k = i; k < end; ++k) {
                        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[k]), 1);
                        unit += int(one.size());
                        byte += one.toUtf8().size();
                        const long x = editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, byte) - startX;
                        double expected = line.cursorToX(unit);
                        // A run that ends right to left ends, as drawn, after all of it.
                        if (k == end - 1)
                            expected = std::max(expected, line.horizontalAdvance());
                        EXPECT_NEAR(double(x), expected, 1.0) << "after character " << k;
                    }
                    i = end;
                }
            }
        }
    }
}
