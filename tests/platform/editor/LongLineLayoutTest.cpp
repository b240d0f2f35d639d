// A long line is laid out again only around a change; what the control then
// says about any character of it (where it stands, which character a point
// hits) must be what a layout of the whole line says.

#include "platform/editor/RichEdit.h"

#include "support/TestSupport.h"

#ifndef TOLVENDI_PACKAGED_QSCINTILLA
#include <QsciAdvances.h>
#endif

#include <QClipboard>
#include <QtCore/private/qobject_p.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using platform::RichEdit;
using Sci = QsciScintillaBase;

namespace {

// Words that need shaping (marks, Hebrew, Arabic, emoji) among Latin ones,
// in an order that does not repeat.
QByteArray shapedLine(int bytes, bool withTabs) {
    const QStringList words = {
        QStringLiteral("Zoe\u0308"),          QStringLiteral("e\u0301te\u0301"),
        QStringLiteral("\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD"), QStringLiteral("Text"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\U0001F600"),
        QStringLiteral("na\u0308ive,"),       QStringLiteral("{\"a\":12}"),
        QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"), QStringLiteral("Gr\u00FC\u00DFe"),
    };
    QRandomGenerator random(35);
    QByteArray line;
    while (line.size() < bytes) {
        line += words[int(random.bounded(words.size()))].toUtf8();
        line += (withTabs && random.bounded(40) == 0) ? '\t' : ' ';
    }
    return line;
}

bool startsCharacter(const QByteArray& text, qsizetype i) {
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

qsizetype characterStart(const QByteArray& text, qsizetype i) {
    while (i > 0 && !startsCharacter(text, i))
        --i;
    return i;
}

QByteArray textOf(RichEdit& editor) {
    QByteArray text(editor.SendScintilla(Sci::SCI_GETLENGTH) + 1, '\0');
    editor.SendScintilla(Sci::SCI_GETTEXT, text.size(), text.data());
    text.chop(1);
    return text;
}

// Whether the first letter with a direction runs right to left.
bool beginsRightToLeft(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        if (QChar::direction(c) == QChar::DirL)
            return false;
        if (QChar::direction(c) == QChar::DirR || QChar::direction(c) == QChar::DirAL)
            return true;
    }
    return false;
}

long xOf(RichEdit& editor, long pos) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos); }

struct Edit {
    const char* name;
    double at;        // where, as a share of the line
    int deleted;      // bytes taken away there (whole characters)
    QString inserted;
};

// Letters and digits without a blank or punctuation mark, as hex digits,
// base64 or a number have them; seeded, so the line does not repeat.
QByteArray withoutWords(int bytes, const char* alphabet, quint32 seed) {
    const int kinds = int(qstrlen(alphabet));
    QRandomGenerator random(seed);
    QByteArray line(bytes, '0');
    for (char& c : line)
        c = alphabet[random.bounded(kinds)];
    return line;
}

constexpr const char* Hex = "0123456789abcdef";

// `unit` repeated up to `bytes` (whole units), and every `spacing` bytes
// from 1000 on one of `between` put in, in turn: a line in which the bytes
// before one place are those before the next.
QByteArray repeated(const QByteArray& unit, int bytes, const QList<QByteArray>& between = {}, int spacing = 2999) {
    QByteArray line = unit.repeated(bytes / int(unit.size()));
    for (int at = 1000, i = 0; !between.isEmpty() && at < line.size() - 100; at += spacing, ++i)
        line.insert(at - at % int(unit.size()), between[i % between.size()]);
    return line;
}

// Hex digits in which no place is one where a run ends by the bytes before.
constexpr const char* HexUnit = "cd18fc9fb6494384932af3bda6fe8102c0fa7a26774e22af3993a69e2ca79565";

// Records of hex digits, each ended by a tab.
QByteArray tabEvery(int spacing, int bytes) {
    QByteArray line = withoutWords(bytes, Hex, 64);
    for (int at = spacing - 1; at < bytes; at += spacing)
        line[at] = '\t';
    return line;
}

// Words of one script and what stands between them in its text, in an
// order that does not repeat, up to `bytes` long.
QByteArray prose(const QStringList& words, const QStringList& between, int bytes, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray line;
    for (;;) {
        const QByteArray word = (words[int(random.bounded(words.size()))] + between[int(random.bounded(between.size()))]).toUtf8();
        if (line.size() + word.size() > bytes)
            return line;
        line += word;
    }
}

// Minified JSON whose strings hold Hebrew, Arabic and Chinese words among
// Latin ones, in an order that does not repeat, up to `bytes` long.
QByteArray internationalJson(int bytes, quint32 seed) {
    const QStringList keys = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("note")};
    const QStringList words = {
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"),
        QStringLiteral("\u5317\u4EAC"), QStringLiteral("\u5929\u6C14\u975E\u5E38\u597D"), QStringLiteral("Text"),
        QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("42"),
    };
    QRandomGenerator random(seed);
    QByteArray line = "[";
    for (;;) {
        QString record = QStringLiteral("{\"%1\":%2").arg(keys[0]).arg(random.bounded(100000));
        for (int k = 1; k < keys.size(); ++k) {
            record += QStringLiteral(",\"%1\":\"").arg(keys[k]);
            for (int w = int(random.bounded(1, 4)); w > 0; --w)
                record += words[int(random.bounded(words.size()))] + (w > 1 ? QStringLiteral(" ") : QString());
            record += QLatin1Char('"');
        }
        const QByteArray bytesOfRecord = (record + QStringLiteral("},")).toUtf8();
        if (line.size() + bytesOfRecord.size() > bytes)
            return line;
        line += bytesOfRecord;
    }
}

// Prose without a Latin letter: Hebrew, Arabic with its vowel marks and
// comma, Chinese and Japanese without blanks (their own punctuation only),
// Korean with blanks; `bytes` long at most.
QByteArray proseOf(int kind, int bytes) {
    switch (kind) {
    case 0:
        return prose({QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),
                      QStringLiteral("\u05E1\u05E4\u05E8"), QStringLiteral("\u05D1\u05D9\u05EA"),
                      QStringLiteral("\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"), QStringLiteral("\u05D5")},
                     {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(", "), QStringLiteral(". ")}, bytes, 1);
    case 1:
        return prose({QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\u0643\u0650\u062A\u064E\u0627\u0628"),
                      QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"),
                      QStringLiteral("\u0645\u064E\u062F\u0650\u064A\u0646\u064E\u0629"), QStringLiteral("\u0641\u064A")},
                     {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\u060C ")}, bytes, 2);
    case 2:
        return prose({QStringLiteral("\u6211\u4EEC"), QStringLiteral("\u751F\u6D3B"), QStringLiteral("\u4ECA\u5929"),
                      QStringLiteral("\u5929\u6C14\u975E\u5E38\u597D"), QStringLiteral("\u5B66\u4E60\u4E2D\u6587"),
                      QStringLiteral("\u7684")},
                     {QString(), QString(), QString(), QStringLiteral("\uFF0C"), QStringLiteral("\u3002")}, bytes, 3);
    case 3:
        return prose({QStringLiteral("\u65E5\u672C\u8A9E"), QStringLiteral("\u3072\u3089\u304C\u306A"),
                      QStringLiteral("\u30AB\u30BF\u30AB\u30CA"), QStringLiteral("\u3092"), QStringLiteral("\u66F8\u304F")},
                     {QString(), QString(), QStringLiteral("\u3001"), QStringLiteral("\u3002")}, bytes, 4);
    default:
        return prose({QStringLiteral("\uD55C\uAD6D\uC5B4"), QStringLiteral("\uC548\uB155\uD558\uC138\uC694"),
                      QStringLiteral("\uC138\uACC4"), QStringLiteral("\uCC45\uC744")},
                     {QStringLiteral(" "), QStringLiteral(". ")}, bytes, 5);
    }
}

const struct {
    const char* name;
    QByteArray text;
} Prose[] = {
    {"Hebrew prose", proseOf(0, 24000)},
    {"Arabic prose with vowel marks", proseOf(1, 24000)},
    {"Chinese prose", proseOf(2, 30000)},
    {"Japanese prose", proseOf(3, 30000)},
    {"Korean prose", proseOf(4, 24000)},
    {"minified JSON with Hebrew, Arabic and Chinese strings", internationalJson(24000, 6)},
};

}  // namespace

class LongLineLayoutTest : public TolvendiTest {
protected:
    void SetUp() override {
        for (RichEdit* editor : {&edited, &whole}) {
            editor->resize(600, 200);
            editor->show();
        }
    }

    // Every character start near the line's start, the change and its end,
    // and every 97th one elsewhere (every one with every = 1), stands where
    // a whole layout puts it, and a point there hits the same character.
    void expectSameAsWholeLayout(long change, long every = 97) {
        const QByteArray text = textOf(edited);
        whole.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        // Another cache level drops the layouts kept: the next is whole,
        // read first at the line's end, so in one go.
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_NONE);
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
        xOf(whole, long(text.size()));
        // Both scrolled alike (the edited one laid out while scrolled to
        // the caret): the control answers in whole pixels.
        edited.SendScintilla(Sci::SCI_SETXOFFSET, 0ul);
        whole.SendScintilla(Sci::SCI_SETXOFFSET, 0ul);
        const long end = long(text.size());
        int compared = 0;
        for (long at = 0; at <= end; ++at) {
            const bool near = at < 400 || std::abs(at - change) < 400 || end - at < 400;
            if ((!near && at % every != 0) || (near && !startsCharacter(text, at)))
                continue;
            // Far out, the character every 97th byte falls in.
            const long pos = long(characterStart(text, at));
            ++compared;
            const long x = xOf(whole, pos);
            ASSERT_EQ(xOf(edited, pos), x) << "byte " << pos << " of " << end;
            const long y = edited.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0ul, pos);
            ASSERT_EQ(edited.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, x + 3, y + 2),
                      whole.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, x + 3, y + 2))
                << "hit at byte " << pos;
        }
        EXPECT_GT(compared, 500);
    }

    // Makes `edit` in the edited line (deleted < 0: up to the line's end
    // from the character before; at least one whole character otherwise),
    // checks the text, and with the view at the end holds every character
    // to a whole layout.
    void editAndCompare(const Edit& edit) {
        const QByteArray before = textOf(edited);
        long at = long(characterStart(before, qsizetype(edit.at * double(before.size()))));
        long deleted = 0;
        if (edit.deleted < 0) {
            at = long(edited.SendScintilla(Sci::SCI_POSITIONBEFORE, at));
            deleted = long(before.size()) - at;
        } else if (edit.deleted > 0) {
            deleted = long(characterStart(before, at + edit.deleted)) - at;
            if (deleted == 0)
                deleted = long(edited.SendScintilla(Sci::SCI_POSITIONAFTER, at)) - at;
        }
        edited.SendScintilla(Sci::SCI_DELETERANGE, at, deleted);
        const QByteArray inserted = edit.inserted.toUtf8();
        edited.SendScintilla(Sci::SCI_INSERTTEXT, at, inserted.constData());
        // The text itself is exact.
        ASSERT_EQ(textOf(edited), before.left(at) + inserted + before.mid(at + deleted));
        // The view follows the caret at the end, far from most changes.
        edited.SendScintilla(Sci::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        expectSameAsWholeLayout(at);
    }

    // BackSpace at `at`, or `key` typed there, kept in `text` too; returns
    // where the change starts.
    long keyAt(QByteArray& text, long at, const QByteArray& key, bool backSpace) {
        edited.SendScintilla(Sci::SCI_GOTOPOS, at);
        if (backSpace) {
            const long before = long(edited.SendScintilla(Sci::SCI_POSITIONBEFORE, at));
            edited.SendScintilla(Sci::SCI_DELETEBACK);
            text.remove(before, at - before);
            return before;
        }
        edited.SendScintilla(Sci::SCI_ADDTEXT, ulong(key.size()), key.constData());
        text.insert(at, key);
        return at;
    }

    RichEdit edited;
    RichEdit whole;
};

// Edits near the view and far from it (the caret and view stay at the end
// of the line), single keys and large pieces, at the start, in the middle
// and at the end; with tabs, whose widths depend on where they stand.
TEST_F(LongLineLayoutTest, EditedLinesStandWhereAWholeLayoutPutsThem) {
    const std::vector<Edit> edits = {
        {"a key at the end", 1.0, 0, QStringLiteral("x")},
        {"a Hebrew letter at the end", 1.0, 0, QStringLiteral("\u05E9")},
        {"a key in the middle", 0.5, 0, QStringLiteral("q")},
        {"an Arabic letter inside Arabic", 0.5, 0, QStringLiteral("\u0644")},
        {"a mark after a letter", 0.3, 0, QStringLiteral("\u0301")},
        {"a key at the start", 0.0, 0, QStringLiteral("A")},
        {"the first character deleted", 0.0, 1, QString()},
        {"a character deleted in the middle", 0.6, 1, QString()},
        {"a character replaced", 0.4, 1, QStringLiteral("\U0001F600")},
        {"a large piece deleted", 0.2, 5000, QString()},
        {"a large piece pasted", 0.7, 0, QString::fromUtf8(shapedLine(6000, false))},
        {"a tab typed", 0.45, 0, QStringLiteral("\t")},
        {"the last character deleted", 1.0, -1, QString()},
    };
    for (bool withTabs : {false, true}) {
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, shapedLine(40000, withTabs).constData());
        edited.SendScintilla(Sci::SCI_DOCUMENTEND);
        expectSameAsWholeLayout(0);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (withTabs ? ", with tabs" : ""));
            ASSERT_NO_FATAL_FAILURE(editAndCompare(edit));
        }
    }
}

// Lines with no blank or punctuation mark: the pieces end where the bytes
// before say so, so that after an edit the layout joins the old one soon.
// Edits of every kind near and far from the view, also ones that put a
// letter of another script into the digits or take one out.
TEST_F(LongLineLayoutTest, LinesWithoutWordsStandWhereAWholeLayoutPutsThem) {
    const QByteArray hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD").toUtf8();
    const QByteArray arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627").toUtf8();
    QByteArray mixed = withoutWords(16000, Hex, 5);
    for (int at = 1000; at < mixed.size() - 100; at += 2999)
        mixed.insert(at, at % 2 ? hebrew : arabic);
    const struct {
        const char* name;
        QByteArray text;
    } lines[] = {
        {"hex digits", withoutWords(16000, Hex, 1)},
        {"decimal digits", withoutWords(16000, "0123456789", 2)},
        {"base64 without its punctuation", withoutWords(16000, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 3)},
        {"one letter repeated", QByteArray(16000, 'a')},
        {"hex digits after Hebrew and Arabic words", mixed},
        {"one digit repeated", QByteArray(16000, '0')},
        {"a 64-byte unit repeated", repeated(HexUnit, 16000)},
        {"a 64-byte unit repeated among Hebrew and Arabic words", repeated(HexUnit, 16000, {hebrew, arabic})},
        {"one letter repeated, a Hebrew word every 1000 bytes", repeated("a", 16000, {hebrew}, 1000)},
        {"a Cyrillic letter repeated", repeated(QStringLiteral("\u0436").toUtf8(), 16000)},
        {"an Arabic word repeated", repeated(arabic, 16000)},
        {"an Arabic word and a blank repeated", repeated(arabic + ' ', 16000)},
        {"an Arabic word and a blank repeated, a Latin word every 3 KB", repeated(arabic + ' ', 16000, {"Text ", "Wort, "})},
        {"a Hebrew phrase repeated",
         repeated(QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05E1\u05E4\u05E8 \u05D1\u05D9\u05EA \u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD. ").toUtf8(), 16000)},
        {"a letter with a mark repeated", repeated(QStringLiteral("e\u0301").toUtf8(), 16000)},
        {"a Hebrew word and digits repeated", repeated(hebrew + "0123", 16000)},
        {"a Latin-1 word repeated", repeated(QStringLiteral("Gr\u00FC\u00DFe").toUtf8(), 16000)},
        {"a Greek word and a comma repeated", repeated(QStringLiteral("\u03BB\u03CC\u03B3\u03BF\u03C2,").toUtf8(), 16000)},
        {"Cyrillic letters and digits repeated", repeated(QStringLiteral("\u0436\u0443\u043A42").toUtf8(), 16000)},
        {"umlauts and punctuation repeated", repeated(QStringLiteral("\u00E4.\u00F6-\u00FC;").toUtf8(), 16000)},
        {"CJK characters repeated", repeated(QStringLiteral("\u65E5\u672C\u8A9E").toUtf8(), 30000)},
        {"Han, kana and Hangul syllables with digits and punctuation repeated",
         repeated(QStringLiteral("\u65E5\u672C\u8A9E42,\u3072\u3089\u304C\u306A-\u30AB\u30BF\u30AC\uD55C\uAD6D\uC5B4.x").toUtf8(), 30000)},
        {"Han past the BMP and Hangul syllables repeated", repeated(QStringLiteral("\U0002000B\u6F22\uD55C\U00020B9F7").toUtf8(), 30000)},
        {"full-width forms and CJK punctuation among Han repeated",
         repeated(QStringLiteral("\u5168\uFF11\uFF21\uFF01\u3001\u89D2\u3002\uFF76\u30FC\u3005").toUtf8(), 30000)},
    };
    // Characters laid out with their neighbours, put into a line after
    // keys that may have cut its runs where old runs started.
    const struct {
        const char* name;
        QString text;
    } together[] = {
        {"a Hebrew letter", QStringLiteral("\u05E9")},
        {"a mark", QStringLiteral("\u0301")},
        {"a CJK character", QStringLiteral("\u65E5")},
    };
    for (const auto& line : lines) {
        for (const auto& character : together) {
            const std::vector<Edit> edits = {
                {"a key at the end", 1.0, 0, QStringLiteral("f")},
                {"a key in the middle", 0.5, 0, QStringLiteral("7")},
                {"a key at the start", 0.0, 0, QStringLiteral("c")},
                {"a character deleted", 0.3, 1, QString()},
                {"a letter with umlaut", 0.55, 0, QStringLiteral("\u00FC")},
                {"a Greek letter and digits pasted", 0.15, 0, QStringLiteral("\u03BB42")},
                {character.name, 0.6, 0, character.text},
                {"an Arabic letter before digits", 0.1, 0, QStringLiteral("\u0644")},
                {"Han, kana and Hangul typed", 0.35, 0, QStringLiteral("\u5B57\u304B\u30CA\uD55C\U0002000B")},
                {"a blank among the digits", 0.4, 0, QStringLiteral(" ")},
                {"digits pasted", 0.7, 0, QString::fromLatin1(withoutWords(2000, Hex, 9))},
                {"a large piece deleted", 0.2, 4000, QString()},
                {"a tab typed", 0.45, 0, QStringLiteral("\t")},
            };
            edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
            edited.SendScintilla(Sci::SCI_DOCUMENTEND);
            expectSameAsWholeLayout(0);
            for (const Edit& edit : edits) {
                SCOPED_TRACE(std::string(line.name) + ", then " + character.name + ": " + edit.name);
                ASSERT_NO_FATAL_FAILURE(editAndCompare(edit));
            }
        }
    }
}

// Prose with no Latin letter: no place where a run ends by its letters, so
// a run ends where one of its pieces ends, as the bytes before choose.
// Edits that put such a place in or take one out (a blank, punctuation, a
// Latin word, a tab, a piece deleted), at places drawn at random and so
// often within a scan of a run's start, hold every character where a
// whole layout puts it.
TEST_F(LongLineLayoutTest, ProseStandsWhereAWholeLayoutPutsThem) {
    const QStringList inserts = {
        QStringLiteral(" "), QStringLiteral(" Text "), QStringLiteral("\uFF0C"), QStringLiteral("\t"),
        QStringLiteral("\u5B57"), QStringLiteral("\u05E9 "), QStringLiteral("42, "), QString(), QStringLiteral("a\tb"),
    };
    for (const auto& line : Prose) {
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        edited.SendScintilla(Sci::SCI_DOCUMENTEND);
        expectSameAsWholeLayout(0);
        QRandomGenerator random(7);
        for (int step = 0; step < 30; ++step) {
            const QString inserted = inserts[int(random.bounded(inserts.size()))];
            const Edit edit{"", random.bounded(1.0), inserted.isEmpty() ? 1 + int(random.bounded(40)) : 0, inserted};
            SCOPED_TRACE(std::string(line.name) + ", step " + std::to_string(step) + ": " + inserted.toStdString() +
                         " at " + std::to_string(edit.at));
            ASSERT_NO_FATAL_FAILURE(editAndCompare(edit));
        }
    }
}

// The work counters exist only in the control built here.
#ifndef TOLVENDI_PACKAGED_QSCINTILLA
// Opening a long line of shaped text lays each piece out once and reads its
// positions in one pass (one walk over the line's items a character took
// most of an open). The prose lines repeat (8 times), so their pieces may
// come from the position cache; JSON drawn afresh to the end lays out
// nearly all of its text, once.
TEST_F(LongLineLayoutTest, OpeningLaysEachPieceOutOnceAndReadsItInOnePass) {
    std::vector<std::pair<std::string, QByteArray>> lines;
    for (const auto& line : Prose)
        lines.emplace_back(line.name, line.text.repeated(8));
    lines.emplace_back("minified JSON drawn afresh", internationalJson(200000, 9));
    for (const auto& [name, text] : lines) {
        SCOPED_TRACE(name);
        RichEdit opened;
        opened.resize(600, 200);
        opened.show();
        QCoreApplication::processEvents();
        Scintilla::layoutWork = {};
        opened.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        opened.repaint();
        const qsizetype units = QString::fromUtf8(text).size();
        EXPECT_GT(Scintilla::layoutWork.unitsLaidOut, 0u);
        EXPECT_LE(Scintilla::layoutWork.unitsLaidOut, qulonglong(units));
        if (name == "minified JSON drawn afresh") {
            EXPECT_GT(Scintilla::layoutWork.unitsLaidOut, qulonglong(units / 2));
        }
        EXPECT_EQ(Scintilla::layoutWork.unitsReadInOnePass, Scintilla::layoutWork.unitsLaidOut);
    }
}

// The first layout of a long line lays its shaped pieces out on several
// threads at once; a shorter line is laid out on the window's thread
// alone, and its positions are those of the same text at the start of the
// long line, character for character.
TEST_F(LongLineLayoutTest, OpeningOnSeveralThreadsPutsEachCharacterWhereOneThreadPutsIt) {
    std::vector<std::pair<std::string, QByteArray>> lines;
    for (const auto& line : Prose)
        lines.emplace_back(line.name, line.text.repeated(12));
    lines.emplace_back("words that need shaping among Latin ones, with an emoji", shapedLine(300000, true));
    for (const auto& [name, text] : lines) {
        SCOPED_TRACE(name);
        const QByteArray start = text.left(characterStart(text, 40000));
        RichEdit shorter;
        RichEdit longer;
        for (RichEdit* editor : {&shorter, &longer}) {
            editor->resize(600, 200);
            editor->show();
        }
        QCoreApplication::processEvents();
        Scintilla::layoutWork = {};
        shorter.SendScintilla(Sci::SCI_SETTEXT, 0ul, start.constData());
        shorter.repaint();
        EXPECT_GT(Scintilla::layoutWork.unitsLaidOut, 0u);
        EXPECT_EQ(Scintilla::layoutWork.unitsLaidOutBeside, 0u);
        Scintilla::layoutWork = {};
        longer.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        longer.repaint();
        EXPECT_GT(Scintilla::layoutWork.unitsLaidOutBeside, 0u);
        EXPECT_EQ(Scintilla::layoutWork.unitsReadInOnePass, Scintilla::layoutWork.unitsLaidOut);
        // Away from the shorter line's end, where its last run ends early.
        for (long at = 0; at < long(start.size()) - 4096; ++at) {
            if (startsCharacter(text, at)) {
                ASSERT_EQ(xOf(shorter, at), xOf(longer, at)) << "byte " << at;
            }
        }
    }
}

// A line of one short piece repeated that goes through the platform's
// shaping: its pieces repeat, and each is laid out once, not at every
// repetition.
TEST_F(LongLineLayoutTest, OpeningLaysOutARepeatedPieceOnce) {
    const struct {
        const char* name;
        QByteArray text;
    } lines[] = {
        {"an Arabic word repeated", repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), 200000)},
        {"CJK characters repeated", repeated(QStringLiteral("\u65E5\u672C\u8A9E").toUtf8(), 200000)},
        {"a Hebrew word and digits repeated", repeated(QStringLiteral("\u05E9\u05DC\u05D5\u05DD0123").toUtf8(), 200000)},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        RichEdit opened;
        opened.resize(600, 200);
        opened.show();
        QCoreApplication::processEvents();
        Scintilla::layoutWork = {};
        opened.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        opened.repaint();
        EXPECT_GT(Scintilla::layoutWork.unitsLaidOut, 0u);
        EXPECT_LT(Scintilla::layoutWork.unitsLaidOut, qulonglong(QString::fromUtf8(line.text).size() / 50));
    }
}
#endif

// Lines of one piece repeated, cut at each repetition: a key or a tab typed
// at every place of a unit in the line's middle, and near where the
// repetition ends (before a Latin word), each then taken out again, holds
// every character where a whole layout puts it.
TEST_F(LongLineLayoutTest, KeysAtEveryPlaceOfARepeatedUnitStandWhereAWholeLayoutPutsThem) {
    const struct {
        const char* name;
        QByteArray unit;
        QByteArray between;  // every 3 KB, if any
    } lines[] = {
        {"an Arabic word and a blank", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), {}},
        {"an Arabic word without a blank", QStringLiteral("\u0645\u0631\u062D\u0628\u0627").toUtf8(), {}},
        {"an Arabic word with vowel marks without a blank, a Latin word every 3 KB",
         QStringLiteral("\u0643\u0650\u062A\u064E\u0627\u0628\u064C").toUtf8(), "Text "},
        {"an Arabic word and a blank, a Latin word every 3 KB", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), "Text "},
        {"CJK characters", QStringLiteral("\u65E5\u672C\u8A9E").toUtf8(), {}},
        {"a Hebrew word and digits", QStringLiteral("\u05E9\u05DC\u05D5\u05DD0123").toUtf8(), {}},
        {"a Hebrew phrase, a Latin word every 3 KB",
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05E1\u05E4\u05E8 \u05D1\u05D9\u05EA. ").toUtf8(), "Wort "},
    };
    for (const auto& line : lines) {
        const QByteArray text = line.between.isEmpty() ? repeated(line.unit, 16000) : repeated(line.unit, 16000, {line.between});
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        edited.SendScintilla(Sci::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        const int unit = int(line.unit.size());
        std::vector<long> places;
        for (int offset = 0; offset < unit; ++offset)
            places.push_back(8000 - 8000 % unit + offset);
        const qsizetype between = text.indexOf(line.between, 9000);
        if (!line.between.isEmpty()) {
            for (int before : {1, 100, 300, 700, 1000})
                places.push_back(long(between) - before);
        }
        for (size_t i = 0; i < places.size(); ++i) {
            const long at = long(characterStart(text, places[i]));
            const char* key = i % 2 ? "\t" : "a";
            SCOPED_TRACE(std::string(line.name) + ": " + (i % 2 ? "a tab" : "a key") + " at byte " + std::to_string(at));
            edited.SendScintilla(Sci::SCI_INSERTTEXT, at, key);
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(expectSameAsWholeLayout(at));
            edited.SendScintilla(Sci::SCI_DELETERANGE, at, 1l);
            QCoreApplication::processEvents();
            ASSERT_EQ(textOf(edited), text);
            ASSERT_NO_FATAL_FAILURE(expectSameAsWholeLayout(at));
        }
    }
}

// Keys walking backwards across tabs: a key at a record's start, then the
// record before. Each tab the keys pass keeps its stop, so what follows it
// moves by other amounts than what lies before: near the change and far
// from it, record after record, and in leaps across a long line.
TEST_F(LongLineLayoutTest, KeysWalkingBackAcrossTabsStandWhereAWholeLayoutPutsThem) {
    const struct {
        const char* name;
        int spacing;  // a tab every so many bytes
        int bytes;
        int from;     // the first key's record
        int keys;
        int leap;     // records back from one key to the next
    } walks[] = {
        {"a tab every 64 bytes", 64, 20000, 12800, 150, 1},
        {"a tab every 9 bytes", 9, 16000, 9000, 150, 1},
        {"a tab every 64 bytes, two records a key", 64, 16000, 15360, 110, 2},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        QByteArray text = tabEvery(walk.spacing, walk.bytes);
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        QCoreApplication::processEvents();
        long at = walk.from;
        for (int key = 0; key < walk.keys; ++key) {
            edited.SendScintilla(Sci::SCI_GOTOPOS, at);
            edited.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "a");
            text.insert(at, 'a');
            QCoreApplication::processEvents();
            // Now and then, and after the last: every 97th character and all
            // near the key where a whole layout puts them.
            if (key % 37 == 36 || key + 1 == walk.keys || walk.leap > 1) {
                ASSERT_EQ(textOf(edited), text);
                expectSameAsWholeLayout(at);
                edited.SendScintilla(Sci::SCI_GOTOPOS, at);
            }
            at -= walk.spacing * walk.leap;
            ASSERT_TRUE(at >= 0 || key + 1 == walk.keys);
        }
    }
}

// Edits far apart on a line of many blocks of positions (4,096 a block):
// keys at either end, each the first after a jump across the line, and
// BackSpace there; keys at one place until its block splits; a piece
// larger than a block pasted and one deleted across blocks, undone and
// redone; a tab typed at the start; then edits of any size at random
// places. After each, every character stands
// where a whole layout puts it: on words of several scripts with tabs, on
// records ended by tabs (whose stops move the rest of the line) and on one
// letter repeated (no place where a piece may end, laid out to the end).
TEST_F(LongLineLayoutTest, EditsFarApartStandWhereAWholeLayoutPutsThem) {
    const struct {
        const char* name;
        QByteArray text;
        char key;
    } lines[] = {
        {"words of several scripts with tabs", shapedLine(24000, true), 'x'},
        {"records of hex digits ended by tabs", tabEvery(64, 24000), 'a'},
        {"one letter repeated", QByteArray(24000, 'a'), 'a'},
    };
    enum class Do { Type, BackSpace, Delete, Undo, Redo };
    // Type: count keys one by one up to 999, else count bytes of the line
    // pasted; -1: a tab. Undo and Redo follow single edits only.
    const struct Step {
        const char* name;
        Do what;
        double at;  // where, as a share of the line
        int count;
    } steps[] = {
        {"a key at the end", Do::Type, 1.0, 1},
        {"a key at the start", Do::Type, 0.0, 1},
        {"BackSpace after it", Do::BackSpace, 0.0, 1},
        {"a key at the end again", Do::Type, 1.0, 1},
        {"keys at one place until its block splits", Do::Type, 0.55, 600},
        {"a key at the start again", Do::Type, 0.0, 1},
        {"a piece deleted across blocks", Do::Delete, 0.2, 9000},
        {"a piece larger than a block pasted", Do::Type, 0.7, 6000},
        {"the paste undone", Do::Undo, 0, 0},
        {"the deletion undone", Do::Undo, 0, 0},
        {"the deletion redone", Do::Redo, 0, 0},
        {"the paste redone", Do::Redo, 0, 0},
        {"a key at the end after it", Do::Type, 1.0, 1},
        {"a tab typed at the start", Do::Type, 0.0, -1},
    };
    for (const auto& line : lines) {
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        edited.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        QCoreApplication::processEvents();
        std::vector<QByteArray> undone;  // the text before each edit, newest last
        std::vector<QByteArray> redone;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(line.name) + ": " + step.name);
            QByteArray text = textOf(edited);
            long at = long(characterStart(text, qsizetype(step.at * double(text.size()))));
            edited.SendScintilla(Sci::SCI_GOTOPOS, at);
            if (step.what == Do::Undo || step.what == Do::Redo) {
                std::vector<QByteArray>& from = step.what == Do::Undo ? undone : redone;
                std::vector<QByteArray>& to = step.what == Do::Undo ? redone : undone;
                ASSERT_FALSE(from.empty());
                to.push_back(text);
                edited.SendScintilla(step.what == Do::Undo ? Sci::SCI_UNDO : Sci::SCI_REDO);
                text = from.back();
                from.pop_back();
            } else if (step.what == Do::Type && step.count > 1 && step.count < 1000) {
                // Key by key, each laid out before the next.
                for (int key = 0; key < step.count; ++key) {
                    edited.SendScintilla(Sci::SCI_ADDTEXT, 1ul, &line.key);
                    xOf(edited, at + key);
                }
                text.insert(at, QByteArray(step.count, line.key));
            } else {
                undone.push_back(text);
                redone.clear();
                QByteArray inserted;
                long deleted = 0;
                if (step.what == Do::BackSpace) {
                    deleted = long(edited.SendScintilla(Sci::SCI_POSITIONAFTER, at)) - at;
                    edited.SendScintilla(Sci::SCI_GOTOPOS, at + deleted);
                    edited.SendScintilla(Sci::SCI_DELETEBACK);
                } else if (step.what == Do::Delete) {
                    deleted = long(characterStart(text, at + step.count)) - at;
                    edited.SendScintilla(Sci::SCI_DELETERANGE, at, deleted);
                } else {
                    inserted = step.count < 0 ? QByteArray("\t") : step.count == 1 ? QByteArray(1, line.key)
                                                                  : line.text.left(characterStart(line.text, step.count));
                    edited.SendScintilla(Sci::SCI_ADDTEXT, ulong(inserted.size()), inserted.constData());
                }
                text = text.left(at) + inserted + text.mid(at + deleted);
            }
            ASSERT_EQ(textOf(edited), text);
            QCoreApplication::processEvents();
            expectSameAsWholeLayout(at, 1);
        }
        // Then edits of any size at any place, so that they start and end
        // anywhere in a block: a key, a piece deleted, a piece pasted.
        QRandomGenerator random(quint32(line.text.size()) + quint32(line.key));
        for (int edit = 0; edit < 24; ++edit) {
            QByteArray text = textOf(edited);
            const long at = long(characterStart(text, qsizetype(random.bounded(int(text.size())))));
            const int size = 1 + int(random.bounded(8000));
            const int kind = text.size() > 28000 ? 1 : text.size() < 14000 ? 2 : int(random.bounded(3));
            SCOPED_TRACE(std::string(line.name) + ": edit " + std::to_string(edit) + " of kind " + std::to_string(kind) +
                         " at " + std::to_string(at) + ", size " + std::to_string(size));
            edited.SendScintilla(Sci::SCI_GOTOPOS, at);
            if (kind == 1) {
                const long deleted = long(characterStart(text, std::min(text.size(), qsizetype(at) + size))) - at;
                edited.SendScintilla(Sci::SCI_DELETERANGE, at, deleted);
                text.remove(at, deleted);
            } else {
                const QByteArray inserted = kind == 0 ? QByteArray(1, line.key) : line.text.left(characterStart(line.text, size));
                edited.SendScintilla(Sci::SCI_ADDTEXT, ulong(inserted.size()), inserted.constData());
                text.insert(at, inserted);
            }
            ASSERT_EQ(textOf(edited), text);
            QCoreApplication::processEvents();
            expectSameAsWholeLayout(at, 1);
        }
    }
}

// Keys in leaps of 100 KB back across tabs every 1 KB: the steps they leave
// lie too far apart to be folded and stay steps; and keys at the line's
// start, which moves all of it. Far out on the line a tab may start a
// fraction of a pixel from where it would end a stop later; which tabs do
// depends on the widths of the digits and of a tab, so the keys go in
// several faces and sizes, among them the editor's own (the windows map
// "MS Sans Serif" to Liberation Sans) and the desktop's fallback. Every
// position stands exactly where a whole layout puts it.
TEST_F(LongLineLayoutTest, KeysLeapingBackAcrossTabsStandWhereAWholeLayoutPutsThem) {
    const struct {
        const char* face;
        double points;
    } fonts[] = {
        {"Liberation Sans", 10},  {"Liberation Sans", 8.25}, {"DejaVu Sans", 10},
        {"Liberation Mono", 10},  {"Liberation Serif", 12},  {"DejaVu Sans", 13.5},
    };
    for (const auto& font : fonts) {
        for (RichEdit* editor : {&edited, &whole}) {
            editor->setSelFontName(QString::fromLatin1(font.face));
            editor->setSelFontSize(font.points);
        }
        for (bool atStart : {false, true}) {
            SCOPED_TRACE(std::string(font.face) + " " + std::to_string(font.points) +
                         (atStart ? ", keys at the start" : ", keys leaping back"));
            QByteArray text = tabEvery(1024, 600000);
            edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
            QCoreApplication::processEvents();
            for (int key = 0; key < 6; ++key) {
                const long at = atStart ? 0 : (550 - 100 * key) * 1024;
                SCOPED_TRACE("a key at byte " + std::to_string(at));
                edited.SendScintilla(Sci::SCI_GOTOPOS, at);
                edited.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "a");
                text.insert(at, 'a');
                QCoreApplication::processEvents();
                ASSERT_EQ(textOf(edited), text);
                expectSameAsWholeLayout(at);
            }
        }
    }
}

// Several changes before the line is laid out again, some that restore what
// was there, and changes to other lines (lines added before two long ones)
// and to the line's end: the layout
// learns where the text changed from the document, and must still hold
// every character where a whole layout puts it.
TEST_F(LongLineLayoutTest, ChangesBetweenLayoutsStandWhereAWholeLayoutPutsThem) {
    const QByteArray line = shapedLine(30000, true);
    // The long line is the second; positions are the document's.
    const long start = 6;
    const long middle = start + long(characterStart(line, line.size() / 2));
    const auto lineEnd = [](RichEdit& e) { return long(e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 1)); };
    struct Change {
        const char* name;
        std::function<void(RichEdit&)> apply;
    };
    const auto insert = [](long at, const char* text) {
        return [=](RichEdit& e) { e.SendScintilla(Sci::SCI_INSERTTEXT, at, text); };
    };
    const auto remove = [](long at, long length) {
        return [=](RichEdit& e) { e.SendScintilla(Sci::SCI_DELETERANGE, at, length); };
    };
    const std::vector<std::vector<Change>> sequences = {
        {{"a key at the start", insert(start, "x")},
         {"a key at the end", [&](RichEdit& e) { e.SendScintilla(Sci::SCI_INSERTTEXT, lineEnd(e), "y"); }}},
        {{"a key", insert(middle, "q")}, {"taken out again", remove(middle, 1)}},
        {{"a word", insert(middle, "Wort ")}, {"a key before it", insert(middle - 40, "k")},
         {"a key after it", insert(middle + 200, "m")}},
        {{"the same bytes written over", [&](RichEdit& e) {
              const QByteArray same = textOf(e).mid(middle, 4);
              e.SendScintilla(Sci::SCI_SETTARGETRANGE, middle, middle + 4);
              e.SendScintilla(Sci::SCI_REPLACETARGET, 4ul, same.constData());
          }}},
        {{"a key", insert(middle, "z")}, {"undone", [](RichEdit& e) { e.SendScintilla(Sci::SCI_UNDO); }},
         {"redone", [](RichEdit& e) { e.SendScintilla(Sci::SCI_REDO); }}},
        {{"a key in the short line before", insert(2, "k")}, {"a key in the long line", insert(middle, "l")}},
        {{"a line break before the long line", insert(1, "\n")}, {"a key in the long line", insert(middle, "n")}},
        {{"that line break taken out", remove(1, 1)}, {"a key in the long line", insert(middle - 10, "o")}},
        {{"the long line's CR taken out", [&](RichEdit& e) { e.SendScintilla(Sci::SCI_DELETERANGE, lineEnd(e), 1l); }}},
        {{"a CR put back before its LF", [&](RichEdit& e) { e.SendScintilla(Sci::SCI_INSERTTEXT, lineEnd(e), "\r"); }},
         {"a key at the line's end", [&](RichEdit& e) { e.SendScintilla(Sci::SCI_INSERTTEXT, lineEnd(e), "e"); }}},
    };
    // A second long line as long as the first, with other text: a layout
    // kept for one line must not pass for the other's once lines move.
    const qsizetype turn = characterStart(line, line.size() / 3);
    const QByteArray other = line.mid(turn) + line.left(turn);
    edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, ("kurz\r\n" + line + "\r\n" + other).constData());
    edited.SendScintilla(Sci::SCI_GOTOPOS, middle);
    QCoreApplication::processEvents();
    expectSameAsWholeLayout(middle);
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.front().name);
        for (const Change& change : sequence)
            change.apply(edited);
        // The caret in the long line, so its layout is the one kept.
        edited.SendScintilla(Sci::SCI_GOTOPOS, middle);
        QCoreApplication::processEvents();
        expectSameAsWholeLayout(middle);
    }
    ASSERT_EQ(textOf(edited).count('\r'), 2);
}

// The caret leaving the long line for a short one and coming back, and the
// long line split in two and joined again, keep what is said about it.
TEST_F(LongLineLayoutTest, LinesSplitJoinedAndLeftStayRight) {
    const QByteArray line = shapedLine(30000, false);
    edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, (line + "\nkurz\n" + line).constData());
    const long middle = long(characterStart(line, line.size() / 2));
    edited.SendScintilla(Sci::SCI_GOTOPOS, middle);
    expectSameAsWholeLayout(middle);
    edited.SendScintilla(Sci::SCI_GOTOLINE, 1);
    edited.SendScintilla(Sci::SCI_INSERTTEXT, middle, "wxyz");
    QCoreApplication::processEvents();
    expectSameAsWholeLayout(middle);
    edited.SendScintilla(Sci::SCI_INSERTTEXT, middle, "\n");
    QCoreApplication::processEvents();
    expectSameAsWholeLayout(middle);
    edited.SendScintilla(Sci::SCI_GOTOPOS, middle + 10);
    edited.SendScintilla(Sci::SCI_DELETERANGE, middle, 1);
    QCoreApplication::processEvents();
    expectSameAsWholeLayout(middle);
}

namespace {

// Minified JSON whose strings hold Latin, Cyrillic, Hebrew, Arabic and
// Chinese words, in an order that does not repeat, up to `bytes` long.
QByteArray jsonOfFiveScripts(int bytes, quint32 seed) {
    const QStringList words = {
        QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("Text"), QStringLiteral("\u043F\u0440\u0438\u0432\u0435\u0442"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
        QStringLiteral("\u4E2D\u6587\u5B57"), QStringLiteral("\u0434\u0430\u043D\u043D\u044B\u0435"),
        QStringLiteral("\u05E1\u05E4\u05E8 \u05D1\u05D9\u05EA"), QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"),
    };
    QRandomGenerator random(seed);
    QByteArray line = "[";
    for (int id = 0;; ++id) {
        QString record = QStringLiteral("{\"id\":%1,\"name\":\"%2\",\"tags\":[\"%3\",\"%4\"],\"size\":%5},")
                             .arg(id)
                             .arg(words[int(random.bounded(words.size()))], words[int(random.bounded(words.size()))],
                                  words[int(random.bounded(words.size()))])
                             .arg(random.bounded(100000));
        const QByteArray encoded = record.toUtf8();
        if (line.size() + encoded.size() + 1 > bytes)
            return line + ']';
        line += encoded;
    }
}

// Latin words, numbered, with a comma now and then.
QByteArray latinWords(int bytes) {
    QByteArray line;
    for (int i = 0; line.size() < bytes; ++i)
        line += "word" + QByteArray::number(i % 97) + (i % 11 == 0 ? ", " : " ");
    return line;
}

}  // namespace

// What a key costs: the bytes the control measures and those it compares
// with the document to lay a line out again (SCI_GETLAYOUTWORK). On every
// kind of long line the speed of the layout serves, a key, BackSpace and
// the first key after a jump across the line measure and compare only a
// stretch around the change, whatever the line's length: a key that laid
// out or compared the rest of the line would cost seconds on 50 MB. Nor
// does it write the start of every run after it (a run a repetition on a
// line of one short piece repeated: millions on 50 MB), only those of a
// block or two of them. The open tests in full whether a run ends by its text only where a hash of
// the bytes before lets it (at most one place in eight here), not at every
// place.
TEST_F(LongLineLayoutTest, AKeyLaysOutOnlyAStretchAroundIt) {
    constexpr int Bytes = 256 * 1024;
    constexpr long MostMeasured = 8 * 1024;
    constexpr long MostCompared = 4 * 1024;
    constexpr long MostRunStartsWritten = 3 * 4096;
    constexpr long PlacesAPlaceTested = 4;
    const QByteArray hebrew = QStringLiteral("\u05E9").toUtf8();
    QByteArray hexAmongWords = withoutWords(Bytes, Hex, 5);
    for (int at = 1000; at < hexAmongWords.size() - 100; at += 2999)
        hexAmongWords.insert(at, (at % 2 ? QStringLiteral("\u05E9\u05DC\u05D5\u05DD") : QStringLiteral("\u0645\u0631\u062D\u0628\u0627")).toUtf8());
    const QByteArray cjk = QStringLiteral("\u5B57").toUtf8();
    const struct {
        const char* name;
        QByteArray text;
        QByteArray key;  // typed besides 'a'
    } lines[] = {
        {"Latin words", latinWords(Bytes), "e"},
        {"hex digits", withoutWords(Bytes, Hex, 1), "7"},
        {"hex digits, a Hebrew or Arabic word every 3 KB", hexAmongWords, "7"},
        {"one byte repeated", QByteArray(Bytes, 'a'), "b"},
        {"a 64-byte unit of hex digits repeated", repeated(HexUnit, Bytes), "f"},
        {"a Cyrillic letter repeated", repeated(QStringLiteral("\u0436").toUtf8(), Bytes), QStringLiteral("\u0436").toUtf8()},
        {"a Latin-1 word repeated", repeated(QStringLiteral("Gr\u00FC\u00DFe").toUtf8(), Bytes), QStringLiteral("\u00FC").toUtf8()},
        {"Hebrew prose", proseOf(0, Bytes), hebrew},
        {"Arabic prose with vowel marks", proseOf(1, Bytes), QStringLiteral("\u0644").toUtf8()},
        {"Chinese prose", proseOf(2, Bytes), cjk},
        {"Japanese prose", proseOf(3, Bytes), QStringLiteral("\u304B").toUtf8()},
        {"Korean prose", proseOf(4, Bytes), QStringLiteral("\uD55C").toUtf8()},
        {"international JSON", jsonOfFiveScripts(Bytes, 8), QStringLiteral("\u0436").toUtf8()},
        {"an Arabic word and a blank repeated", repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), Bytes),
         QStringLiteral("\u0644").toUtf8()},
        {"an Arabic word and a blank repeated, a Latin word every 3 KB",
         repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), Bytes, {"Text ", "Wort, "}), "x"},
        {"an Arabic word without a blank repeated", repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627").toUtf8(), Bytes),
         QStringLiteral("\u0644").toUtf8()},
        {"an Arabic word with vowel marks without a blank repeated",
         repeated(QStringLiteral("\u0643\u0650\u062A\u064E\u0627\u0628\u064C").toUtf8(), Bytes), QStringLiteral("\u064E").toUtf8()},
        {"CJK characters repeated", repeated(QStringLiteral("\u65E5\u672C\u8A9E").toUtf8(), Bytes), cjk},
        {"a Hebrew word and digits repeated", repeated(QStringLiteral("\u05E9\u05DC\u05D5\u05DD0123").toUtf8(), Bytes), hebrew},
        {"a letter with a mark repeated", repeated(QStringLiteral("e\u0301").toUtf8(), Bytes), QStringLiteral("\u0301").toUtf8()},
        {"words of several scripts with tabs", shapedLine(Bytes, true), hebrew},
        {"a tab every 9 bytes", tabEvery(9, Bytes), "c"},
        {"a tab every 64 bytes", tabEvery(64, Bytes), "c"},
        {"a tab every 1 KB", tabEvery(1024, Bytes), "c"},
    };
    const struct {
        const char* name;
        double at;  // where, as a share of the line
        bool backSpace = false;
        bool own = false;  // the line's own key, else 'a'
    } steps[] = {
        {"a key at the end", 1.0},
        {"the first key after a jump to the start", 0.0},
        {"a key of the line's script there", 0.0, false, true},
        {"BackSpace there", 0.0, true},
        {"a key in the middle", 0.5},
        {"a key of the line's script there", 0.5, false, true},
        {"BackSpace there", 0.5, true},
        {"a key at a third", 0.33, false, true},
        {"a key at the end again", 1.0, false, true},
        {"a key a little further back", 0.98},
        {"a key further back again", 0.96},
        {"a key near the start", 0.02, false, true},
    };
    const auto work = [&](int which) { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, ulong(which))); };
    const long testedAtStart = work(2);
    const long writtenAtStart = work(3);
    for (const auto& line : lines) {
        const long measuredBefore = work(0);
        const long testedBefore = work(2);
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        QCoreApplication::processEvents();
        xOf(edited, long(line.text.size()));
        // The count counts: the line was measured whole.
        ASSERT_GE(work(0) - measuredBefore, long(line.text.size())) << line.name;
        EXPECT_LE(work(2) - testedBefore, long(line.text.size()) / PlacesAPlaceTested) << line.name;
        QByteArray text = line.text;
        for (const auto& step : steps) {
            long at = long(characterStart(text, qsizetype(step.at * double(text.size()))));
            const long measured = work(0);
            const long compared = work(1);
            const long written = work(3);
            at = keyAt(text, at, step.own ? line.key : QByteArray("a"), step.backSpace);
            QCoreApplication::processEvents();
            xOf(edited, at);
            EXPECT_LE(work(0) - measured, MostMeasured) << line.name << ": " << step.name << " at byte " << at;
            EXPECT_LE(work(1) - compared, MostCompared) << line.name << ": " << step.name << " at byte " << at;
            EXPECT_LE(work(3) - written, MostRunStartsWritten) << line.name << ": " << step.name << " at byte " << at;
        }
        ASSERT_EQ(textOf(edited), text) << line.name;
    }
    // The counts count: lines of Latin words and hex digits have places
    // where a run may end, and every key writes some run starts.
    EXPECT_GT(work(2) - testedAtStart, 0);
    EXPECT_GT(work(3) - writtenAtStart, 0);
}

// A long line is laid out at first only as far as the view shows and the
// caret stands; the rest in slices, the window served between them. A
// caller that reads further before the rest is done, a key meanwhile, and
// every position once it is done get what one whole layout gives.
TEST_F(LongLineLayoutTest, OpeningLaysOutTheViewFirstAndTheRestInSlices) {
    constexpr int Bytes = 1024 * 1024;
    constexpr long MostMeasuredForTheView = 64 * 1024;
    const struct {
        const char* name;
        QByteArray text;
    } lines[] = {
        {"international JSON", jsonOfFiveScripts(Bytes, 11)},
        {"Hebrew prose", proseOf(0, Bytes)},
        {"Chinese prose", proseOf(2, Bytes)},
        {"hex digits", withoutWords(Bytes, Hex, 3)},
    };
    const auto work = [&] { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, 0ul)); };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        QByteArray text = line.text;
        const long size = long(text.size());
        QCoreApplication::processEvents();
        long measured = work();
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        edited.viewport()->repaint();
        EXPECT_GT(work() - measured, 0);
        ASSERT_LE(work() - measured, MostMeasuredForTheView);

        // Far out before the rest is laid out: exact, and still not whole.
        whole.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_NONE);
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
        xOf(whole, size);
        const long far = long(characterStart(text, size / 2));
        EXPECT_EQ(xOf(edited, far), xOf(whole, far));
        EXPECT_LT(work() - measured, size);

        // A key at the start meanwhile; the rest follows while events are
        // served, until the line is laid out whole again.
        measured = work();
        edited.SendScintilla(Sci::SCI_GOTOPOS, 0ul);
        edited.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "a");
        text.prepend('a');
        edited.viewport()->repaint();
        const auto waited = std::chrono::steady_clock::now();
        while (work() - measured < size && std::chrono::steady_clock::now() - waited < std::chrono::minutes(3))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GE(work() - measured, size);
        ASSERT_EQ(textOf(edited), text);
        // Done: no position read now lays any of it out again.
        measured = work();
        xOf(edited, size + 1);
        EXPECT_EQ(work(), measured);
        expectSameAsWholeLayout(0, 997);
    }
}

// Right after a long line is opened, steps that reach far into it (Ctrl+End,
// End, a jump and keys typed after them, a find's selection near the end,
// select all and copy) answer before the line is laid out up to there: the window paints
// and takes keys meanwhile. A key that needs the caret's x waits for the
// view, the keys after it with it; all act in order, and every result (the
// text, the caret, the selection, the clipboard's bytes, the positions) is
// what the same steps give on the line laid out whole, the caret in view.
TEST_F(LongLineLayoutTest, StepsToTheFarEndAnswerBeforeTheLineIsLaidOut) {
    constexpr int Bytes = 1024 * 1024;
    constexpr long MostMeasuredBeforeAnswer = Bytes / 4;
    const auto type = [](RichEdit& editor, const QString& keys) {
        for (const QChar c : keys)
            QTest::keyClick(&editor, c.toLatin1());
    };
    // A find's selection: the last record's id.
    const auto selectLastId = [](RichEdit& editor, const QByteArray& text) {
        const qsizetype at = text.lastIndexOf("\"id\":");
        const qsizetype end = text.indexOf(',', at);
        editor.setSelStart(int(editor.codeFromByte(at)));
        editor.setSelLength(int(end - at));
    };
    const struct {
        const char* name;
        std::function<void(RichEdit&, const QByteArray&)> step;
    } steps[] = {
        {"Ctrl+End, Left and keys",
         [&](RichEdit& editor, const QByteArray&) {
             QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
             editor.viewport()->repaint();
             QTest::keyClick(&editor, Qt::Key_Left);
             type(editor, QStringLiteral("QQZZ"));
         }},
        {"Shift+End and copy",
         [&](RichEdit& editor, const QByteArray&) {
             QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
             editor.viewport()->repaint();
             editor.copy();
         }},
        {"a jump far out, Down, Left and keys",
         [&](RichEdit& editor, const QByteArray& text) {
             editor.setSelStart(int(editor.codeFromByte(text.lastIndexOf("\"id\":"))));
             editor.viewport()->repaint();
             // It needs the caret's x: it and the keys after it wait.
             QTest::keyClick(&editor, Qt::Key_Down);
             QTest::keyClick(&editor, Qt::Key_Left);
             type(editor, QStringLiteral("QQZZ"));
         }},
        {"a find's selection near the end and a key",
         [&](RichEdit& editor, const QByteArray& text) {
             selectLastId(editor, text);
             editor.viewport()->repaint();
             type(editor, QStringLiteral("W"));
         }},
        {"Ctrl+A and copy",
         [&](RichEdit& editor, const QByteArray&) {
             QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
             editor.viewport()->repaint();
             editor.copy();
         }},
        {"select all as the window's Ctrl+A does, and copy",
         [&](RichEdit& editor, const QByteArray&) {
             editor.setSelStart(0);
             editor.setSelLength(int(editor.Length()));
             editor.viewport()->repaint();
             editor.copy();
         }},
    };
    const struct {
        const char* name;
        QByteArray text;
    } lines[] = {
        {"international JSON", jsonOfFiveScripts(Bytes, 12)},
        {"Hebrew prose with ids", proseOf(0, Bytes - 64) + "{\"id\":77,\"name\":\"x\"}"},
    };
    const auto work = [&] { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, 0ul)); };
    // The caret and the anchor (read without a layout).
    const auto state = [](RichEdit& editor) {
        return std::vector<long>{long(editor.SendScintilla(Sci::SCI_GETCURRENTPOS)), long(editor.SendScintilla(Sci::SCI_GETANCHOR))};
    };
    const auto caretX = [](RichEdit& editor) { return xOf(editor, long(editor.SendScintilla(Sci::SCI_GETCURRENTPOS))); };
    for (const auto& line : lines) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(line.name) + ": " + step.name);
            // What the steps give on the line laid out whole.
            QGuiApplication::clipboard()->clear();
            whole.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
            whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_NONE);
            whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
            xOf(whole, long(line.text.size()));
            step.step(whole, line.text);
            QCoreApplication::processEvents();
            const QByteArray text = textOf(whole);
            const QString copied = QGuiApplication::clipboard()->text();
            const std::vector<long> expected = state(whole);
            const auto inView = [&](RichEdit& editor) {
                const long x = caretX(editor);
                return x >= 0 && x < editor.viewport()->width();
            };
            const bool shown = inView(whole);

            // Right after the open: the view laid out, the rest not yet.
            QGuiApplication::clipboard()->clear();
            edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
            edited.viewport()->repaint();
            const long measured = work();
            step.step(edited, line.text);
            edited.viewport()->repaint();
            EXPECT_LE(work() - measured, MostMeasuredBeforeAnswer);

            // The rest follows while events are served, and the step with it.
            const auto waited = std::chrono::steady_clock::now();
            while ((textOf(edited) != text || state(edited) != expected
                    || edited.SendScintilla(Sci::SCI_GETCARETWAITSLAYOUT) != 0) &&
                   std::chrono::steady_clock::now() - waited < std::chrono::minutes(2))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_EQ(textOf(edited), text);
            EXPECT_EQ(state(edited), expected);
            // The view went along where it went on the whole line: the
            // caret in it (where exactly depends on the way it took).
            if (shown) {
                EXPECT_TRUE(inView(edited));
            }
            EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
            if (!copied.isEmpty()) {
                EXPECT_EQ(copied.toUtf8(), line.text);
            }
        }
    }
    expectSameAsWholeLayout(long(edited.SendScintilla(Sci::SCI_GETCURRENTPOS)), 997);
}

// Keys typed while the view makes its way far out act at once where the
// caret is, still without the line laid out up to there; a click meanwhile
// comes after them and puts the caret where the view shows it.
TEST_F(LongLineLayoutTest, AClickWhileTheViewWaitsComesAfterTheKeys) {
    constexpr int Bytes = 1024 * 1024;
    const QByteArray text = jsonOfFiveScripts(Bytes, 13);
    const auto work = [&] { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, 0ul)); };
    QCoreApplication::processEvents();
    edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
    edited.viewport()->repaint();
    const long measured = work();
    // Where a find of the last record puts the caret.
    const qsizetype far = text.lastIndexOf("\"id\":");
    edited.setSelStart(int(edited.codeFromByte(far)));
    QTest::keyClick(&edited, 'Q');
    QTest::keyClick(&edited, 'Z');
    QTest::mouseClick(edited.viewport(), Qt::LeftButton, {}, QPoint(1, 5));
    edited.viewport()->repaint();
    EXPECT_LE(work() - measured, Bytes / 4);
    const QByteArray typed = text.left(far) + "QZ" + text.mid(far);
    EXPECT_EQ(textOf(edited), typed);
    EXPECT_EQ(edited.SendScintilla(Sci::SCI_GETCURRENTPOS), 0l);
    QTest::keyClick(&edited, 'x');
    EXPECT_EQ(textOf(edited), "x" + typed);
}

// The same before the line was ever painted (a key as the window comes up):
// the step lays out only the line's start, as a paint would, and waits for
// the slices like any other.
TEST_F(LongLineLayoutTest, AJumpBeforeTheFirstPaintAnswersToo) {
    constexpr int Bytes = 1024 * 1024;
    const QByteArray text = jsonOfFiveScripts(Bytes, 14);
    const auto work = [&] { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, 0ul)); };
    const long measured = work();
    edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
    const qsizetype far = text.lastIndexOf("\"id\":");
    edited.setSelStart(int(edited.codeFromByte(far)));
    QTest::keyClick(&edited, 'Q');
    EXPECT_LE(work() - measured, Bytes / 4);
    const QByteArray typed = text.left(far) + "Q" + text.mid(far);
    const auto waited = std::chrono::steady_clock::now();
    while (textOf(edited) != typed && std::chrono::steady_clock::now() - waited < std::chrono::minutes(2))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(textOf(edited), typed);
    EXPECT_EQ(edited.SendScintilla(Sci::SCI_GETCURRENTPOS), long(far) + 1);
}

// A step that waits, and keys kept meanwhile, add or take away no filter
// of the application: while it waits and after it, they are the same ones
// in the same order (one added or taken away while an event passes them
// hands that event to some of them twice). The window installs the
// editor's watch once, at its start.
TEST_F(LongLineLayoutTest, TheProgramsFiltersStayWhileAStepWaits) {
    constexpr int Bytes = 1024 * 1024;
    const QByteArray text = jsonOfFiveScripts(Bytes, 15);
    const auto filters = [] {
        std::vector<QObject*> list;
        if (const auto* extra = QObjectPrivate::get(QCoreApplication::instance())->extraData)
            for (const QPointer<QObject>& filter : extra->eventFilters)
                if (filter)
                    list.push_back(filter.data());
        return list;
    };
    const std::vector<QObject*> before = filters();
    edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
    edited.viewport()->repaint();
    const qsizetype far = text.lastIndexOf("\"id\":");
    edited.setSelStart(int(edited.codeFromByte(far)));
    ASSERT_NE(edited.SendScintilla(Sci::SCI_GETCARETWAITSLAYOUT), 0l);
    // Down waits for the caret's x, and 'Q' after it.
    QTest::keyClick(&edited, Qt::Key_Down);
    QTest::keyClick(&edited, 'Q');
    EXPECT_EQ(filters(), before);
    // Once the layout reaches the caret, the keys act.
    const auto waited = std::chrono::steady_clock::now();
    while (textOf(edited).size() == text.size() && std::chrono::steady_clock::now() - waited < std::chrono::minutes(2))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(textOf(edited).size(), text.size() + 1);
    QTest::keyClick(&edited, 'Z');
    QCoreApplication::processEvents();
    EXPECT_EQ(filters(), before);
}

// A piece repeated whose letters all join each other has no place where a
// run may end: after a key the runs never fall in line with the old ones.
// A key lays out a stretch past it and what is read; the rest follows in
// slices, also after keys typed meanwhile, and every position then is a
// whole layout's.
TEST_F(LongLineLayoutTest, AKeyOnALineWithoutACutLaysOutTheRestInSlices) {
    constexpr int Bytes = 1024 * 1024;
    constexpr long MostMeasuredAKey = 192 * 1024;
    const struct {
        const char* name;
        QByteArray text;
        QByteArray key;
    } lines[] = {
        {"an Arabic word whose letters all join", repeated(QStringLiteral("\u0643\u062A\u0628").toUtf8(), Bytes),
         QStringLiteral("\u0644").toUtf8()},
        {"the same with vowel marks", repeated(QStringLiteral("\u0643\u064E\u062A\u064E\u0628\u064E").toUtf8(), Bytes),
         QStringLiteral("\u064E").toUtf8()},
    };
    const auto work = [&] { return long(edited.SendScintilla(Sci::SCI_GETLAYOUTWORK, 0ul)); };
    const struct {
        const char* name;
        double at;
        bool backSpace = false;
    } steps[] = {
        {"a key in the middle", 0.5},
        {"the next key there, the rest not yet laid out", -1.0},
        {"a key at a tenth", 0.1},
        {"BackSpace in the middle", 0.5, true},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        QByteArray text = line.text;
        const long size = long(text.size());
        edited.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        xOf(edited, size);
        long at = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.at >= 0.0)
                at = long(characterStart(text, qsizetype(step.at * double(text.size()))));
            long measured = work();
            at = keyAt(text, at, line.key, step.backSpace);
            if (!step.backSpace)
                at += long(line.key.size());
            edited.viewport()->repaint();
            xOf(edited, at);
            ASSERT_LE(work() - measured, MostMeasuredAKey) << "at byte " << at;
            if (step.at < 0.0 || &step == &steps[0])
                continue;
            // The rest follows while events are served.
            measured = work();
            const long rest = long(text.size()) - at;
            const auto waited = std::chrono::steady_clock::now();
            while (work() - measured < rest / 2 && std::chrono::steady_clock::now() - waited < std::chrono::minutes(3))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_GE(work() - measured, rest / 2);
            ASSERT_EQ(textOf(edited), text);
            expectSameAsWholeLayout(at, 997);
        }
    }
}

// Lines that run both ways: Latin words, emoji and numbers among Hebrew and
// Arabic ones. The control built here must show them as the packaged control
// does (a program of its own, UNPATCHED_LAYOUT): every character where it
// puts it and the same pixels, whether loaded whole or edited, on short
// lines and at the end of a long one.
class MixedDirectionTest : public TolvendiTest {
protected:
    static constexpr int Width = 700;
    static constexpr int Height = 60;
    static constexpr const char* Font = "DejaVu Sans Mono";

    void SetUp() override {
        editor.setSelFontName(QString::fromLatin1(Font));
        editor.setSelFontSize(10);
        editor.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
        editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.resize(Width, Height);
        editor.show();
    }

    struct Unpatched {
        std::vector<long> x;  // per byte, scrolled to 0
        QImage view;          // scrolled to the offset asked for
    };

    Unpatched unpatched(const QByteArray& text, long xOffset) {
        const QString textFile = scratchFile(QStringLiteral("line.txt"));
        const QString positionsFile = scratchFile(QStringLiteral("positions.txt"));
        const QString imageFile = scratchFile(QStringLiteral("view.png"));
        QFile file(textFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QProcess process;
        process.start(QStringLiteral(UNPATCHED_LAYOUT),
                      {QString::fromLatin1(Font), QStringLiteral("10"), QString::number(editor.viewport()->width()),
                       QString::number(editor.viewport()->height()), QString::number(xOffset), textFile, positionsFile, imageFile});
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        Unpatched result;
        QFile positions(positionsFile);
        EXPECT_TRUE(positions.open(QIODevice::ReadOnly));
        for (const QByteArray& line : positions.readAll().split('\n'))
            if (!line.isEmpty())
                result.x.push_back(line.toLong());
        result.view = QImage(imageFile).convertToFormat(QImage::Format_RGB32);
        return result;
    }

    // Positions of every character from `from` on and the view scrolled to
    // the line's end are the packaged control's. Not where the last piece
    // (after the last tab) begins right to left: the packaged control
    // measures it as a right-to-left paragraph, mirrored, and draws it left
    // to right where those positions say; TextDirectionTest holds such
    // lines to their pixels.
    // With `viewAt`, the view shows that byte in its middle instead.
    void expectAsUnpatched(long from, long viewAt = -1) {
        const QByteArray text = textOf(editor);
        const long end = long(text.size());
        const qsizetype lastTab = text.lastIndexOf('\t');
        const long trusted = beginsRightToLeft(QString::fromUtf8(text.mid(lastTab + 1))) ? long(lastTab + 1) : end;
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        const long lineEnd = xOf(editor, end) + long(editor.SendScintilla(Sci::SCI_GETXOFFSET));
        long xOffset = std::max(0l, lineEnd - (Width - 60));
        if (viewAt >= 0) {
            editor.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
            xOffset = std::max(0l, xOf(editor, viewAt) - Width / 2);
        }
        const Unpatched reference = unpatched(text, xOffset);
        ASSERT_EQ(long(reference.x.size()), end + 1);
        editor.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
        for (long pos = from; pos <= trusted; ++pos) {
            if (!startsCharacter(text, pos))
                continue;
            ASSERT_EQ(xOf(editor, pos), reference.x[size_t(pos)]) << "byte " << pos << " of " << end;
        }
        if (trusted < end)
            return;
        editor.SendScintilla(Sci::SCI_SETXOFFSET, xOffset);
        QCoreApplication::processEvents();
        const QImage shown = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), reference.view.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != reference.view.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels differ from the packaged control's";
    }

    // Positions of every character and the view with `viewAt` in its
    // middle (the line's end without) are those of a layout of the whole
    // text made afresh: for lines the packaged control lays out otherwise
    // (pieces that begin right to left, marks apart from their letters).
    void expectAsFreshLayout(long viewAt = -1) {
        const QByteArray text = textOf(editor);
        RichEdit fresh;
        fresh.setSelFontName(QString::fromLatin1(Font));
        fresh.setSelFontSize(10);
        fresh.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
        fresh.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fresh.resize(Width, Height);
        fresh.show();
        fresh.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        for (RichEdit* shown : {&editor, &fresh})
            shown->SendScintilla(Sci::SCI_SETXOFFSET, 0l);
        const long end = long(text.size());
        for (long pos = 0; pos <= end; ++pos) {
            if (startsCharacter(text, pos)) {
                ASSERT_EQ(xOf(editor, pos), xOf(fresh, pos)) << "byte " << pos << " of " << end;
            }
        }
        const long xOffset = std::max(0l, xOf(editor, viewAt >= 0 ? viewAt : end) - Width / 2);
        QImage views[2];
        for (RichEdit* shown : {&editor, &fresh})
            shown->SendScintilla(Sci::SCI_SETXOFFSET, xOffset);
        QCoreApplication::processEvents();
        for (int i : {0, 1})
            views[i] = (i == 0 ? editor : fresh).viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(views[0] == views[1]) << "pixels differ from a fresh layout's";
    }

    RichEdit editor;
};

namespace {

const QString Hebrew1 = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
const QString Hebrew2 = QStringLiteral("\u05E2\u05D5\u05DC\u05DD");
const QString Arabic1 = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
const QString Arabic2 = QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645");

// Words of either direction in an order that does not repeat, up to
// `bytes` long.
QByteArray mixedWords(int bytes, quint32 seed) {
    const QStringList words = {
        Hebrew1, Hebrew2, Arabic1, Arabic2, QStringLiteral("abc"), QStringLiteral("xyz"),
        QStringLiteral("Text,"), QStringLiteral("(12)"), QStringLiteral("\U0001F600"), QStringLiteral("3.5"),
        QStringLiteral("Gr\u00FC\u00DFe."), QStringLiteral("-"), QStringLiteral("ok;"),
    };
    QRandomGenerator random(seed);
    QByteArray line;
    for (;;) {
        const QByteArray word = words[int(random.bounded(words.size()))].toUtf8();
        if (line.size() + word.size() + 1 > bytes)
            return line;
        line += word + ' ';
    }
}

}  // namespace

TEST_F(MixedDirectionTest, ShortLinesShowAsInThePackagedControl) {
    std::vector<QByteArray> lines = {
        (QStringLiteral("abc ") + Hebrew1 + ' ' + Hebrew2 + ' ' + Hebrew1 + ' ' + Hebrew2 + QStringLiteral(" xyz")).toUtf8(),
        (QStringLiteral("abc ") + Hebrew1 + ' ' + Hebrew2 + ' ' + Hebrew1 + ' ' + Hebrew2 + QStringLiteral(" \U0001F600")).toUtf8(),
        (QStringLiteral("abc ") + Arabic1 + ' ' + Arabic2 + ' ' + Arabic1 + ' ' + Arabic2 + QStringLiteral(" xyz")).toUtf8(),
        (Hebrew1 + ' ' + Hebrew2 + QStringLiteral(", abc def. ") + Hebrew1 + QStringLiteral(" xyz")).toUtf8(),
        (QStringLiteral("one ") + Hebrew1 + QStringLiteral(" 12, ") + Hebrew2 + QStringLiteral(" two, three (four) ") +
         Arabic1 + QStringLiteral(" five.")).toUtf8(),
        (QStringLiteral("abc \u202B") + Hebrew1 + QStringLiteral(" def, ghi\u202C jkl ") + Hebrew2 + QStringLiteral(" mno")).toUtf8(),
    };
    for (quint32 seed = 1; seed <= 12; ++seed)
        lines.push_back(mixedWords(60 + int(seed) * 18, seed));
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // As loaded.
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.constData());
        expectAsUnpatched(0);
        // Typed again from the middle on, piece by piece.
        const long middle = long(characterStart(line, line.size() / 2));
        editor.SendScintilla(Sci::SCI_DELETERANGE, middle, long(line.size()) - middle);
        QCoreApplication::processEvents();
        const long size = long(line.size());
        for (long at = middle; at < size;) {
            long step = std::min(size, at + 7);
            while (!startsCharacter(line, step))
                ++step;
            editor.SendScintilla(Sci::SCI_APPENDTEXT, ulong(step - at), line.constData() + at);
            QCoreApplication::processEvents();
            at = step;
        }
        ASSERT_EQ(textOf(editor), line);
        expectAsUnpatched(0);
    }
}

// The end of a long line: mixed words after a tab (the packaged control
// starts a piece there too), as loaded and while they are typed, changed
// and deleted at the end and far from it.
TEST_F(MixedDirectionTest, TheEndOfALongLineShowsAsInThePackagedControl) {
    QByteArray body;
    for (int i = 0; body.size() < 40000; ++i)
        body += "word" + QByteArray::number(i % 97) + (i % 11 == 0 ? ", " : " ");
    body += '\t';
    for (quint32 seed = 20; seed < 24; ++seed) {
        const QByteArray tail = mixedWords(240, seed);
        SCOPED_TRACE("tail " + tail.toStdString());
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, (body + tail).constData());
        expectAsUnpatched(long(body.size()) - 400);
        // Typed word by word at the end.
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, body.constData());
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        for (const QByteArray& word : tail.split(' ')) {
            editor.SendScintilla(Sci::SCI_DOCUMENTEND);
            editor.SendScintilla(Sci::SCI_ADDTEXT, ulong(word.size() + 1), (word + ' ').constData());
            QCoreApplication::processEvents();
        }
        editor.SendScintilla(Sci::SCI_DELETERANGE, long(body.size() + tail.size()), 1l);
        ASSERT_EQ(textOf(editor), body + tail);
        expectAsUnpatched(long(body.size()) - 400);
        // A word taken out in the tail and put back; a key far before it.
        const long inTail = long(body.size()) + long(tail.indexOf(' ', tail.size() / 2)) + 1;
        const long wordEnd = long(tail.indexOf(' ', inTail - long(body.size()))) + long(body.size());
        const QByteArray word = (body + tail).mid(inTail, wordEnd - inTail);
        editor.SendScintilla(Sci::SCI_DELETERANGE, inTail, long(word.size()));
        QCoreApplication::processEvents();
        editor.SendScintilla(Sci::SCI_INSERTTEXT, inTail, word.constData());
        editor.SendScintilla(Sci::SCI_INSERTTEXT, 100l, "q");
        QCoreApplication::processEvents();
        editor.SendScintilla(Sci::SCI_DELETERANGE, 100l, 1l);
        QCoreApplication::processEvents();
        ASSERT_EQ(textOf(editor), body + tail);
        expectAsUnpatched(long(body.size()) - 400);
    }
}

// Keys before a tab: the rest of the line is not measured again but moves,
// past the tab by whole tab stops. Every character and the end of the line
// must stand and show as in the packaged control, on a line with one tab in
// the middle, one with a tab every 1 KB and one with a tab after a
// right-to-left word; key after key, with text typed and deleted before the
// tab, a tab typed and deleted before it, keys after it and before it again,
// and edits that put the tab exactly on a stop or move it by one tab width.
TEST_F(MixedDirectionTest, KeysBeforeATabShowAsInThePackagedControl) {
    QByteArray words;
    for (int i = 0; words.size() < 40000; ++i)
        words += "word" + QByteArray::number(i % 97) + (i % 11 == 0 ? ", " : " ");
    struct Line {
        const char* name;
        QByteArray text;
        qsizetype tab;  // the tab the keys go before
        bool ascii;     // a space as wide as any character before the tab
    };
    std::vector<Line> lines;
    {
        QByteArray text = words;
        const qsizetype tab = text.indexOf(' ', text.size() / 2) + 1;
        text.insert(tab, '\t');
        lines.push_back({"one tab in the middle", text, tab, true});
    }
    {
        QByteArray text;
        for (qsizetype at = 0; at < words.size(); at += 1023)
            text += words.mid(at, 1023) + '\t';
        lines.push_back({"a tab every 1 KB", text, text.indexOf('\t', text.size() / 2), true});
    }
    {
        // Marks and emoji (shaped, left to right) among Latin words.
        const QStringList shaped = {QStringLiteral("Zoe\u0308"), QStringLiteral("e\u0301te\u0301"), QStringLiteral("Text"),
                                    QStringLiteral("\U0001F600"), QStringLiteral("na\u0308ive,"), QStringLiteral("Gr\u00FC\u00DFe")};
        QRandomGenerator random(11);
        QByteArray text;
        while (text.size() < 40000)
            text += shaped[int(random.bounded(shaped.size()))].toUtf8() + ' ';
        const QByteArray emoji = QStringLiteral("\U0001F600 ").toUtf8();
        const qsizetype tab = text.indexOf(emoji, text.size() / 2) + emoji.size() - 1;
        lines.push_back({"a tab after a shaped run", text, tab, false});
    }
    // Where: bytes from the tab (start: the line's start).
    constexpr long start = std::numeric_limits<long>::min();
    enum class To { Given, StopAtTab, TabWidth };
    struct Key {
        const char* name;
        long from;
        long deleted;
        QByteArray inserted;
        To to = To::Given;
    };
    const std::vector<Key> keys = {
        {"keys at the start", start, 0, "abc"},
        {"a key just before the tab", 0, 0, "x"},
        {"a word typed before the tab", -30, 0, "Hallo, "},
        {"a character deleted before the tab", -5, 1, ""},
        {"a piece deleted before the tab", -300, 200, ""},
        {"a tab typed before the tab", -10, 0, "\t"},
        {"that tab deleted", -11, 1, ""},
        {"keys after the tab", 40, 0, "yz"},
        {"keys before it again", -40, 0, "uv"},
        {"the tab put exactly on a stop", 0, 0, "", To::StopAtTab},
        {"a key off the stop", 0, 0, "k"},
        {"and back onto it", -1, 1, ""},
        {"text one tab width long", -3, 0, "", To::TabWidth},
        {"the start deleted", start, 3, ""},
    };
    editor.SendScintilla(Sci::SCI_SETTABWIDTH, 8l);
    // A space's width, not whole pixels.
    editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, QByteArray(1000, ' ').constData());
    const double space = double(xOf(editor, 1000) - xOf(editor, 0)) / 1000;
    for (const Line& line : lines) {
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        long tab = long(line.tab);
        QByteArray text = line.text;
        text[qsizetype(tab)] = '\t';
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        QCoreApplication::processEvents();
        expectAsUnpatched(0);
        ASSERT_EQ(text.at(qsizetype(tab)), '\t');
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(line.name) + ": " + key.name);
            long at = key.from == start ? 0l : long(characterStart(text, tab + key.from));
            QByteArray inserted = key.inserted;
            if (key.to == To::StopAtTab) {
                // The tab is as wide as eight spaces on a stop and one
                // space narrower for each space it stands past one.
                const long width = xOf(editor, tab + 1) - xOf(editor, tab);
                inserted = QByteArray(int(std::lround(double(width) / space)) % 8, ' ');
            } else if (key.to == To::TabWidth) {
                inserted = QByteArray(8, 'w');
            }
            long deleted = key.deleted == 0 ? 0l : long(characterStart(text, at + key.deleted)) - at;
            if (key.deleted > 0 && deleted == 0)
                deleted = long(editor.SendScintilla(Sci::SCI_POSITIONAFTER, at)) - at;
            if (deleted > 0) {
                editor.SendScintilla(Sci::SCI_DELETERANGE, at, deleted);
                QCoreApplication::processEvents();
            }
            // Typed key by key, each laid out and shown.
            for (qsizetype i = 0; i < inserted.size(); ++i) {
                editor.SendScintilla(Sci::SCI_INSERTTEXT, at + long(i), inserted.mid(i, 1).constData());
                QCoreApplication::processEvents();
            }
            text = text.left(at) + inserted + text.mid(at + deleted);
            if (at <= tab)
                tab += long(inserted.size()) - deleted;
            ASSERT_EQ(textOf(editor), text);
            ASSERT_EQ(text.at(qsizetype(tab)), '\t');
            if (key.to == To::StopAtTab && line.ascii) {
                ASSERT_NEAR(double(xOf(editor, tab + 1) - xOf(editor, tab)), 8 * space, 1.0);
            }
            expectAsUnpatched(0);
        }
    }
}

// Lines without a blank or punctuation mark, where the pieces end where the
// bytes before say so: hex digits alone, among words of either direction,
// and records ended by tabs, typed into at the start, in the middle and at
// the end, and walked backwards across the tabs, show as in the packaged
// control.
TEST_F(MixedDirectionTest, LinesWithoutWordsShowAsInThePackagedControl) {
    // The words after a tab, within the first 100 bytes of its run: the
    // packaged control cuts such a run after a blank there, so each of its
    // pieces begins left to right (it measures one that begins right to
    // left mirrored).
    QByteArray amongWords;
    for (quint32 seed = 40; amongWords.size() < 15000; ++seed)
        amongWords += withoutWords(300 + int(seed % 7) * 250, Hex, seed) + "\tabc " + mixedWords(80, seed) + ' ';
    // Lines the packaged control lays out otherwise are held to a fresh
    // layout instead.
    const struct {
        const char* name;
        QByteArray text;
        bool asPackaged = true;
    } lines[] = {
        {"hex digits", withoutWords(16000, Hex, 1)},
        {"hex digits among words of either direction", amongWords},
        {"records of hex digits ended by tabs", tabEvery(64, 16000)},
        {"one letter repeated", QByteArray(16000, 'a')},
        {"a 64-byte unit repeated", repeated(HexUnit, 16000)},
        {"a 64-byte unit repeated among words of either direction",
         repeated(HexUnit, 16000, {"\tabc " + mixedWords(80, 3) + ' ', "\tabc " + mixedWords(60, 4) + ' '})},
        {"a Cyrillic letter repeated", repeated(QStringLiteral("\u0436").toUtf8(), 16000)},
        {"a Latin-1 word repeated", repeated(QStringLiteral("Gr\u00FC\u00DFe").toUtf8(), 16000)},
        {"a Greek word and a comma repeated", repeated(QStringLiteral("\u03BB\u03CC\u03B3\u03BF\u03C2,").toUtf8(), 16000)},
        {"Cyrillic letters and digits repeated", repeated(QStringLiteral("\u0436\u0443\u043A42").toUtf8(), 16000)},
        {"CJK characters repeated", repeated(QStringLiteral("\u65E5\u672C\u8A9E").toUtf8(), 16000)},
        {"Han, kana and Hangul syllables with digits and punctuation repeated",
         repeated(QStringLiteral("\u65E5\u672C\u8A9E42,\u3072\u3089\u304C\u306A-\u30AB\u30BF\u30AC\uD55C\uAD6D\uC5B4.x").toUtf8(), 16000)},
        {"Han past the BMP and Hangul syllables repeated", repeated(QStringLiteral("\U0002000B\u6F22\uD55C\U00020B9F7").toUtf8(), 16000)},
        {"full-width forms and CJK punctuation among Han repeated",
         repeated(QStringLiteral("\u5168\uFF11\uFF21\uFF01\u3001\u89D2\u3002\uFF76\u30FC\u3005").toUtf8(), 16000)},
        {Prose[0].name, Prose[0].text, false},
        {Prose[1].name, Prose[1].text, false},
        {Prose[2].name, Prose[2].text},
        {Prose[3].name, Prose[3].text},
        {Prose[4].name, Prose[4].text},
        {Prose[5].name, Prose[5].text, false},
        {"an Arabic word repeated", repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").toUtf8(), 16000), false},
        {"an Arabic word without a blank repeated", repeated(QStringLiteral("\u0645\u0631\u062D\u0628\u0627").toUtf8(), 16000), false},
        {"a letter with a mark repeated", repeated(QStringLiteral("e\u0301").toUtf8(), 16000), false},
        {"a Hebrew word and digits repeated", repeated(QStringLiteral("\u05E9\u05DC\u05D5\u05DD0123").toUtf8(), 16000), false},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        const auto expectShown = [&](long viewAt = -1) {
            if (line.asPackaged)
                expectAsUnpatched(0, viewAt);
            else
                expectAsFreshLayout(viewAt);
        };
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(expectShown());
        QByteArray text = line.text;
        for (const double share : {0.0, 0.5, 1.0}) {
            long at = long(characterStart(text, qsizetype(share * double(text.size()))));
            for (const QByteArray& key : {QByteArray("a"), QByteArray("0"), QStringLiteral("\u00FC").toUtf8(), QStringLiteral("\u5B57\uD55C").toUtf8(), QByteArray("9")}) {
                editor.SendScintilla(Sci::SCI_GOTOPOS, at);
                editor.SendScintilla(Sci::SCI_ADDTEXT, ulong(key.size()), key.constData());
                QCoreApplication::processEvents();
                text.insert(at, key);
                at += long(key.size());
            }
            ASSERT_EQ(textOf(editor), text);
            ASSERT_NO_FATAL_FAILURE(expectShown());
            // Where the keys went too: the layout there was made anew.
            if (share < 1.0) {
                ASSERT_NO_FATAL_FAILURE(expectShown(at));
            }
        }
        // Back across the records, a key at each one's start.
        long at = long(text.indexOf('\t', 12800)) + 1;
        for (int key = 0; key < 150 && at > 0; ++key) {
            editor.SendScintilla(Sci::SCI_GOTOPOS, at);
            editor.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "a");
            QCoreApplication::processEvents();
            text.insert(at, 'a');
            at = long(text.lastIndexOf('\t', at - 2)) + 1;
        }
        ASSERT_EQ(textOf(editor), text);
        ASSERT_NO_FATAL_FAILURE(expectShown());
        // Characters laid out with their neighbours, each after keys that
        // may have cut the runs where old runs started.
        for (const QString& character : {QStringLiteral("\u0301"), QStringLiteral("\u05E9")}) {
            for (const QByteArray& key : {QByteArray("a"), QStringLiteral("\u00FC").toUtf8(), QStringLiteral("\u6F22\uD55C").toUtf8(), character.toUtf8()}) {
                const long at = long(characterStart(text, text.size() / 3));
                editor.SendScintilla(Sci::SCI_GOTOPOS, at);
                editor.SendScintilla(Sci::SCI_ADDTEXT, ulong(key.size()), key.constData());
                QCoreApplication::processEvents();
                text.insert(at, key);
            }
            ASSERT_EQ(textOf(editor), text);
            ASSERT_NO_FATAL_FAILURE(expectShown(long(text.size() / 3)));
        }
    }
}

// Edits far apart on lines of several blocks of positions: keys at either
// end, each the first after a jump across the line, BackSpace there,
// records deleted across blocks and pasted (more than a block), undone and
// redone. Every character and the line's end show as in the packaged
// control after each.
TEST_F(MixedDirectionTest, EditsFarApartShowAsInThePackagedControl) {
    // Lines of records ended by tabs, up to 30,000 bytes: past 2^18 pixels
    // a float's steps are coarser than the widths.
    QByteArray words;
    for (int i = 0; words.size() < 30000; ++i)
        words += "word" + QByteArray::number(i % 97) + (i % 11 == 0 ? ", " : " ");
    QByteArray wordRecords;
    for (qsizetype at = 0; at + 1023 <= words.size(); at += 1023)
        wordRecords += words.mid(at, 1023) + '\t';
    // The words after a tab as in LinesWithoutWordsShowAsInThePackagedControl.
    QByteArray amongWords;
    for (quint32 seed = 40; amongWords.size() < 28000; ++seed)
        amongWords += withoutWords(300 + int(seed % 7) * 250, Hex, seed) + "\tabc " + mixedWords(80, seed) + ' ';
    const struct {
        const char* name;
        QByteArray text;
    } lines[] = {
        {"Latin words, a tab every 1 KB", wordRecords},
        {"hex digits among words of either direction", amongWords},
        {"records of hex digits ended by tabs", tabEvery(64, 30000)},
    };
    enum class Do { Key, BackSpace, DeleteRecords, PasteRecords, Undo, Redo };
    const struct {
        const char* name;
        Do what;
        double at;  // where, as a share of the line
    } steps[] = {
        {"a key at the end", Do::Key, 1.0},
        {"a key at the start", Do::Key, 0.0},
        {"BackSpace after it", Do::BackSpace, 0.0},
        {"a key at the end again", Do::Key, 1.0},
        {"9,000 bytes of records deleted", Do::DeleteRecords, 0.3},
        {"6,000 bytes of records pasted", Do::PasteRecords, 0.6},
        {"the paste undone", Do::Undo, 0},
        {"the deletion undone", Do::Undo, 0},
        {"the deletion redone", Do::Redo, 0},
        {"the paste redone", Do::Redo, 0},
        {"a key at the start again", Do::Key, 0.0},
    };
    // The start of the first record from byte `from` on.
    const auto recordStart = [](const QByteArray& text, qsizetype from) { return long(text.indexOf('\t', from)) + 1; };
    for (const auto& line : lines) {
        editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, line.text.constData());
        editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        QCoreApplication::processEvents();
        std::vector<QByteArray> undone;
        std::vector<QByteArray> redone;
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(line.name) + ": " + step.name);
            QByteArray text = textOf(editor);
            const long at = step.at >= 1.0 ? long(text.size()) : recordStart(text, qsizetype(step.at * double(text.size())));
            const long start = step.at > 0.0 ? at : 0l;
            editor.SendScintilla(Sci::SCI_GOTOPOS, start);
            if (step.what == Do::Undo || step.what == Do::Redo) {
                auto& from = step.what == Do::Undo ? undone : redone;
                auto& to = step.what == Do::Undo ? redone : undone;
                ASSERT_FALSE(from.empty());
                to.push_back(text);
                editor.SendScintilla(step.what == Do::Undo ? Sci::SCI_UNDO : Sci::SCI_REDO);
                text = from.back();
                from.pop_back();
            } else {
                undone.push_back(text);
                redone.clear();
                if (step.what == Do::Key) {
                    editor.SendScintilla(Sci::SCI_ADDTEXT, 1ul, "a");
                    text.insert(start, 'a');
                } else if (step.what == Do::BackSpace) {
                    editor.SendScintilla(Sci::SCI_GOTOPOS, 1l);
                    editor.SendScintilla(Sci::SCI_DELETEBACK);
                    text.remove(0, 1);
                } else if (step.what == Do::DeleteRecords) {
                    const long end = recordStart(text, at + 9000);
                    editor.SendScintilla(Sci::SCI_DELETERANGE, at, end - at);
                    text.remove(at, end - at);
                } else {
                    const QByteArray pasted = line.text.mid(0, recordStart(line.text, 6000));
                    editor.SendScintilla(Sci::SCI_ADDTEXT, ulong(pasted.size()), pasted.constData());
                    text.insert(at, pasted);
                }
            }
            ASSERT_EQ(textOf(editor), text);
            QCoreApplication::processEvents();
            expectAsUnpatched(0);
        }
    }
}
