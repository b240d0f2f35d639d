#include "shell/MainScreen.h"

#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "services/Switches.h"
#include "services/Pictures.h"
#include "shell/WindowTrayState.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <algorithm>
#include <limits>

using platform::runStep;
using platform::testHolds;
namespace twips = platform::twips;

namespace {

const QString RestoreWord = QStringLiteral("Wiederherstellen");

// Normal size of the window in twips, as the load handler gives it.
constexpr double NormalWidth = 9645;
constexpr double NormalHeight = 6840;

// A window needs this much of itself on a screen, in pixels, to be grabbed.
constexpr int GrabMargin = 40;

constexpr Qt::WindowStates NotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

bool soundsOn() { return switches::soundsOn(); }

// 0 minimises to the taskbar, anything else hides into the tray; a value
// that is no number minimises to the taskbar.
bool taskMiniIsZero() {
    return testHolds([] { return SettingNumber(settings::TaskMini) == 0; });
}

qint64 squaredDistance(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const qint64 dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

void MainScreen::connectWindowState() {
    windowTray_ = std::make_shared<WindowTrayState>();
    Tray = new platform::TrayIcon(this);
    // A desktop that draws the tray itself asks over the session bus, which
    // a wait's paint step serves: the message waits for the wait's end.
    connect(Tray, &platform::TrayIcon::Message, this,
            [this](int message) { platform::events::whenIdle([this, message] { Tray_Message(message); }); });
    connect(Timer1, &platform::Timer::Tick, this, &MainScreen::Timer1_Timer);
    connect(Image1, &platform::PictureButton::Click, this, &MainScreen::Image1_Click);
}

// A tray the desktop cannot show is simply absent; the program runs on.
void MainScreen::AddTrayIcon() {
    giveTrayItsMenu();
    Tray->add(shell::pictures::ProgramIcons(), QStringLiteral("Tolvendi"));
}

void MainScreen::RemoveTrayIcon() { Tray->remove(); }

// Hiding into a tray that is not there would leave the window unreachable.
bool MainScreen::trayUsable() const { return Tray->isShown() && platform::TrayIcon::available(); }

void MainScreen::Image1_Click() {
    runStep([] { PlayEventSound(QStringLiteral("Minimieren")); });
    if (taskMiniIsZero() || !trayUsable()) {
        // Only after minimising: the resize that minimising causes must not
        // play the restore sound, the one of restoring must.
        runStep([&] { minimiseToTaskbar(); });
        RestoreSoundPending = -1;
        return;
    }
    hideIntoTray();
}

void MainScreen::Minimieren() {
    if (taskMiniIsZero() || !trayUsable()) {
        runStep([&] { minimiseToTaskbar(); });
        return;
    }
    hideIntoTray();
}

// A maximised window keeps that state under the minimised one, as restoring
// from the taskbar expects.
void MainScreen::minimiseToTaskbar() { setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized); }

void MainScreen::hideIntoTray() {
    HiddenInTray = 1;
    runStep([&] { settings::write(settings::KeptLeft, platform::numbers::decimalText(twips::Left(this))); });
    runStep([&] { settings::write(settings::KeptTop, platform::numbers::decimalText(twips::Top(this))); });
    runStep([&] { windowTray_->TrayRestoreHeight = platform::numbers::decimalText(twips::Height(this)); });
    windowTray_->TrayWasMaximized = isMaximized() ? 1 : 0;
    runStep([&] {
        hide();
        platform::taskbar::setShown(false);
    });
}

// The entry comes back before the window: switching the entry of a window
// already shown would unmap it again.
void MainScreen::bringUp() {
    platform::taskbar::setShown(true);
    Show();
    activateWindow();
}

void MainScreen::setShownState(Qt::WindowState state) { setWindowState((windowState() & Qt::WindowActive) | state); }

void MainScreen::ReZoom() {
    runStep([&] { unloadSystemInformation(); });
    runStep([&] { enableTrayMenuEntries(); });

    // Both values are read before they are compared, so a value that is no
    // number fails the test (which then holds) whatever the other one is.
    const auto startMode = [](double minStart, double fullScreen) {
        return [=] {
            const double m = SettingNumber(settings::MinStart);
            const double f = SettingNumber(settings::FullScreen);
            return m == minStart && f == fullScreen;
        };
    };
    if (testHolds(startMode(1, 1))) {
        if (soundsOn())
            runStep([] { PlayEventSound(RestoreWord); });
        runStep([&] {
            setShownState(Qt::WindowMaximized);
            bringUp();
        });
        // The window is up, so it is no longer in the tray, whatever the start mode.
        if (HiddenInTray != 0) {
            HiddenInTray = 0;
            Form_Resize();
        }
        return;
    }
    if (testHolds(startMode(1, 0)) && soundsOn()) {
        if (windowState() & NotNormal)
            runStep([] { PlayEventSound(RestoreWord); });
        runStep([&] {
            setShownState(Qt::WindowNoState);
            bringUp();
        });
    }

    if (HiddenInTray != 1) {
        HiddenInTray = 0;
        runStep([&] {
            if (windowTray_->WindowMaximized == 0)
                setShownState(Qt::WindowNoState);
            else if (windowTray_->WindowMaximized == 1)
                setShownState(Qt::WindowMaximized);
            bringUp();
        });
        return;
    }

    runStep([] { PlayEventSound(RestoreWord); });
    if (windowTray_->TrayWasMaximized == 1) {
        runStep([&] {
            setShownState(Qt::WindowMaximized);
            bringUp();
        });
        HiddenInTray = 0;
        // The resize of maximising may have come while the window still
        // counted as in the tray, which skips the layout.
        Form_Resize();
        return;
    }
    runStep([&] { twips::setHeight(this, platform::numbers::convertedNumber(windowTray_->TrayRestoreHeight)); });
    runStep([&] { twips::setTop(this, SettingNumber(settings::KeptTop)); });
    runStep([&] { twips::setLeft(this, SettingNumber(settings::KeptLeft)); });
    runStep([&] {
        if (testHolds([] { return SettingNumber(settings::FullScreen) == 0; }))
            twips::Move(this, twips::Left(this), twips::Top(this), NormalWidth, NormalHeight);
    });
    pullOntoScreen();
    runStep([&] { bringUp(); });
    Form_Resize();
    HiddenInTray = 0;
    // Run once more now that the window counts as shown: the run before
    // skips the layout, and the size may have changed while it was hidden.
    Form_Resize();
}

// A stored place off every screen (a screen since removed, a changed
// arrangement) is pulled onto the nearest screen.
void MainScreen::pullOntoScreen() {
    const QRect window(twips::toPixels(twips::Left(this)), twips::toPixels(twips::Top(this)),
                       twips::toPixels(twips::Width(this)), twips::toPixels(twips::Height(this)));
    const QScreen* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->geometry().intersected(window);
        if (seen.width() >= std::min(GrabMargin, window.width())
            && seen.height() >= std::min(GrabMargin, window.height()))
            return;
        const qint64 d = squaredDistance(screen->geometry(), window);
        if (d < best) {
            best = d;
            nearest = screen;
        }
    }
    if (!nearest)
        return;
    const QRect area = nearest->availableGeometry();
    const int x = std::clamp(window.left(), area.left(), std::max(area.left(), area.right() + 1 - window.width()));
    const int y = std::clamp(window.top(), area.top(), std::max(area.top(), area.bottom() + 1 - window.height()));
    runStep([&] { twips::Move(this, twips::fromPixels(x), twips::fromPixels(y)); });
}

void MainScreen::Res() {
    setShownState(Qt::WindowNoState);
    activateWindow();
}

// Hidden windows keep their state, so this follows a window in the tray too.
void MainScreen::Timer1_Timer() {
    // It wakes again with the next change of the window's state.
    Timer1->setAsleep(true);
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    if (state & Qt::WindowMaximized)
        windowTray_->WindowMaximized = 1;
    else if (!(state & NotNormal))
        windowTray_->WindowMaximized = 0;
}

// The tray menu's own event loop lets further messages in; they are dropped
// until this one is done.
void MainScreen::Tray_Message(int message) {
    ResetButtonPictures();
    RefreshSettingCopies();
    bool& InTrayCallback = windowTray_->InTrayCallback;
    if (InTrayCallback)
        return;
    InTrayCallback = true;
    if (message == platform::TrayIcon::LeftButtonUp)
        runStep([&] { ReZoom(); });
    else if (message == platform::TrayIcon::RightButtonUp)
        runStep([&] { showTrayMenu(); });
    InTrayCallback = false;
}

