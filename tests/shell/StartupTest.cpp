#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "platform/desktop/CommandLine.h"
#include "platform/window/Form.h"
#include "platform/files/NativePath.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/Main.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "shell/PreRead.h"
#include "shell/frmSplash.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace twips = platform::twips;

class Startup : public TolvendiTest {
protected:
    Startup() {
        SplashTimeUp = false;
        platform::TrayIcon::fakeAvailability(true);
        MainScreen& m = platform::instanceOf<MainScreen>();
        m.hide();
        m.setWindowState(Qt::WindowNoState);
        // The window outlives each test: a document a test before left
        // changed goes without a question.
        m.Text2->clear();
        m.SetUnmodifiedText();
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

// The settings file is a FIFO, a link to an endless file of the system, or
// far too large: the start neither blocks nor aborts nor writes, runs on
// the first-run defaults, and says once why nothing is stored.
TEST_F(Startup, SettingsThatAreNoSettingsFileStartOnDefaultsAndSaySoOnce) {
    const QString notAFile = QStringLiteral("Die Einstellungen können nicht gespeichert werden, denn dies ist keine "
                                            "gewöhnliche Datei.");
    const QString tooLarge = QStringLiteral("Die Einstellungen werden weder gelesen noch gespeichert, denn die Datei "
                                            "ist zu groß (über 64 MB).");
    enum Kind { Fifo, Pagemap, Huge };
    const struct {
        const char* name;
        Kind kind;
        QString reason;
    } cases[] = {
        {"FIFO", Fifo, notAFile},
        {"link to /proc/self/pagemap", Pagemap, notAFile},
        {"65 MiB file", Huge, tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("Tolvendi.ini"));
        const QByteArray path = QFile::encodeName(ini);
        if (c.kind == Fifo) {
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        } else if (c.kind == Pagemap) {
            ASSERT_EQ(::symlink("/proc/self/pagemap", path.constData()), 0);
        } else {
            writeFile(ini, "[Optionen]\nSplashShow=0\nTaskAni=0\n\n[FirstRun]\nFirstTime=1\n\n");
            ASSERT_EQ(::truncate(path.constData(), 65 << 20), 0);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(path.constData(), &before), 0);
        platform::settings::useFolder(folder.path());
        boxes.clear();
        boxes.answer(platform::mb::OK);
        boxes.answer(platform::mb::No);
        Main(QString());
        EXPECT_TRUE(main().isVisible());
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[0].prompt, ini + QChar(13) + c.reason + QStringLiteral("\r\rTolvendi arbeitet mit den Standardeinstellungen."));
        EXPECT_EQ(boxes.shown()[0].style, platform::mb::Exclamation);
        EXPECT_TRUE(boxes.shown()[1].prompt.startsWith(QStringLiteral("Willkommen bei Tolvendi")));
        platform::settings::flush();
        struct stat after {};
        ASSERT_EQ(::lstat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        main().hide();
        platform::settings::useFolder(scratch());
    }
}

// A settings folder on a share that does not answer: the start runs on the
// defaults, which say nothing of a first start, so no greeting stands
// before the window.
TEST_F(Startup, SettingsThatDoNotAnswerStartWithoutTheGreeting) {
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("Tolvendi.ini")), "[FirstRun]\nFirstTime=1\n");
    stuck::stopAt("read");
    platform::settings::useFolder(folder.path());
    boxes.clear();
    Main(QString());
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(platform::settings::unanswered());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt.toStdString();
    stuck::reset();
    main().hide();
    platform::settings::useFolder(scratch());
    EXPECT_FALSE(platform::settings::unanswered());
}

// Settings that cannot be written (here: no room) are told once in a box,
// however often the program tries again in the session.
TEST_F(Startup, SettingsThatCannotBeWrittenAreToldOnce) {
    const QString ini = platform::settings::filePath();
    boxes.answer(platform::mb::No);
    boxes.answer(platform::mb::OK);
    {
        const FileSizeLimit full(0);
        Main(QString());
        EXPECT_TRUE(main().isVisible());
        platform::settings::flush();
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
        platform::settings::flush();
        QCoreApplication::processEvents();
    }
    const QString told = ini + QStringLiteral("\rDie Einstellungen können nicht gespeichert werden, denn auf dem "
                                              "Datenträger ist kein Platz mehr.\r\rTolvendi behält die Änderungen "
                                              "bis zum Programmende und versucht es erneut.");
    EXPECT_EQ(boxes.prompts().count(told), 1) << boxes.prompts().join(u'|').toStdString();
    for (const auto& box : boxes.shown()) {
        if (box.prompt == told) {
            EXPECT_EQ(box.style, platform::mb::Exclamation);
        }
    }
    platform::settings::flush();
    EXPECT_EQ(boxes.prompts().count(told), 1);
    EXPECT_TRUE(readFile(ini).contains("ButAni=25"));
}

// Each cause of a failed settings write is told in its own words; the file
// stays as it was and the change goes with the next write.
TEST_F(Startup, AFailedSettingsWriteIsToldByItsCause) {
    boxes.answer(platform::mb::No);
    Main(QString());
    platform::settings::flush();
    const QString cannot = QStringLiteral("Die Einstellungen können nicht gespeichert werden");
    const QString keeps = QStringLiteral("\r\rTolvendi behält die Änderungen bis zum Programmende und versucht es erneut.");
    const struct {
        const char* what;
        int error;
        QString reason;
    } cases[] = {
        {"no room on the disk", ENOSPC, cannot + QStringLiteral(", denn auf dem Datenträger ist kein Platz mehr.")},
        {"over the quota", EDQUOT, cannot + QStringLiteral(", denn auf dem Datenträger ist kein Platz mehr.")},
        {"past the file-size limit", EFBIG, cannot + QStringLiteral(", denn auf dem Datenträger ist kein Platz mehr.")},
        {"write refused", EACCES, cannot + QStringLiteral(", denn in den Ordner kann nicht geschrieben werden.")},
        {"device failing", EIO, cannot + QStringLiteral(".")},
    };
    const QByteArray old("[Optionen]\nButAni=10\n\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("Tolvendi.ini")), old);
        platform::settings::useFolder(folder.path());
        const QString ini = platform::settings::filePath();
        boxes.clear();

        platform::settings::injectWriteFailure(c.error);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
        platform::settings::flush();
        QCoreApplication::processEvents();

        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, ini + QChar(13) + c.reason + keeps);
        EXPECT_EQ(boxes.shown()[0].style, platform::mb::Exclamation);
        EXPECT_EQ(readFile(ini), old);
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("25"));
        platform::settings::flush();
        EXPECT_EQ(readFile(ini), QByteArray("[Optionen]\nButAni=25\n\n"));
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
    platform::settings::useFolder(scratch());
}

// A save killed mid-way left its temporary file beside the last document:
// the start removes it, but nothing a living writer or someone else owns.
TEST_F(Startup, TheStartRemovesLeftoversOfAKilledSaveBesideTheLastFile) {
    QTemporaryDir folder;
    const QString gone = folder.filePath(QStringLiteral(".tolvendi-999999999-1f2e.tmp"));
    const QString busy = folder.filePath(QStringLiteral(".tolvendi-%1-2a.tmp").arg(::getpid()));
    const QString other = folder.filePath(QStringLiteral(".fremd-999999999-1f2e.tmp"));
    for (const QString& path : {gone, busy, other}) {
        writeFile(path, "halb");
        const struct timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    }
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#1"), folder.filePath(QStringLiteral("brief.txt")));
    boxes.answer(platform::mb::No);
    Main(QString());
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_TRUE(QFile::exists(busy));
    EXPECT_TRUE(QFile::exists(other));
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

// Linux file names are bytes: a name that is not UTF-8, given on the command
// line relative to the working folder, opens the file it names and keeps its
// bytes in the caption, the recent files and the file information.
TEST_F(Startup, ACommandLineNameThatIsNotUtf8OpensThatFile) {
    const QByteArray name("caf\xe9 notiz.txt");
    const QByteArray folder = QFile::encodeName(scratch());
    const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // The scratch folder's own clean-up cannot name it.
    const auto remove = qScopeGuard([&] { ::unlink((folder + '/' + name).constData()); });
    ASSERT_EQ(::write(fd, "Grüße", 7), 7);
    ::close(fd);

    QByteArray before(4096, '\0');
    ASSERT_NE(::getcwd(before.data(), before.size()), nullptr);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    QByteArray argument = name;
    char program[] = "tolvendi";
    char* argv[] = {program, argument.data(), nullptr};
    const QString commandLine = platform::absoluteCommandLinePath(platform::commandLineText(2, argv));
    ASSERT_EQ(::chdir(before.constData()), 0);

    option("SplashShow", "0");
    set(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("1"));
    Main(commandLine);

    const QString path = platform::pathFromNative(folder + '/' + name);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(main().Text2->rawText(), QByteArray("Grüße"));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Tolvendi - ") + path);
    EXPECT_EQ(platform::nativePath(main().windowTitle().mid(11)), folder + '/' + name);
    EXPECT_EQ(main().FInfo->text(), FileInfoText(platform::pathFromNative(name), QStringLiteral("7 Bytes"),
                                                  GeneralDateText(platform::factsOf(path).modified)));

    // Typed to and saved with Alt+S: the same file gets the text.
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main(), WaitMs));
    QWidget* focus = main().focusWidget() ? main().focusWidget() : &main();
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(focus, QStringLiteral("!"));
    QTest::keyClick(focus, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(boxes.shown().empty());
    QFile saved;
    const int back = ::open((folder + '/' + name).constData(), O_RDONLY);
    ASSERT_GE(back, 0);
    ASSERT_TRUE(saved.open(back, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(saved.readAll(), QByteArray("Grüße!"));
    EXPECT_EQ(main().FInfo->text(), FileInfoText(platform::pathFromNative(name), QStringLiteral("8 Bytes"),
                                                  GeneralDateText(platform::factsOf(path).modified)));

    // The recent-files entry is written as the name's bytes and reads back
    // as the same file after a fresh start.
    platform::settings::useFolder(QFileInfo(platform::settings::filePath()).absolutePath());
    const QString recent = GetSetting(QStringLiteral("Dateien"), RecentFileKey(1));
    EXPECT_EQ(platform::nativePath(recent), folder + '/' + name);
    EXPECT_TRUE(readFile(platform::settings::filePath()).contains("#1=" + folder + '/' + name + '\n'));
}

// The file on the command line is laid into the editor's document while the
// splash shows; the editor then holds the file's text exactly as a load
// gives it: unchanged, nothing to undo, typed to and saved as any document.
TEST_F(Startup, ACommandLineFileLaidInAheadIsTheTextAsLoaded) {
    const QString path = scratchFile(QStringLiteral("brief.txt"));
    // Windows-1252 with CR LF, longer than the room left to type in.
    QByteArray bytes;
    for (int line = 0; bytes.size() < 200 * 1024; ++line)
        bytes += "Zeile " + QByteArray::number(line) + " Gr\xF6\xDF" "e\r\n";
    writeFile(path, bytes);
    set(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("1"));
    ReadAhead(path, {});
    Main(path);

    MainScreen& m = main();
    EXPECT_TRUE(boxes.shown().empty());
    // Compared whole; a difference would print a few hundred KB.
    EXPECT_TRUE(m.Text2->rawText() == QString::fromLatin1(bytes).toUtf8());
    EXPECT_TRUE(m.Text2->Text() == QString::fromLatin1(bytes));
    EXPECT_TRUE(m.TextIsUnmodified());
    EXPECT_FALSE(m.Text2->isUndoAvailable());

    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m, WaitMs));
    QWidget* focus = m.focusWidget() ? m.focusWidget() : &m;
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(focus, QStringLiteral("Ende"));
    EXPECT_FALSE(m.TextIsUnmodified());
    QTest::keyClick(focus, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(readFile(path) == bytes + "Ende");
    // Undo takes back the typing, and the load is not a step to undo.
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(m.Text2->Text() == QString::fromLatin1(bytes)) << m.Text2->Text().size() << " units";
}

// The file on the command line is read while the splash shows; what the user
// sees is the file as it is when the open steps reach the load, and a file
// that cannot be read gives its message after the greeting, as before.
TEST_F(Startup, ACommandLineFileReadAheadShowsTheFileAsItIsAtTheLoad) {
    const QString path = scratchFile(QStringLiteral("brief.txt"));
    const struct {
        const char* what;
        QByteArray before, atLoad;
    } cases[] = {
        {"unchanged", "Sehr geehrte Damen\n", "Sehr geehrte Damen\n"},
        {"written meanwhile", "Entwurf\n", "Endfassung mit mehr Text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SplashTimeUp = false;
        platform::Form::unloadAll();
        writeFile(path, c.before);
        ReadAhead(path, {});
        // The read waits for the window's thread to hand it the editor's
        // document, as the splash's wait does.
        while (!shell::preread::ended())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        writeFile(path, c.atLoad);
        boxes.answer(platform::mb::No);
        Main(path);
        EXPECT_EQ(main().Text2->Text(), QString::fromUtf8(c.atLoad).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_EQ(main().windowTitle(), QStringLiteral("Tolvendi - ") + path);
    }

    // The window outlives its unload: start again from the closed screen.
    main().Text2->clear();
    main().documentState().CurrentFilePath.clear();
    main().SetUnmodifiedText();
    SplashTimeUp = false;
    platform::Form::unloadAll();
    set(QStringLiteral("FirstRun"), QStringLiteral("FirstTime"), QStringLiteral("0"));
    QFile::remove(path);
    ReadAhead(path, {});
    boxes.answer(platform::mb::No);
    const std::size_t before = boxes.shown().size();
    Main(path);
    ASSERT_EQ(boxes.shown().size(), before + 2) << qPrintable(boxes.prompts().join(QStringLiteral(" | ")));
    EXPECT_TRUE(boxes.shown()[before].prompt.startsWith(QStringLiteral("Willkommen bei Tolvendi")));
    EXPECT_TRUE(boxes.shown()[before + 1].prompt.contains(QStringLiteral("Die Datei konnte nicht geöffnet werden.")));
    EXPECT_TRUE(main().Text2->isEmpty());
}
