#include "shell/MainScreen.h"

void MainScreen::SetUnmodifiedText() {
    Text2->copyRawText(UnmodifiedText);
    unmodifiedCounter_ = Text2->changeCounter();
}

bool MainScreen::TextIsUnmodified() const {
    if (Text2->changeCounter() == unmodifiedCounter_)
        return true;
    return Text2->rawText() == UnmodifiedText;
}
