#include "platform/NumberText.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <QFile>

namespace settings = platform::settings;

class SettingsStore : public TolvendiTest {};

TEST_F(SettingsStore, SectionsAndKeysIgnoreCase) {
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("OKButton"), QStringLiteral("/a/ok.wav"));
    EXPECT_EQ(GetSetting(QStringLiteral("SOUNDS"), QStringLiteral("OkButton")), QStringLiteral("/a/ok.wav"));
    SaveSetting(QStringLiteral("sounds"), QStringLiteral("okbutton"), QStringLiteral("/b/ok.wav"));
    EXPECT_EQ(settings::keys(QStringLiteral("Sounds")), QStringList{QStringLiteral("OKButton")});
    EXPECT_EQ(GetSetting(QStringLiteral("Sounds"), QStringLiteral("OKButton")), QStringLiteral("/b/ok.wav"));
}

TEST_F(SettingsStore, EveryReadNamesItsDefault) {
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QString());
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), QString());
}

TEST_F(SettingsStore, WritesThroughToDiskAtOnceAndReadsBack) {
    const QString value = QStringLiteral("C:\\pfad mit = und\r\nZeilen");
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#1"), value);
    const QString file = settings::filePath();
    EXPECT_TRUE(QFile::exists(file));
    settings::useFolder(QFileInfo(file).absolutePath());  // forget memory, read the file again
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#1")), value);
}

TEST_F(SettingsStore, HandEditedFileWithNonNumbersFallsBackToDefaults) {
    writeFile(settings::filePath(),
              "[OPTIONEN]\nButAni=abc\nTextAni=25x\nEditorFontSize=9,75\n\n[sounds]\nFileOpen=/x.wav\nbroken line\n");
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    using platform::numbers::settingNumber;
    EXPECT_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), 10), 10);
    EXPECT_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni")), 100), 25);
    EXPECT_DOUBLE_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFontSize")), 10), 9.75);
    EXPECT_EQ(GetSetting(QStringLiteral("Sounds"), QStringLiteral("FILEOPEN")), QStringLiteral("/x.wav"));
}

TEST(NumberText, DecimalTextUsesTheLocaleAndFifteenDigits) {
    EXPECT_EQ(platform::numbers::decimalText(1.0009765625), QStringLiteral("1,0009765625"));
    EXPECT_EQ(platform::numbers::decimalText(97.65625), QStringLiteral("97,65625"));
    EXPECT_EQ(platform::numbers::decimalText(2), QStringLiteral("2"));
    EXPECT_EQ(platform::numbers::decimalText(1.0 / 3.0), QStringLiteral("0,333333333333333"));
}
