#include "platform/CommandLine.h"
#include "shell/Main.h"
#include "services/Pictures.h"

#include <QApplication>

int main(int argc, char** argv) {
    const QString commandLine = platform::commandLineText(argc, argv);
    platform::preferX11OnWayland();
    // Qt gets only the program's name: a file called "-style" is a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvendi"));
    QApplication::setDesktopFileName(QStringLiteral("tolvendi"));
    QApplication::setWindowIcon(shell::pictures::ProgramIcons());
    QApplication::setQuitOnLastWindowClosed(false);
    Main(platform::absoluteCommandLinePath(commandLine));
    return app.exec();
}
