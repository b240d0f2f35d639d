#include "platform/CommandLine.h"
#include "platform/Failure.h"
#include "platform/MessageBox.h"
#include "platform/RichEdit.h"

#include <QApplication>

int main(int argc, char** argv) {
    const QString commandLine = platform::commandLineText(argc, argv);
    platform::preferX11OnWayland();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvendi"));

    platform::RichEdit editor;
    editor.setWindowTitle(QStringLiteral("Tolvendi"));
    editor.resize(643, 456);
    if (!commandLine.isEmpty()) {
        try {
            editor.LoadFile(platform::absoluteCommandLinePath(commandLine));
        } catch (const platform::Failure& f) {
            MsgBox(f.Description(), platform::mb::Critical, QStringLiteral("Fehler"));
        }
    }
    editor.show();
    return app.exec();
}
