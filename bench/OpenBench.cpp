// Opening a 100 MB text file through the open panel's OK with animations off:
// the time from the click until the text is shown and the window answers
// input again (the next pass of the event loop), and the same for a cancel
// back to that document. Settings go to a temporary folder and sounds to a
// recorder. Runs headless (QT_QPA_PLATFORM=offscreen) or on a display.
// Target: at most 0.6 s for the open.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "platform/EventPump.h"
#include "platform/FileLists.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    QTemporaryDir& folder = sandbox.folder;

    const QString path = folder.filePath(QStringLiteral("gross.txt"));
    bench::writeLines(path, 100 * 1000 * 1000,
                      QByteArray("Eine Zeile Text mit Umlauten: Größe, Maß, 5 €, und noch etwas mehr.\r\n"));

    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    s.Dir1->setPath(folder.path());
    s.LabelOpen_Click();
    s.Dateiname->setText(QStringLiteral("gross.txt"));
    const double open = bench::secondsUntilAnswering([&] { s.Command1_Click(); });
    std::printf("open 100 MB through the OK: %.3f s (target 0.6 s), %lld characters\n", open,
                static_cast<long long>(s.Text2->Length()));

    s.LabelOpen_Click();
    const double cancel = bench::secondsUntilAnswering([&] { s.Command2_Click(); });
    std::printf("cancel back to the 100 MB document: %.3f s\n", cancel);
    if (!sandbox.boxes.shown().empty())
        std::printf("unexpected message: %s\n", qPrintable(sandbox.boxes.shown()[0].prompt));
    return 0;
}
