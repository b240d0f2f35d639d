#include "shell/MainScreen.h"

void MainScreen::SetUnmodifiedText() {
    UnmodifiedText = Text2->rawText();
    unmodifiedCounter_ = Text2->changeCounter();
}

bool MainScreen::TextIsUnmodified() const {
    if (Text2->changeCounter() == unmodifiedCounter_)
        return true;
    return Text2->rawText() == UnmodifiedText;
}
