// A second running instance for the settings store's tests: loads the store
// of the folder given, says "bereit", waits for a line, then changes the keys
// <prefix>0 .. <prefix><count - 1> of [Optionen], one write for each.

#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    platform::settings::useFolder(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int from = std::atoi(argv[3]);
    const int to = std::atoi(argv[4]);
    GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"));
    std::puts("bereit");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    for (int i = from; i < to; ++i) {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Key%1").arg(i), prefix);
        platform::settings::flush();
    }
    return 0;
}
