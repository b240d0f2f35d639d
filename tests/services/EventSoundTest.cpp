#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "support/TestSupport.h"

class EventSound : public TolvendiTest {
protected:
    QString wave(const QString& name) {
        const QString path = scratchFile(name);
        writeFile(path, "RIFF....WAVE");
        return path;
    }
    void soundsOn() { SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1")); }
};

TEST_F(EventSound, PlaysTheFileOfTheWordsKeyAfterTheOpenCommand) {
    soundsOn();
    const QString ok = wave(QStringLiteral("ok.wav"));
    const QString open = wave(QStringLiteral("open.wav"));
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("OkButton"), ok);
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("FileOpen"), open);
    PlayEventSound(QStringLiteral("ok"));
    PlayEventSound(QStringLiteral("Datei öffnen"));
    EXPECT_EQ(sounds.played(), (QStringList{"async:" + ok, "async:" + open}));
    EXPECT_TRUE(sounds.commands().contains(QStringLiteral("Open ") + ok + QStringLiteral(" Type Wave")));
}

TEST_F(EventSound, SilentForUnknownWordsEmptyKeysAndMissingOrOddFiles) {
    soundsOn();
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("FileClose"), scratchFile(QStringLiteral("fehlt.wav")));
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("Print"), scratch());  // a folder
    PlayEventSound(QStringLiteral("Datei schliessen"));
    PlayEventSound(QStringLiteral("Drucken"));
    PlayEventSound(QStringLiteral("Hilfe"));
    PlayEventSound(QStringLiteral("Kein Ereignis"));
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
    // The open command goes only with a file that opens.
    for (const QString& c : sounds.commands())
        EXPECT_FALSE(c.startsWith(QStringLiteral("Open")));
}

TEST_F(EventSound, SwitchOffLoadsTheOptionsWindowHiddenAndPlaysNothing) {
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("OkButton"), wave(QStringLiteral("ok.wav")));
    ASSERT_FALSE(platform::instanceOf<Options>().isLoaded());
    PlayEventSound(QStringLiteral("OK"));
    EXPECT_TRUE(platform::instanceOf<Options>().isLoaded());
    EXPECT_FALSE(platform::instanceOf<Options>().isVisible());
    EXPECT_TRUE(sounds.played().isEmpty());
}

TEST_F(EventSound, ATickedButUnconfirmedCheckBoxPlays) {
    const QString ok = wave(QStringLiteral("ok.wav"));
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("OkButton"), ok);
    platform::loaded<Options>().Check5->setValue(1);
    PlayEventSound(QStringLiteral("OK"));
    EXPECT_EQ(sounds.played(), QStringList{"async:" + ok});
}
