#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"

#include <QScopeGuard>

using platform::runStep;
namespace twips = platform::twips;
using namespace shell::animation;

void MainScreen::Command2_Click() { returnFromOpenPanel(true); }

void MainScreen::OpenError() { returnFromOpenPanel(false); }

// Leaves the open panel without a load: to the closed screen when no load
// was started since the start or the last close and no new document was in
// view, else back to the document stashed when the panel came up.
void MainScreen::returnFromOpenPanel(bool asCancel) {
    if (asCancel && !Command2->isHidden() && PendingExit == 0)
        PlayEventSound(QStringLiteral("Abbrechen"));
    // The editor stays empty until the stashed text comes back at the end.
    ++sequences_->depth;
    const auto done = qScopeGuard([&] { --sequences_->depth; });
    RefreshSettingCopies();
    PendingOpen = 0;
    setWindowTitle(documentState_->CaptionBeforeOpen);

    const std::initializer_list<QWidget*> panel{Drive1,   Dir1,     File1,       Endungen, Dateiname,
                                                Command1, Command2, PicOkCancel, Label1};
    // A new document's text is given back like a loaded one's: the closed
    // screen would throw away what the user typed.
    const bool newDocumentBack = documentState_->LoadCount <= 1 && sequences_->newDocumentBeforeOpen;
    if (documentState_->LoadCount <= 1 && !newDocumentBack) {
        FlyOutPanelButtons(Command1, Command2);
        for (QWidget* w : panel)
            w->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{text1, Text2, picHideEditorBox})
            w->hide();
        ResetEncodeButton();
        for (QWidget* w : std::initializer_list<QWidget*>{LabelClose, LabelPrint, LabelSave})
            w->hide();
        repaint();
        HomeMenuButton(LabelOpen, ScaleHeight() - 2950);
        for (QWidget* w : std::initializer_list<QWidget*>{LabelNew, Label3, LabelEnde})
            w->show();
        runStep([&] { StartIdleDrawing(); });
        OpenPanelShown = 0;
        Text2->clear();
        SetUnmodifiedText();
        return;
    }

    FlyOutPanelButtons(Command1, Command2);
    for (QWidget* w : panel)
        w->hide();
    Text2->clear();
    repaint();
    if (newDocumentBack) {
        // The new document's own screen: the open button waits at home,
        // hidden, and the new button stands raised where the panel left it.
        HomeMenuButton(LabelOpen, ScaleHeight() - 2950);
        LabelOpen->hide();
        LabelNew->show();
        OpenPanelShown = 0;
    }
    if (documentState_->OpenFailed != 1) {
        BuildEditorFrame();
        runStep([&] { twips::setHeight(DorviBorderVert, ScaleHeight() - 1785); });
        runStep([&] { twips::setHeight(FInfo, ScaleHeight() - 4650); });
        for (QWidget* w : std::initializer_list<QWidget*>{LabelPrint, LabelClose, LabelSave, LabelEnde})
            w->show();
        for (QWidget* w : InfoGroup())
            w->show();
        repaint();
        if (asCancel)
            repaint();
    }
    Text2->show();
    CoverLockedEditor();
    GrowEditor();
    RestoreEditorText();
    runStep([&] { Text2->SetFocus(); });

    // The text comes back as it was, and so does whether it was changed:
    // unsaved edits must still be asked about on close and exit.
    documentState_->UnmodifiedText = sequences_->unmodifiedBeforeOpen;
    documentState_->unmodifiedCounter = sequences_->changedBeforeOpen ? ~quint64(0) : Text2->changeCounter();
}

void MainScreen::HomeMenuButton(platform::PictureButton* button, double homeTop) {
    if (!AnimationsOn()) {
        runStep([&] { twips::Move(button, SlotLeft, homeTop); });
        Picture1->repaint();
        return;
    }
    const auto step = [this] { return 4.5 * ButAniStep(ButAniValue); };
    slideEdge(button, Edge::Top, [homeTop](double top) { return top <= homeTop; }, step, Picture1);
    snapEdge(button, Edge::Top, homeTop, Picture1);
    slideEdge(button, Edge::Left, [](double left) { return left >= SlotLeft; }, [&] { return -step(); }, Picture1);
    snapEdge(button, Edge::Left, SlotLeft, Picture1);
}
