// A 50 MB settings file (many keys in a section the start reads, as a
// hand-edited or runaway file holds): the time until the first setting
// is read, of the three changes the start makes, and of writing them, which
// the store does once for the burst when the event loop is next idle, beside
// the window; and the longest the main thread is held while that write is on
// its way. Targets: what the start waits for (the read, three changes, the
// longest hold) at most 2 s; the main thread held at most 50 ms at a time.

#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <time.h>

#include <sys/stat.h>

namespace {

// The write replaces the file, so it has landed when the name leads to
// another inode.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The processor time this thread has had: on a busy machine a turn's wall
// time also holds the wait for a processor, which is not the store's doing.
qint64 threadNanoseconds() {
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// One turn of the event loop (or the final flush): its wall and processor
// time, the longest of each kept.
struct Turns {
    qint64 longestWall = 0;
    qint64 longestCpu = 0;
    template <typename Step>
    void measure(Step step) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = threadNanoseconds();
        step();
        longestWall = std::max(longestWall, wall.nsecsElapsed());
        longestCpu = std::max(longestCpu, threadNanoseconds() - cpu);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    {
        QFile file(folder.filePath(QStringLiteral("Tolvendi.ini")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings file");
        file.write("[Optionen]\nButAni=10\n");
        QByteArray block;
        for (qint64 key = 0; file.size() < 50'000'000; ++key) {
            block += "Schluessel" + QByteArray::number(key) + "=Wert mit etwas Text " + QByteArray::number(key * 7) + '\n';
            if (block.size() > 1 << 20) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    platform::settings::useFolder(folder.path());
    const QString value = GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"));
    const double read = timer.nsecsElapsed() / 1e9;
    timer.restart();
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("SplashShow"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TaskAni"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("1"));
    const double changes = timer.nsecsElapsed() / 1e9;
    // The window's event loop keeps turning while the file is written; each
    // turn's length is how long the user could not type.
    const QString path = platform::settings::filePath();
    const ino_t before = inodeOf(path);
    timer.restart();
    Turns turns;
    do
        turns.measure([] { QCoreApplication::processEvents(); });
    while (inodeOf(path) == before && timer.elapsed() < 60'000);
    turns.measure([] { platform::settings::flush(); });
    const double write = timer.nsecsElapsed() / 1e9;
    // On a busy machine the wall time includes waiting for a processor.
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double held = turns.longestWall / 1e9;
    std::printf("50 MB settings: first read %.3f s (ButAni=%s), three changes %.3f s, longest hold %.3f s, "
                "together %.3f s, processor time %.3f s (target: at most 2 s); on disk after %.3f s beside the window\n"
                "50 MB settings: longest hold of the main thread while the burst is written %.1f ms, "
                "of it the main thread's own processor time %.1f ms (target: at most 50 ms)\n",
                read, qPrintable(value), changes, held, read + changes + held, cpu, write, turns.longestWall / 1e6,
                turns.longestCpu / 1e6);
    return 0;
}
