#include "services/Funktionen.h"

#include "platform/editor/RichEdit.h"

#include <memory>

namespace {
platform::RichEdit* stashEditor = nullptr;
// The editor's document itself, put aside without a copy: it comes back with
// its bytes, line ends and marks exactly, however large it is.
std::shared_ptr<platform::RichEdit::ParkedText> parked;
// A text kept in view instead (the file search loads over it): the change
// count at the backup tells whether the editor still holds it as it was.
bool keptInView = false;
quint64 keptCounter = 0;
}  // namespace

void SetStashEditor(platform::RichEdit* editor) {
    stashEditor = editor;
    parked.reset();
    keptInView = false;
}

void BackupEditorText() {
    if (!stashEditor)
        return;
    keptInView = false;
    parked.reset();
    parked = stashEditor->parkText();
}

void KeepEditorTextInView() {
    if (!stashEditor)
        return;
    parked.reset();
    keptInView = true;
    keptCounter = stashEditor->changeCounter();
}

void ClearEditorKeepingStash() {
    if (!stashEditor)
        return;
    if (keptInView && stashEditor->changeCounter() == keptCounter) {
        keptInView = false;
        parked = stashEditor->parkText();
        return;
    }
    stashEditor->clear();
}

void RestoreEditorText() {
    if (!stashEditor)
        return;
    if (parked) {
        stashEditor->restoreText(parked);
        parked.reset();
    } else if (!keptInView || stashEditor->changeCounter() != keptCounter) {
        // Nothing kept, or the kept text was replaced meanwhile (a load went
        // through, or keys were typed into it): the editor keeps what it shows.
        return;
    }
    keptInView = false;
    // Putting a whole text back starts it afresh, as setting it does: no
    // undo history, the caret at the start.
    stashEditor->startAfresh();
}

void DropEditorStash() {
    parked.reset();
    keptInView = false;
}
