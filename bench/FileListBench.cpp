// Speed of the file panel's lists on a large folder.
//
//   FileListBench           generates a folder of 100,000 files (a tenth of
//                           them .txt, names of mixed case) in a temporary
//                           folder and measures it
//   FileListBench <folder>  measures an existing folder
//
// Measured: opening the folder in the file list (read, sort, filter and the
// first paint of the shown list), a change of pattern, a refresh, and the
// folder list opening the folder's parent (which reads the large folder's
// siblings, not its files). Target: at most 1 s for opening the folder.

#include "platform/files/FileLists.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void makeFolder(const QString& folder, int count) {
    static const char* const stems[] = {"Brief", "notiz", "PROTOKOLL", "Rechnung", "daten", "Übersicht"};
    static const char* const extensions[] = {".log", ".ini", ".TXT", ".html", ".dat", ".csv", ".bak", ".md",
                                             ".cfg", ".txt"};
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(stems[i % 6]) + QString::number(i * 7919 % 1000003) +
                             QString::fromLatin1(extensions[i % 10]);
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
    }
}

double milliseconds(QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder;
    if (argc > 1) {
        folder = QString::fromLocal8Bit(argv[1]);
    } else {
        folder = scratch.path() + QStringLiteral("/viele");
        QDir().mkpath(folder);
        QElapsedTimer making;
        making.start();
        makeFolder(folder, 100000);
        std::printf("made 100000 files in %.0f ms\n", milliseconds(making));
    }

    platform::FileListBox files;
    files.resize(200, 100);
    files.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    for (const char* pattern : {"*.*", "*.txt"}) {
        files.setPath(QStringLiteral("/"));
        files.setPattern(QString::fromLatin1(pattern));
        QApplication::processEvents();
        timer.start();
        files.setPath(folder);
        files.repaint();
        QApplication::processEvents();
        std::printf("open folder, pattern %-6s %8.1f ms  (%d files listed)\n", pattern, milliseconds(timer),
                    files.ListCount());
    }

    timer.start();
    files.setPattern(QStringLiteral("*.htm;*.html"));
    files.repaint();
    std::printf("pattern change            %8.1f ms  (%d files listed)\n", milliseconds(timer), files.ListCount());

    timer.start();
    files.Refresh();
    files.repaint();
    std::printf("refresh                   %8.1f ms\n", milliseconds(timer));

    platform::DirListBox dirs;
    dirs.setPath(folder);
    timer.start();
    dirs.setPath(folder + QStringLiteral("/.."));
    std::printf("folder list to the parent %8.1f ms\n", milliseconds(timer));

    platform::DriveListBox drives;
    timer.start();
    for (int i = 0; i < 100; ++i)
        drives.Refresh();
    std::printf("drive list refresh        %8.3f ms  (%d drives)\n", milliseconds(timer) / 100, drives.ListCount());
    return 0;
}
