#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"

#include <QScopeGuard>

#include <initializer_list>

using platform::runStep;
using platform::visibility::shown;
namespace twips = platform::twips;

void MainScreen::connectClosing() {
    connect(LabelClose, &platform::PictureButton::Click, this, &MainScreen::LabelClose_Click);
    connect(LabelNew, &platform::PictureButton::Click, this, &MainScreen::LabelNew_Click);
    connect(LabelEnde, &platform::PictureButton::Click, this, &MainScreen::LabelEnde_Click);
}

bool MainScreen::DocumentSequenceBusy() const { return sequences_->depth > 0 || sequences_->openBusy; }

bool MainScreen::putAwayCoveringPage() {
    // One coming or going would finish over the screen the command builds.
    if (helpPageMoving() || sequences_->savePanelOpening || sequences_->savePanelClosing)
        return false;
    // What covers the document goes first, as the exit command takes it.
    if (shown({text1}))
        InfoClose_Click();
    else if (shown({Command1, Command2, Drive1, Dir1, File1}))
        Command2_Click();
    else if (shown({Command3, Command4, Drive1, Dir1, File1}))
        Command4_Click();
    else
        return true;
    repaint();
    return !shown(text1) && !shown(Drive1) && !shown(Dir1) && !shown(File1);
}

void MainScreen::LabelClose_Click() {
    // A second close from an animation pause would find nothing left to close
    // but its own half-built closed screen; one from a pause of an open would
    // be undone by the rest of the load.
    if (DocumentSequenceBusy()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    const bool exitWaits = PendingExit == 1;
    ClearPending();
    PendingExit = exitWaits ? 1 : 0;
    PendingClose = 1;
    documentState_->OpenFailed = 0;

    if (!TextIsUnmodified()) {
        const int answer = AskSaveChanges(SaveChangesName(SaveAsker::Close));
        // Yes: the save runs this command again once the document is saved.
        if (answer == platform::mb::Yes) {
            LabelSa();
            return;
        }
        if (answer != platform::mb::No) {
            ClearPending();
            return;
        }
    }

    ++sequences_->depth;
    const auto done = qScopeGuard([&] { --sequences_->depth; });

    if (!Text2->isHidden())
        PlayEventSound(QStringLiteral("Datei schliessen"));
    setWindowTitle(QStringLiteral("Tolvendi"));
    documentState_->CurrentFilePath.clear();
    documentState_->CreatedByNew = 0;
    documentState_->NewCount = 0;
    documentState_->LoadCount = 0;

    const std::initializer_list<QWidget*> panelAndEditorButtons = {
        Drive1, Dir1, File1, Endungen, Dateiname, Command1, Command2, Command3, Command4, PicOkCancel, Label1, text1,
        LabelClose, LabelPrint};
    for (QWidget* w : panelAndEditorButtons)
        w->hide();
    LabelSave->hide();
    repaint();

    Text2->clear();
    // The emptied editor is the document from here on: a command that runs
    // from an animation pause must not find it changed and save it.
    documentState_->UnmodifiedText.clear();
    SetUnmodifiedText();

    CollapseEditor();
    Text2->hide();
    picHideEditorBox->hide();
    ResetEncodeButton();
    for (QWidget* w : InfoGroup())
        w->hide();
    FInfo->clear();
    // The editor watch would name the closed file again over an empty
    // editor view (a failed open from the closed screen puts one up).
    InfoFileName.clear();
    InfoFileDate.clear();
    repaint();

    RemoveEditorFrame();
    homeFromClose(LabelOpen, ScaleHeight() - 2950);
    homeFromClose(LabelNew, ScaleHeight() - 2250);

    DocumentFromFile = 0;
    DocumentIsNew = 0;
    OpenPanelShown = 0;
    for (QWidget* w : panelAndEditorButtons)
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOpen, LabelNew, Label3})
        w->show();
    // Starts only when CloseAni is 1; otherwise the drawing stays as it is.
    StartIdleDrawing();
    LabelSave->hide();
    SetUnmodifiedText();
}

void MainScreen::homeFromClose(platform::PictureButton* button, double slotTop) {
    const bool raised = twips::Top(button) != slotTop && twips::Left(button) != SlotLeft;
    if (raised && AnimationsOn())
        HomeMenuButton(button, slotTop);
    // Every button ends in its slot, travelled or not.
    runStep([&] { twips::Move(button, SlotLeft, slotTop); });
    Picture1->repaint();
}
