#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The reference of the key oracle (KeyOracle.h): Qt's plain text box under
// the Windows key scheme, the keys of a German keyboard, the texts and caret
// places they are pressed at, and what the box does with each.
namespace keyoracle {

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
    // Undo and redo of the Windows scheme, and Alt with the other keys.
    for (const auto& s : special) {
        const std::string name = s.name;
        keys.push_back({"Alt+" + name, s.key, QString(), Qt::AltModifier});
        keys.push_back({"Alt+Shift+" + name, s.shifted, QString(), Qt::AltModifier | shift});
    }
    // A character beyond the 16-bit range, as an input method or a typing
    // tool hands it over, and one of the private use area.
    keys.push_back({"𝄞", Qt::Key_unknown, QStringLiteral("𝄞"), Qt::NoModifier});
    keys.push_back({"U+E000", Qt::Key_unknown, QString(QChar(0xE000)), Qt::NoModifier});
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
    // The selection in the text loaded, from `anchor` to `caret`.
    virtual void select(const QString& lfText, int anchor, int caret) = 0;
    virtual State state() = 0;
};

class PlainBox : public Subject {
public:
    QWidget* widget() override { return &box; }
    void load(const QString& lfText, int anchor, int caret) override {
        box.setOverwriteMode(false);
        box.setPlainText(lfText);
        select(lfText, anchor, caret);
    }
    void select(const QString&, int anchor, int caret) override {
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

inline const QString Clipped = QStringLiteral("Ab\nlage");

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

// One key pressed over a text (LF line breaks) with a selection.
struct Case {
    QString text;
    int anchor = 0;
    int caret = 0;
    KeyPress key;
    std::string where;  // the place and the selection, for a failure
};

inline const KeyPress X{"x", Qt::Key_X, QStringLiteral("x"), Qt::NoModifier};

inline State run(Subject& subject, const Case& c) {
    setClipboard(Clipped);
    subject.load(c.text, c.anchor, c.caret);
    // A letter typed and undone leaves a step to redo.
    press(subject.widget(), X);
    press(subject.widget(), CtrlZ);
    subject.select(c.text, c.anchor, c.caret);
    press(subject.widget(), c.key);
    State after = subject.state();
    after.clipboard = clipboardText();
    press(subject.widget(), CtrlZ);
    after.undone = subject.state().text;
    return after;
}

struct Place {
    const char* name;
    int caret;
};

// A text and the caret places in it that the keys are pressed at.
struct Sample {
    QString text;
    std::vector<Place> places;
};

inline std::vector<Sample> samples() {
    const QString words = QStringLiteral("alpha beta gamma\nzwei Wörter, drei.\nEnde");
    const int lineEnd = int(words.indexOf(u'\n'));
    // Blanks and tabs beside the line breaks, a blank line, a line of blanks.
    const QString blanks = QStringLiteral(" \talpha beta gamma  \n    indented line\t \n\n \t\nthird line here  ");
    const int first = int(blanks.indexOf(u'\n'));
    const int second = int(blanks.indexOf(u'\n', first + 1));
    const int blank = second + 1;
    const int third = int(blanks.lastIndexOf(u'\n'));
    const int end = int(blanks.size());
    return {
        {words,
         {
             {"at a line's start", lineEnd + 1},
             {"inside a word", 8},
             {"at a line's end", lineEnd},
             {"at the document's end", int(words.size())},
             {"at the document's start", 0},
             {"inside the last line", int(words.size()) - 2},
         }},
        {blanks,
         {
             {"at the document's start, before a blank and a tab", 0},
             {"between the blank and the tab at the document's start", 1},
             {"inside blanks before a line break", first - 1},
             {"after blanks at a line's end", first},
             {"at a line's start, before its indentation", first + 1},
             {"inside a line's indentation", first + 3},
             {"after a line's indentation", first + 5},
             {"between a tab and a blank before a line break", second - 1},
             {"after a tab and a blank at a line's end", second},
             {"on a blank line", blank},
             {"at the start of a line of a blank and a tab", blank + 1},
             {"inside a line of a blank and a tab", blank + 2},
             {"at the end of a line of a blank and a tab", third},
             {"at the start of the last line", third + 1},
             {"inside blanks at the document's end", end - 1},
             {"at the document's end, after blanks", end},
         }},
    };
}

// Each key at each place of each sample, with no selection and with one
// made forwards and backwards.
inline std::vector<Case> cases(const std::vector<KeyPress>& keys) {
    std::vector<Case> all;
    for (const Sample& sample : samples()) {
        const int size = int(sample.text.size());
        for (const Place& place : sample.places) {
            const bool roomAfter = place.caret + 5 <= size;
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
                const std::string where = std::string(place.name) + " with " + selection.name + " in \""
                    + shown(sample.text).toStdString() + "\"";
                for (const KeyPress& key : keys)
                    all.push_back({sample.text, selection.anchor, selection.caret, key, where});
            }
        }
    }
    return all;
}

// The box as the oracle sets it up, in the editor's font and with the
// editor's tab stops (eight blanks), so that a move up or down past a tab
// keeps the same column in both.
inline void setUp(PlainBox& reference, const QFont& font) {
    reference.box.setFont(font);
    reference.box.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(u' '));
    reference.box.setLineWrapMode(QPlainTextEdit::NoWrap);
    reference.box.resize(400, 300);
    reference.box.show();
}

// The cases and what the box did with them cross a pipe as lines of
// fields; a text field is "x" and its UTF-8 bytes in hex.
inline QByteArray field(const QString& text) { return "x" + text.toUtf8().toHex(); }
inline QString fromField(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromHex(field.mid(1))); }

inline QByteArray toLine(const Case& c) {
    return QByteArray::number(int(c.key.key)) + ' ' + QByteArray::number(int(c.key.modifiers)) + ' '
        + field(c.key.text) + ' ' + field(c.text) + ' ' + QByteArray::number(c.anchor) + ' '
        + QByteArray::number(c.caret) + '\n';
}

inline std::optional<Case> caseOf(const QByteArray& line) {
    const QList<QByteArray> f = line.trimmed().split(' ');
    if (f.size() != 6)
        return std::nullopt;
    Case c;
    c.key.key = Qt::Key(f[0].toInt());
    c.key.modifiers = Qt::KeyboardModifiers(f[1].toInt());
    c.key.text = fromField(f[2]);
    c.text = fromField(f[3]);
    c.anchor = f[4].toInt();
    c.caret = f[5].toInt();
    return c;
}

inline QByteArray toLine(const State& s) {
    return field(s.text) + ' ' + QByteArray::number(s.anchor) + ' ' + QByteArray::number(s.caret) + ' '
        + QByteArray::number(int(s.overtype)) + ' ' + field(s.clipboard) + ' ' + field(s.undone) + '\n';
}

inline std::optional<State> stateOf(const QByteArray& line) {
    const QList<QByteArray> f = line.trimmed().split(' ');
    if (f.size() != 6)
        return std::nullopt;
    return State{fromField(f[0]), f[1].toInt(), f[2].toInt(), f[3].toInt() != 0, fromField(f[4]), fromField(f[5])};
}

}  // namespace keyoracle
