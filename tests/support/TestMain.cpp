#include "platform/EventPump.h"
#include "platform/FileSizeSignal.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // As the program does at its start.
    platform::ignoreFileSizeSignal();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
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
