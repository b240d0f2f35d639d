#include "shell/MainScreen.h"

#include "platform/Failure.h"
#include "platform/FileLists.h"
#include "platform/Twips.h"
#include "shell/Funktionen.h"

#include <QScopeGuard>

using platform::runStep;
namespace twips = platform::twips;

void MainScreen::Command2_Click() { returnFromOpenPanel(true); }

void MainScreen::OpenError() { returnFromOpenPanel(false); }

// Leaves the open panel without a load: to the closed screen when no load
// was started since the start or the last close, else back to the document
// stashed when the panel came up.
void MainScreen::returnFromOpenPanel(bool asCancel) {
    if (asCancel && !Command2->isHidden() && PendingExit == 0)
        PlayEventSound(QStringLiteral("Abbrechen"));
    // The editor stays empty until the stashed text comes back at the end.
    ++documentSequenceDepth_;
    const auto done = qScopeGuard([&] { --documentSequenceDepth_; });
    RefreshSettingCopies();
    PendingOpen = 0;
    setWindowTitle(CaptionBeforeOpen);

    const std::initializer_list<QWidget*> panel{Drive1,   Dir1,     File1,       Endungen, Dateiname,
                                                Command1, Command2, PicOkCancel, Label1};
    if (LoadCount <= 1) {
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
    if (OpenFailed != 1) {
        BuildEditorFrame();
        runStep([&] { twips::setHeight(DorviBorderVert, ScaleHeight() - 1785); });
        runStep([&] { twips::setHeight(FInfo, ScaleHeight() - 4650); });
        for (QWidget* w : std::initializer_list<QWidget*>{LabelPrint, LabelClose, LabelSave, LabelEnde, FInfo, Label2,
                                                          LabelSearch, LabelSaveNow, LabelEncode, Shape1, Shape2,
                                                          Shape3})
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
    UnmodifiedText = unmodifiedBeforeOpen_;
    unmodifiedCounter_ = changedBeforeOpen_ ? ~quint64(0) : Text2->changeCounter();
}

void MainScreen::HomeMenuButton(platform::PictureButton* button, double homeTop) {
    const auto step = [&] { return 4.5 * ButAniStep(ButAniValue); };
    if (!AnimationsOn()) {
        runStep([&] { twips::Move(button, 240, homeTop); });
        Picture1->repaint();
        return;
    }
    runStep([&] {
        while (twips::Top(button) <= homeTop) {
            twips::setTop(button, twips::Top(button) + step());
            Picture1->repaint();
            PauseAnimation(AnimationDelay);
        }
    });
    if (twips::Top(button) != homeTop) {
        twips::setTop(button, homeTop);
        Picture1->repaint();
    }
    runStep([&] {
        while (twips::Left(button) >= 240) {
            twips::setLeft(button, twips::Left(button) - step());
            Picture1->repaint();
            PauseAnimation(AnimationDelay);
        }
    });
    if (twips::Left(button) != 240) {
        twips::setLeft(button, 240);
        Picture1->repaint();
    }
}
