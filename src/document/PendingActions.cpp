#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "document/SavePanelSteps.h"
#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/files/TextFile.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"

using platform::runStep;
namespace twips = platform::twips;

namespace {

const QChar CR(13);

}  // namespace

QString MainScreen::SaveChangesName(SaveAsker asker) const {
    // The new-document command's name for a document without one is
    // "Unbennant", so spelt.
    const QString untitled = QStringLiteral("Unbennant");
    const QString& SaveAsPath = documentState_->SaveAsPath;
    switch (asker) {
    case SaveAsker::Open:
        return SaveAsPath.isEmpty() ? Text2->FileName() : SaveAsPath;
    case SaveAsker::New:
        return SaveAsPath.isEmpty() ? untitled : SaveAsPath;
    case SaveAsker::Close:
        if (DocumentIsNew == 1)
            return SaveAsPath.isEmpty() ? untitled : SaveAsPath;
        if (DocumentFromFile == 1)
            return SaveAsPath.isEmpty() ? Text2->FileName() : SaveAsPath;
        return {};
    }
    return {};
}

int MainScreen::AskSaveChanges(const QString& name) {
    return MsgBox(name + CR + QStringLiteral("wurde geändert.") + CR + CR
                      + QStringLiteral("Möchten Sie die Änderungen speichern?"),
                  platform::mb::YesNoCancel | platform::mb::Question);
}

QString MainScreen::ownSaveTarget() const {
    const QString& SaveAsPath = documentState_->SaveAsPath;
    if (DocumentIsNew == 1)
        return SaveAsPath;
    if (DocumentFromFile == 1)
        return SaveAsPath.isEmpty() ? Text2->FileName() : SaveAsPath;
    return {};
}

bool MainScreen::writeDocument(const QString& path) {
    // The name now leads to another file than the one loaded or saved (a
    // link planted meanwhile): that file is not replaced without a question.
    if (Text2->leadsElsewhere(path) && !ConfirmReplace(path))
        return false;
    platform::RichEdit::Saved written;
    try {
        written = Text2->SaveFile(path);
    } catch (const platform::Failure& failure) {
        MsgBox(failure.Description() + QStringLiteral(".") + QChar(10)
                   + platform::textfile::saveFailureHint(failure),
               platform::mb::Critical, QStringLiteral("Fehler beim Speichern der Datei"));
        return false;
    }
    // The file is written: whatever fails from here on, the document is
    // saved and must count as such.
    runStep([&] { AddRecentFile(path); });
    SetUnmodifiedText(std::move(written));
    return true;
}

void MainScreen::LabelSa() {
    const QString target = ownSaveTarget();
    if (target.isEmpty()) {
        // A new document may be asked about from the tray (the exit): the
        // panel needs a window on screen.
        if (DocumentIsNew == 1)
            runStep([&] { ReZoom(); });
        ShowSavePanel(document::SaveBeforePendingSteps);
        return;
    }
    if (!writeDocument(target))
        return;
    runStep([&] { CloseSavePanel(document::AfterDirectSaveSteps); });
    RunPendingAction(PendingRunner::DirectSave);
}

void MainScreen::RunPendingAction(PendingRunner runner) {
    if (PendingExit == 1) {
        exitAfterSave(runner);
        // Only when the exit was given up: the document was changed again.
        if (runner == PendingRunner::SavePanel)
            ClearPending();
        return;
    }
    // Separate tests: each sees the flags as the command before it left them.
    if (PendingClose == 1)
        runStep([&] { LabelClose_Click(); });
    if (PendingNew == 1)
        runStep([&] { LabelNew_Click(); });
    if (PendingOpen == 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelSave, LabelNew, LabelPrint, LabelClose})
            w->hide();
        repaint();
        runStep([&] { LabelOpen_Click(); });
    }
    if (runner == PendingRunner::SavePanel)
        ClearPending();
}

void MainScreen::ClearPending() {
    PendingClose = 0;
    PendingOpen = 0;
    PendingExit = 0;
    PendingNew = 0;
}

void MainScreen::exitAfterSave(PendingRunner runner) {
    runStep([&] { LabelClose_Click(); });
    if (runner == PendingRunner::SavePanel) {
        repaint();
        if (!text1->isHidden()) {
            runStep([&] { InfoClose_Click(); });
            repaint();
        }
    }
    // Edits made during the animations after the save, and not given up by
    // the close, are never dropped by the end of the program.
    if (!TextIsUnmodified()) {
        PendingExit = 0;
        return;
    }

    if (Text2->isHidden() && Hilfe->isHidden())
        runStep([&] {
            twips::Move(DorviBorderVert, twips::Left(DorviBorderVert), twips::Height(this),
                        twips::Width(DorviBorderVert), twips::Height(DorviBorderVert));
        });
    repaint();

    runStep([&] { PlayEndSound(); });
    runStep([&] { RemoveTrayIcon(); });
    StoreStartSettings();
    if (runner == PendingRunner::DirectSave)
        repaint();
    platform::endProgram();
}
