#include "platform/editor/RichEdit.h"

#include "support/KeyOracle.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>

// Every key that reaches the editor control does what Qt's plain text box
// does with it, but for the differences listed here.

namespace {

// Every entry must still be seen, so that a difference that went away
// leaves the table.
const keyoracle::Intended ControlDifferences[] = {
    {"Insert", "toggles overtype, as the rich-text control of a document does; a plain text box has no overtype"},
    {"Shift+Tab", "types a tab as Tab does (the editor's tab key takes no indentation away); a plain text box ignores it"},
};

}  // namespace

class RichEditKeysTest : public TolvendiTest {};

TEST_F(RichEditKeysTest, EveryKeyDoesWhatAPlainTextBoxDoes) {
    std::map<bool, std::unique_ptr<platform::RichEdit>> editors;
    std::map<bool, std::unique_ptr<keyoracle::EditorSubject>> subjects;
    keyoracle::compareWithPlainTextBox(ControlDifferences, keyoracle::germanKeys(), [&](bool crLf) -> keyoracle::EditorSubject& {
        auto& editor = editors[crLf];
        editor = std::make_unique<platform::RichEdit>();
        editor->resize(400, 300);
        editor->show();
        auto& subject = subjects[crLf];
        subject = std::make_unique<keyoracle::EditorSubject>(*editor, editor.get(), crLf);
        return *subject;
    });
}
