#include "platform/editor/RichEdit.h"

#include "platform/system/Failure.h"
#include "platform/files/TextFile.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QScopeGuard>

#include <functional>
#include <thread>
#include <vector>

using platform::RichEdit;
using Sci = QsciScintillaBase;

namespace {

QByteArray bytes(const char* text) { return QByteArray(text); }

// Types text as keys carrying characters (QTest's key clicks take ASCII only).
void type(QWidget* widget, const QString& text) {
    for (char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// Code positions that split a CR LF or a surrogate pair: the selection's start
// moves back before them, its end forward after them.
bool splits(const QString& text, qsizetype p) {
    if (p <= 0 || p >= text.size())
        return false;
    return (text[p - 1] == u'\r' && text[p] == u'\n')
           || (text[p - 1].isHighSurrogate() && text[p].isLowSurrogate());
}

// The code position of a byte, found the slow way: decode the bytes before
// it and widen their line ends.
qint64 slowCodePosition(const QByteArray& raw, qsizetype byte) {
    QString before = QString::fromUtf8(raw.left(byte));
    before.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    before.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const bool insidePair = byte > 0 && byte < raw.size() && raw[byte - 1] == '\r' && raw[byte] == '\n';
    return before.size() - (insidePair ? 1 : 0);
}

struct Buffer {
    const char* name;
    QByteArray raw;
    QString text;  // as the code sees it
};

const std::vector<Buffer>& buffers() {
    static const std::vector<Buffer> table = {
        {"LF", bytes("eins\nzwei\n\ndrei"), QStringLiteral("eins\r\nzwei\r\n\r\ndrei")},
        {"CR LF", bytes("eins\r\nzwei\r\n\r\ndrei"), QStringLiteral("eins\r\nzwei\r\n\r\ndrei")},
        {"CR", bytes("eins\rzwei\r"), QStringLiteral("eins\r\nzwei\r\n")},
        {"mixed", bytes("a\r\nb\nc\rd\r\n\ne"), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne")},
        {"non-ASCII", QStringLiteral("Größe €5\n𝄞x\r\nÄ").toUtf8(),
         QStringLiteral("Größe €5\r\n𝄞x\r\nÄ")},
        {"NUL", QByteArray("a\0b\nc", 5), QString(QStringLiteral("a%1b\r\nc")).arg(QChar(0))},
        {"empty", QByteArray(), QString()},
        {"line ends only", bytes("\n\r\n\r"), QStringLiteral("\r\n\r\n\r\n")},
    };
    return table;
}

}  // namespace

class RichEditTest : public TolvendiTest {
protected:
    RichEdit editor;
};

TEST_F(RichEditTest, TextReadsEveryLineEndAsCrLf) {
    for (const Buffer& b : buffers()) {
        SCOPED_TRACE(b.name);
        editor.setRawText(b.raw);
        EXPECT_EQ(editor.Text(), b.text);
        EXPECT_EQ(editor.rawText(), b.raw);
        EXPECT_EQ(editor.Length(), b.text.size());
        EXPECT_EQ(editor.isEmpty(), b.text.isEmpty());
        for (int n : {0, 1, 2, 3, 5, 6, 27, int(b.text.size()), int(b.text.size()) + 3})
            EXPECT_EQ(editor.prefix(n), b.text.left(n)) << n;
    }
}

// Every selection of every buffer: positions count units of the CR LF text,
// and a position inside a CR LF or a surrogate pair widens the selection.
TEST_F(RichEditTest, SelectionMapsEveryPositionOfTheCrLfText) {
    for (const Buffer& b : buffers()) {
        SCOPED_TRACE(b.name);
        editor.setRawText(b.raw);
        const QString& text = b.text;
        for (qsizetype p = 0; p <= text.size(); ++p) {
            for (qsizetype n = 0; p + n <= text.size(); ++n) {
                editor.setSelStart(int(p));
                editor.setSelLength(int(n));
                // SelLength counts from the SelStart that setSelStart gave.
                const qsizetype start = splits(text, p) ? p - 1 : p;
                const qsizetype end = splits(text, start + n) ? start + n + 1 : start + n;
                ASSERT_EQ(editor.SelStart(), start) << p << "+" << n;
                ASSERT_EQ(editor.SelLength(), end - start) << p << "+" << n;
                ASSERT_EQ(editor.SelText(), text.mid(start, end - start)) << p << "+" << n;
            }
        }
    }
}

TEST_F(RichEditTest, OutOfRangeSelectionsAreClampedAndNegativeOnesRefused) {
    editor.setText(QStringLiteral("abc\r\ndef"));
    editor.setSelStart(1000);
    EXPECT_EQ(editor.SelStart(), 8);
    editor.setSelStart(2);
    editor.setSelLength(1000);
    EXPECT_EQ(editor.SelStart(), 2);
    EXPECT_EQ(editor.SelLength(), 6);
    EXPECT_EQ(editor.SelText(), QStringLiteral("c\r\ndef"));

    for (auto refused : std::vector<std::function<void()>>{[&] { editor.setSelStart(-1); },
                                                          [&] { editor.setSelLength(-1); }}) {
        try {
            refused();
            ADD_FAILURE() << "negative value accepted";
        } catch (const platform::Failure& f) {
            EXPECT_EQ(f.Number(), platform::error::InvalidPropertyValue);
        }
        EXPECT_EQ(editor.SelStart(), 2);
        EXPECT_EQ(editor.SelLength(), 6);
    }
}

TEST_F(RichEditTest, SetTextWritesTheDocumentsLineEnd) {
    const QString mixed = QStringLiteral("a\r\nb\rc\nd");
    struct Case {
        QByteArray loaded;
        RichEdit::LineEnd lineEnd;
        QByteArray written;
    } cases[] = {
        {QByteArray(), RichEdit::LineEnd::Lf, bytes("a\nb\nc\nd")},
        {bytes("x\ny\r\n"), RichEdit::LineEnd::Lf, bytes("a\nb\nc\nd")},
        {bytes("x\r\ny\n"), RichEdit::LineEnd::CrLf, bytes("a\r\nb\r\nc\r\nd")},
        {bytes("x\ry"), RichEdit::LineEnd::Cr, bytes("a\rb\rc\rd")},
    };
    for (const Case& c : cases) {
        RichEdit fresh;
        if (!c.loaded.isEmpty())
            fresh.setRawText(c.loaded);
        EXPECT_EQ(fresh.lineEnd(), c.lineEnd);
        fresh.setText(mixed);
        EXPECT_EQ(fresh.rawText(), c.written);
        EXPECT_EQ(fresh.Text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        EXPECT_EQ(fresh.SelStart(), 0);
    }
}

TEST_F(RichEditTest, SelTextReplacesTheSelectionAndLeavesTheCaretAfterIt) {
    editor.setRawText(bytes("Hallo Welt\nEnde"));
    editor.setSelStart(6);
    editor.setSelLength(4);
    EXPECT_EQ(editor.SelText(), QStringLiteral("Welt"));
    editor.setSelText(QStringLiteral("Grüße\r\n€𝄞"));
    EXPECT_EQ(editor.Text(), QStringLiteral("Hallo Grüße\r\n€𝄞\r\nEnde"));
    EXPECT_EQ(editor.rawText(), QStringLiteral("Hallo Grüße\n€𝄞\nEnde").toUtf8());
    EXPECT_EQ(editor.SelStart(), 6 + 10);
    EXPECT_EQ(editor.SelLength(), 0);

    editor.setSelStart(0);
    editor.setSelLength(6);
    editor.setSelText(QString());
    EXPECT_EQ(editor.prefix(5), QStringLiteral("Grüße"));
    EXPECT_EQ(editor.SelStart(), 0);
}

// Arbitrary edits, made the way Scintilla makes them (also splitting and
// joining CR LF pairs), keep the incremental counts equal to the text.
TEST_F(RichEditTest, LengthFollowsEveryKindOfEdit) {
    editor.setRawText(QStringLiteral("Zeile 1\r\nZeile 2 €\r\n𝄞\r\n").toUtf8());
    auto insertAt = [&](long byte, const QByteArray& text) {
        editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(byte), text.constData());
    };
    auto deleteRange = [&](long byte, long length) {
        editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(byte), length);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"insert lone LF", [&] { insertAt(3, "\n"); }},
        {"delete the LF of a CR LF", [&] { deleteRange(9, 1); }},
        {"insert a LF after a lone CR", [&] { insertAt(9, "\n"); }},
        {"insert non-ASCII", [&] { insertAt(0, "äöü€𝄞"); }},
        {"delete across lines", [&] { deleteRange(2, 12); }},
        {"undo", [&] { editor.undo(); }},
        {"undo again", [&] { editor.undo(); }},
        {"redo", [&] { editor.redo(); }},
        {"insert CR before LF", [&] { insertAt(int(editor.rawText().indexOf('\n')), "\r"); }},
        {"insert between CR and LF", [&] { insertAt(long(editor.rawText().indexOf("\r\n")) + 1, "x"); }},
        {"delete between CR and LF", [&] { deleteRange(long(editor.rawText().indexOf("\rx\n")) + 1, 1); }},
        {"delete from a LF onward", [&] { deleteRange(long(editor.rawText().indexOf("\r\n")) + 1, 3); }},
        {"delete all", [&] { deleteRange(0, long(editor.rawText().size())); }},
        {"insert into empty", [&] { insertAt(0, "\r\r\n\n"); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        const QString text = editor.Text();
        ASSERT_EQ(editor.Length(), text.size());
        ASSERT_EQ(editor.isEmpty(), text.isEmpty());
        ASSERT_EQ(editor.prefix(4), text.left(4));
        // Positions stay right in the mixed documents the edits make.
        for (qsizetype p = 0; p <= text.size(); ++p) {
            if (splits(text, p))
                continue;
            editor.setSelStart(int(p));
            editor.setSelLength(1);
            ASSERT_EQ(editor.SelStart(), p);
            ASSERT_EQ(editor.SelText(), text.mid(p, splits(text, p + 1) ? 2 : 1)) << p;
        }
    }
}

// A text of several hundred kilobytes, edited at random places with random
// snippets (line ends of every kind, multi-byte characters, large blocks),
// keeps its positions: each checked against the slow count.
TEST_F(RichEditTest, PositionsStayRightThroughEditsOfALargeText) {
    QRandomGenerator random(1103);
    const QByteArray snippets[] = {bytes("Zeile"), bytes(" "), bytes("\r\n"), bytes("\n"), bytes("\r"),
                                 QStringLiteral("ä").toUtf8(), QStringLiteral("€").toUtf8(),
                                 QStringLiteral("𝄞").toUtf8()};
    auto randomText = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += snippets[random.bounded(int(std::size(snippets)))];
        return text;
    };
    auto boundary = [](const QByteArray& raw, qsizetype byte) {
        while (byte > 0 && byte < raw.size() && (static_cast<unsigned char>(raw[byte]) & 0xC0) == 0x80)
            --byte;
        return byte;
    };
    // Edits land anywhere, right after a CR (where pairs form and break),
    // or near the 16 KB steps where the editor keeps its marks.
    auto place = [&](const QByteArray& raw) {
        qsizetype at = random.bounded(int(raw.size()) + 1);
        switch (random.bounded(3)) {
        case 0: {
            const qsizetype cr = raw.indexOf('\r', at);
            at = cr < 0 ? at : cr + 1;
            break;
        }
        case 1:
            at = std::min(raw.size(), (at / 16384) * 16384 + random.bounded(-2, 3));
            break;
        default:
            break;
        }
        return boundary(raw, std::clamp<qsizetype>(at, 0, raw.size()));
    };
    editor.setRawText(randomText(60000));

    for (int step = 0; step < 300; ++step) {
        QByteArray raw = editor.rawText();
        const int kind = random.bounded(10);
        if (kind < 5 || raw.isEmpty()) {
            const QByteArray snippet = randomText(kind == 0 ? 8000 : 1 + random.bounded(12));
            const qsizetype at = place(raw);
            editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), snippet.constData());
        } else if (kind < 9) {
            // Whole characters, as Scintilla's own commands delete them.
            const qsizetype at = boundary(raw, std::min(place(raw), raw.size() - 1));
            qsizetype end = std::min(raw.size(), at + 1 + (kind == 5 ? 40000 : random.bounded(30)));
            while (end < raw.size() && (static_cast<unsigned char>(raw[end]) & 0xC0) == 0x80)
                ++end;
            editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), long(end - at));
        } else {
            editor.undo();
        }

        raw = editor.rawText();
        ASSERT_EQ(editor.Length(), editor.Text().size()) << step;
        for (int probe = 0; probe < 6; ++probe) {
            const qsizetype byte = boundary(raw, random.bounded(int(raw.size()) + 1));
            const qint64 code = slowCodePosition(raw, byte);
            ASSERT_EQ(editor.codeFromByte(byte), code) << step << " byte " << byte;
            const bool insidePair = byte > 0 && byte < raw.size() && raw[byte - 1] == '\r' && raw[byte] == '\n';
            ASSERT_EQ(editor.byteFromCode(code, RichEdit::Round::Down), insidePair ? byte - 1 : byte) << step;
            ASSERT_EQ(editor.byteFromCode(code, RichEdit::Round::Up), insidePair ? byte + 1 : byte) << step;
        }
    }
}

// The editor keeps a mark every 16 KB; here one falls between a CR and its
// LF, and edits there make and break the pair under the mark.
TEST_F(RichEditTest, EditsRightAtAMarkBetweenCrAndLf) {
    editor.setRawText(QByteArray(16383, 'a') + "\r\n" + QByteArray(20000, 'b'));
    auto insertAt = [&](unsigned long byte, const char* text) {
        editor.SendScintilla(Sci::SCI_INSERTTEXT, byte, text);
    };
    auto deleteAt = [&](unsigned long byte, long length) {
        editor.SendScintilla(Sci::SCI_DELETERANGE, byte, length);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"as loaded", [] {}},
        {"insert between CR and LF", [&] { insertAt(16384, "x"); }},
        {"delete it again", [&] { deleteAt(16384, 1); }},
        {"insert a LF after the CR", [&] { insertAt(16384, "\n"); }},
        {"delete the CR", [&] { deleteAt(16383, 1); }},
        {"insert a CR at the mark", [&] { insertAt(16383, "\r"); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        const QByteArray raw = editor.rawText();
        for (qsizetype byte : {qsizetype(16382), qsizetype(16383), qsizetype(16384), qsizetype(16385),
                               qsizetype(20000), raw.size()})
            ASSERT_EQ(editor.codeFromByte(byte), slowCodePosition(raw, byte)) << byte;
        ASSERT_EQ(editor.Length(), editor.Text().size());
    }
}

TEST_F(RichEditTest, ChangeCounterMovesOnEditsOnly) {
    editor.setText(QStringLiteral("abc\r\ndef"));
    quint64 last = editor.changeCounter();
    auto moved = [&] {
        const bool changed = editor.changeCounter() != last;
        last = editor.changeCounter();
        return changed;
    };

    (void)editor.Text();
    (void)editor.Length();
    (void)editor.isEmpty();
    (void)editor.prefix(3);
    (void)editor.rawText();
    editor.setSelStart(2);
    editor.setSelLength(3);
    (void)editor.SelText();
    (void)editor.SelStart();
    editor.setSelColor(255);
    editor.setSelBold(true);
    EXPECT_FALSE(moved());

    editor.setSelText(QStringLiteral("X"));
    EXPECT_TRUE(moved());
    editor.setText(QStringLiteral("abc"));
    EXPECT_TRUE(moved());
    editor.setText(QStringLiteral("abc"));  // the same text is still a new text
    EXPECT_TRUE(moved());
    editor.setRawText(bytes("q"));
    EXPECT_TRUE(moved());
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_Z);
    EXPECT_TRUE(moved());
    editor.undo();
    EXPECT_TRUE(moved());
    editor.clear();
    EXPECT_TRUE(moved());
}

TEST_F(RichEditTest, TypedKeysArriveInTheText) {
    editor.setRawText(bytes("Anfang\r\n"));
    editor.setSelStart(int(editor.Length()));
    QSignalSpy changed(&editor, &QsciScintilla::textChanged);
    type(&editor, QStringLiteral("Grüße"));
    QTest::keyClick(&editor, Qt::Key_Return);
    type(&editor, QStringLiteral("€"));
    EXPECT_EQ(editor.Text(), QStringLiteral("Anfang\r\nGrüße\r\n€"));
    // Enter writes the document's own line end.
    EXPECT_EQ(editor.rawText(), QStringLiteral("Anfang\r\nGrüße\r\n€").toUtf8());
    EXPECT_EQ(editor.SelStart(), editor.Length());
    EXPECT_EQ(changed.count(), 7);

    QTest::keyClick(&editor, Qt::Key_Backspace);
    QTest::keyClick(&editor, Qt::Key_Backspace);  // the whole CR LF
    EXPECT_EQ(editor.Text(), QStringLiteral("Anfang\r\nGrüße"));
}

// A key changes only what it types at the caret: none of the code editor's
// re-indent, block indent, unindent, auto-indent or line commands. One undo
// takes the key back whole.
TEST_F(RichEditTest, KeysChangeOnlyWhatTheyTypeAtTheCaret) {
    struct Row {
        const char* what;
        const char* text;
        int start, length;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
        const char* typed = nullptr;  // the character the keyboard reports
    };
    const Row rows[] = {
        {"Tab in the indentation", "    abc", 4, 0, Qt::Key_Tab, Qt::NoModifier, "    \tabc"},
        {"Tab at the line's start", "  abc", 0, 0, Qt::Key_Tab, Qt::NoModifier, "\t  abc"},
        {"Tab after the indentation", "    abc", 5, 0, Qt::Key_Tab, Qt::NoModifier, "    a\tbc"},
        {"Tab over a selection in the line", "  abc", 1, 3, Qt::Key_Tab, Qt::NoModifier, " \tc"},
        {"Tab over two lines", "  x\r\n  y\r\nz", 0, 8, Qt::Key_Tab, Qt::NoModifier, "\t\r\nz"},
        {"Tab over whole lines", "  x\r\n  y\r\nz", 0, 10, Qt::Key_Tab, Qt::NoModifier, "\tz"},
        {"Shift+Tab in the indentation", "    abc", 2, 0, Qt::Key_Backtab, Qt::ShiftModifier, "  \t  abc"},
        {"Shift+Tab over two lines", "\tx\r\n\ty", 0, 5, Qt::Key_Backtab, Qt::ShiftModifier, "\ty"},
        {"Ctrl+Tab", "    abc", 4, 0, Qt::Key_Tab, Qt::ControlModifier, "    abc"},
        {"BackSpace in the indentation", "\t    abc", 5, 0, Qt::Key_Backspace, Qt::NoModifier, "\t   abc"},
        {"Enter after an indented line", "    abc", 7, 0, Qt::Key_Return, Qt::NoModifier, "    abc\r\n"},
        {"Ctrl+D", "abc", 1, 1, Qt::Key_D, Qt::ControlModifier, "abc"},
        {"Ctrl+L", "abc\r\nx", 1, 0, Qt::Key_L, Qt::ControlModifier, "abc\r\nx"},
        {"Ctrl+T", "abc\r\nx", 4, 0, Qt::Key_T, Qt::ControlModifier, "abc\r\nx"},
        {"Ctrl+U", "ABC", 0, 3, Qt::Key_U, Qt::ControlModifier, "ABC"},
        {"Ctrl+Shift+BackSpace", "abc", 2, 0, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, "abc"},
        {"Ctrl+Shift+Delete", "abc", 1, 0, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, "abc"},
        {"Ctrl+BackSpace over a selection", "alpha beta gamma", 8, 5, Qt::Key_Backspace, Qt::ControlModifier,
         "alpha bemma"},
        {"Ctrl+Delete over a selection", "alpha beta gamma", 8, 5, Qt::Key_Delete, Qt::ControlModifier, "alpha bemma"},
        {"Ctrl+0", "abc", 3, 0, Qt::Key_0, Qt::ControlModifier, "abc", "0"},
        {"Ctrl+Shift+0", "abc", 3, 0, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, "abc", "="},
        {"Ctrl+ß", "abc", 3, 0, Qt::Key_ssharp, Qt::ControlModifier, "abc", "ß"},
        {"Ctrl+comma over a selection", "abc", 1, 1, Qt::Key_Comma, Qt::ControlModifier, "abc", ","},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor.setRawText(bytes(row.text));
        editor.setSelStart(row.start);
        editor.setSelLength(row.length);
        if (row.typed)
            QTest::sendKeyEvent(QTest::Click, &editor, row.key, QString::fromUtf8(row.typed), row.modifiers);
        else
            QTest::keyClick(&editor, row.key, row.modifiers);
        EXPECT_EQ(editor.rawText(), bytes(row.after));
        editor.undo();
        EXPECT_EQ(editor.rawText(), bytes(row.text));
    }
}

// A key the editor acts on shows the caret at once and starts its blink
// afresh, as a typed letter does: caught while blinked off, the caret is
// drawn right after the key.
TEST_F(RichEditTest, KeysShowTheCaretAtOnce) {
    editor.resize(200, 100);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, WaitMs));
    editor.setFocus();
    editor.SendScintilla(Sci::SCI_SETCARETPERIOD, 50ul);
    editor.SendScintilla(Sci::SCI_SETCARETWIDTH, 3ul);
    const auto caretShown = [&] { return holdsColour(editor.viewport()->grab().toImage(), Qt::black); };
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
        {"Home", Qt::Key_Home, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        editor.setText(QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !caretShown(); }, WaitMs));
        QTest::keyClick(&editor, k.key, k.modifiers);
        EXPECT_TRUE(caretShown());
    }
}

namespace {

// Counts the paints of the whole of a widget.
class WholePaints : public QObject {
public:
    explicit WholePaints(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect() == widget_->rect())
            ++count;
        return false;
    }

private:
    QWidget* widget_;
};

}  // namespace

// Keys that make a line wider than any before widen the scroll bar's
// range as soon as they are drawn (a thumb moved 50 ms later showed as a
// wait after the key) and repaint only what they changed (the whole view
// drawn again cost as much as a key on a long line).
TEST_F(RichEditTest, KeysThatWidenTheLineWidenTheScrollBarAtOnceAndRepaintOnlyTheLine) {
    editor.resize(300, 150);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, WaitMs));
    QScrollBar* bar = editor.horizontalScrollBar();
    editor.setText(QString(2000, u'w'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, WaitMs));
    editor.SendScintilla(Sci::SCI_GOTOPOS, 10ul);
    WholePaints paints(editor.viewport());
    // The view resized for the scroll bar is drawn whole once.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    paints.count = 0;
    for (int key = 0; key < 5; ++key) {
        const int range = bar->maximum();
        QTest::keyClick(&editor, Qt::Key_M);
        // Drawn, then the range set, without waiting.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        ASSERT_GT(bar->maximum(), range) << "key " << key;
    }
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(editor.Text(), QString(10, u'w') + QStringLiteral("mmmmm") + QString(1990, u'w'));
}

TEST_F(RichEditTest, TextChangedComesAfterTheChange) {
    QStringList seen;
    QObject::connect(&editor, &QsciScintilla::textChanged, [&] { seen << editor.Text(); });
    editor.setText(QStringLiteral("eins"));
    editor.setSelStart(4);
    editor.setSelText(QStringLiteral(" zwei"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("eins"), QStringLiteral("eins zwei")}));

    // A change made behind the editor's back is announced from the event loop.
    editor.SendScintilla(Sci::SCI_APPENDTEXT, 1ul, "!");
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.last(), QStringLiteral("eins zwei!"));
    EXPECT_EQ(editor.Length(), 10);
}

TEST_F(RichEditTest, LoadAndSaveAreByteExact) {
    struct File {
        const char* name;
        QByteArray bytes;
        QString text;
        platform::textfile::Encoding encoding;
    } files[] = {
        {"UTF-8 with BOM, CR LF and NUL",
         QByteArray("\xEF\xBB\xBFZ\xC3\xBC" "ge\r\nmit\0Null\r\n", 20),
         QString(QStringLiteral("Züge\r\nmit%1Null\r\n")).arg(QChar(0)),
         platform::textfile::Encoding::Utf8},
        {"UTF-8, LF and lone CR", bytes("eins\nzwei\rdrei"), QStringLiteral("eins\r\nzwei\r\ndrei"),
         platform::textfile::Encoding::Utf8},
        {"Windows-1252", bytes("Gr\xFC\xDF" "e \x80 5\r\n\x81"),
         QStringLiteral("Grüße € 5\r\n\u0081"), platform::textfile::Encoding::Windows1252},
        {"empty", QByteArray(), QString(), platform::textfile::Encoding::Utf8},
    };
    // Read at the load, or laid into a document of its own on another
    // thread beforehand (the command line's file at start-up).
    for (const bool ahead : {false, true})
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        SCOPED_TRACE(ahead ? "laid in ahead" : "read at the load");
        const QString path = scratchFile(QStringLiteral("in.txt"));
        const QString copy = scratchFile(QStringLiteral("out.txt"));
        writeFile(path, f.bytes);
        if (ahead) {
            const platform::textfile::Loaded loaded = platform::textfile::load(path);
            RichEdit::Fill ready = RichEdit::makeFill();
            std::thread([&] { EXPECT_TRUE(ready.fillWhole(loaded.utf8)); }).join();
            editor.LoadFile(path, loaded, std::move(ready));
        } else {
            editor.LoadFile(path);
        }
        EXPECT_EQ(editor.Text(), f.text);
        EXPECT_EQ(editor.Length(), f.text.size());
        EXPECT_EQ(editor.FileName(), path);
        EXPECT_EQ(editor.format().encoding, f.encoding);
        EXPECT_EQ(editor.SelStart(), 0);
        EXPECT_FALSE(editor.isUndoAvailable());

        editor.SaveFile(copy);
        EXPECT_EQ(readFile(copy), f.bytes);
        EXPECT_EQ(editor.FileName(), copy);
    }
}

TEST_F(RichEditTest, FailedLoadOrSaveChangesNothing) {
    const QString path = scratchFile(QStringLiteral("da.txt"));
    writeFile(path, bytes("Inhalt\r\n"));
    editor.LoadFile(path);
    editor.setSelStart(3);
    const quint64 counter = editor.changeCounter();

    for (const QString& bad : {scratchFile(QStringLiteral("fehlt.txt")), scratch()}) {
        EXPECT_THROW(editor.LoadFile(bad), platform::Failure);
        EXPECT_EQ(editor.Text(), QStringLiteral("Inhalt\r\n"));
        EXPECT_EQ(editor.FileName(), path);
        EXPECT_EQ(editor.changeCounter(), counter);
        EXPECT_EQ(editor.SelStart(), 3);
    }
    // A text laid in ahead that the spare memory cannot hold is not laid
    // in; its load fails as the load of the file does.
    const QString big = scratchFile(QStringLiteral("gross.txt"));
    writeFile(big, QByteArray(300'000, 'x'));
    const platform::textfile::Loaded loaded = platform::textfile::load(big);
    platform::textfile::injectReadBound(100'000);
    const auto unbound = qScopeGuard([] { platform::textfile::injectReadBound(-1); });
    RichEdit::Fill ready = RichEdit::makeFill();
    EXPECT_FALSE(ready.fillWhole(loaded.utf8));
    EXPECT_THROW(editor.LoadFile(big, loaded, std::move(ready)), platform::Failure);
    EXPECT_EQ(editor.Text(), QStringLiteral("Inhalt\r\n"));
    EXPECT_EQ(editor.changeCounter(), counter);
    platform::textfile::injectReadBound(-1);

    EXPECT_THROW(editor.SaveFile(scratchFile(QStringLiteral("kein/Ordner.txt"))), platform::Failure);
    EXPECT_EQ(editor.FileName(), path);
    EXPECT_EQ(readFile(path), bytes("Inhalt\r\n"));
}

TEST_F(RichEditTest, FormatReadsBackWhatWasSetAndRefusesWhatTheControlRefuses) {
    editor.setSelFontName(QStringLiteral("MS Sans Serif"));
    editor.setSelFontSize(9.75);
    editor.setSelColor(16776960);
    editor.setBackColor(0);
    editor.setSelBold(true);
    editor.setSelItalic(true);
    editor.setSelStrikeThru(true);
    editor.setSelUnderline(true);
    EXPECT_EQ(editor.SelFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(editor.SelFontSize(), 9.75);
    EXPECT_EQ(editor.SelColor(), 16776960u);
    EXPECT_EQ(editor.BackColor(), 0u);
    EXPECT_TRUE(editor.SelBold() && editor.SelItalic() && editor.SelStrikeThru() && editor.SelUnderline());
    // Scintilla takes the same colour numbers: red in the low byte.
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_STYLEGETFORE, 0ul), 16776960);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_STYLEGETSIZEFRACTIONAL, 0ul), 975);

    for (double size : {0.0, -1.0, 1638.5})
        EXPECT_THROW(editor.setSelFontSize(size), platform::Failure) << size;
    EXPECT_THROW(editor.setSelColor(0x1000000), platform::Failure);
    EXPECT_EQ(editor.SelFontSize(), 9.75);
    EXPECT_EQ(editor.SelColor(), 16776960u);

    // A palette change does not put QScintilla's colours back.
    editor.setPalette(QPalette(Qt::red));
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_STYLEGETBACK, 0ul), 0);
}

TEST_F(RichEditTest, LooksLikeAPlainTextBox) {
    editor.resize(300, 200);
    editor.setRawText(bytes("kurz\nZeilen\n"));
    editor.show();
    QCoreApplication::processEvents();
    for (unsigned long margin = 0; margin < 5; ++margin)
        EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETMARGINWIDTHN, margin), 0) << margin;
    EXPECT_FALSE(editor.horizontalScrollBar()->isVisible());
    editor.setRawText(QByteArray(2000, 'x'));
    editor.SendScintilla(Sci::SCI_DOCUMENTEND);
    editor.repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.horizontalScrollBar()->isVisible());
}

TEST_F(RichEditTest, CopyAndPasteCarryPlainText) {
    editor.setText(QStringLiteral("Grüße €\r\n𝄞 zwei"));
    editor.setSelStart(0);
    editor.setSelLength(int(editor.Length()));
    editor.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Grüße €\n𝄞 zwei"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
              QStringLiteral("Grüße €\n𝄞 zwei").toUtf8());

    RichEdit other;
    other.setRawText(bytes("a\r\nb"));
    other.setSelStart(1);
    other.paste();
    // Pasted line ends become the document's own.
    EXPECT_EQ(other.rawText(), QStringLiteral("aGrüße €\r\n𝄞 zwei\r\nb").toUtf8());
}

// QScintilla would hand an input method the whole paragraph, in a text
// without blank lines the whole document.
TEST_F(RichEditTest, InputMethodsSeeABoundedStretchOfTheCaretsLine) {
    QWidget& widget = editor;
    editor.setRawText(QStringLiteral("erste\nzwölfte Zeile\ndritte").toUtf8());
    editor.setSelStart(7 + 3);
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("zwölfte Zeile"));
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);

    editor.setRawText(QByteArray(100000, 'x'));
    editor.setSelStart(50000);
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImSurroundingText).toString().size(), 2048);
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1024);
}

TEST_F(RichEditTest, SetFocusFailsOnAHiddenOrDisabledEditor) {
    try {
        editor.SetFocus();
        ADD_FAILURE() << "hidden editor took the focus";
    } catch (const platform::Failure& f) {
        EXPECT_EQ(f.Number(), 5);
    }
    editor.show();
    editor.setEnabled(false);
    EXPECT_THROW(editor.SetFocus(), platform::Failure);
    editor.setEnabled(true);
    EXPECT_NO_THROW(editor.SetFocus());
}

TEST_F(RichEditTest, ScreenReadersSeeTheCrLfText) {
    editor.setRawText(QStringLiteral("ab\ncä\nd").toUtf8());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 9);
    EXPECT_EQ(text->text(0, 9), QStringLiteral("ab\r\ncä\r\nd"));
    EXPECT_EQ(text->text(3, 6), QStringLiteral("\ncä"));
    editor.setSelStart(5);
    EXPECT_EQ(text->cursorPosition(), 5);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("cä\r\n"));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(text->textAfterOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("d"));
    EXPECT_EQ(text->textAtOffset(5, QAccessible::CharBoundary, &start, &end), QStringLiteral("ä"));

    text->setSelection(0, 1, 5);
    EXPECT_EQ(editor.SelText(), QStringLiteral("b\r\nc"));
    accessible->editableTextInterface()->replaceText(1, 5, QStringLiteral("X"));
    EXPECT_EQ(editor.Text(), QStringLiteral("aXä\r\nd"));
}

// A text put in part by part reads as the whole text set at once would, the
// line end decided by its first line end even when a part ends between CR
// and LF; a parked text comes back exactly, with its counts.
TEST_F(RichEditTest, PartsAndParkedTextsKeepEveryByte) {
    struct Case {
        const char* name;
        std::vector<QByteArray> parts;
        RichEdit::LineEnd lineEnd;
    };
    const Case cases[] = {
        {"CR LF split between parts", {"eins\r", "\nzwei\r\n", "drei"}, RichEdit::LineEnd::CrLf},
        {"lone CR at a part's end", {"eins\r", "zwei\n"}, RichEdit::LineEnd::Cr},
        {"LF after a part without line end", {"Gr\xc3\xbc\xc3\x9f", "e\nx"}, RichEdit::LineEnd::Lf},
    };
    for (const Case& c : cases) {
        editor.setRawText("vorher\r\nnoch \xe2\x82\xac\r\n");
        const QString before = editor.Text();
        const qint64 length = editor.Length();
        const std::shared_ptr<RichEdit::ParkedText> parked = editor.parkText();
        EXPECT_TRUE(editor.isEmpty()) << c.name;
        QByteArray whole;
        for (const QByteArray& part : c.parts) {
            editor.appendRawText(part);
            whole += part;
        }
        EXPECT_EQ(editor.rawText(), whole) << c.name;
        EXPECT_EQ(editor.lineEnd(), c.lineEnd) << c.name;
        EXPECT_EQ(editor.Length(), QString::fromUtf8(whole).size() + whole.count("\n") - whole.count("\r\n")
                                       + whole.count("\r") - whole.count("\r\n"))
            << c.name;
        EXPECT_EQ(parked->bytes(), QByteArrayView("vorher\r\nnoch \xe2\x82\xac\r\n")) << c.name;
        editor.restoreText(parked);
        EXPECT_EQ(editor.Text(), before) << c.name;
        EXPECT_EQ(editor.Length(), length) << c.name;
        EXPECT_EQ(editor.lineEnd(), RichEdit::LineEnd::CrLf) << c.name;
    }
}
