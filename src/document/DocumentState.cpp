#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"

void MainScreen::SetUnmodifiedText() {
    Text2->copyRawText(UnmodifiedText);
    sequences_->unmodifiedCounter = Text2->changeCounter();
}

bool MainScreen::TextIsUnmodified() const {
    if (Text2->changeCounter() == sequences_->unmodifiedCounter)
        return true;
    return Text2->rawText() == UnmodifiedText;
}
