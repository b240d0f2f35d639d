#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "document/SavePanelSteps.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/text/NumberText.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"

#include <QScopeGuard>

#include <functional>
#include <initializer_list>
#include <utility>

using platform::runStep;
using platform::visibility::shown;
namespace twips = platform::twips;

namespace {

void hideEach(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        w->hide();
}

void showEach(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        w->show();
}

// The setting alone, as the flights of the pair test it; a text that is no
// number counts as 1, as a test whose evaluation fails holds.

}  // namespace

void MainScreen::connectSavingPanel() {
    connect(LabelSave, &platform::PictureButton::Click, this, &MainScreen::LabelSave_Click);
    connect(Command3, &platform::PictureButton::Click, this, &MainScreen::Command3_Click);
    connect(Command4, &platform::PictureButton::Click, this, &MainScreen::Command4_Click);
}

void MainScreen::LabelSave_Click() {
    // The half-emptied editor of a running close, new or open is no document
    // to save under a new name.
    if (DocumentSequenceBusy()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    ShowSavePanel(document::SaveAsCommandSteps);
}

bool MainScreen::ShowSavePanel(const std::vector<document::SavePanelStep>& steps) {
    const bool outer = std::exchange(sequences_->savePanelOpening, true);
    const auto done = qScopeGuard([&] { sequences_->savePanelOpening = outer; });
    for (document::SavePanelStep step : steps) {
        if (step == document::SavePanelStep::offlineTest && shown(Dir1) && shown(Command3) && shown(Command4) && shown(Drive1)) {
            PlayEventSound(QStringLiteral("Button offline"));
            return false;
        }
        runStep([&] { runSavePanelStep(step); });
    }
    return true;
}

void MainScreen::runSavePanelStep(document::SavePanelStep step) {
    using S = document::SavePanelStep;
    switch (step) {
    case S::offlineTest:
        break;
    case S::savingSound:
        PlayEventSound(QStringLiteral("Datei speichern"));
        break;
    case S::dropPendingActions:
        ClearPending();
        break;
    case S::markPanelShown:
        SavePanelShown = 1;
        break;
    case S::keepFileInfo:
        documentState_->KeptFileInfo = FInfo->text();
        break;
    case S::refreshSettingCopies:
        RefreshSettingCopies();
        break;
    case S::refreshLists:
        // A folder that has gone leaves its list as it was; the rest go on.
        runStep([&] { Drive1->Refresh(); });
        runStep([&] { Dir1->Refresh(); });
        runStep([&] { File1->Refresh(); });
        break;
    case S::filterFileList:
        File1->setPattern(PatternForFilter(Endungen->currentText()));
        break;
    case S::hideEditorButtons:
        hideEach({LabelPrint, LabelClose, LabelEnde});
        break;
    case S::putAwayOpenButton:
    case S::putAwayNewButton: {
        // Into the save slot, where the button waits hidden for the panel's end.
        platform::PictureButton* button = step == S::putAwayOpenButton ? LabelOpen : LabelNew;
        HomeMenuButton(button, ScaleHeight() - 1550);
        button->hide();
        repaint();
        break;
    }
    case S::hideEditor:
        hideEach({Text2, picHideEditorBox});
        ResetEncodeButton();
        break;
    case S::hideFileInfo:
        for (QWidget* w : InfoGroup())
            w->hide();
        FInfo->clear();
        repaint();
        break;
    case S::removeFrame:
        RemoveEditorFrame();
        break;
    case S::raiseSaveButton:
        RaiseMenuButton(LabelSave, false);
        break;
    case S::layOut:
        Form_Resize();
        repaint();
        break;
    case S::placePanelButtons:
        if (GeneralAniSettingOn()) {
            runStep([&] { twips::setLeft(Command3, ScaleWidth()); });
            runStep([&] { twips::setLeft(Command4, ScaleWidth()); });
        } else {
            runStep([&] { twips::setLeft(Command3, PanelOkLeft); });
            runStep([&] { twips::setLeft(Command4, PanelCancelLeft); });
            showEach({Command3, Command4});
        }
        break;
    case S::showFilePanel:
        showEach({Drive1, Dir1, File1, Endungen, Dateiname, PicOkCancel});
        hideEach({Text2, picHideEditorBox});
        ResetEncodeButton();
        hideEach({LabelPrint, LabelClose});
        Label1->show();
        Dateiname->setFocus();
        repaint();
        break;
    case S::flyInPanelButtons:
        if (GeneralAniSettingOn()) {
            FlyInPanelButtons(Command3, Command4);
        } else {
            runStep([&] { twips::setLeft(Command3, PanelOkLeft); });
            runStep([&] { twips::setLeft(Command4, PanelCancelLeft); });
            showEach({Command3, Command4});
        }
        break;
    }
}

void MainScreen::CloseSavePanel(const std::vector<document::ClosePanelStep>& steps) {
    // A closing nested in another one's pause must not end the outer guard.
    const bool outer = std::exchange(sequences_->savePanelClosing, true);
    const auto done = qScopeGuard([&] { sequences_->savePanelClosing = outer; });
    for (document::ClosePanelStep step : steps)
        runStep([&] { runClosePanelStep(step); });
}

void MainScreen::runClosePanelStep(document::ClosePanelStep step) {
    using C = document::ClosePanelStep;
    const auto awayFromBoth = [](const QWidget* w, double left, double top) {
        return twips::Left(w) != left && twips::Top(w) != top;
    };
    // The origin button comes back raised: LabelOpen for a loaded document,
    // LabelNew for one made by New.
    const auto raiseOrigin = [&](platform::PictureButton* button, short createdByNew, bool onlyWhenAway) {
        if (documentState_->CreatedByNew == createdByNew) {
            button->show();
            if (!onlyWhenAway || !AnimationsOn() || awayFromBoth(button, RaisedLeft, RaisedTop))
                RaiseMenuButton(button, false);
        }
        repaint();
    };
    switch (step) {
    case C::flyOutPanelButtons:
        if (GeneralAniSettingOn())
            FlyOutPanelButtons(Command3, Command4);
        break;
    case C::hideFilePanel:
    case C::hideFilePanelAndHelp:
        hideEach({Drive1, Dir1, File1, Endungen, Dateiname, Command3, Command4, PicOkCancel, Label1});
        if (step == C::hideFilePanelAndHelp)
            text1->hide();
        repaint();
        break;
    case C::homeSaveButton:
        HomeMenuButton(LabelSave, ScaleHeight() - 1550);
        repaint();
        break;
    case C::homeSaveButtonWhenAway:
        if (!AnimationsOn() || awayFromBoth(LabelSave, SlotLeft, ScaleHeight() - 1550))
            HomeMenuButton(LabelSave, ScaleHeight() - 1550);
        repaint();
        break;
    case C::raiseOpenButton:
    case C::raiseOpenButtonWhenAway:
        raiseOrigin(LabelOpen, 0, step == C::raiseOpenButtonWhenAway);
        break;
    case C::raiseNewButton:
    case C::raiseNewButtonWhenAway:
        raiseOrigin(LabelNew, 1, step == C::raiseNewButtonWhenAway);
        break;
    case C::growEditor:
        GrowEditor();
        break;
    case C::growEditorWhenAway:
        if (!AnimationsOn()
            || (twips::Width(Text2) != ScaleWidth() - 5075 && twips::Height(Text2) != ScaleHeight() - 1635))
            GrowEditor();
        break;
    case C::repaintWindow:
        repaint();
        break;
    case C::buildFrame: {
        const bool animated = AnimationsOn();
        BuildEditorFrame();
        // Placed at once, the frame stands where the framed editor view
        // leaves it after a save, 10 twips above where a load puts it.
        if (!animated) {
            runStep([&] { twips::setTop(NewDorviBar, 1460); });
            runStep([&] { twips::setTop(DorviBorder, 950); });
            runStep([&] { twips::setTop(PicHori, 960); });
        }
        break;
    }
    case C::sizeFrameAndFileInfo:
        runStep([&] { twips::setHeight(DorviBorderVert, ScaleHeight() - 1785); });
        runStep([&] { twips::setHeight(FInfo, ScaleHeight() - 4650); });
        break;
    case C::restoreFileInfo:
        FInfo->setText(documentState_->KeptFileInfo);
        break;
    case C::showFileInfo:
        for (QWidget* w : InfoGroup())
            w->show();
        break;
    case C::clearPanelShown:
        SavePanelShown = 0;
        break;
    case C::showEditor:
        Text2->show();
        break;
    case C::coverLockedEditor:
        CoverLockedEditor();
        break;
    case C::focusEditor:
        TxtSetFoc();
        break;
    case C::layOut:
        Form_Resize();
        break;
    case C::showEditorButtons:
        showEach({LabelClose, LabelPrint, LabelSave, LabelEnde});
        break;
    }
}
