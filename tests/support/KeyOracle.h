#pragma once

#include "platform/RichEdit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// The oracle for the editor's keys: Qt's plain text box. Both take the same
// key events, as a German keyboard gives them, over the same text, selection
// and clipboard; then the text, the caret, the selection, the overtype
// state, the clipboard and the text after one undo are compared.
namespace keyoracle {

using platform::RichEdit;

// The character a key gives with Ctrl held, as the X keyboard reports it.
inline QString withCtrl(const QString& text) {
    if (text.size() != 1 || text[0].unicode() >= 0x80)
        return text;
    const char16_t c = text[0].unicode();
    if ((c >= u'@' && c < 0x7F) || c == u' ')
        return c == u' ' || c == u'@' ? QString() : QString(QChar(c & 0x1F));
    if (c == u'2')
        return QString();
    if (c >= u'3' && c <= u'7')
        return QString(QChar(c - u'3' + 0x1B));
    if (c == u'8')
        return QString(QChar(0x7F));
    if (c == u'/')
        return QString(QChar(0x1F));
    return text;
}

struct KeyPress {
    std::string name;
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

inline Qt::Key keyOf(const QString& text) { return Qt::Key(QChar(text[0]).toUpper().unicode()); }

// A key of the main block: its character without and with Shift, and with
// AltGr where the German layout gives one (a dead key gives none).
struct TypingKey {
    std::string plain;
    std::string shifted;
    std::string altGr;
};

inline std::vector<KeyPress> germanKeys(bool functionKeys = false) {
    std::vector<TypingKey> typing;
    for (char l = 'a'; l <= 'z'; ++l) {
        const std::map<char, std::string> altGr = {{'q', "@"}, {'e', "€"}, {'m', "µ"}};
        const auto found = altGr.find(l);
        typing.push_back({std::string(1, l), std::string(1, char(l - 'a' + 'A')),
                          found == altGr.end() ? std::string() : found->second});
    }
    typing.insert(typing.end(), {
        {"1", "!", ""}, {"2", "\"", "²"}, {"3", "§", "³"}, {"4", "$", ""}, {"5", "%", ""},
        {"6", "&", ""}, {"7", "/", "{"}, {"8", "(", "["}, {"9", ")", "]"}, {"0", "=", "}"},
        {"ß", "?", "\\"}, {"ü", "Ü", ""}, {"ö", "Ö", ""}, {"ä", "Ä", ""}, {"+", "*", "~"},
        {"#", "'", ""}, {"<", ">", "|"}, {",", ";", ""}, {".", ":", ""}, {"-", "_", ""},
        {" ", " ", ""},
    });

    std::vector<KeyPress> keys;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    for (const TypingKey& t : typing) {
        const QString plain = QString::fromStdString(t.plain), shifted = QString::fromStdString(t.shifted);
        const bool space = t.plain == " ";
        const Qt::Key key = space ? Qt::Key_Space : keyOf(plain);
        const Qt::Key shiftedKey = space ? Qt::Key_Space : keyOf(shifted);
        const std::string name = space ? "Space" : t.plain;
        keys.push_back({name, key, plain, Qt::NoModifier});
        keys.push_back({"Shift+" + name, shiftedKey, shifted, shift});
        keys.push_back({"Ctrl+" + name, key, withCtrl(plain), ctrl});
        keys.push_back({"Ctrl+Shift+" + name, shiftedKey, withCtrl(shifted), ctrl | shift});
        if (!t.altGr.empty()) {
            // AltGr reaches Qt as the group switch or as Ctrl+Alt, by desktop.
            const QString given = QString::fromStdString(t.altGr);
            keys.push_back({"AltGr+" + name, keyOf(given), given, Qt::GroupSwitchModifier});
            keys.push_back({"Ctrl+Alt+" + name, keyOf(given), given, ctrl | Qt::AltModifier});
        }
    }

    const struct {
        const char* name;
        Qt::Key key;
        Qt::Key shifted;
        const char* text;
    } special[] = {
        {"Tab", Qt::Key_Tab, Qt::Key_Backtab, "\t"},
        {"BackSpace", Qt::Key_Backspace, Qt::Key_Backspace, "\b"},
        {"Del", Qt::Key_Delete, Qt::Key_Delete, "\x7f"},
        {"Insert", Qt::Key_Insert, Qt::Key_Insert, ""},
        {"Home", Qt::Key_Home, Qt::Key_Home, ""},
        {"End", Qt::Key_End, Qt::Key_End, ""},
        {"Left", Qt::Key_Left, Qt::Key_Left, ""},
        {"Right", Qt::Key_Right, Qt::Key_Right, ""},
        {"Up", Qt::Key_Up, Qt::Key_Up, ""},
        {"Down", Qt::Key_Down, Qt::Key_Down, ""},
        {"PageUp", Qt::Key_PageUp, Qt::Key_PageUp, ""},
        {"PageDown", Qt::Key_PageDown, Qt::Key_PageDown, ""},
        {"Return", Qt::Key_Return, Qt::Key_Return, "\r"},
        {"Escape", Qt::Key_Escape, Qt::Key_Escape, "\x1b"},
    };
    for (const auto& s : special) {
        const std::string name = s.name;
        const QString text = QString::fromLatin1(s.text);
        // Shift+Tab is the back tab, which carries no character.
        const QString shiftedText = s.shifted == Qt::Key_Backtab ? QString() : text;
        keys.push_back({name, s.key, text, Qt::NoModifier});
        keys.push_back({"Shift+" + name, s.shifted, shiftedText, shift});
        keys.push_back({"Ctrl+" + name, s.key, text, ctrl});
        keys.push_back({"Ctrl+Shift+" + name, s.shifted, shiftedText, ctrl | shift});
    }
    if (functionKeys) {
        for (int f = 1; f <= 12; ++f) {
            const std::string name = "F" + std::to_string(f);
            const Qt::Key key = Qt::Key(Qt::Key_F1 + f - 1);
            keys.push_back({name, key, QString(), Qt::NoModifier});
            keys.push_back({"Shift+" + name, key, QString(), shift});
            keys.push_back({"Ctrl+" + name, key, QString(), ctrl});
            keys.push_back({"Ctrl+Shift+" + name, key, QString(), ctrl | shift});
        }
    }
    // A character beyond the 16-bit range, as an input method or a typing
    // tool hands it over.
    keys.push_back({"𝄞", Qt::Key_unknown, QStringLiteral("𝄞"), Qt::NoModifier});
    return keys;
}

inline void press(QWidget* widget, const KeyPress& k) {
    QTest::sendKeyEvent(QTest::Press, widget, k.key, k.text, k.modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, k.key, k.text, k.modifiers);
}

inline const KeyPress CtrlZ{"Ctrl+Z", Qt::Key_Z, QString(QChar(0x1A)), Qt::ControlModifier};

struct State {
    QString text;  // LF line breaks
    int anchor = 0;
    int caret = 0;
    bool overtype = false;
    QString clipboard;
    QString undone;

    bool operator==(const State&) const = default;
};

inline QString clipboardText() { return QGuiApplication::clipboard()->text(); }
inline void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// Where the caret stands and how the text is laid out, for each widget.
class Subject {
public:
    virtual ~Subject() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QString& lfText, int anchor, int caret) = 0;
    virtual State state() = 0;
};

class PlainBox : public Subject {
public:
    QWidget* widget() override { return &box; }
    void load(const QString& lfText, int anchor, int caret) override {
        box.setOverwriteMode(false);
        box.setPlainText(lfText);
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
    }
    State state() override {
        const QTextCursor cursor = box.textCursor();
        return {box.toPlainText(), cursor.anchor(), cursor.position(), box.overwriteMode(), {}, {}};
    }
    QPlainTextEdit box;
};

// The editor, alone or in its window: keys go to `target`, the widget that
// has the keyboard, so that whatever stands before the editor sees them.
class EditorSubject : public Subject {
public:
    EditorSubject(RichEdit& editor, QWidget* target, bool crLf) : editor(editor), target(target), crLf_(crLf) {}
    QWidget* widget() override { return target; }
    void load(const QString& lfText, int anchor, int caret) override {
        editor.setOverwriteMode(false);
        QString stored = lfText;
        if (crLf_)
            stored.replace(u'\n', QStringLiteral("\r\n"));
        editor.setRawText(stored.toUtf8());
        // The program's own way to select runs forwards; a drag from right
        // to left leaves the caret at the start.
        const auto code = [&](int position) { return position + int(lfText.left(position).count(u'\n')); };
        if (anchor <= caret) {
            editor.setSelStart(code(anchor));
            editor.setSelLength(code(caret) - code(anchor));
        } else {
            editor.SendScintilla(QsciScintillaBase::SCI_SETSELECTION, toByte(code(caret)), toByte(code(anchor)));
            editor.SendScintilla(QsciScintillaBase::SCI_CHOOSECARETX);
        }
    }
    State state() override {
        const QString text = editor.Text();
        const auto fromByte = [&](long byte) {
            const qint64 code = editor.codeFromByte(byte);
            return int(code - text.left(code).count(QStringLiteral("\r\n")));
        };
        return {QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                fromByte(editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR)),
                fromByte(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)),
                editor.overwriteMode(),
                {},
                {}};
    }
    RichEdit& editor;
    QWidget* target;

private:
    long toByte(int code) { return long(editor.byteFromCode(code, RichEdit::Round::Down)); }
    bool crLf_;
};

inline const QString Document = QStringLiteral("alpha beta gamma\nzwei Wörter, drei.\nEnde");
inline const QString Clipped = QStringLiteral("Ab\nlage");

struct Place {
    const char* name;
    int caret;
};

inline QString shown(QString text) {
    return text.replace(u'\r', QStringLiteral("␍")).replace(u'\n', QStringLiteral("⏎")).replace(u'\t', QStringLiteral("⇥"));
}

inline std::string describe(const State& s) {
    return QStringLiteral("\"%1\" anchor %2 caret %3%4, clipboard \"%5\", undone \"%6\"")
        .arg(shown(s.text))
        .arg(s.anchor)
        .arg(s.caret)
        .arg(s.overtype ? QStringLiteral(" overtype") : QString())
        .arg(shown(s.clipboard), shown(s.undone))
        .toStdString();
}

inline State run(Subject& subject, const KeyPress& key, int anchor, int caret) {
    setClipboard(Clipped);
    subject.load(Document, anchor, caret);
    press(subject.widget(), key);
    State after = subject.state();
    after.clipboard = clipboardText();
    press(subject.widget(), CtrlZ);
    after.undone = subject.state().text;
    return after;
}

// A difference the program means, with its reason.
struct Intended {
    const char* key;
    const char* reason;
};

// Drives the plain text box and the editor given for each line end (LF, then
// CR LF) with every key over every place and selection, and fails on each
// difference not in `intended`; an entry never seen fails too, so that a
// difference that went away leaves the table.
template <typename Intendeds, typename EditorFor>
void compareWithPlainTextBox(const Intendeds& intended, const std::vector<KeyPress>& keys, EditorFor editorFor) {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    PlainBox reference;
    reference.box.setFont(font);
    reference.box.setLineWrapMode(QPlainTextEdit::NoWrap);
    reference.box.resize(400, 300);
    reference.box.show();

    const int lineEnd = int(Document.indexOf(u'\n'));
    const Place places[] = {
        {"at a line's start", lineEnd + 1},
        {"inside a word", 8},
        {"at a line's end", lineEnd},
        {"at the document's end", int(Document.size())},
        {"at the document's start", 0},
        {"inside the last line", int(Document.size()) - 2},
    };
    std::set<std::string> seen;
    for (bool crLf : {false, true}) {
        EditorSubject& editor = editorFor(crLf);
        editor.editor.setSelFontName(font.family());
        editor.editor.setSelFontSize(font.pointSizeF());
        for (const Place& place : places) {
            const bool roomAfter = place.caret + 5 <= Document.size();
            const struct {
                const char* name;
                int anchor, caret;
            } selections[] = {
                {"no selection", place.caret, place.caret},
                {"a selection made forwards", std::max(0, place.caret - 5), place.caret},
                {"a selection made backwards", roomAfter ? place.caret + 5 : place.caret,
                 roomAfter ? place.caret : place.caret - 5},
            };
            for (const auto& selection : selections) {
                for (const KeyPress& key : keys) {
                    const State expected = run(reference, key, selection.anchor, selection.caret);
                    const State got = run(editor, key, selection.anchor, selection.caret);
                    if (got == expected)
                        continue;
                    if (std::any_of(std::begin(intended), std::end(intended),
                                    [&](const Intended& i) { return key.name == i.key; })) {
                        seen.insert(key.name);
                        continue;
                    }
                    ADD_FAILURE() << key.name << " " << place.name << " with " << selection.name
                                  << (crLf ? " (CR LF)" : " (LF)") << "\n  plain text box: " << describe(expected)
                                  << "\n  editor:         " << describe(got);
                }
            }
        }
    }
    for (const Intended& i : intended)
        EXPECT_TRUE(seen.count(i.key)) << i.key << " no longer differs: " << i.reason;
}

}  // namespace keyoracle
