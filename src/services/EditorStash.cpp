#include "services/Funktionen.h"

#include "platform/RichEdit.h"

#include <QByteArray>

namespace {
platform::RichEdit* stashEditor = nullptr;
// The buffer's bytes, so that line ends and every character come back exactly.
QByteArray SavedEditorText;
}  // namespace

void SetStashEditor(platform::RichEdit* editor) { stashEditor = editor; }

void BackupEditorText() {
    if (stashEditor)
        SavedEditorText = stashEditor->rawText();
}

void RestoreEditorText() {
    if (stashEditor)
        stashEditor->setRawText(SavedEditorText);
}
