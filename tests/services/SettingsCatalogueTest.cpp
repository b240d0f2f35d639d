#include "services/SettingsCatalogue.h"

#include "platform/settings/SettingsStore.h"
#include "support/TestSupport.h"

class SettingsCatalogue : public TolvendiTest {};

// Each entry names the place the program has always used: a store written
// under the literal section and key must read back through the entry, and an
// empty store must give the entry's default.
TEST_F(SettingsCatalogue, EntriesReadTheirSectionKeyAndDefault) {
    const struct {
        const settings::Entry& entry;
        const char* section;
        const char* key;
        const char* fallback;  // nullptr: reads as empty
    } cases[] = {
        {settings::ButAni, "Optionen", "ButAni", "10"},
        {settings::TaskAni, "Optionen", "TaskAni", "1"},
        {settings::GeneralAni, "Optionen", "GeneralAni", "1"},
        {settings::ForeColor, "Optionen", "ForeColor", "16776960"},
        {settings::BackColor, "Optionen", "BackColor", "0"},
        {settings::TextAni, "Optionen", "TextAni", "100"},
        {settings::AniWait, "Optionen", "AniWait", "3"},
        {settings::SplashShow, "Optionen", "SplashShow", "1"},
        {settings::EditorFont, "Optionen", "EditorFont", "MS Sans Serif"},
        {settings::EditorFontSize, "Optionen", "EditorFontSize", "10"},
        {settings::Sounds, "Optionen", "Sounds", "0"},
        {settings::RecalLocation, "Optionen", "RecalLocation", "0"},
        {settings::CloseAni, "Optionen", "CloseAni", "1"},
        {settings::TaskMini, "Optionen", "TaskMini", "0"},
        {settings::MinStart, "Optionen", "MinStart", "0"},
        {settings::FullScreen, "Optionen", "FullScreen", "1"},
        {settings::FullMsg, "Optionen", "FullMsg", "1"},
        {settings::ForeColor1, "Optionen", "ForeColor1", nullptr},
        {settings::BackColor1, "Optionen", "BackColor1", nullptr},
        {settings::SysOnTop, "Optionen", "SysOnTop", "1"},
        {settings::FirstTime, "FirstRun", "FirstTime", "0"},
        {settings::LocationLeft, "Location", "Left", nullptr},
        {settings::LocationTop, "Location", "Top", nullptr},
        {settings::KeptLeft, "Location1", "Left", "0"},
        {settings::KeptTop, "Location1", "Top", "0"},
        {settings::sound::ProgEnd, "Sounds", "ProgEnd", nullptr},
        {settings::sound::EditEnter, "Sounds", "EditEnter", nullptr},
        {settings::sound::EditorEnter, "Sounds", "EditorEnter", nullptr},
        {settings::sound::EditorEnter1, "Sounds", "EditorEnter1", nullptr},
    };
    for (const auto& c : cases) {
        const QString section = QString::fromLatin1(c.section);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(settings::read(c.entry), c.fallback ? QString::fromLatin1(c.fallback) : QString()) << c.key;

        SaveSetting(section, key, QStringLiteral("stored"));
        EXPECT_EQ(settings::read(c.entry), QStringLiteral("stored")) << c.section << "/" << c.key;

        settings::write(c.entry, QStringLiteral("written"));
        EXPECT_EQ(GetSetting(section, key), QStringLiteral("written")) << c.section << "/" << c.key;
    }
}

TEST_F(SettingsCatalogue, SectionNames) {
    EXPECT_EQ(settings::SoundsSection, QStringLiteral("Sounds"));
    EXPECT_EQ(settings::SoundsBackupSection, QStringLiteral("SoundsBackup"));
    EXPECT_EQ(settings::RecentFilesSection, QStringLiteral("Dateien"));
}
