#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/SavePanelSteps.h"
#include "services/Funktionen.h"

void MainScreen::Command4_Click() {
    // A cancel from a pause of the panel's own closing would give the old
    // file-info text back over the one of the file just written.
    if (sequences_->savePanelClosing) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Abbrechen"));
    RefreshSettingCopies();
    // Whatever command waited for this save is dropped.
    ClearPending();
    CloseSavePanel(document::CancelSavePanelSteps);
}
