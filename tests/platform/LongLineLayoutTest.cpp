// A long line is laid out again only around a change; what the control then
// says about any character of it (where it stands, which character a point
// hits) must be what a layout of the whole line says.

#include "platform/RichEdit.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>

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

long xOf(RichEdit& editor, long pos) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos); }

struct Edit {
    const char* name;
    double at;        // where, as a share of the line
    int deleted;      // bytes taken away there (whole characters)
    QString inserted;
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
    // and every 97th one elsewhere, stands where a whole layout puts it, and
    // a point there hits the same character.
    void expectSameAsWholeLayout(long change) {
        const QByteArray text = textOf(edited);
        whole.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());
        // Another cache level drops the layouts kept: the next is whole.
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_NONE);
        whole.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
        // Both scrolled alike (the edited one laid out while scrolled to
        // the caret): the control answers in whole pixels.
        edited.SendScintilla(Sci::SCI_SETXOFFSET, 0ul);
        whole.SendScintilla(Sci::SCI_SETXOFFSET, 0ul);
        const long end = long(text.size());
        int compared = 0;
        for (long pos = 0; pos <= end; ++pos) {
            const bool near = pos < 400 || std::abs(pos - change) < 400 || end - pos < 400;
            if ((!near && pos % 97 != 0) || !startsCharacter(text, pos))
                continue;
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
    }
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
