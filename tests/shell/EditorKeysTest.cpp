#include "shell/MainScreen.h"

#include "support/KeyOracle.h"
#include "support/ScreenStates.h"

#include <cstring>

// The editor as the main window has it: every key passes the window's key
// table and the editor's own clipboard keys first, as a person's key does,
// and then does what Qt's plain text box does, but for the differences the
// program means.

namespace {

// Every entry must still be seen, so that a difference that went away
// leaves the table.
const keyoracle::Intended WindowDifferences[] = {
    {"F5", "inserts the date and time in place of the selection (the window's key table)"},
    {"Shift+F5", "the same: F5 counts whatever the shift state"},
    {"Ctrl+F5", "the same: F5 counts whatever the shift state"},
    {"Ctrl+Shift+F5", "the same: F5 counts whatever the shift state"},
    {"F6", "inserts the star date in place of the selection (the window's key table)"},
    {"Shift+F6", "the same: F6 counts whatever the shift state"},
    {"Ctrl+F6", "the same: F6 counts whatever the shift state"},
    {"Ctrl+Shift+F6", "the same: F6 counts whatever the shift state"},
    {"Insert", "toggles overtype, as the rich-text control of a document does; a plain text box has no overtype"},
    {"Shift+Tab", "types a tab as Tab does (the editor's tab key takes no indentation away); a plain text box ignores it"},
};

// F3 opens the find dialog and F1, F9 act on other screens: they take the
// keys away from the editor and stand in their own tests.
bool staysInTheEditor(const keyoracle::KeyPress& key) {
    for (const char* away : {"F1", "F3", "F9"}) {
        const std::string name = key.name;
        if (name == away || name.ends_with(std::string("+") + away))
            return false;
    }
    return true;
}

}  // namespace

class EditorKeys : public ShownScreenTest {};

TEST_F(EditorKeys, EveryKeyInTheWindowDoesWhatAPlainTextBoxDoes) {
    alt(Qt::Key_N);
    ASSERT_EQ(focusIn(&s), s.Text2);
    const QString fontName = s.Text2->SelFontName();
    const double fontSize = s.Text2->SelFontSize();
    std::vector<keyoracle::KeyPress> keys = keyoracle::germanKeys(true);
    std::erase_if(keys, [](const keyoracle::KeyPress& key) { return !staysInTheEditor(key); });
    std::map<bool, std::unique_ptr<keyoracle::EditorSubject>> subjects;
    keyoracle::compareWithPlainTextBox(WindowDifferences, keys, [&](bool crLf) -> keyoracle::EditorSubject& {
        auto& subject = subjects[crLf];
        subject = std::make_unique<keyoracle::EditorSubject>(*s.Text2, s.Text2, crLf);
        return *subject;
    });
    EXPECT_EQ(focusIn(&s), s.Text2);
    s.Text2->setSelFontName(fontName);
    s.Text2->setSelFontSize(fontSize);
    s.Text2->clear();
    s.SetUnmodifiedText();
}
