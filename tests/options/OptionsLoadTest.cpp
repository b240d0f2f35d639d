#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QTest>

class OptionsLoad : public TolvendiTest {
protected:
    void set(const char* key, const char* value) {
        SaveSetting(QStringLiteral("Optionen"), QString::fromLatin1(key), QString::fromLatin1(value));
    }
};

TEST_F(OptionsLoad, ControlsTakeTheStoredSettings) {
    set("ButAni", "20");
    set("TextAni", "150");
    set("Sounds", "1");
    set("GeneralAni", "0");
    set("TaskAni", "0");
    set("CloseAni", "1");
    AniWaitSetting = QStringLiteral("5");
    MinStartOption = 1;
    FullScreenOption = 0;
    Options& o = platform::loaded<Options>();
    EXPECT_EQ(o.ButAni->Value(), 20);
    EXPECT_EQ(o.TextAni->Value(), 150);
    EXPECT_EQ(o.Check5->Value(), 1);
    EXPECT_TRUE(o.Command6->isEnabled());
    EXPECT_EQ(o.Check3->Value(), 0);
    EXPECT_EQ(o.Check2->Value(), 1);
    EXPECT_EQ(o.CheckFull->Value(), 0);
    EXPECT_EQ(o.CheckAni->Value(), 1);
    EXPECT_EQ(o.lblAniSpeed->text(), QStringLiteral("Sehr schnell"));
    EXPECT_EQ(o.Label3->text(), QStringLiteral("Für die Schaltflächen: 20"));
    EXPECT_EQ(o.Label4->text(), QStringLiteral("Für die Textfenster: 150"));
    // Both animation switches off: the speed group is disabled, its frame is not.
    EXPECT_FALSE(o.ButAni->isEnabled());
    EXPECT_FALSE(o.Label4->isEnabled());
    EXPECT_TRUE(o.Frame3->isEnabled());
    EXPECT_TRUE(o.LabelOK->shows(shell::pictures::ImageOK(), 1));
    EXPECT_TRUE(o.LabelCancel->shows(shell::pictures::ImageCancel(), 1));
    EXPECT_FALSE(o.isVisible());
    MinStartOption = 0;
}

TEST_F(OptionsLoad, DefaultsWhenNothingIsStored) {
    Options& o = platform::loaded<Options>();
    EXPECT_EQ(o.ButAni->Value(), 10);
    EXPECT_EQ(o.TextAni->Value(), 100);
    EXPECT_EQ(o.Check3->Value(), 1);
    EXPECT_EQ(o.Check5->Value(), 0);
    EXPECT_FALSE(o.Command6->isEnabled());
    EXPECT_TRUE(o.ButAni->isEnabled());
}

TEST_F(OptionsLoad, TimerSendsCloseWaveWhileLoadedHidden) {
    platform::loaded<Options>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sounds.commands().contains(QStringLiteral("Close Wave")); }, 30'000));
}

TEST_F(OptionsLoad, UnloadPutsDesignValuesBackAndTheNextReadLoadsAgain) {
    set("Sounds", "1");
    Options& o = platform::loaded<Options>();
    ASSERT_EQ(o.Check5->Value(), 1);
    ASSERT_TRUE(o.Unload());
    EXPECT_FALSE(o.isLoaded());
    EXPECT_EQ(o.Check5->Value(), 0);
    EXPECT_FALSE(o.LabelOK->Picture());
    set("Sounds", "0");
    EXPECT_EQ(platform::loaded<Options>().Check5->Value(), 0);
    EXPECT_TRUE(o.isLoaded());
}
