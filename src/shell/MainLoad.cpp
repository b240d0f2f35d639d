#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/files/TextFile.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "shell/frmSplash.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>

#include <cmath>
#include <limits>

using platform::runStep;
using platform::testHolds;
namespace twips = platform::twips;

namespace {

short shortSetting(const settings::Entry& entry) {
    const double v = std::nearbyint(SettingNumber(entry));
    if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max())
        platform::raise(platform::error::Overflow);
    return static_cast<short>(v);
}

// Appends ".." to the splash's progress line, when the splash is up.
void splashProgress() {
    frmSplash& splash = platform::instanceOf<frmSplash>();
    if (splash.isLoaded())
        splash.addProgressMark();
}

QRectF screenTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return QRectF(twips::fromPixels(r.x()), twips::fromPixels(r.y()), twips::fromPixels(r.width()),
                  twips::fromPixels(r.height()));
}

// A stored position that lies off every screen is pulled onto the nearest one.
QPointF ontoAScreen(QPointF topLeft, double width, double height) {
    const QPoint pixel(twips::toPixels(topLeft.x()), twips::toPixels(topLeft.y()));
    const QRect window(pixel, QSize(twips::toPixels(width), twips::toPixels(height)));
    const QScreen* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (g.intersects(window))
            return topLeft;
        const qint64 dx = std::max({0, g.left() - window.right(), window.left() - g.right()});
        const qint64 dy = std::max({0, g.top() - window.bottom(), window.top() - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    if (!nearest)
        return topLeft;
    const QRect g = nearest->geometry();
    const int x = std::clamp(window.left(), g.left(), std::max(g.left(), g.right() - window.width() + 1));
    const int y = std::clamp(window.top(), g.top(), std::max(g.top(), g.bottom() - window.height() + 1));
    return QPointF(twips::fromPixels(x), twips::fromPixels(y));
}

}  // namespace

void MainScreen::connectHandlers() {
    connectLoadHandlers();
    connectWindowState();
    connectEditorWatch();
    connectKeyTable();
    connectIdleDrawing();
    connectFind();
    connectFilePanelLists();
    connectOpening();
    connectSavingPending();
    connectSavingPanel();
    connectClosing();
    connectHelpPage();
    connectSystemInfo();
    connectOptions();
    connectButtons();
    connectCommands();
    connectEncoding();
    connectTimerSleep();
}

void MainScreen::connectLoadHandlers() {
    SetStashEditor(Text2);
    connect(Timer4, &platform::Timer::Tick, this, &MainScreen::Timer4_Timer);
    connect(Timer2, &platform::Timer::Tick, this, &MainScreen::Timer2_Timer);
}

void MainScreen::Form_Load() {
    splashProgress();
    splashProgress();
    runStep([&] { AddTrayIcon(); });
    splashProgress();
    DocumentFromFile = 0;
    ClearPending();
    resetDocumentFlags();
    ResetSearchDirection();
    RestoreSoundPending = 0;
    splashProgress();
    runStep([&] { MinStartOption = shortSetting(settings::MinStart); });
    runStep([&] { FullScreenOption = shortSetting(settings::FullScreen); });
    Label2->setText(QStringLiteral("DATEI") + QChar(13) + QStringLiteral("INHALT"));
    ButAniValue = settings::read(settings::ButAni);
    TextAniValue = settings::read(settings::TextAni);
    splashProgress();

    // Size: a FullScreen that is no number fails the first test, which then
    // counts as held: the normal size.
    runStep([&] {
        const auto fullScreen = [] { return SettingNumber(settings::FullScreen); };
        if (testHolds([&] { return fullScreen() == 0; })) {
            setWindowState(Qt::WindowNoState);
            twips::Move(this, twips::Left(this), twips::Top(this), 9645, 6840);
        } else if (fullScreen() == 1) {
            setWindowState(Qt::WindowMaximized);
        }
    });
    splashProgress();

    runStep([&] {
        const auto recal = [] { return SettingNumber(settings::RecalLocation); };
        const bool centre = testHolds([&] { return recal() == 0; });
        if (!centre && recal() != 1)
            return;
        splashProgress();
        // The Windows version refused to move a maximised window, so a maximised
        // start kept its normal place wherever it was and lost this mark.
        // The hidden window's normal place is set instead, for the restore.
        const Qt::WindowStates state = windowState();
        setWindowState(Qt::WindowNoState);
        const auto keepState = qScopeGuard([&] { setWindowState(state); });
        const QRectF screen = screenTwips();
        const double centredTop = screen.y() + screen.height() / 2 - twips::Height(this) / 2;
        const double centredLeft = screen.x() + screen.width() / 2 - twips::Width(this) / 2;
        if (centre) {
            twips::Move(this, centredLeft, centredTop);
        } else {
            double top = centredTop;
            double left = centredLeft;
            // A place never stored falls back to the centred one, not to 0.
            const auto stored = [](const settings::Entry& entry, double centred) {
                return SettingNumber(entry.section(), entry.key(), platform::numbers::decimalText(centred));
            };
            runStep([&] { top = stored(settings::LocationTop, centredTop); });
            runStep([&] { left = stored(settings::LocationLeft, centredLeft); });
            const QPointF place = ontoAScreen(QPointF(left, top), twips::Width(this), twips::Height(this));
            twips::Move(this, place.x(), place.y());
        }
    });
    splashProgress();

    if (testHolds([] { return SettingNumber(settings::CloseAni) == 1; }))
        runStep([&] { StartIdleDrawing(); });
    runStep([&] {
        twips::Move(DorviBorderVert, twips::Left(DorviBorderVert), twips::Height(this), twips::Width(DorviBorderVert),
                    twips::Height(DorviBorderVert));
    });
    splashProgress();
}

void MainScreen::Form_Unload(int& cancel) {
    cancel = 1;
    // A second close request while the exit waits in an animation pause or
    // at its question would start a second exit inside the first.
    if (exitRunning())
        return;
    // The tray icon stays when the exit did not end the program: it goes
    // only with the process, or the hidden window could not be reached.
    LabelEnde_Click();
}

void MainScreen::Timer4_Timer() {
    ButAniValue = settings::read(settings::ButAni);
    TextAniValue = settings::read(settings::TextAni);
}

void MainScreen::Timer2_Timer() { platform::sound::sendCommand(QStringLiteral("Close Wave")); }

void MainScreen::RefreshSettingCopies() {
    runStep([&] { BackColorValue = settings::read(settings::BackColor); });
    runStep([&] { ForeColorValue = settings::read(settings::ForeColor); });
}

bool MainScreen::CheckEndSound() {
    const QString path = settings::read(settings::sound::ProgEnd);
    return !path.isEmpty() && platform::textfile::probe(path);
}
