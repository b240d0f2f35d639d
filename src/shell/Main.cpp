#include "shell/Main.h"

#include "platform/desktop/ComposeTable.h"
#include "platform/system/Failure.h"
#include "platform/desktop/EndSignals.h"
#include "platform/window/EventPump.h"
#include "platform/window/Form.h"
#include "platform/window/MessageBox.h"
#include "platform/text/NumberText.h"
#include "platform/editor/RichEdit.h"
#include "platform/desktop/SessionEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "platform/files/WatchedCalls.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "shell/PreRead.h"
#include "shell/frmSplash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

using platform::runStep;
using platform::testHolds;
namespace twips = platform::twips;
namespace pictures = shell::pictures;

namespace {

void showSplash(frmSplash& splash) {
    AniWaitSetting = settings::read(settings::AniWait);
    SetAnimationDelay(AniWaitSetting);
    splash.Show();
    splash.Timer2->setEnabled(true);
    splash.Label5->show();
    splash.repaint();
    while (!SplashTimeUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    while (twips::Left(splash.Label5) >= 2960) {
        twips::setLeft(splash.Label5, twips::Left(splash.Label5) - 25);
        splash.Picture1->repaint();
        PauseAnimation(0.002);
    }
    if (twips::Left(splash.Label5) != 2960) {
        twips::setLeft(splash.Label5, 2960);
        splash.Picture1->repaint();
    }
    splash.Timer2->setEnabled(false);
}

void setUpMainWindow(frmSplash& splash, MainScreen& m) {
    // Touching the first button loads the main window.
    platform::loaded<MainScreen>();
    for (platform::PictureButton* b : {m.Label3, m.InfoClose, m.LabelOpen, m.Command1, m.Command2, m.LabelSave})
        runStep([&] { b->setBackColor(Qt::black); });
    splash.addProgressMark();
    for (platform::PictureButton* b : {m.LabelClose, m.Image1, m.LabelNew, m.LabelEnde, m.LabelPrint, m.Command3, m.Command4})
        runStep([&] { b->setBackColor(Qt::black); });
    splash.addProgressMark();

    const std::pair<platform::PictureButton*, const platform::ImageList&> first[] = {
        {m.Label3, pictures::ImageHelp()},   {m.InfoClose, pictures::ImageOK()},   {m.LabelOpen, pictures::ImageOpen()},
        {m.Command1, pictures::ImageOK()},   {m.Command2, pictures::ImageCancel()}, {m.LabelSave, pictures::ImageSave()},
        {m.LabelClose, pictures::ImageClose()}, {m.LabelNew, pictures::ImageNew()},
    };
    for (const auto& [button, list] : first)
        runStep([&] { button->setPicture(list.ListImages(1)); });
    splash.addProgressMark();
    const std::pair<platform::PictureButton*, const platform::ImageList&> second[] = {
        {m.LabelEnde, pictures::ImageEnd()},       {m.Image1, pictures::ImageMini()},
        {m.LabelPrint, pictures::ImagePrint()},    {m.Command3, pictures::ImageOK()},
        {m.Command4, pictures::ImageCancel()},     {m.LabelSearch, pictures::ImageSearch()},
        {m.LabelSaveNow, pictures::ImageSaveNow()}, {m.LabelEncode, pictures::ImageEncode()},
    };
    for (const auto& [button, list] : second)
        runStep([&] { button->setPicture(list.ListImages(1)); });
    splash.addProgressMark();

    settings::write(settings::SplashShow, QStringLiteral("0"));
    settings::write(settings::TaskAni, QStringLiteral("0"));

    m.setEndMenuEnabled(false);
    m.setShowMenuEnabled(false);
    splash.addProgressMark();

    splash.addProgressMark();
    const QString font = settings::read(settings::EditorFont);
    const QString size = settings::read(settings::EditorFontSize);
    splash.addProgressMark();
    splash.addProgressMark();

    runStep([&] { m.Text2->setSelFontName(font); });
    runStep([&] { m.Text2->setSelFontSize(settings::fontSizeFromText(size)); });
    runStep([&] { m.Text2->setSelBold(false); });
    runStep([&] { m.Text2->setSelItalic(false); });
    runStep([&] { m.Text2->setSelStrikeThru(false); });
    splash.addProgressMark();
    runStep([&] { m.Text2->setSelUnderline(false); });
    runStep([&] { m.Text2->setBackColor(ColourSetting(settings::BackColor)); });
    splash.addProgressMark();
    runStep([&] { m.Text2->setSelColor(ColourSetting(settings::ForeColor)); });
}

void enableEndAndShow(MainScreen& m) {
    m.setEndMenuEnabled(true);
    m.setShowMenuEnabled(true);
}

}  // namespace

void ReadAhead(const QString& commandLine, const platform::textfile::Options& options) {
    if (commandLine.isEmpty()) {
        shell::preread::start(commandLine, options);
        return;
    }
    using Ready = std::shared_ptr<platform::RichEdit::Fill>;
    // Scintilla hands out its empty document on the window's thread; there
    // it waits for the splash's first pass through the event loop, so the
    // splash shows as soon as it did.
    const auto make = []() -> std::any {
        return std::make_shared<platform::RichEdit::Fill>(platform::RichEdit::makeFill());
    };
    const auto prepare = [](const platform::textfile::Loaded& loaded, std::any made) -> std::any {
        const Ready* ready = std::any_cast<Ready>(&made);
        if (!ready || !*ready || !(*ready)->fillWhole(loaded.utf8))
            return {};
        return *ready;
    };
    shell::preread::start(commandLine, options, prepare, make);
}

void Main(const QString& commandLine) {
    // While a file-system call is waited for, the windows stay painted.
    platform::watched::setWhileWaiting([] { platform::events::keepPainted(); });
    platform::keepComposeTableInMemory();
    platform::settings::setRefusalNotice([](const QString& path, platform::settings::Refusal why) {
        const QString reason = why == platform::settings::Refusal::TooLarge
            ? QStringLiteral("Die Einstellungen werden weder gelesen noch gespeichert, denn die Datei ist zu groß (über 64 MB).")
            : QStringLiteral("Die Einstellungen können nicht gespeichert werden, denn dies ist keine gewöhnliche Datei.");
        MsgBox(path + QChar(13) + reason + QChar(13) + QChar(13) + QStringLiteral("Tolvendi arbeitet mit den Standardeinstellungen."),
               platform::mb::Exclamation);
    });
    // Once per cause and session: the user must not believe a choice was
    // kept when it was not.
    platform::settings::setWriteFailureNotice([](const QString& path, platform::settings::WriteFailure why) {
        using platform::settings::WriteFailure;
        const QString reason = why == WriteFailure::FolderNotWritable
            ? QStringLiteral("Die Einstellungen können nicht gespeichert werden, denn in den Ordner kann nicht geschrieben werden.")
            : why == WriteFailure::DiskFull
            ? QStringLiteral("Die Einstellungen können nicht gespeichert werden, denn auf dem Datenträger ist kein Platz mehr.")
            : QStringLiteral("Die Einstellungen können nicht gespeichert werden.");
        MsgBox(path + QChar(13) + reason + QChar(13) + QChar(13)
                   + QStringLiteral("Tolvendi behält die Änderungen bis zum Programmende und versucht es erneut."),
               platform::mb::Exclamation);
    });
    frmSplash& splash = platform::instanceOf<frmSplash>();
    showSplash(splash);

    splash.addProgressMark();
    MainScreen& m = platform::instanceOf<MainScreen>();
    setUpMainWindow(splash, m);
    RemoveLeftoversBesideLastFile();
    // An end that comes while a file call waits (a save) lets it finish
    // first: the file is then whole and no temporary is left.
    platform::session::onEnd([&m] { platform::events::whenIdle([&m] { m.SessionEnding(); }); });
    platform::onEndSignal([&m] { platform::events::whenIdle([&m] { m.endBySignal(); }); });

    // The start mode. A setting that is no number makes its test hold.
    // Both settings are converted before a mode is decided: either one that
    // is no number makes the whole test hold.
    const auto modeTest = [](double taskMini) {
        return testHolds([taskMini] {
            const double minStart = SettingNumber(settings::MinStart);
            const double mini = SettingNumber(settings::TaskMini);
            return minStart == 1 && mini == taskMini;
        });
    };
    const bool trayMode = commandLine.isEmpty() && modeTest(1);
    const bool taskbarMode = commandLine.isEmpty() && !trayMode && modeTest(0);

    if (trayMode && platform::TrayIcon::available()) {
        enableEndAndShow(m);
        splash.addProgressMark();
        m.showAndHideMenus();
        splash.Unload();
        return;
    }
    if (!commandLine.isEmpty()) {
        enableEndAndShow(m);
    } else if (trayMode || taskbarMode) {
        // Without a tray the tray mode would strand the window: taskbar instead.
        enableEndAndShow(m);
        splash.addProgressMark();
        runStep([&] {
            if (testHolds([] { return SettingNumber(settings::FullScreen) == 1; })) {
                m.setWindowState(Qt::WindowMaximized);
            } else {
                twips::Move(&m, twips::Left(&m), twips::Top(&m), 9645, 6840);
            }
        });
        splash.addProgressMark();
        platform::taskbar::setShown(true);
        // On X11 a window whose state changed while it was hidden maps as it
        // stands, neither minimised nor maximised, however its state reads:
        // it maps minimised alone, and is maximised under that once shown.
        const Qt::WindowStates underneath = m.windowState() & ~(Qt::WindowMinimized | Qt::WindowActive);
        m.setWindowState(Qt::WindowMinimized);
        m.show();
        if (underneath != Qt::WindowNoState)
            m.setWindowState(underneath | Qt::WindowMinimized);
    }

    splash.addProgressMark();
    m.show();
    m.setEndMenuEnabled(true);
    platform::taskbar::setShown(true);
    splash.addProgressMark();
    m.setShowMenuEnabled(true);
    m.repaint();
    splash.Unload();

    // Settings that did not answer are not a first start: their defaults
    // say nothing of what the user has seen.
    if (!platform::settings::unanswered() && testHolds([] { return SettingNumber(settings::FirstTime) == 0; })) {
        settings::write(settings::FirstTime, QStringLiteral("1"));
        const int answer = MsgBox(QStringLiteral("Willkommen bei Tolvendi für Windows") + QChar(13) + QChar(13)
                                      + QStringLiteral("Möchten Sie jetzt die Readme-Datei lesen?"),
                                  36);
        if (answer == platform::mb::Yes)
            m.RShow();
    }

    if (commandLine.isEmpty())
        return;
    runStep([&] {
        twips::Move(m.DorviBorderVert, twips::Left(m.DorviBorderVert), twips::Height(&m), twips::Width(m.DorviBorderVert),
                    twips::Height(m.DorviBorderVert));
    });
    m.LoadCommand(commandLine);
}
