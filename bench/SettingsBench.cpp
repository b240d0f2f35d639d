// A 50 MB settings file (many keys in a section the program does not know,
// as a hand-edited or runaway file holds): the time until the first setting
// is read, of the three changes the start makes, and of writing them, which
// the store does once for the burst when the event loop is next idle.
// Target: the start's share, the read, three changes and their write, at
// most 2 s.

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    {
        QFile file(folder.filePath(QStringLiteral("Tolvendi.ini")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings file");
        file.write("[Optionen]\nButAni=10\n\n[Fremd]\n");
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
    timer.restart();
    QCoreApplication::processEvents();
    platform::settings::flush();
    const double write = timer.nsecsElapsed() / 1e9;
    // On a busy machine the wall time includes waiting for a processor.
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("50 MB settings: first read %.3f s (ButAni=%s), three changes %.3f s, their write %.3f s, "
                "together %.3f s, processor time %.3f s (target: at most 2 s)\n",
                read, qPrintable(value), changes, write, read + changes + write, cpu);
    return 0;
}
