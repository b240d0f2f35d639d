#include "platform/window/EventPump.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/desktop/Translations.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    // As the program does at its start.
    platform::ignoreFileSizeSignal();
    // Offscreen, unless a run names another platform (tests/support/run-on-x).
    const QByteArray platform = qEnvironmentVariableIsEmpty("TOLVENDI_TEST_PLATFORM")
        ? QByteArray("offscreen")
        : qgetenv("TOLVENDI_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QString::fromLatin1(platform)) {
        std::fprintf(stderr, "the tests run on %s, not on %s\n", qPrintable(QGuiApplication::platformName()),
                     platform.constData());
        return 1;
    }
    // As the program does at its start.
    platform::useQtTranslations();
    ::testing::InitGoogleTest(&argc, argv);

    // Outside any fixture too, nothing reaches the user's settings, a real
    // dialog or the speakers, and animations take no time.
    QTemporaryDir settingsFolder;
    platform::settings::useFolder(settingsFolder.path());
    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;
    platform::events::setPace(0.0);

    const int result = RUN_ALL_TESTS();
    platform::settings::flush();
    return result;
}
