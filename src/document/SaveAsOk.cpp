#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "document/SavePanelSteps.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/editor/RichEdit.h"
#include "platform/files/TextFile.h"
#include "services/Funktionen.h"

namespace mb = platform::mb;
using platform::runStep;

namespace {

const QChar CR(13);
const QChar LF(10);

// Anything at the path counts: a folder, a pipe, a device, a link to
// nothing. Only asking whether it opens for reading would let a save
// replace a file the user cannot read without a question.
bool somethingAt(const QString& path) {
    return platform::nameTaken(path);
}

}  // namespace

bool MainScreen::ConfirmReplace(const QString& path) {
    return platform::MsgBox(path + LF + QStringLiteral("Diese Datei ist bereits vorhanden.") + LF + LF
                                + QStringLiteral("Vorhandene Datei ersetzen?"),
                            mb::YesNo | mb::Exclamation | mb::DefaultButton2, QStringLiteral("Speichern als"))
           == mb::Yes;
}

void MainScreen::Command3_Click() {
    if (Dateiname->text().isEmpty() || sequences_->savePanelClosing) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("OK"));

    QString name = Dateiname->text();
    if (!name.contains(u'.')) {
        const QString extension = ExtensionForFilter(Endungen->currentText());
        if (!extension.isEmpty()) {
            name += extension;
            Dateiname->setText(name);
        }
    }
    RefreshSettingCopies();
    const QString path = PathInFolder(name, Dir1->Path());

    if (somethingAt(path) && !ConfirmReplace(path))
        return;

    // A folder, pipe or device at the path is refused by the write itself.
    platform::RichEdit::Saved written;
    try {
        written = Text2->SaveFile(path);
    } catch (const platform::Failure& failure) {
        platform::MsgBox(path + CR + QStringLiteral("Fehler beim Speichern der Datei.") + CR + failure.Description()
                             + u'.' + CR + CR + platform::textfile::saveFailureHint(failure),
                         mb::Critical, QStringLiteral("Fehler beim Speichern"));
        return;
    }

    // The file is written: the document counts as saved from here on, and
    // a later step that fails (the recent files, reading the file back) is
    // passed over rather than reported as a failed save.
    SetUnmodifiedText(std::move(written));
    documentState_->CurrentFilePath = path;
    documentState_->SaveAsPath = path;
    runStep([&] { AddRecentFile(path); });
    runStep([&] {
        const platform::PathFacts written = platform::factsOf(path);
        showFileInfo(path, FormatSizeText(written.size), written.modified);
    });
    setWindowTitle(QStringLiteral("Tolvendi - ") + Dateiname->text());

    CloseSavePanel(document::AfterSaveAsSteps);
    RunPendingAction(PendingRunner::SavePanel);
}
