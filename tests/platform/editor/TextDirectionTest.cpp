// Lines are drawn left to right, each run of the other direction turned
// around within itself. What the control says about each character (where
// it stands, where the caret is drawn, where a tab stop falls) must match
// where its pixels are drawn, also on lines that begin right to left, where
// the packaged control measures mirrored and so is no reference.

#include "platform/editor/RichEdit.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

using platform::RichEdit;
using Sci = QsciScintillaBase;

namespace {

const QString Shalom = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
const QString Olam = QStringLiteral("\u05E2\u05D5\u05DC\u05DD");
const QString Marhaba = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
const QString Bilalam = QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645");

struct Line {
    QString text;
    qsizetype from = 0;  // the characters checked
};

// Short lines, and the end of a long one after a tab, that begin right to
// left or hold such runs, tabs or controls of direction.
const std::vector<Line>& lines() {
    static const std::vector<Line> all = [] {
        std::vector<Line> table = {
            {Shalom + ' ' + Olam + QStringLiteral(" hello world 123")},
            {Marhaba + ' ' + Bilalam + QStringLiteral(" hello world 123")},
            {Shalom + QStringLiteral(", abc def. ") + Olam + QStringLiteral(" xyz 42")},
            {Shalom + ' ' + Olam + QStringLiteral(", abc def. ") + Shalom + QStringLiteral(" xyz")},
            {QStringLiteral("123 ") + Shalom + QStringLiteral(" 456")},
            {QStringLiteral("abc ") + Shalom + ' ' + Olam + QStringLiteral(" xyz")},
            {QStringLiteral("one ") + Shalom + QStringLiteral(" 12, ") + Marhaba + QStringLiteral(" two")},
            {QStringLiteral("abc \u202B") + Shalom + QStringLiteral(" def, ghi\u202C jkl ") + Olam +
             QStringLiteral(" mno")},
            {QStringLiteral("\u202Eabc def\u202C ghi")},
            {QStringLiteral("\u05D0 \u202Dabc def\u202C ghi")},
            {QStringLiteral("a\t") + Shalom + QStringLiteral("\tb")},
            {QStringLiteral("a\t") + Shalom + ' ' + Olam + ' ' + Shalom + QStringLiteral("\tb")},
            {QStringLiteral("a\tbcde\tb")},
            {Shalom + QStringLiteral("\tb\t") + Olam + QStringLiteral(" c")},
        };
        // Words of either direction after a Hebrew or an Arabic one.
        const QStringList words = {Shalom,
                                   Olam,
                                   Marhaba,
                                   Bilalam,
                                   QStringLiteral("abc"),
                                   QStringLiteral("Text,"),
                                   QStringLiteral("(12)"),
                                   QStringLiteral("3.5"),
                                   QStringLiteral("Gr\u00FC\u00DFe."),
                                   QStringLiteral("-"),
                                   QStringLiteral("ok;")};
        QRandomGenerator random(43);
        for (const QString& first : {Olam, Bilalam, Shalom + QStringLiteral("\t")}) {
            QString line = first;
            while (line.size() < 60)
                line += ' ' + words[int(random.bounded(words.size()))];
            table.push_back({line});
        }
        // Words of letters whose pixels can be told apart (see standIn),
        // so that the boundaries inside them show: Hebrew with and without
        // a mark, Arabic joined on both sides, among Latin, digits and tabs.
        const QString alefBet = QStringLiteral("\u05D0\u05D1\u05D2\u05D3\u05D4");
        const QString marhaba = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
        table.push_back({alefBet + QStringLiteral(" hello 123")});
        table.push_back({QStringLiteral("hello ") + alefBet + QStringLiteral(" world")});
        table.push_back({marhaba + QStringLiteral(" abc 456")});
        table.push_back({QStringLiteral("abc ") + marhaba + QStringLiteral(" def")});
        const QStringList told = {QStringLiteral("\u05D4\u05E1\u05D8\u05D5"),
                                  QStringLiteral("\u05D7\u05D5\u05D8\u05E1\u05D4"),
                                  QStringLiteral("\u05D4\u05B8\u05E1\u05D8"),
                                  QStringLiteral("\u0628\u064A\u062A\u0646"),
                                  QStringLiteral("\u0633\u0641\u0646\u062C\u0645"),
                                  QStringLiteral("word"),
                                  QStringLiteral("42"),
                                  QStringLiteral("(7)"),
                                  QStringLiteral("x\ty")};
        for (const QString& first : {told[1], told[4], QStringLiteral("abc")}) {
            QString line = first;
            while (line.size() < 56)
                line += ' ' + told[int(random.bounded(told.size()))];
            table.push_back({line});
        }
        // The end of a long line: its pieces after a tab.
        QString body;
        for (int i = 0; body.size() < 40000; ++i)
            body += QStringLiteral("word%1%2").arg(i % 97).arg(i % 11 == 0 ? QStringLiteral(", ") : QStringLiteral(" "));
        body += '\t';
        table.push_back({body + Olam + QStringLiteral(" hello world 123"), body.size()});
        table.push_back({body + Marhaba + QStringLiteral("\tb ") + Shalom + QStringLiteral(" (12) abc"), body.size()});
        return table;
    }();
    return all;
}

// A character of the same kind and width that draws differently, so the
// pixels that change are the character's own; none where a change could
// move others (spaces, marks, controls, Arabic letters that join on one
// side only).
QChar standIn(QChar c, const QFontMetricsF& metrics) {
    QString kin;
    if (c.isDigit() && c.unicode() < 0x80)
        kin = QStringLiteral("0123456789");
    else if (c.isLetter() && c.unicode() < 0x80)
        kin = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    else if (c >= u'\u05D0' && c <= u'\u05EA')
        kin = QStringLiteral(
            "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1\u05E2\u05E4"
            "\u05E6\u05E7\u05E8\u05E9\u05EA");
    else if (c == u'\u0627' || c == u'\u062F' || c == u'\u0630' || c == u'\u0631' || c == u'\u0632' ||
             c == u'\u0648')
        kin = QStringLiteral("\u0627\u062F\u0630\u0631\u0632\u0648");
    else if (QStringLiteral("\u0628\u062A\u062B\u0646\u064A\u0633\u0634\u0641\u0642\u062C\u062D\u062E\u0645").contains(c))
        // Letters that join on both sides: the neighbours keep their forms.
        kin = QStringLiteral("\u0628\u062A\u062B\u0646\u064A\u0633\u0634\u0641\u0642\u062C\u062D\u062E\u0645");
    for (QChar other : kin)
        if (other != c && metrics.horizontalAdvance(other) == metrics.horizontalAdvance(c))
            return other;
    return QChar();
}

bool overridden(const QString& line, qsizetype i) {
    const qsizetype override = line.lastIndexOf(u'\u202E', i);
    const qsizetype end = override < 0 ? -1 : line.indexOf(u'\u202C', override);
    return override >= 0 && (end < 0 || end >= i);
}

// Whether the character at i is drawn right to left.
bool rightToLeft(const QString& line, qsizetype i) {
    return overridden(line, i) || line[i].direction() == QChar::DirR || line[i].direction() == QChar::DirAL;
}

// Whether it may stand in such a run: all but strong left-to-right letters
// outside an override, and tabs.
bool inRightToLeftRun(const QString& line, qsizetype i) {
    return overridden(line, i) || (line[i] != u'\t' && line[i].direction() != QChar::DirL);
}

}  // namespace

class TextDirectionTest : public TolvendiTest {
protected:
    void SetUp() override {
        editor.setSelFontName(QStringLiteral("DejaVu Sans Mono"));
        editor.setSelFontSize(10);
        editor.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
        editor.SendScintilla(Sci::SCI_SETCARETPERIOD, 0l);
        editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.resize(700, 60);
        editor.show();
    }

    // The line laid out afresh, scrolled so that its end is in view.
    void load(const QString& line) {
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.toUtf8().constData());
        editor.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
        const long end = x(editor.SendScintilla(Sci::SCI_GETLENGTH));
        scroll = std::max(0l, end - (editor.viewport()->width() - 100));
    }

    // The line laid out afresh and drawn, scrolled as loaded.
    QImage show(const QString& line) {
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.toUtf8().constData());
        editor.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_NONE);
        editor.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
        editor.SendScintilla(Sci::SCI_SETXOFFSET, scroll);
        return grab();
    }

    QImage grab() {
        QCoreApplication::processEvents();
        return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // In the view as it is scrolled.
    long x(long pos) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos); }

    // The first and last columns in which two pictures differ, or {-1, -1}.
    static std::pair<int, int> differing(const QImage& a, const QImage& b) {
        int first = -1, last = -1;
        for (int col = 0; col < a.width(); ++col)
            for (int row = 0; row < a.height(); ++row)
                if (a.pixel(col, row) != b.pixel(col, row)) {
                    if (first < 0)
                        first = col;
                    last = col;
                    break;
                }
        return {first, last};
    }

    QFontMetricsF metrics() {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSize(10);
        font.setKerning(false);
        return QFontMetricsF(font, editor.viewport());
    }

    // The columns each character of the line from row.from on is drawn in
    // (found by drawing the line with it changed), {-1, -1} where it cannot
    // be told; the line is drawn unchanged again afterwards.
    std::vector<std::pair<int, int>> inksOf(const Line& row, const QImage& drawn) {
        const QString& line = row.text;
        const QFontMetricsF measure = metrics();
        std::vector<std::pair<int, int>> inks;
        for (qsizetype i = row.from; i < line.size(); ++i) {
            const QChar other = standIn(line[i], measure);
            if (other.isNull()) {
                inks.push_back({-1, -1});
                continue;
            }
            QString changed = line;
            changed[i] = other;
            inks.push_back(differing(drawn, show(changed)));
        }
        show(line);
        return inks;
    }

    QString text() {
        QByteArray bytes(editor.SendScintilla(Sci::SCI_GETLENGTH) + 1, '\0');
        editor.SendScintilla(Sci::SCI_GETTEXT, bytes.size(), bytes.data());
        bytes.chop(1);
        return QString::fromUtf8(bytes);
    }

    // A click with the left button at x on the line; where the caret went.
    long click(int x) {
        const int y = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l)) / 2;
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(x, y));
        const long caret = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
        editor.SendScintilla(Sci::SCI_SETXOFFSET, scroll);
        return caret;
    }

    RichEdit editor;
    long scroll = 0;
};

// Each character's pixels (found by drawing the line with it changed) lie
// between the positions the control gives for its two edges: no run
// mirrored, none without width, no tab stop counted from inside a word.
TEST_F(TextDirectionTest, CharactersAreDrawnWhereTheyAreMeasured) {
    for (const Line& row : lines()) {
        const QString& line = row.text;
        SCOPED_TRACE(line.mid(row.from).toStdString());
        load(line);
        const std::vector<std::pair<int, int>> inks = inksOf(row, show(line));
        std::vector<long> edges;  // per character from row.from on, and the end
        long pos = long(line.left(row.from).toUtf8().size());
        for (;;) {
            edges.push_back(x(pos));
            if (pos >= editor.SendScintilla(Sci::SCI_GETLENGTH))
                break;
            pos = long(editor.SendScintilla(Sci::SCI_POSITIONAFTER, pos));
        }
        ASSERT_EQ(edges.size(), size_t(line.size() - row.from) + 1);
        const auto edge = [&](qsizetype i) { return edges[size_t(i - row.from)]; };
        int checked = 0;
        for (qsizetype i = row.from; i < line.size(); ++i) {
            if (standIn(line[i], metrics()).isNull())
                continue;
            SCOPED_TRACE("character " + std::to_string(i - row.from));
            const auto [first, last] = inks[size_t(i - row.from)];
            EXPECT_GE(first, 0) << "the change shows nowhere";
            if (first < 0)
                continue;
            ++checked;
            long left = std::min(edge(i), edge(i + 1));
            long right = std::max(edge(i), edge(i + 1));
            // Within a run drawn right to left the caret stands where Qt
            // puts it, but at the run's ends the line's positions and the
            // run's own edges differ (its first character is drawn at its
            // right edge, the line gives it the run's left one): such
            // characters are held to the extent of their run.
            if (rightToLeft(line, i)) {
                qsizetype from = i, to = i + 1;
                while (from > row.from && inRightToLeftRun(line, from - 1))
                    --from;
                while (to < line.size() && inRightToLeftRun(line, to))
                    ++to;
                left = right = edge(from);
                for (qsizetype k = from; k <= to; ++k) {
                    left = std::min(left, edge(k));
                    right = std::max(right, edge(k));
                }
            }
            EXPECT_LT(left, right) << "measured without width";
            EXPECT_GE(first, left - 1) << "measured " << left << " to " << right << ", drawn " << first << " to "
                                       << last;
            EXPECT_LE(last, right + 1) << "measured " << left << " to " << right << ", drawn " << first << " to "
                                       << last;
        }
        EXPECT_GT(checked, 0);
    }
}

// The caret at the line's end is drawn right of all the line's pixels, and
// a letter typed there lands where the caret was drawn.
TEST_F(TextDirectionTest, ALetterTypedAtTheEndLandsAtTheCaret) {
    for (const Line& row : lines()) {
        const QString& line = row.text;
        SCOPED_TRACE(line.mid(row.from).toStdString());
        load(line);
        const QImage bare = show(line);
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        editor.SendScintilla(Sci::SCI_SETXOFFSET, scroll);
        editor.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_LINE);
        editor.SendScintilla(Sci::SCI_SETCARETWIDTH, 1l);
        const QImage withCaret = grab();
        editor.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
        const auto [caret, caretEnd] = differing(bare, withCaret);
        ASSERT_GE(caret, 0) << "no caret drawn";
        const auto [inkFrom, inkTo] = differing(bare, show(QString()));
        EXPECT_GE(caret, inkTo) << "the caret stands inside the line's pixels";
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.toUtf8().constData());
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        editor.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "X");
        editor.SendScintilla(Sci::SCI_SETXOFFSET, scroll);
        const auto [typedFrom, typedTo] = differing(bare, grab());
        EXPECT_GE(typedFrom, caret - 1) << "typed X drawn from " << typedFrom << " to " << typedTo;
        EXPECT_LE(typedFrom, caret + 2) << "typed X drawn from " << typedFrom << " to " << typedTo;
    }
}

// A click on a drawn boundary puts the caret there. Between two letters
// that follow each other in the text and stand side by side on screen
// (found from their pixels) it goes between them, a letter of their
// direction typed there is drawn where the caret was, and a drag over two
// such letters selects them; a click where the control draws the caret for
// any position leaves the caret drawn there.
TEST_F(TextDirectionTest, AClickOnADrawnBoundaryPutsTheCaretThere) {
    const QChar hebrew(0x05D4), hebrewStandIn(0x05D7);  // of one width
    int between = 0;
    for (const Line& row : lines()) {
        const QString& line = row.text;
        SCOPED_TRACE(line.mid(row.from).toStdString());
        load(line);
        const std::vector<std::pair<int, int>> inks = inksOf(row, show(line));
        const auto ink = [&](qsizetype i) { return inks[size_t(i - row.from)]; };
        const auto bytes = [&](qsizetype i) { return long(line.left(i).toUtf8().size()); };
        std::map<qsizetype, int> boundaryAt;  // the x clicked for the boundary before a character
        std::vector<qsizetype> drawnOrder;
        for (qsizetype i = row.from; i < line.size(); ++i)
            if (ink(i).first >= 0)
                drawnOrder.push_back(i);
        std::sort(drawnOrder.begin(), drawnOrder.end(),
                  [&](qsizetype a, qsizetype b) { return ink(a).first < ink(b).first; });
        for (size_t k = 1; k < drawnOrder.size(); ++k) {
            const qsizetype left = drawnOrder[k - 1], right = drawnOrder[k];
            if (std::abs(left - right) != 1)
                continue;
            SCOPED_TRACE("between characters " + std::to_string(left - row.from) + " and " +
                         std::to_string(right - row.from));
            ++between;
            const qsizetype after = std::max(left, right);
            const int at = (ink(left).second + ink(right).first + 1) / 2;
            const long caret = click(at);
            EXPECT_EQ(caret, bytes(after));
            boundaryAt[after] = at;
            const bool backwards = rightToLeft(line, left);
            if (caret != bytes(after) || backwards != rightToLeft(line, right) || !line[left].isLetter() ||
                !line[right].isLetter())
                continue;
            // A double click there selects the word.
            const int y = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l)) / 2;
            QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, QPoint(at, y));
            qsizetype wordFrom = std::min(left, right), wordTo = after + 1;
            const auto inWord = [&](qsizetype i) { return line[i].isLetterOrNumber() || line[i].isMark(); };
            while (wordFrom > 0 && inWord(wordFrom - 1))
                --wordFrom;
            while (wordTo < line.size() && inWord(wordTo))
                ++wordTo;
            EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSELECTIONSTART), bytes(wordFrom)) << "double click";
            EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSELECTIONEND), bytes(wordTo)) << "double click";
            // Far off first, so that the click back is no third one.
            click(editor.viewport()->width() - 1);
            click(at);
            // The letter's own pixels: the line with it against the line
            // with another letter of its width in its place.
            const long caretX = x(caret);
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, backwards ? QString(hebrew) : QStringLiteral("x"),
                                Qt::NoModifier);
            QString typed = line;
            typed.insert(after, backwards ? hebrew : QChar('x'));
            EXPECT_EQ(text(), typed);
            QString other = line;
            other.insert(after, backwards ? hebrewStandIn : QChar('y'));
            const auto [typedFrom, typedTo] = differing(show(typed), show(other));
            EXPECT_GE(typedFrom, caretX - 1) << "typed letter drawn from " << typedFrom << " to " << typedTo;
            EXPECT_LE(typedFrom, caretX + 2) << "typed letter drawn from " << typedFrom << " to " << typedTo;
            show(line);
        }
        // A drag from one such boundary to the next but one selects the two
        // characters between, and a letter typed then takes their place.
        for (const auto& [from, fromX] : boundaryAt) {
            const auto to = boundaryAt.find(from + 2);
            if (to == boundaryAt.end())
                continue;
            SCOPED_TRACE("dragged over characters " + std::to_string(from - row.from) + " and " +
                         std::to_string(from + 1 - row.from));
            const int y = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l)) / 2;
            QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(fromX, y));
            QTest::mouseMove(editor.viewport(), QPoint(to->second, y));
            QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(to->second, y));
            EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSELECTIONSTART), bytes(from));
            EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSELECTIONEND), bytes(from + 2));
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, QStringLiteral("x"), Qt::NoModifier);
            EXPECT_EQ(text(), line.left(from) + 'x' + line.mid(from + 2));
            show(line);
        }

        // Where the caret is drawn for each position, as measured (the
        // first test holds that to the pixels).
        for (long pos = bytes(row.from); pos <= editor.SendScintilla(Sci::SCI_GETLENGTH);
             pos = long(editor.SendScintilla(Sci::SCI_POSITIONAFTER, pos))) {
            const long at = x(pos);
            if (at >= 0 && at < editor.viewport()->width()) {
                EXPECT_EQ(x(click(int(at))), at) << "clicked where position " << pos << " is drawn";
            }
            if (pos >= editor.SendScintilla(Sci::SCI_GETLENGTH))
                break;
        }
    }
    EXPECT_GT(between, 0) << "no boundary found from the pixels";
}

// A selection inside a right-to-left word, or from one into what follows
// it, is drawn as a highlight over the selected letters, each letter where
// it stands unselected: outside the highlight the pixels are those of the
// line without a selection, inside it the letters keep their shapes.
TEST_F(TextDirectionTest, ASelectionDrawsTheLettersWhereTheyStand) {
    int selections = 0;
    for (const Line& row : lines()) {
        const QString& line = row.text;
        SCOPED_TRACE(line.mid(row.from).toStdString());
        load(line);
        const QImage bare = show(line);
        const std::vector<std::pair<int, int>> inks = inksOf(row, bare);
        const auto bytes = [&](qsizetype i) { return long(line.left(i).toUtf8().size()); };
        const auto letterBackwards = [&](qsizetype i) {
            return i < line.size() && line[i].isLetter() && rightToLeft(line, i);
        };
        std::vector<std::pair<qsizetype, qsizetype>> spans;  // characters from, to
        for (qsizetype i = row.from; i + 1 < line.size(); ++i) {
            if (!letterBackwards(i) || !letterBackwards(i + 1))
                continue;
            spans.push_back({i, i + 2});
            // From a word's second letter on to past its end.
            if (i == row.from || !letterBackwards(i - 1)) {
                qsizetype end = i + 1;
                while (letterBackwards(end))
                    ++end;
                spans.push_back({i + 1, std::min(line.size(), end + 2)});
            }
        }
        const QRgb back = bare.pixel(bare.width() - 1, 0);
        for (const auto& [from, to] : spans) {
            SCOPED_TRACE("characters " + std::to_string(from - row.from) + " to " + std::to_string(to - row.from));
            ++selections;
            editor.SendScintilla(Sci::SCI_SETSEL, bytes(from), bytes(to));
            editor.SendScintilla(Sci::SCI_SETXOFFSET, scroll);
            const QImage selected = grab();
            editor.SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0l);
            // The highlight: the colour the top row took where it changed.
            std::map<QRgb, int> changedTo;
            for (int col = 0; col < bare.width(); ++col)
                if (selected.pixel(col, 0) != bare.pixel(col, 0))
                    ++changedTo[selected.pixel(col, 0)];
            if (changedTo.empty()) {
                ADD_FAILURE() << "nothing highlighted";
                continue;
            }
            const QRgb highlight =
                std::max_element(changedTo.begin(), changedTo.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                })->first;
            std::vector<bool> lit(size_t(bare.width()));
            for (int col = 0; col < bare.width(); ++col)
                lit[size_t(col)] = selected.pixel(col, 0) == highlight;
            // Inside it, a pixel well off its ground in one picture is off
            // it in the other too (smoothed edges take other shades).
            const auto off = [](QRgb pixel, QRgb ground) {
                return std::max({std::abs(qRed(pixel) - qRed(ground)), std::abs(qGreen(pixel) - qGreen(ground)),
                                 std::abs(qBlue(pixel) - qBlue(ground))});
            };
            const int lineHeight = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l));
            int wrong = 0;
            for (int col = 0; col < bare.width(); ++col)
                for (int y = 0; y < bare.height(); ++y) {
                    if (!lit[size_t(col)] || y >= lineHeight) {
                        wrong += selected.pixel(col, y) != bare.pixel(col, y);
                        continue;
                    }
                    const int offBare = off(bare.pixel(col, y), back);
                    const int offSelected = off(selected.pixel(col, y), highlight);
                    wrong += (offBare > 96 && offSelected == 0) || (offSelected > 96 && offBare == 0);
                }
            EXPECT_EQ(wrong, 0) << "pixels differ from the line without a selection";
            for (qsizetype i = row.from; i < line.size(); ++i) {
                const auto [first, last] = inks[size_t(i - row.from)];
                if (first < 0)
                    continue;
                EXPECT_EQ(lit[size_t((first + last) / 2)], i >= from && i < to)
                    << "character " << i - row.from << " drawn from " << first << " to " << last;
            }
        }
    }
    EXPECT_GT(selections, 0);
}

// Lines that run left to right only act and show as in the packaged
// control: a point in any column falls on the same position and the same
// character, and a selection is drawn alike.
TEST_F(TextDirectionTest, LeftToRightLinesActAsInThePackagedControl) {
    const std::vector<QString> lines = {
        QStringLiteral("hello world 123, (abc) def."),
        QStringLiteral("a\tbcde\tfghij\tk"),
        QStringLiteral("Zoe\u0308 e\u0301te\u0301 na\u0308ive \U0001F600 Gr\u00FC\u00DFe \u03B1\u03B2\u03B3 "
                       "\u0416\u0438\u0437\u043D\u044C"),
        QStringLiteral("x\u0301\u0302 \u00E9t\u00E9\tz, \U0001F600\U0001F600 fin"),
    };
    editor.SendScintilla(Sci::SCI_SETSELFORE, 1ul, 0xFFFFFFl);
    editor.SendScintilla(Sci::SCI_SETSELBACK, 1ul, 0x9C5A2Bl);
    const QString textFile = scratchFile(QStringLiteral("line.txt"));
    const QString positionsFile = scratchFile(QStringLiteral("positions.txt"));
    const QString imageFile = scratchFile(QStringLiteral("view.png"));
    const QString hitsFile = scratchFile(QStringLiteral("hits.txt"));
    const int y = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l)) / 2;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QByteArray bytes = line.toUtf8();
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const auto at = [&](qsizetype i) { return long(line.left(i).toUtf8().size()); };
        const qsizetype n = line.size();
        for (const auto& [anchor, caret] : std::vector<std::pair<long, long>>{
                 {at(1), at(4)}, {at(4), at(1)}, {0, at(n)}, {at(n / 2), at(n)}}) {
            SCOPED_TRACE("selected from byte " + std::to_string(anchor) + " to " + std::to_string(caret));
            QProcess process;
            process.start(QStringLiteral(UNPATCHED_LAYOUT),
                          {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("10"),
                           QString::number(editor.viewport()->width()), QString::number(editor.viewport()->height()),
                           QStringLiteral("0"), textFile, positionsFile, imageFile, QString::number(anchor),
                           QString::number(caret), hitsFile});
            ASSERT_TRUE(process.waitForFinished(120000));
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, bytes.constData());
            editor.SendScintilla(Sci::SCI_SETSEL, ulong(anchor), caret);
            editor.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
            EXPECT_EQ(grab(), QImage(imageFile).convertToFormat(QImage::Format_RGB32))
                << "pixels differ from the packaged control's";
            QFile hits(hitsFile);
            ASSERT_TRUE(hits.open(QIODevice::ReadOnly));
            const QList<QByteArray> expected = hits.readAll().split('\n');
            for (int x = 0; x < editor.viewport()->width(); ++x) {
                const QByteArray got =
                    QByteArray::number(qlonglong(editor.SendScintilla(Sci::SCI_POSITIONFROMPOINT, ulong(x), y))) + ' ' +
                    QByteArray::number(qlonglong(editor.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, ulong(x), y)));
                ASSERT_EQ(got, expected.value(x)) << "a point at x " << x;
            }
        }
    }
}
