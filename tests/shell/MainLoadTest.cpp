#include "commands/Form2.h"
#include "platform/window/Form.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/frmSplash.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>

namespace twips = platform::twips;

class MainLoad : public TolvendiTest {
protected:
    MainLoad() { platform::setProgramEndHandler([this] { ++ended; }); }
    ~MainLoad() override { platform::setProgramEndHandler({}); }
    void option(const char* key, const char* value) {
        SaveSetting(QStringLiteral("Optionen"), QString::fromLatin1(key), QString::fromLatin1(value));
    }
    MainScreen& load() {
        MainScreen& m = platform::instanceOf<MainScreen>();
        m.setWindowState(Qt::WindowNoState);
        m.ensureLoaded();
        return m;
    }
    QPointF centred(const MainScreen& m) {
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        return {twips::fromPixels(s.x()) + twips::fromPixels(s.width()) / 2 - twips::Width(&m) / 2,
                twips::fromPixels(s.y()) + twips::fromPixels(s.height()) / 2 - twips::Height(&m) / 2};
    }
    int ended = 0;
};

TEST_F(MainLoad, FreshSettingsGiveDefaultsAndAMaximisedWindow) {
    MinStartOption = 7;
    MainScreen& m = load();
    EXPECT_TRUE(m.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(MinStartOption, 0);
    EXPECT_EQ(FullScreenOption, 1);
    EXPECT_EQ(m.ButAniValue, QStringLiteral("10"));
    EXPECT_EQ(m.TextAniValue, QStringLiteral("100"));
    EXPECT_EQ(m.Label2->text(), QStringLiteral("DATEI\rINHALT"));
    EXPECT_EQ(twips::Top(m.DorviBorderVert), twips::Height(&m));
}

TEST_F(MainLoad, NormalSizeIsCentred) {
    option("FullScreen", "0");
    option("RecalLocation", "0");
    MainScreen& m = load();
    EXPECT_EQ(twips::Width(&m), 9645.0);
    EXPECT_EQ(twips::Height(&m), 6840.0);
    EXPECT_NEAR(twips::Left(&m), centred(m).x(), 15);
    EXPECT_NEAR(twips::Top(&m), centred(m).y(), 15);
}

TEST_F(MainLoad, StoredPositionIsUsedAndPulledBackOntoAScreen) {
    option("FullScreen", "0");
    option("RecalLocation", "1");
    SaveSetting(QStringLiteral("Location"), QStringLiteral("Left"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("Location"), QStringLiteral("Top"), QStringLiteral("450"));
    MainScreen& m = load();
    EXPECT_EQ(twips::Left(&m), 300.0);
    EXPECT_EQ(twips::Top(&m), 450.0);

    platform::Form::unloadAll();
    SaveSetting(QStringLiteral("Location"), QStringLiteral("Left"), QStringLiteral("9000000"));
    SaveSetting(QStringLiteral("Location"), QStringLiteral("Top"), QStringLiteral("-900000"));
    load();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.intersects(QRect(m.pos(), m.size())));
}

TEST_F(MainLoad, MissingStoredPositionCentresAndOtherValuesKeepThePlace) {
    option("FullScreen", "0");
    option("RecalLocation", "1");
    MainScreen& m = load();
    EXPECT_NEAR(twips::Left(&m), centred(m).x(), 15);
}

TEST_F(MainLoad, SettingsThatAreNoNumbersCountAsTheFirstTest) {
    option("FullScreen", "x");
    option("MinStart", "99999999");
    MinStartOption = 0;
    MainScreen& m = load();
    EXPECT_EQ(twips::Width(&m), 9645.0);  // normal size
    EXPECT_EQ(MinStartOption, 0);
}

TEST_F(MainLoad, Timer4CopiesTheStepSizesAndRefreshReadsTheColours) {
    MainScreen& m = load();
    option("ButAni", "25");
    option("TextAni", "abc");
    m.Timer4_Timer();
    EXPECT_EQ(m.ButAniValue, QStringLiteral("25"));
    EXPECT_EQ(m.TextAniValue, QStringLiteral("abc"));
    EXPECT_EQ(TextAniStep(m.TextAniValue), 100);  // animations never take a broken step
    m.RefreshSettingCopies();
    EXPECT_EQ(m.BackColorValue, QStringLiteral("0"));
    EXPECT_EQ(m.ForeColorValue, QStringLiteral("16776960"));
    EXPECT_EQ(m.Timer4->Interval(), 300);
}

TEST_F(MainLoad, Timer2SendsCloseWaveAndCheckEndSoundProbes) {
    MainScreen& m = load();
    m.Timer2_Timer();
    EXPECT_TRUE(sounds.commands().contains(QStringLiteral("Close Wave")));
    EXPECT_FALSE(m.CheckEndSound());
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"), scratchFile(QStringLiteral("fehlt.wav")));
    EXPECT_FALSE(m.CheckEndSound());
    writeFile(scratchFile(QStringLiteral("ende.txt")), "kein Wave");
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"), scratchFile(QStringLiteral("ende.txt")));
    EXPECT_TRUE(m.CheckEndSound());
}

TEST_F(MainLoad, ClosingTheWindowRunsTheExitWhichStoresTheStartModeAndEnds) {
    option("FullScreen", "0");
    option("Sounds", "1");
    writeFile(scratchFile(QStringLiteral("ende.wav")), "RIFF");
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"), scratchFile(QStringLiteral("ende.wav")));
    MainScreen& m = load();
    MinStartOption = 1;
    EXPECT_THROW(m.Unload(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("MinStart")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("FullScreen")), QStringLiteral("0"));
    EXPECT_EQ(sounds.played().count("wait:" + scratchFile(QStringLiteral("ende.wav"))), 1);
    MinStartOption = 0;
}

TEST_F(MainLoad, AChangedTextKeepsTheProgramRunning) {
    MainScreen& m = load();
    m.Text2->setText(QStringLiteral("ungespeichert"));
    EXPECT_FALSE(m.Unload());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(m.isLoaded());
    m.Text2->setText(QString());
}

TEST_F(MainLoad, BeendenInTheTrayMenuRunsTheExit) {
    load();
    QAction* beenden = platform::instanceOf<Form2>().MenüEnde;
    beenden->setEnabled(true);
    EXPECT_THROW(beenden->trigger(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
}

// The Windows version refused to move the maximised window: its normal place stayed
// where it was and the splash lost the mark of the position step.
TEST_F(MainLoad, AMaximisedStartCentresTheNormalPlaceAndMarksEveryStep) {
    option("RecalLocation", "0");
    frmSplash& splash = platform::loaded<frmSplash>();
    const QString before = splash.Label3->text();
    MainScreen& m = load();
    EXPECT_EQ(splash.Label3->text(), before + QStringLiteral("..").repeated(9));
    ASSERT_TRUE(m.windowState() & Qt::WindowMaximized);
    const QRect normal = m.normalGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(normal.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(normal.center().y(), screen.center().y(), 2);
    splash.Unload();
}
