#include "shell/MainScreen.h"

#include "find/Suchen.h"
#include "find/frmFind.h"
#include "platform/system/Failure.h"
#include "services/Funktionen.h"

void MainScreen::connectFind() {
    SetSearchEditor(Text2);
    connect(LabelSearch, &platform::PictureButton::Click, this, &MainScreen::LabelSearch_Click);
}

void MainScreen::ResetSearchDirection() { SearchDirection = 1.0; }

void MainScreen::LabelSearch_Click() {
    if (Text2->isEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Suchen"));
    frmFind& dialog = platform::loaded<frmFind>();
    dialog.Text1->setText(Text2->SelLength() > 0 ? Text2->SelText() : SearchText);
    FreshSearch = -1;
    if (MatchCase != 0)
        dialog.chkCase->setValue(1);
    platform::runStep([&] { dialog.TextReplace->setText(ReplaceText); });
    platform::runStep([&] { dialog.ShowModal(); });
}

void MainScreen::FindNext() {
    CountFindNext();
    if (SearchText.isEmpty()) {
        LabelSearch_Click();
        return;
    }
    // The first F3 of a cycle begins it at the caret.
    if (FindNextCount == 1)
        SearchStartPos = Text2->SelStart();
    RunSearchDispatch();
}
