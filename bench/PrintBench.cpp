// The print command on a document of 1, 5 and 10 MB of German text lines,
// and on 10 MB in a single line without a break, printed to a PDF file: the
// time from the answer Yes until the job is handed over and the window
// answers input again, the peak memory rise over the loaded document, and
// both per MB. Settings go to a temporary folder, sounds to a recorder.
// Runs headless (QT_QPA_PLATFORM=offscreen) or on a display.
// Target: time and memory per MB stay level from 1 to 10 MB (no step grows
// faster than the text); 10 MB within 30 s.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "platform/desktop/Printer.h"

#include <QApplication>
#include <QPrinter>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    QTemporaryDir& folder = sandbox.folder;
    const QString pdf = folder.filePath(QStringLiteral("druck.pdf"));
    QPrinter& printer = platform::printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    s.Dir1->setPath(folder.path());

    struct Case {
        const char* name;
        qint64 size;
        bool oneLine;
    } cases[] = {
        {"1 MB of lines", 1'000'000, false},
        {"5 MB of lines", 5'000'000, false},
        {"10 MB of lines", 10'000'000, false},
        {"10 MB in one line", 10'000'000, true},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("dokument.txt"));
        if (c.oneLine)
            bench::writeLines(path, c.size, "Wort ohne Zeilenende ");
        else
            bench::writeGermanText(path, c.size, 42);
        s.Text2->clear();
        s.SetUnmodifiedText();
        s.LabelOpen_Click();
        s.Dateiname->setText(QStringLiteral("dokument.txt"));
        s.Command1_Click();

        bench::resetPeak();
        const long before = bench::peakMegabytes();
        sandbox.boxes.answer(platform::mb::Yes);
        const double seconds = bench::secondsUntilAnswering([&] { s.LabelPrint_Click(); });
        const long rise = bench::peakMegabytes() - before;
        const double mb = c.size / 1e6;
        std::printf("print %s: %.2f s (%.3f s/MB), peak memory +%ld MB (%.1f MB per MB), PDF %.1f MB\n", c.name,
                    seconds, seconds / mb, rise, rise / mb, QFile(pdf).size() / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
