#pragma once

#include "platform/editor/RichEdit.h"

#include "support/PlainBoxKeys.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QProcess>

#include <algorithm>
#include <set>

// The oracle for the editor's keys: Qt's plain text box. Both take the same
// key events, as a German keyboard gives them, over the same text, selection
// and clipboard; then the text, the caret, the selection, the overtype
// state, the clipboard and the text after one undo are compared. The box
// keeps the Windows key scheme, that of the offscreen platform: on any other
// platform it runs in a process of its own (support/PlainBoxReference.cpp).
namespace keyoracle {

using platform::RichEdit;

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
        select(lfText, anchor, caret);
    }
    void select(const QString& lfText, int anchor, int caret) override {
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

// What the box does with each case: here under the offscreen platform,
// else in the reference program under it.
inline std::vector<State> referenceStates(const std::vector<Case>& all, const QFont& font) {
    std::vector<State> states;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        PlainBox reference;
        setUp(reference, font);
        for (const Case& c : all)
            states.push_back(run(reference, c));
        return states;
    }
#ifdef KEY_ORACLE_REFERENCE
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KEY_ORACLE_REFERENCE), {font.family(), QString::number(font.pointSizeF())});
    if (!program.waitForStarted(60000)) {
        ADD_FAILURE() << "the reference program did not start";
        return states;
    }
    for (const Case& c : all)
        program.write(toLine(c));
    program.closeWriteChannel();
    if (!program.waitForFinished(600000) || program.exitCode() != 0) {
        ADD_FAILURE() << "the reference program failed";
        return states;
    }
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
        if (const std::optional<State> state = stateOf(line))
            states.push_back(*state);
    }
    if (states.size() != all.size())
        ADD_FAILURE() << "the reference program answered " << states.size() << " of " << all.size() << " cases";
#else
    ADD_FAILURE() << "no reference program for the platform " << QGuiApplication::platformName().toStdString();
#endif
    return states;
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
    const std::vector<Case> all = cases(keys);
    const std::vector<State> expected = referenceStates(all, font);
    if (expected.size() != all.size())
        return;
    std::set<std::string> seen;
    for (bool crLf : {false, true}) {
        EditorSubject& editor = editorFor(crLf);
        editor.editor.setSelFontName(font.family());
        editor.editor.setSelFontSize(font.pointSizeF());
        for (size_t i = 0; i < all.size(); ++i) {
            const Case& c = all[i];
            const State got = run(editor, c);
            if (got == expected[i])
                continue;
            if (std::any_of(std::begin(intended), std::end(intended),
                            [&](const Intended& entry) { return c.key.name == entry.key; })) {
                seen.insert(c.key.name);
                continue;
            }
            ADD_FAILURE() << c.key.name << " " << c.where << (crLf ? " (CR LF)" : " (LF)")
                          << "\n  plain text box: " << describe(expected[i]) << "\n  editor:         " << describe(got);
        }
    }
    for (const Intended& entry : intended)
        EXPECT_TRUE(seen.count(entry.key)) << entry.key << " no longer differs: " << entry.reason;
}

}  // namespace keyoracle
