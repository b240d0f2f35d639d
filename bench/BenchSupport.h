#pragma once

// What the benchmarks share: their generated texts and the measure of "the
// window answers input again".

#include "platform/window/EventPump.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

// A benchmark of the windows runs like a test: settings in a temporary
// folder, message boxes answered by script, no sound, animations off and
// without pace.
struct Sandbox {
    QTemporaryDir folder;
    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;
    Sandbox() {
        platform::settings::useFolder(folder.path());
        platform::events::setPace(0);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("0"));
    }
};

// Writes `size` bytes by repeating a block of about 1 MB.
inline void writeRepeated(const QString& path, qint64 size, const QByteArray& block) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
}

// Lines of one repeated text.
inline void writeLines(const QString& path, qint64 size, const QByteArray& line) {
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += line;
    writeRepeated(path, size, block);
}

// Lines of German words of varying length, drawn from a fixed seed.
inline void writeGermanText(const QString& path, qint64 size, quint32 seed) {
    static const char* const words[] = {"Der",     "Editor", "lädt",  "eine",  "Datei", "mit",
                                        "vielen",  "Zeilen", "über",  "Größe", "und",   "Text",
                                        "schnell", "0815",   "Preis", "5 €",   "ohne",  "Ende"};
    QByteArray block;
    quint32 state = seed;
    while (block.size() < 1024 * 1024) {
        state = state * 1103515245u + 12345u;
        const int count = 4 + int((state >> 16) % 12);
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            block += words[(state >> 16) % (sizeof words / sizeof *words)];
            block += i + 1 < count ? ' ' : '\n';
        }
    }
    writeRepeated(path, size, block);
}

// Peak resident memory in MB since the last reset.
inline long peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Seconds until the step is done and one event-loop pass has answered.
inline double secondsUntilAnswering(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace bench
