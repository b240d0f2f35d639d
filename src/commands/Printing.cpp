#include "shell/MainScreen.h"

#include "commands/PrintJob.h"
#include "commands/PrintLayout.h"
#include "commands/frmPrinting.h"
#include "document/DocumentState.h"
#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "platform/desktop/Printer.h"
#include "platform/files/TextFile.h"
#include "services/Funktionen.h"

#include <QPrinter>

#include <optional>

using platform::runStep;
namespace mb = platform::mb;

void MainScreen::LabelPrint_Click() {
    if (Text2->isEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Drucken"));
    if (MsgBox(QStringLiteral("Dokument jetzt drucken?"), mb::YesNo + mb::Question, QStringLiteral("Drucken"))
        == mb::Yes)
        printNow();
    runStep([&] { SetFocus(); });
}

// The job is handed over without yielding to input: the window takes none
// until the printer has the job. The notice stands painted on the screen
// before the job starts (the desktop maps and exposes it first), and what
// needs painting is painted at each page.
void MainScreen::printNow() {
    const printing::PrintName name =
        printing::PrintNameFor(DocumentIsNew, DocumentFromFile, documentState_->SaveAsPath, Text2->FileName());
    QPrinter& printer = platform::printer();
    frmPrinting& notice = platform::loaded<frmPrinting>();
    notice.setMessage(printing::NoticeCaption(name.name, printing::DeviceName(printer)));
    platform::events::showPainted(&notice);

    bool printed = false;
    std::optional<platform::Failure> notWritten;
    QString hint;  // taken from the failure as thrown: a copy loses its kind
    try {
        printed =
            printing::PrintDocument(printer, name.header, Text2->Text(), [] { platform::events::keepPainted(); });
    } catch (const platform::Failure& failure) {
        notWritten = failure;
        hint = platform::textfile::saveFailureHint(failure);
    }
    notice.Unload();
    // A PDF file that cannot be made is told as a file that cannot be
    // saved: it names the file and the cause.
    if (notWritten) {
        const QChar CR(13);
        const QString path = printer.outputFileName();
        MsgBox(path + CR + QStringLiteral("Fehler beim Speichern der Datei.") + CR + notWritten->Description() + u'.'
                   + CR + CR + hint,
               mb::Critical, QStringLiteral("Fehler beim Speichern"));
        return;
    }
    // Without a printer nothing was printed; saying nothing would pass for a
    // printout on its way.
    if (!printed)
        MsgBox(QStringLiteral("Es ist kein Drucker verfügbar. Das Dokument wurde nicht gedruckt."), mb::Critical,
               QStringLiteral("Drucken"));
}
