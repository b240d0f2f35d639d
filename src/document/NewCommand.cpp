#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "services/Funktionen.h"

#include <QScopeGuard>

#include <climits>
#include <initializer_list>

void MainScreen::LabelNew_Click() {
    // From an animation pause of a running close, new or open: refused, the
    // screen is half built.
    if (DocumentSequenceBusy() || !putAwayCoveringPage()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Neue Datei"));
    ClearPending();
    PendingNew = 1;
    // The count only decides whether the frame is built (below 2): it stops
    // at its largest value instead of wrapping round to a negative one.
    if (documentState_->NewCount < SHRT_MAX)
        ++documentState_->NewCount;
    RefreshSettingCopies();

    if (!TextIsUnmodified()) {
        // A loaded file is named by its path; SaveChangesName(New) knows only
        // the save-as path and the untitled name.
        const QString name = documentState_->SaveAsPath.isEmpty() && DocumentFromFile == 1
                                 ? Text2->FileName()
                                 : SaveChangesName(SaveAsker::New);
        const int answer = AskSaveChanges(name);
        if (answer == platform::mb::Yes) {
            LabelSa();
            return;
        }
        if (answer != platform::mb::No)
            return;
    }

    ++sequences_->depth;
    const auto done = qScopeGuard([&] { --sequences_->depth; });

    DocumentIsNew = 1;
    DocumentFromFile = 0;
    documentState_->CurrentFilePath.clear();
    // Whatever file was open before, a new document is UTF-8 without BOM
    // with LF line ends.
    Text2->clearForNewDocument();
    Dateiname->clear();
    documentState_->SaveAsPath.clear();
    documentState_->UnmodifiedText.clear();
    SetUnmodifiedText();
    documentState_->CreatedByNew = 1;

    LabelOpen->hide();
    Label3->hide();
    DemoForm->hide();
    Timer5->setEnabled(false);
    repaint();

    RaiseMenuButton(LabelNew, true);
    // Hidden when a file was in view: the new document's header must show.
    LabelNew->show();
    // The frame stands already from the previous new document.
    if (documentState_->NewCount < 2)
        BuildEditorFrame();

    FInfo->show();
    InfoFileName = QStringLiteral("Unbenannt");
    InfoFileDate = QStringLiteral("- -");
    const QChar CR(13);
    FInfo->setText(QStringLiteral("Dateiname: Unbenannt") + CR + CR + QStringLiteral("Dateigröße: - -") + CR + CR
                   + QStringLiteral("Geändert am: - -"));
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, LabelSearch, LabelSaveNow, LabelEncode, Shape1, Shape2,
                                                      Shape3, Text2})
        w->show();
    CoverLockedEditor();

    // Shrink and grow again; the collapse hides the editor on its way.
    CollapseEditor();
    repaint();
    Text2->show();
    GrowEditor();

    SetTextFocus();
    setWindowTitle(QStringLiteral("Tolvendi - Unbenannt"));
    for (QWidget* w : std::initializer_list<QWidget*>{LabelClose, LabelPrint, LabelSave})
        w->show();
}
