#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "document/SavePanelSteps.h"
#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "services/Funktionen.h"

using platform::runStep;

void MainScreen::connectSavingPending() {
    connect(LabelSaveNow, &platform::PictureButton::Click, this, &MainScreen::LabelSaveNow_Click);
}

void MainScreen::LabelSaveNow_Click() { SaveNow(); }

void MainScreen::SaveNow() {
    // A close, new or open in the middle of its animations has emptied the
    // editor: saving now would write that over the document's file.
    if (DocumentSequenceBusy()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Datei speichern"));
    const QString target = ownSaveTarget();
    if (target.isEmpty()) {
        ShowSavePanel(document::QuickSaveSteps);
        return;
    }
    if (!writeDocument(target))
        return;
    // A file info that cannot be read back leaves the old caption; the
    // file is written all the same.
    runStep([&] {
        if (target == documentState_->SaveAsPath)
            NewFileInfo();
        else
            fillFileInfo(target);
    });
}

void MainScreen::NewFileInfo() { fillFileInfo(documentState_->SaveAsPath); }

void MainScreen::fillFileInfo(const QString& path) {
    const platform::PathFacts file = platform::factsOf(path);
    if (!file.regular)
        platform::raise(platform::error::FileNotFound);
    showFileInfo(path, FormatSizeText(file.size), file.modified);
}

void MainScreen::showFileInfo(const QString& path, const QString& sizeText, const QDateTime& modified) {
    InfoFileName = path.mid(path.lastIndexOf(u'/') + 1);
    InfoFileDate = GeneralDateText(modified);
    FInfo->setText(FileInfoText(InfoFileName, sizeText, InfoFileDate));
}
