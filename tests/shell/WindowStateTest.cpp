#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "platform/files/WatchedCalls.h"
#include "platform/window/EventPump.h"
#include "shell/WindowTrayState.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace twips = platform::twips;
using platform::TrayIcon;

namespace {

void option(const QString& key, const QString& value) { SaveSetting(Optionen, key, value); }

QRect pixelsOf(const QWidget* w) { return QRect(w->pos(), w->size()); }

}  // namespace

class WindowState : public TolvendiTest {
protected:
    WindowState() {
        minimizeWave = wave(QStringLiteral("mini.wav"), QStringLiteral("Minimize"));
        restoreWave = wave(QStringLiteral("restore.wav"), QStringLiteral("Restore"));
        // The window is shared by the tests: start each from a shown normal window.
        screen.setWindowState(Qt::WindowNoState);
        screen.HiddenInTray = 0;
        screen.windowTray().TrayWasMaximized = 0;
        screen.windowTray().WindowMaximized = 0;
        screen.RestoreSoundPending = 0;
        platform::taskbar::setShown(true);
        screen.AddTrayIcon();
        screen.show();
        twips::Move(&screen, 1500, 1200, 9645, 6840);
        // The desktop's answers to the changes above come now, not in a test.
        QCoreApplication::processEvents();
        sounds.clear();
    }
    ~WindowState() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        platform::taskbar::setShown(true);
        TrayIcon::fakeAvailability(std::nullopt);
        TrayIcon::fakeDesktopMenus(std::nullopt);
    }

    QString wave(const QString& name, const QString& key) {
        const QString path = scratchFile(name);
        writeFile(path, "RIFF....WAVE");
        SaveSetting(QStringLiteral("Sounds"), key, path);
        return path;
    }

    int playedCount(const QString& path) const { return sounds.played().count(QStringLiteral("async:") + path); }

    // A click on the minimise button as the user gives it.
    void clickMinimise() { QTest::mouseClick(screen.Image1, Qt::LeftButton); }
    void trayClick() { screen.Tray->simulateActivation(QSystemTrayIcon::Trigger); }

    bool inTray() const {
        return screen.isHidden() && screen.HiddenInTray == 1 && !platform::taskbar::isShown();
    }

    // Runs `whileOpen` once the tray menu has opened, then closes it; the
    // menu's own event loop keeps the handler waiting meanwhile.
    QWidget* openTrayMenuAnd(const std::function<void()>& whileOpen) {
        QWidget* seen = nullptr;
        QTimer::singleShot(0, [&] {
            seen = QApplication::activePopupWidget();
            whileOpen();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        screen.Tray->simulateActivation(QSystemTrayIcon::Context);
        return seen;
    }

    // The options are in place before the window loads and reads them.
    static MainScreen& loadedWithOptions() {
        TrayIcon::fakeAvailability(true);
        TrayIcon::fakeDesktopMenus(false);
        option(QStringLiteral("FullScreen"), QStringLiteral("0"));
        option(QStringLiteral("MinStart"), QStringLiteral("0"));
        option(QStringLiteral("Sounds"), QStringLiteral("1"));
        return platform::loaded<MainScreen>();
    }

    MainScreen& screen = loadedWithOptions();
    Form2& menus = platform::instanceOf<Form2>();
    QString minimizeWave;
    QString restoreWave;
};

TEST_F(WindowState, TheTrayIconShowsTheProductTip) {
    EXPECT_TRUE(screen.Tray->isShown());
    EXPECT_EQ(screen.Tray->tip(), QStringLiteral("Tolvendi"));
    screen.RemoveTrayIcon();
    EXPECT_FALSE(screen.Tray->isShown());
}

TEST_F(WindowState, AMaximisedWindowGoesIntoTheTrayAndComesBackMaximised) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    screen.setWindowState(Qt::WindowMaximized);
    // A user clicks a window seen maximised: the place is read once the
    // platform's answer to the maximise has come. It comes as an event,
    // which a wait inside the click (the sound's look at its file) would
    // let in between this read and the program's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pixelsOf(&screen) == screen.screen()->availableGeometry(); }));
    const QPoint maximisedAt = screen.pos();

    clickMinimise();
    EXPECT_TRUE(inTray());
    EXPECT_EQ(screen.windowTray().TrayWasMaximized, 1);
    EXPECT_EQ(GetSetting(QStringLiteral("Location1"), QStringLiteral("Left")),
              QString::number(twips::fromPixels(maximisedAt.x())));
    EXPECT_EQ(GetSetting(QStringLiteral("Location1"), QStringLiteral("Top")),
              QString::number(twips::fromPixels(maximisedAt.y())));
    EXPECT_EQ(sounds.played(), QStringList{"async:" + minimizeWave});
    EXPECT_EQ(screen.RestoreSoundPending, 0);
    // No taskbar entry: a tool window, still borderless.
    EXPECT_EQ(screen.windowType(), Qt::Tool);

    trayClick();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.isMaximized());
    EXPECT_EQ(screen.windowType(), Qt::Window);
    EXPECT_TRUE(screen.windowFlags() & Qt::FramelessWindowHint);
    // The popup-menu window is a tool window of its own and stays one.
    EXPECT_EQ(menus.windowType(), Qt::Tool);
    EXPECT_EQ(screen.HiddenInTray, 0);
    EXPECT_TRUE(platform::taskbar::isShown());
    EXPECT_EQ(playedCount(restoreWave), 1);
    EXPECT_TRUE(menus.MenüShow->isEnabled());
    EXPECT_TRUE(menus.MenüEnde->isEnabled());
}

// Back from the tray, a normal window returns at its stored place: with the
// normal size when FullScreen is 0, else with the height it had.
TEST_F(WindowState, ANormalWindowComesBackFromTheTrayAtItsStoredPlace) {
    const struct {
        const char* fullScreen;
        QRectF expected;
    } cases[] = {
        {"0", {1500, 1200, 9645, 6840}},
        {"1", {1500, 1200, 8400, 5100}},
    };
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    for (const auto& c : cases) {
        option(QStringLiteral("FullScreen"), QString::fromLatin1(c.fullScreen));
        twips::Move(&screen, 1500, 1200, 8400, 5100);
        clickMinimise();
        ASSERT_TRUE(inTray()) << c.fullScreen;
        EXPECT_EQ(screen.windowTray().TrayWasMaximized, 0);
        EXPECT_EQ(screen.windowTray().TrayRestoreHeight, QStringLiteral("5100"));
        // Whatever happens to the hidden window, it comes back where it was.
        twips::Move(&screen, 4500, 300, 8400, 3000);

        trayClick();
        EXPECT_TRUE(screen.isVisible()) << c.fullScreen;
        EXPECT_FALSE(screen.isMaximized()) << c.fullScreen;
        EXPECT_EQ(QRectF(twips::Left(&screen), twips::Top(&screen), twips::Width(&screen), twips::Height(&screen)),
                  c.expected)
            << c.fullScreen;
        EXPECT_EQ(screen.HiddenInTray, 0);
        // The controls fit the size it came back with.
        EXPECT_EQ(twips::Top(screen.LabelEnde), screen.ScaleHeight() - 785) << c.fullScreen;
        EXPECT_EQ(twips::Width(screen.Label12222), screen.ScaleWidth() - 3200) << c.fullScreen;
    }
}

TEST_F(WindowState, AStoredPlaceOffEveryScreenIsPulledBackAndOneOnScreenKept) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    clickMinimise();
    SaveSetting(QStringLiteral("Location1"), QStringLiteral("Left"), QStringLiteral("-300000"));
    SaveSetting(QStringLiteral("Location1"), QStringLiteral("Top"), QStringLiteral("450000"));
    trayClick();
    const QRect back = pixelsOf(&screen);
    const QRect seen = area.intersected(back);
    EXPECT_TRUE(seen.width() >= 40 && seen.height() >= 40) << back.x() << ',' << back.y();
    EXPECT_EQ(back.left(), area.left());

    // Partly off the screen but still in reach: the place stays as stored.
    clickMinimise();
    SaveSetting(QStringLiteral("Location1"), QStringLiteral("Left"), QStringLiteral("-1500"));
    SaveSetting(QStringLiteral("Location1"), QStringLiteral("Top"), QStringLiteral("300"));
    trayClick();
    EXPECT_EQ(twips::Left(&screen), -1500);
    EXPECT_EQ(twips::Top(&screen), 300);
}

TEST_F(WindowState, SettingsThatAreNoNumbersFallBackSafely) {
    // A TaskMini that is no number minimises to the taskbar.
    option(QStringLiteral("TaskMini"), QStringLiteral("ja"));
    clickMinimise();
    EXPECT_TRUE(screen.isMinimized());
    EXPECT_FALSE(screen.isHidden());
    screen.setWindowState(Qt::WindowNoState);

    // A stored coordinate that is no number leaves that coordinate alone.
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    twips::Move(&screen, 1500, 1200, 9645, 6840);
    clickMinimise();
    SaveSetting(QStringLiteral("Location1"), QStringLiteral("Left"), QStringLiteral("links"));
    trayClick();
    EXPECT_EQ(twips::Left(&screen), 1500);
    EXPECT_EQ(twips::Top(&screen), 1200);
    EXPECT_EQ(screen.HiddenInTray, 0);
}

TEST_F(WindowState, MinimisedToTheTaskbarTheRestorePlaysOnceOnTheWayBack) {
    option(QStringLiteral("TaskMini"), QStringLiteral("0"));
    clickMinimise();
    EXPECT_TRUE(screen.isMinimized());
    EXPECT_FALSE(screen.isHidden());
    EXPECT_EQ(screen.HiddenInTray, 0);
    EXPECT_EQ(screen.RestoreSoundPending, -1);
    EXPECT_EQ(sounds.played(), QStringList{"async:" + minimizeWave});

    // The desktop restores it from the taskbar.
    screen.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(playedCount(restoreWave), 1);
    EXPECT_EQ(screen.RestoreSoundPending, 0);
    screen.Form_Resize();
    EXPECT_EQ(playedCount(restoreWave), 1);
}

// The restore sound's look at its file keeps the window painted; a resize
// handled meanwhile (the desktop's answer to the restore) plays it no
// second time.
TEST_F(WindowState, AResizeWhileTheRestoreSoundIsLookedAtPlaysItOnce) {
    option(QStringLiteral("TaskMini"), QStringLiteral("0"));
    clickMinimise();
    ASSERT_EQ(screen.RestoreSoundPending, -1);
    bool resized = false;
    stuck::stopAt("probe");
    platform::watched::setWhileWaiting([&] {
        if (!std::exchange(resized, true)) {
            stuck::answer();
            screen.resize(screen.width() + 30, screen.height());
        }
    });
    screen.setWindowState(Qt::WindowNoState);
    platform::watched::setWhileWaiting({});
    stuck::reset();
    EXPECT_TRUE(resized);
    EXPECT_EQ(playedCount(restoreWave), 1);
    EXPECT_EQ(screen.RestoreSoundPending, 0);
}

// The desktop's restore may come while a file call waits, in the wait's
// paint step: the restore sound's file is looked at once the wait is over,
// never by a wait of its own inside it (which would add its bound to the
// outer one's), and the sound plays once.
TEST_F(WindowState, ARestoreDuringAWaitLooksAtItsSoundAfterTheWait) {
    option(QStringLiteral("TaskMini"), QStringLiteral("0"));
    clickMinimise();
    ASSERT_EQ(screen.RestoreSoundPending, -1);
    const int nestedBefore = platform::watched::nestedWaits();
    int playedInside = -1;
    stuck::stopAt("read");
    platform::watched::setWhileWaiting([&] {
        platform::events::keepPainted();
        if (playedInside < 0 && !screen.isMinimized()) {
            playedInside = playedCount(restoreWave);
            stuck::answer();
        }
    });
    // Handed over as the desktop's answers are: posted, so the paint step
    // delivers it.
    QMetaObject::invokeMethod(&screen, [this] { screen.setWindowState(Qt::WindowNoState); }, Qt::QueuedConnection);
    platform::watched::call({}, "read", [] { return 0; });
    platform::watched::setWhileWaiting({});
    stuck::reset();
    ASSERT_GE(playedInside, 0) << "the restore did not come during the wait";
    EXPECT_EQ(platform::watched::nestedWaits(), nestedBefore);
    EXPECT_EQ(playedInside, 0);
    EXPECT_EQ(screen.RestoreSoundPending, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(playedCount(restoreWave), 1);
}

// Where the desktop has no tray, or the icon is gone, hiding into the tray
// would leave the window unreachable: it goes to the taskbar instead.
TEST_F(WindowState, WithoutATrayTheWindowIsMinimisedInstead) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    const std::function<void()> noTray[] = {
        [] { TrayIcon::fakeAvailability(false); },
        [this] { screen.RemoveTrayIcon(); },
    };
    for (const auto& takeAway : noTray) {
        TrayIcon::fakeAvailability(true);
        screen.AddTrayIcon();
        screen.setWindowState(Qt::WindowNoState);
        screen.RestoreSoundPending = 0;
        takeAway();

        clickMinimise();
        EXPECT_TRUE(screen.isMinimized());
        EXPECT_FALSE(screen.isHidden());
        EXPECT_EQ(screen.HiddenInTray, 0);
        EXPECT_TRUE(platform::taskbar::isShown());
        EXPECT_EQ(screen.RestoreSoundPending, -1);

        screen.setWindowState(Qt::WindowNoState);
        screen.Minimieren();
        EXPECT_TRUE(screen.isMinimized());
        EXPECT_FALSE(screen.isHidden());
    }
}

TEST_F(WindowState, MinimierenWorksSilentlyAndSetsNoRestoreSound) {
    option(QStringLiteral("TaskMini"), QStringLiteral("0"));
    screen.Minimieren();
    EXPECT_TRUE(screen.isMinimized());
    EXPECT_EQ(screen.RestoreSoundPending, 0);
    screen.setWindowState(Qt::WindowNoState);

    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    screen.Minimieren();
    EXPECT_TRUE(inTray());
    EXPECT_TRUE(sounds.played().isEmpty());

    screen.Res();
    EXPECT_FALSE(screen.isMaximized());
    EXPECT_FALSE(screen.isMinimized());
}

TEST_F(WindowState, StartModesDecideHowReZoomBringsTheWindowBack) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));

    // MinStart 1, FullScreen 1: always maximised, and out of the tray.
    option(QStringLiteral("MinStart"), QStringLiteral("1"));
    option(QStringLiteral("FullScreen"), QStringLiteral("1"));
    clickMinimise();
    sounds.clear();
    trayClick();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.isMaximized());
    EXPECT_EQ(screen.HiddenInTray, 0);
    EXPECT_TRUE(platform::taskbar::isShown());
    EXPECT_EQ(playedCount(restoreWave), 1);

    // MinStart 1, FullScreen 0, hidden while maximised: the sound starts
    // twice and the window ends maximised.
    option(QStringLiteral("FullScreen"), QStringLiteral("0"));
    clickMinimise();
    sounds.clear();
    trayClick();
    EXPECT_EQ(playedCount(restoreWave), 2);
    EXPECT_TRUE(screen.isMaximized());
    EXPECT_EQ(screen.HiddenInTray, 0);

    // Not from the tray: the state Timer1 remembered.
    option(QStringLiteral("MinStart"), QStringLiteral("0"));
    screen.setWindowState(Qt::WindowNoState);
    screen.Timer1_Timer();
    screen.setWindowState(Qt::WindowMinimized);
    screen.ReZoom();
    EXPECT_FALSE(screen.isMinimized());
    EXPECT_FALSE(screen.isMaximized());
}

TEST_F(WindowState, Timer1RemembersMaximisedOrNormalButNotMinimised) {
    const struct {
        Qt::WindowStates state;
        short before;
        short after;
    } cases[] = {
        {Qt::WindowMaximized, 0, 1},
        {Qt::WindowNoState, 1, 0},
        {Qt::WindowMinimized, 1, 1},
        {Qt::WindowMinimized, 0, 0},
        {Qt::WindowMinimized | Qt::WindowMaximized, 0, 0},
    };
    for (const auto& c : cases) {
        screen.setWindowState(c.state);
        screen.windowTray().WindowMaximized = c.before;
        emit screen.Timer1->Tick();
        EXPECT_EQ(screen.windowTray().WindowMaximized, c.after) << int(c.state) << ' ' << c.before;
    }

    // A window hidden into the tray keeps its state, and the field follows it.
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    screen.setWindowState(Qt::WindowMaximized);
    clickMinimise();
    screen.windowTray().WindowMaximized = 0;
    screen.Timer1_Timer();
    EXPECT_EQ(screen.windowTray().WindowMaximized, 1);
}

TEST_F(WindowState, TrayMessagesRestoreOrOpenTheMenuOneAtATime) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));

    // Double click, middle click: no action of their own.
    clickMinimise();
    screen.Tray->simulateActivation(QSystemTrayIcon::DoubleClick);
    screen.Tray->simulateActivation(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(inTray());

    // While the menu is open, further messages are dropped.
    int menusShown = 0;
    const auto counter = QObject::connect(menus.MenüTask, &QMenu::aboutToShow, [&] { ++menusShown; });
    QWidget* opened = openTrayMenuAnd([&] {
        trayClick();
        // Should a second menu open, this closes it rather than wait forever.
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        screen.Tray->simulateActivation(QSystemTrayIcon::Context);
        EXPECT_TRUE(inTray());
    });
    QObject::disconnect(counter);
    EXPECT_EQ(opened, menus.MenüTask);
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(inTray());

    // The first message after the menu closed is handled.
    trayClick();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.HiddenInTray, 0);
}

TEST_F(WindowState, TheMenuItemsRestoreAndMinimise) {
    option(QStringLiteral("TaskMini"), QStringLiteral("1"));
    menus.MenüMini->trigger();
    EXPECT_TRUE(inTray());
    EXPECT_EQ(sounds.played(), QStringList{"async:" + minimizeWave});

    // "Tolvendi anzeigen" chosen from the tray menu.
    menus.MenüShow->setEnabled(true);
    openTrayMenuAnd([&] { menus.MenüShow->trigger(); });
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.HiddenInTray, 0);
}

// The Windows version read tray messages from the window's mouse moves; here a real
// move over the window at the columns of those numbers must do nothing.
TEST_F(WindowState, RealMouseMovesOverTheWindowAreNoTrayMessages) {
    screen.windowTray().WindowMaximized = 1;  // a restore would maximise the window
    ASSERT_GT(screen.width(), 520);
    for (int column : {514, 517}) {
        QTest::mouseMove(&screen, QPoint(column, 0));
        QMouseEvent held(QEvent::MouseMove, QPointF(column, 0), screen.mapToGlobal(QPointF(column, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&screen, &held);
    }
    EXPECT_FALSE(screen.isMaximized());
    EXPECT_FALSE(menus.MenüShow->isEnabled());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
