#include "encoding/EncodedTag.h"
#include "platform/desktop/CommandLine.h"
#include "platform/desktop/EndSignals.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/desktop/Translations.h"
#include "shell/Main.h"
#include "shell/PaintReport.h"
#include "services/Pictures.h"

#include <QApplication>

int main(int argc, char** argv) {
    platform::ignoreFileSizeSignal();
    platform::holdEndSignals();
    const QString commandLine = platform::absoluteCommandLinePath(platform::commandLineText(argc, argv));
    platform::preferX11OnWayland();
    // Qt gets only the program's name: a file called "-style" is a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Until the main window is there to store its place.
    platform::onEndSignal([] { platform::endProgram(); });
    // Read while the splash shows; the open steps take the text at the load.
    // Only now: Qt takes the first thread that makes one of its objects for
    // the main thread, and a reading thread that won that race left the
    // windows without their key handling.
    ReadAhead(commandLine, {encoding::encodedTagBytes()});
    QApplication::setApplicationName(QStringLiteral("Tolvendi"));
    QApplication::setDesktopFileName(QStringLiteral("tolvendi"));
    QApplication::setWindowIcon(shell::pictures::ProgramIcons());
    QApplication::setQuitOnLastWindowClosed(false);
    platform::useQtTranslations();
    shell::reportFirstTextPaint();
    Main(commandLine);
    // Should the loop end (the session manager can end it), that end too
    // must not wait for a read that never returns.
    platform::endProgram(app.exec());
}
