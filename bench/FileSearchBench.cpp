// Speed of the file search window's walk.
//
//   FileSearchBench           generates a tree of 100,000 files (1,111
//                             folders, 100 files in each of the 1,000 lowest,
//                             a tenth of them .txt or .TXT) in a temporary
//                             folder and measures it
//   FileSearchBench <folder>  measures an existing tree
//
// Measured, in one run and alternating, with a warm cache: the search window
// walking the tree for "*.txt" (from the click to the completion text, the
// found list shown) and `find TREE -iname '*.txt'` on the same tree, wall
// and processor time. A component figure, offscreen and in-process: the
// target (1.5 times find) is met or missed by bench/window/run filesearch.

#include "BenchSupport.h"
#include "filesearch/WinSeek.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

void makeTree(const QString& root) {
    static const char* const stems[] = {"Brief", "notiz", "PROTOKOLL", "Rechnung", "daten", "Übersicht"};
    static const char* const extensions[] = {".log", ".ini", ".TXT", ".html", ".dat", ".csv", ".bak", ".md",
                                             ".cfg", ".txt"};
    int n = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                const QString folder = QStringLiteral("%1/Ordner%2/Teil%3/Stufe%4").arg(root).arg(a).arg(b).arg(c);
                QDir().mkpath(folder);
                for (int i = 0; i < 100; ++i, ++n) {
                    QFile file(folder + u'/' + QString::fromUtf8(stems[n % 6]) + QString::number(n * 7919 % 1000003)
                               + QString::fromLatin1(extensions[(n / 3) % 10]));
                    if (!file.open(QIODevice::WriteOnly))
                        qFatal("cannot write %s", qPrintable(file.fileName()));
                }
            }
}

double milliseconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Processor time, user and system, in milliseconds, of this process (all
// its threads) or of its waited-for children.
double cpuMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double timeFind(const QString& root, int* found, double* cpu) {
    QProcess find;
    QElapsedTimer timer;
    const double cpu0 = cpuMs(RUSAGE_CHILDREN);
    timer.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.txt")});
    find.waitForFinished(-1);
    const double ms = milliseconds(timer);
    *cpu = cpuMs(RUSAGE_CHILDREN) - cpu0;
    *found = static_cast<int>(find.readAllStandardOutput().count('\n'));
    return ms;
}

double timeSearch(WinSeek& w, const QString& root, int* found, double* cpu) {
    w.ResetFileSearch();
    w.dirList->setPath(root);
    w.txtSearchSpec->setText(QStringLiteral("*.txt"));
    QApplication::processEvents();
    QElapsedTimer timer;
    const double cpu0 = cpuMs(RUSAGE_SELF);
    timer.start();
    w.cmdSearch_Click();
    w.repaint();
    const double ms = milliseconds(timer);
    *cpu = cpuMs(RUSAGE_SELF) - cpu0;
    *found = w.lstFoundFiles->ListCount();
    if (w.SearchDone != 1)
        qFatal("the search did not complete");
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    QTemporaryDir scratch;
    QString root;
    if (argc > 1) {
        root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    } else {
        root = scratch.path() + QStringLiteral("/baum");
        QElapsedTimer making;
        making.start();
        makeTree(root);
        std::printf("made 100000 files in 1111 folders in %.0f ms\n", milliseconds(making));
    }

    WinSeek& w = platform::loaded<WinSeek>();
    w.show();
    int findFound = 0, searchFound = 0;
    double cpu = 0;
    timeFind(root, &findFound, &cpu);  // warms the cache
    const int rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS")
                                                                         : 5;
    std::vector<double> finds, searches, findCpus, searchCpus;
    for (int round = 0; round < rounds; ++round) {
        finds.push_back(timeFind(root, &findFound, &cpu));
        findCpus.push_back(cpu);
        searches.push_back(timeSearch(w, root, &searchFound, &cpu));
        searchCpus.push_back(cpu);
        std::printf("round %d: find %7.1f ms, CPU %6.1f ms (%d found)   search %7.1f ms, CPU %6.1f ms (%d found)\n",
                    round + 1, finds.back(), findCpus.back(), findFound, searches.back(), searchCpus.back(),
                    searchFound);
        if (searchFound != findFound)
            qFatal("the search found %d, find %d", searchFound, findFound);
    }
    std::printf("median: find %.1f ms (CPU %.1f ms), search %.1f ms (CPU %.1f ms); ratio wall %.2f, CPU %.2f "
                "(component figures, load %.1f)\n",
                median(finds), median(findCpus), median(searches), median(searchCpus),
                median(searches) / median(finds), median(searchCpus) / median(findCpus), [] {
                    double loads[1] = {0};
                    ::getloadavg(loads, 1);
                    return loads[0];
                }());
    w.Unload();
    return 0;
}
