// The quick save of a 100 MB document after an edit, once for a Windows-1252
// file with CR LF line ends and once for a UTF-8 file: the time from Alt+S
// until the file is written, the snapshot taken and the window answers input
// again, and how far the peak memory rose above what the loaded document
// already held (the encoded output and the new snapshot; the old snapshot is
// let go first). Settings go to a temporary folder and sounds to a recorder.
// Runs headless (QT_QPA_PLATFORM=offscreen) or on a display.
// Target: at most 0.5 s.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "platform/window/EventPump.h"
#include "platform/files/FileLists.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    QTemporaryDir& folder = sandbox.folder;

    struct Case {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"Windows-1252, CR LF", "Eine Zeile Text mit Umlauten: Gr\xF6\xDF" "e, Ma\xDF, 5 \x80, und noch etwas mehr.\r\n"},
        {"UTF-8, LF", "Eine Zeile Text mit Umlauten: Größe, Maß, 5 €, und noch etwas mehr.\n"},
    };
    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    s.Dir1->setPath(folder.path());
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("gross.txt"));
        bench::writeLines(path, 100 * 1000 * 1000, c.line);
        s.Text2->clear();
        s.SetUnmodifiedText();
        s.LabelOpen_Click();
        s.Dateiname->setText(QStringLiteral("gross.txt"));
        s.Command1_Click();
        s.Text2->setSelStart(10);
        s.Text2->setSelText(QStringLiteral("x"));

        // The file written above would still be going to disk, and the
        // kernel would slow the save's write down to let it through.
        ::sync();
        bench::resetPeak();
        const long before = bench::peakMegabytes();
        int key = 'S', shift = platform::keys::AltMask;
        const double seconds = bench::secondsUntilAnswering([&] { s.Form_KeyDown(key, shift); });
        const long peak = bench::peakMegabytes();
        std::printf("quick save of 100 MB (%s): %.3f s (target 0.5 s), peak memory +%ld MB over %ld MB, %lld bytes"
                    " written, %s\n",
                    c.name, seconds, peak - before, before, static_cast<long long>(QFile(path).size()),
                    s.TextIsUnmodified() ? "saved" : "NOT SAVED");
        if (!sandbox.boxes.shown().empty())
            std::printf("unexpected message: %s\n", qPrintable(sandbox.boxes.shown().back().prompt));
    }
    return 0;
}
