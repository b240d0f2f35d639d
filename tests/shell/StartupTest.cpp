#include "commands/Form2.h"
#include "platform/Form.h"
#include "platform/ProgramEnd.h"
#include "platform/SettingsStore.h"
#include "platform/Taskbar.h"
#include "platform/TrayIcon.h"
#include "platform/Twips.h"
#include "services/Funktionen.h"
#include "shell/Main.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "shell/frmSplash.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace twips = platform::twips;

class Startup : public TolvendiTest {
protected:
    Startup() {
        SplashTimeUp = false;
        platform::TrayIcon::fakeAvailability(true);
        MainScreen& m = platform::instanceOf<MainScreen>();
        m.hide();
        m.setWindowState(Qt::WindowNoState);
    }
    ~Startup() override {
        platform::TrayIcon::fakeAvailability(std::nullopt);
        platform::instanceOf<MainScreen>().hide();
    }
    void set(const QString& section, const QString& key, const QString& value) { SaveSetting(section, key, value); }
    void option(const char* key, const char* value) {
        set(QStringLiteral("Optionen"), QString::fromLatin1(key), QString::fromLatin1(value));
    }
    MainScreen& main() { return platform::instanceOf<MainScreen>(); }
};

TEST_F(Startup, FreshSettingsShowTheWindowMaximisedAndGreetOnce) {
    option("SplashShow", "1");
    option("TaskAni", "1");
    boxes.answer(platform::mb::No);
    Main(QString());
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(main().windowState() & Qt::WindowMaximized);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Willkommen bei Tolvendi für Windows\r\rMöchten Sie jetzt die Readme-Datei lesen?"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Tolvendi V1.42"));
    EXPECT_EQ(GetSetting(QStringLiteral("FirstRun"), QStringLiteral("FirstTime")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("SplashShow")), QStringLiteral("0"));
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("TaskAni")), QStringLiteral("0"));
    EXPECT_TRUE(platform::taskbar::isShown());
    EXPECT_TRUE(platform::instanceOf<Form2>().MenüEnde->isEnabled());
    EXPECT_TRUE(platform::instanceOf<Form2>().MenüShow->isEnabled());
    EXPECT_FALSE(platform::instanceOf<frmSplash>().isLoaded());
    // Every picture button shows its normal picture.
    EXPECT_TRUE(main().LabelOpen->shows(shell::pictures::ImageOpen(), 1));
    EXPECT_TRUE(main().LabelEncode->shows(shell::pictures::ImageEncode(), 1));
    EXPECT_TRUE(main().Command4->shows(shell::pictures::ImageCancel(), 1));
}

// The settings file is a FIFO: the start neither blocks nor writes, runs on
// defaults, and says once that nothing can be stored.
TEST_F(Startup, SettingsThatAreNotAFileStartOnDefaultsAndSaySoOnce) {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("Tolvendi.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    platform::settings::useFolder(folder.path());
    boxes.answer(platform::mb::OK);
    boxes.answer(platform::mb::No);
    Main(QString());
    EXPECT_TRUE(main().isVisible());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              ini + QStringLiteral("\rDie Einstellungen können nicht gespeichert werden, denn dies ist keine gewöhnliche "
                                   "Datei.\r\rTolvendi arbeitet mit den Standardeinstellungen."));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::Exclamation);
    EXPECT_TRUE(boxes.shown()[1].prompt.startsWith(QStringLiteral("Willkommen bei Tolvendi")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

namespace {
// Records the bar's Left at every repaint of the strip that holds it.
class LeftRecorder : public QObject {
public:
    LeftRecorder(QWidget* strip, QWidget* bar) : bar_(bar) { strip->installEventFilter(this); }
    std::vector<double> lefts;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && (lefts.empty() || lefts.back() != twips::Left(bar_)))
            lefts.push_back(twips::Left(bar_));
        return false;
    }
private:
    QWidget* bar_;
};
}  // namespace

TEST_F(Startup, TheSplashBarSlidesInAfterTheTimerTickAndEndsAt2960) {
    SaveSetting(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("1"));
    frmSplash& splash = platform::instanceOf<frmSplash>();
    LeftRecorder recorder(splash.Picture1, splash.Label5);
    bool movedBeforeTick = false;
    QObject::connect(splash.Timer2, &platform::Timer::Tick, &splash,
                     [&] { movedBeforeTick = !recorder.lefts.empty() && recorder.lefts.back() != 8000.0; },
                     Qt::SingleShotConnection);
    Main(QString());
    EXPECT_FALSE(movedBeforeTick);
    const auto at2950 = std::find(recorder.lefts.begin(), recorder.lefts.end(), 2950.0);
    ASSERT_NE(at2950, recorder.lefts.end());
    ASSERT_NE(at2950 + 1, recorder.lefts.end());
    EXPECT_EQ(*(at2950 + 1), 2960.0);
    EXPECT_NE(std::find(recorder.lefts.begin(), recorder.lefts.end(), 7975.0), recorder.lefts.end());
    EXPECT_TRUE(boxes.shown().empty());  // no greeting on a later run
}

TEST_F(Startup, TrayModeKeepsTheWindowHiddenWithoutGreeting) {
    option("MinStart", "1");
    option("TaskMini", "1");
    Main(QString());
    EXPECT_FALSE(main().isVisible());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(GetSetting(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_TRUE(platform::instanceOf<Form2>().MenüShow->isEnabled());
}

TEST_F(Startup, TrayModeWithoutATrayStartsMinimisedOnTheTaskbar) {
    platform::TrayIcon::fakeAvailability(false);
    option("MinStart", "1");
    option("TaskMini", "1");
    Main(QString());
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(main().windowState() & Qt::WindowMinimized);
}

TEST_F(Startup, MinimisedOnTheTaskbar) {
    option("MinStart", "1");
    option("TaskMini", "0");
    option("FullScreen", "0");
    set(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("1"));
    Main(QString());
    EXPECT_TRUE(main().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(platform::taskbar::isShown());
}

TEST_F(Startup, UnreadableTaskMiniGivesTheTrayAndACommandLineAlwaysShows) {
    option("TaskMini", "abc");
    option("MinStart", "0");
    Main(QString());
    EXPECT_FALSE(main().isVisible());

    SplashTimeUp = false;
    platform::Form::unloadAll();
    option("MinStart", "1");
    option("TaskMini", "1");
    boxes.answer(platform::mb::No);
    Main(scratchFile(QStringLiteral("fehlt.txt")));
    EXPECT_TRUE(main().isVisible());
}
