#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"

void MainScreen::SetUnmodifiedText() {
    Text2->copyRawText(documentState_->UnmodifiedText);
    documentState_->unmodifiedCounter = Text2->changeCounter();
}

void MainScreen::resetDocumentFlags() {
    documentState_->CreatedByNew = 0;
    documentState_->OpenFailed = 0;
    documentState_->NewCount = 0;
}

void MainScreen::SetUnmodifiedText(platform::RichEdit::Saved written) {
    documentState_->UnmodifiedText = std::move(written.bytes);
    documentState_->unmodifiedCounter = written.counter;
}

bool MainScreen::TextIsUnmodified() const {
    if (Text2->changeCounter() == documentState_->unmodifiedCounter)
        return true;
    return Text2->rawText() == documentState_->UnmodifiedText;
}
