#include "platform/files/FileSizeSignal.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The window-free libraries need an event loop for the settings' idle write,
// but no display.
int main(int argc, char** argv) {
    // As the program does at its start.
    platform::ignoreFileSizeSignal();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir settingsFolder;
    platform::settings::useFolder(settingsFolder.path());

    const int result = RUN_ALL_TESTS();
    platform::settings::flush();
    return result;
}
