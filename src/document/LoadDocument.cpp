#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "encoding/EncodedTag.h"
#include "encoding/Scrambler.h"
#include "find/Suchen.h"
#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/files/TextFile.h"
#include "services/Funktionen.h"
#include "shell/PreRead.h"

#include <QScopeGuard>

#include <any>
#include <climits>
#include <memory>
#include <new>

using platform::runStep;

namespace {

const QChar CR(13);

QString cannotOpenText(const QString& path, int failure) {
    return path + CR + QStringLiteral("Die Datei konnte nicht geöffnet werden.") + CR + CR
           + platform::textfile::openFailureHint(failure);
}

// A file too large for the memory the machine can spare is named as such:
// the usual text would send the user looking for a missing file.
QString readFailureText(const QString& path, const platform::Failure& failure) {
    if (platform::textfile::isTooLarge(failure))
        return path + CR + failure.Description();
    if (failure.Number() == platform::error::OutOfMemory)
        return path + CR + QStringLiteral("Die Datei ist zu groß für den freien Arbeitsspeicher.") + CR + CR
               + QStringLiteral("Schließen Sie andere Programme und versuchen Sie es erneut.");
    return cannotOpenText(path, failure.Number());
}

}  // namespace

void MainScreen::Command1_Click() { acceptChosenFile(true); }

void MainScreen::OpenFile() {
    // The file search opens a file over the document the editor still holds
    // (the save-as panel keeps it): ask first, and keep it for a failed read.
    const bool openPanelUp = !Command1->isHidden() && !Command2->isHidden();
    if (!openPanelUp) {
        if (!TextIsUnmodified()) {
            // No command waits here to be run again: Yes saves to the
            // document's own target and the load goes on. A document without
            // one stays, with the save-as panel that is up to save it.
            const int answer = AskSaveChanges(SaveChangesName(SaveAsker::Open));
            if (answer == platform::mb::Cancel)
                return;
            if (answer == platform::mb::Yes) {
                const QString target = ownSaveTarget();
                if (target.isEmpty() || !writeDocument(target))
                    return;
            }
        }
        keepDocumentForCancel(false);
    }
    acceptChosenFile(false);
}

void MainScreen::leaveSavePanelForLoad() {
    Command3->hide();
    Command4->hide();
    HomeMenuButton(LabelSave, ScaleHeight() - 1550);
    // The save-as panel put the open button away, hidden, in the save slot.
    LabelOpen->show();
    RaiseMenuButton(LabelOpen, false);
    SavePanelShown = 0;
    repaint();
}

MainScreen::OpenOutcome MainScreen::acceptChosenFile(bool fromOpenPanel) {
    const bool commandLineStage = !documentState_->CommandLine.isEmpty() && DocumentState::OpenCount == 2;
    if (!commandLineStage) {
        if (Dateiname->text().isEmpty() || sequences_->openBusy) {
            PlayEventSound(QStringLiteral("Button offline"));
            return OpenOutcome::Stopped;
        }
        PlayEventSound(QStringLiteral("OK"));
    }
    applyEditorLook();

    if (Dateiname->text().isEmpty()) {
        MsgBox(QStringLiteral("Bitte geben Sie einen Dateinamen an."), platform::mb::Information);
        runStep([&] { Dateiname->setFocus(); });
        return OpenOutcome::Stopped;
    }

    QString name = Dateiname->text();
    if (!name.contains(u'.')) {
        name += ExtensionForFilter(Endungen->currentText());
        Dateiname->setText(name);
    }
    const QString probed = PathInFolder(name, Dir1->Path());
    // A file on a share that stopped answering does not open, as its read
    // would not come back.
    int notOpened = 0;
    if (!platform::textfile::probeWithin(probed, platform::folders::timeout(),
                                         [] { platform::events::keepPainted(); }, &notOpened)) {
        MsgBox(cannotOpenText(probed, notOpened), platform::mb::Critical);
        if (commandLineStage)
            documentState_->OpenFailed = 1;
        return OpenOutcome::Stopped;
    }

    {
        sequences_->openBusy = true;
        const auto done = qScopeGuard([&] { sequences_->openBusy = false; });
        RefreshSettingCopies();
        // A found file may come from the save-as panel (opened by the
        // save-as command or by a save that needs a name): its own buttons
        // go, and the column is put back as a load leaves it.
        const bool fromSavePanel = !fromOpenPanel && !Command3->isHidden();
        if (fromSavePanel)
            FlyOutPanelButtons(Command3, Command4);
        else
            FlyOutPanelButtons(Command1, Command2);
        HideFilePanel();
        if (fromSavePanel)
            leaveSavePanelForLoad();
        BuildEditorFrame();
        ShowEditorView(fromOpenPanel);
        GrowEditor();
        runStep([&] { Text2->SetFocus(); });
    }

    QString path;
    bool commandLineBranch = false;
    if (documentState_->CommandLineLoad == 1 && !documentState_->CommandLine.isEmpty()) {
        commandLineBranch = true;
        path = Dateiname->text();
    } else {
        documentState_->CommandLineLoad = 0;
        path = PathInFolder(name, Dir1->Path());
    }

    const QString sizeText = FormatSizeText(platform::factsOf(path).size);
    if (documentState_->LoadCount <= INT_MAX - 2)
        documentState_->LoadCount += 2;
    const auto readFailed = [&](const platform::Failure& failure) {
        documentState_->OpenFailed = 1;
        setWindowTitle(QStringLiteral("Tolvendi"));
        // The old document is back before the box: keys typed while the
        // read waited act on it, not on the editor the load had emptied.
        Command2_Click();
        MsgBox(readFailureText(path, failure), platform::mb::Critical);
        return OpenOutcome::ReadFailed;
    };
    try {
        // The editor takes the text only when the whole file was read, so a
        // failed read leaves the document and its origin as they were.
        // A read ahead that hangs is given up as the load's own read would be.
        if (auto early = shell::preread::take(path, platform::folders::timeout(),
                                              [] { platform::events::keepPainted(); })) {
            using Ready = std::shared_ptr<platform::RichEdit::Fill>;
            const Ready* ready = std::any_cast<Ready>(&early->prepared);
            Text2->LoadFile(path, std::move(early->loaded),
                            ready && *ready ? std::move(**ready) : platform::RichEdit::Fill());
        } else
            Text2->LoadFile(path);
        AddRecentFile(path);
        showFileInfo(path, sizeText, platform::factsOf(path).modified);
    } catch (const platform::Failure& failure) {
        return readFailed(failure);
    } catch (const std::bad_alloc&) {
        // Memory that ran out anywhere in the load ends the load, never the
        // program.
        return readFailed(platform::Failure(platform::error::OutOfMemory, {}));
    }
    documentState_->OpenFailed = 0;
    // Only a failed load gives the old document back: its memory goes now.
    DropEditorStash();
    DocumentIsNew = 0;
    DocumentFromFile = 1;
    // The loaded file is no longer the new document: closing a panel raises
    // the open button again, not the new one.
    documentState_->CreatedByNew = 0;
    documentState_->SaveAsPath.clear();
    SetUnmodifiedText();
    setWindowTitle(QStringLiteral("Tolvendi - ") + path);
    if (commandLineBranch) {
        Dateiname->clear();
        documentState_->CommandLineLoad = 0;
    }
    documentState_->CurrentFilePath = path;
    FindNextCount = 0;

    if (HasEncodedTag(Text2->prefix(encoding::EncodedTagLength))) {
        if (fromOpenPanel) {
            layOutLockCover();
            if (!Text2->isHidden()) {
                picHideEditorBox->show();
                tmrBlinkEncode->setEnabled(true);
            }
        }
        const int answer = MsgBox(QStringLiteral("Diese Datei wurde mit Tolvendi kodiert!") + CR
                   + QStringLiteral("Der Inhalt einer kodierten Datei kann nicht geändert werden.") + CR + CR
                   + QStringLiteral("Wollen Sie sie nun dekodieren?"),
               platform::mb::YesNo | platform::mb::Question, QStringLiteral("Datei ist kodiert"));
        if (answer == platform::mb::Yes)
            DecodeLoadedDocument();
    }
    OpenPanelShown = 0;
    return OpenOutcome::Loaded;
}
