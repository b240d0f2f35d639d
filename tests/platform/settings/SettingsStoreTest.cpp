#include "platform/files/NativePath.h"
#include "platform/text/NumberText.h"
#include "platform/settings/SettingsStore.h"
#include "support/LogicTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <QScopeGuard>

#include <chrono>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace settings = platform::settings;

class SettingsStore : public LogicTest {};

TEST_F(SettingsStore, SectionsAndKeysIgnoreCase) {
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("OKButton"), QStringLiteral("/a/ok.wav"));
    EXPECT_EQ(GetSetting(QStringLiteral("SOUNDS"), QStringLiteral("OkButton")), QStringLiteral("/a/ok.wav"));
    SaveSetting(QStringLiteral("sounds"), QStringLiteral("okbutton"), QStringLiteral("/b/ok.wav"));
    EXPECT_EQ(settings::keys(QStringLiteral("Sounds")), QStringList{QStringLiteral("OKButton")});
    EXPECT_EQ(GetSetting(QStringLiteral("Sounds"), QStringLiteral("OKButton")), QStringLiteral("/b/ok.wav"));
}

TEST_F(SettingsStore, EveryReadNamesItsDefault) {
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QString());
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), QString());
}

// The changes of one burst go to the disk together when the event loop is
// next idle (flush() waits for them there), and read back after a fresh start.
TEST_F(SettingsStore, ABurstIsWrittenOnceWhenIdleAndReadsBack) {
    const QString value = QStringLiteral("C:\\pfad mit = und\r\nZeilen");
    const QString file = settings::filePath();
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#1"), value);
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#2"), QStringLiteral("zwei"));
    EXPECT_FALSE(QFile::exists(file));
    QCoreApplication::processEvents();
    settings::flush();
    EXPECT_EQ(readFile(file), QByteArray("[Dateien]\n#1=C:\\\\pfad mit = und\\r\\nZeilen\n#2=zwei\n\n"));
    settings::useFolder(QFileInfo(file).absolutePath());  // forget memory, read the file again
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#1")), value);

    // Pointing the store elsewhere (as the end of the program does) writes
    // what is pending first.
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#3"), QStringLiteral("drei"));
    settings::useFolder(QFileInfo(file).absolutePath());
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#3")), QStringLiteral("drei"));
}

// The write runs beside the window: the idle burst lands on its own, and a
// burst made while a write is on its way, or a section read into memory
// meanwhile, ends up whole in the file, with no temporary file left over.
TEST_F(SettingsStore, WritesOnTheirWayKeepEveryBurstWhole) {
    QByteArray foreign = "[Fremd]\n";
    for (int i = 0; foreign.size() < 1'000'000; ++i)
        foreign += "Schluessel" + QByteArray::number(i) + "=Wert " + QByteArray::number(i) + '\n';
    const QString file = settings::filePath();
    writeFile(file, foreign);
    settings::useFolder(QFileInfo(file).absolutePath());

    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
    QCoreApplication::processEvents();
    EXPECT_EQ(GetSetting(QStringLiteral("Fremd"), QStringLiteral("Schluessel7")), QStringLiteral("Wert 7"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
    QCoreApplication::processEvents();
    // Without flush() the last burst still reaches the disk.
    QByteArray onDisk;
    for (QDeadlineTimer deadline(30'000); !deadline.hasExpired(); QThread::msleep(5)) {
        onDisk = readFile(file);
        if (onDisk.endsWith("[Optionen]\nButAni=25\nTextAni=5\n\n"))
            break;
    }
    EXPECT_TRUE(onDisk.startsWith(foreign)) << onDisk.left(100).toStdString();
    EXPECT_TRUE(onDisk.endsWith("[Optionen]\nButAni=25\nTextAni=5\n\n")) << onDisk.right(100).toStdString();
    settings::flush();
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tolvendi.ini")});

    settings::useFolder(QFileInfo(file).absolutePath());
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni")), QStringLiteral("5"));
    EXPECT_EQ(settings::keys(QStringLiteral("Fremd")).size(), qsizetype(foreign.count('\n') - 1));
}

// A file name from the disk need not be UTF-8: its bytes are stored as they
// are and read back as the same name.
TEST_F(SettingsStore, BytesThatAreNotUtf8KeepTheirValue) {
    writeFile(settings::filePath(), "[Dateien]\n#1=/tmp/caf\xe9.txt\n");
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    EXPECT_EQ(platform::nativePath(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#1"))),
              QByteArray("/tmp/caf\xe9.txt"));
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#2"), platform::pathFromNative(QByteArray("/tmp/\xff\xfe.txt")));
    settings::flush();
    EXPECT_EQ(readFile(settings::filePath()), QByteArray("[Dateien]\n#1=/tmp/caf\xe9.txt\n#2=/tmp/\xff\xfe.txt\n\n"));
}

TEST_F(SettingsStore, HandEditedFileWithNonNumbersFallsBackToDefaults) {
    writeFile(settings::filePath(),
              "[OPTIONEN]\nButAni=abc\nTextAni=25x\nEditorFontSize=9,75\n\n[sounds]\nFileOpen=/x.wav\nbroken line\n");
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    using platform::numbers::settingNumber;
    EXPECT_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), 10), 10);
    EXPECT_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni")), 100), 25);
    EXPECT_DOUBLE_EQ(settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFontSize")), 10), 9.75);
    EXPECT_EQ(GetSetting(QStringLiteral("Sounds"), QStringLiteral("FILEOPEN")), QStringLiteral("/x.wav"));
}

// The store's file as something other than a regular file: never opened
// (a FIFO would block), never replaced, said once.
TEST_F(SettingsStore, AFileThatIsNotRegularIsNeitherReadNorReplaced) {
    const QString fifo = scratchFile(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = scratchFile(QStringLiteral("ordner"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QString linkTo;  // empty: the settings path itself is the thing
        QString thing;
    };
    const Case cases[] = {
        {"link to a FIFO", fifo, fifo},
        {"link to a folder", folder, folder},
        {"link to a link to a FIFO", scratchFile(QStringLiteral("zwischen")), fifo},
        {"the path is a FIFO", {}, {}},
        {"the path is a folder", {}, {}},
    };
    ASSERT_TRUE(QFile::link(fifo, scratchFile(QStringLiteral("zwischen"))));
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString store = scratchFile(QStringLiteral("store%1").arg(caseNumber++));
        ASSERT_TRUE(QDir().mkpath(store));
        const QString ini = store + QStringLiteral("/Tolvendi.ini");
        if (!c.linkTo.isEmpty())
            ASSERT_TRUE(QFile::link(c.linkTo, ini));
        else if (QString(c.name).contains(QStringLiteral("FIFO")))
            ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(ini));
        QStringList told;
        settings::setRefusalNotice([&](const QString& path, settings::Refusal) { told << path; });
        settings::useFolder(store);
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")), QStringLiteral("10"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("25"));
        EXPECT_TRUE(settings::refused());
        EXPECT_EQ(told, QStringList{ini});
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), !c.linkTo.isEmpty());
        ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        settings::setRefusalNotice({});
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Settings kept in a dotfiles folder: the link stays, its file gets the text.
TEST_F(SettingsStore, ALinkToARegularFileIsWrittenThrough) {
    const QString dotfile = scratchFile(QStringLiteral("dotfiles-tolvendi.ini"));
    writeFile(dotfile, "[Optionen]\nButAni=7\n");
    const QString store = scratchFile(QStringLiteral("store"));
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(QFile::link(dotfile, store + QStringLiteral("/Tolvendi.ini")));
    bool told = false;
    settings::setRefusalNotice([&](const QString&, settings::Refusal) { told = true; });
    settings::useFolder(store);
    EXPECT_EQ(GetSetting(QStringLiteral("optionen"), QStringLiteral("butani")), QStringLiteral("7"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("3"));
    settings::setRefusalNotice({});
    settings::flush();
    EXPECT_FALSE(told);
    EXPECT_FALSE(settings::refused());
    EXPECT_TRUE(QFileInfo(store + QStringLiteral("/Tolvendi.ini")).isSymLink());
    EXPECT_EQ(readFile(dotfile), QByteArray("[Optionen]\nButAni=7\nTextAni=3\n\n"));
}

// A section no change touches is written back as it was, odd lines and
// line ends included, where it was; in one a change touches, the lines
// without a key go and the new key comes at its end.
TEST_F(SettingsStore, SectionsNeverAskedForAreWrittenBackAsTheyWere) {
    writeFile(settings::filePath(), "vorher\n[Fremd]\r\nA=1\r\nkaputt\r\n\r\n[Optionen]\nButAni=3\nx\n[fremd]\nB=\xff");
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("3"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
    settings::flush();
    EXPECT_EQ(readFile(settings::filePath()),
              QByteArray("[Fremd]\nA=1\r\nkaputt\r\n\r\n[Optionen]\nButAni=3\nTextAni=5\n\n[fremd]\nB=\xff\n"));
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    EXPECT_EQ(settings::keys(QStringLiteral("FREMD")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(platform::nativePath(GetSetting(QStringLiteral("Fremd"), QStringLiteral("b"))), QByteArray("\xff"));
}

QByteArray lettersFile(int size) {
    QByteArray text = "[Optionen]\nButAni=10\n\n[Dateien]\n";
    for (int i = 0; text.size() < size; ++i)
        text += "#" + QByteArray::number(i) + "=/home/nutzer/Texte/Brief " + QByteArray::number(i) + ".txt\n";
    return text;
}

// A write that cannot complete leaves the old file as it was, whether the
// disk fills in the middle of the bytes or only at their last write; the
// values stay in memory and reach the disk with the next write that has room.
TEST_F(SettingsStore, AFullDiskLeavesTheOldFileInPlace) {
    const struct {
        const char* what;
        int size;
        rlim_t room;
    } cases[] = {
        {"full at the last write", 2'000, 1'000},
        {"full in the middle", 3'000'000, 1'500'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = scratchFile(QString::number(c.size));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString ini = folder + QStringLiteral("/Tolvendi.ini");
        const QByteArray old = lettersFile(c.size);
        writeFile(ini, old);
        settings::useFolder(folder);
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("10"));
        {
            const FileSizeLimit full(c.room);
            SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
            QCoreApplication::processEvents();
            settings::flush();
            EXPECT_EQ(readFile(ini), old);
            EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("25"));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tolvendi.ini")});
        }
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
        settings::flush();
        settings::useFolder(folder);
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni")), QStringLiteral("25"));
        EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni")), QStringLiteral("5"));
        EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#7")), QStringLiteral("/home/nutzer/Texte/Brief 7.txt"));
        settings::useFolder(scratch());
    }
}

// A write that fails is told once for its cause, on the window's thread,
// whether it ran beside the window or was waited for; the changes are kept
// and written with the next write that succeeds, and its failure is not told
// again.
TEST_F(SettingsStore, AFailedWriteIsToldOnceForItsCause) {
    const QString ini = settings::filePath();
    writeFile(ini, "[Optionen]\nButAni=10\n\n");
    settings::useFolder(QFileInfo(ini).absolutePath());
    std::vector<settings::WriteFailure> told;
    settings::setWriteFailureNotice([&](const QString& path, settings::WriteFailure why) {
        EXPECT_EQ(path, ini);
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        told.push_back(why);
    });
    const auto forget = qScopeGuard([] { settings::setWriteFailureNotice({}); });
    {
        const FileSizeLimit full(4);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
        for (QDeadlineTimer deadline(30'000); told.empty() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(told, std::vector{settings::WriteFailure::DiskFull});
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
        settings::flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), 1u);
        EXPECT_EQ(readFile(ini), QByteArray("[Optionen]\nButAni=10\n\n"));
    }
    settings::flush();
    EXPECT_EQ(readFile(ini), QByteArray("[Optionen]\nButAni=25\nTextAni=5\n\n"));
    EXPECT_EQ(told.size(), 1u);
}

// Another process holds the settings folder's lock and does not let go (a
// stopped instance, a hung tool): a write that is waited for, as at the
// program's end, waits a short while only, then writes without the lock.
TEST_F(SettingsStore, ALockHeldElsewhereHoldsTheEndOnlyBriefly) {
    const QString ini = settings::filePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(ini).absolutePath());
    const int held = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    bool holding = true;
    const auto letGo = [&] {
        if (std::exchange(holding, false))
            ::close(held);
    };
    const auto atEnd = qScopeGuard(letGo);

    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
    QCoreApplication::processEvents();  // a write beside the window that finds the lock held
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
    auto flushed = std::async(std::launch::async, [] { settings::flush(); });
    const bool ended = flushed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    letGo();  // a flush still waiting ends now
    flushed.wait();
    EXPECT_TRUE(ended) << "the write waited for the lock for a minute";
    EXPECT_EQ(readFile(ini), QByteArray("[Optionen]\nButAni=25\nTextAni=5\n\n"));
}

// Temporary files that writes killed mid-way left in the settings folder go
// with the next write there, by the rules of the document saves: only when
// their writer is gone.
TEST_F(SettingsStore, AWriteRemovesTemporariesLeftByAKilledWrite) {
    const QString folder = QFileInfo(settings::filePath()).absolutePath();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString left = QStringLiteral(".tolvendi-%1-3a9f.tmp").arg(child);
    const QString running = QStringLiteral(".tolvendi-%1-3aa0.tmp").arg(::getppid());
    for (const QString& name : {left, running}) {
        const QString path = folder + u'/' + name;
        writeFile(path, QByteArray(100'000, 'x'));
        const struct timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
    settings::flush();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{running, QStringLiteral("Tolvendi.ini")}));
}

// Two instances running at once, each changing its own half of 300 keys
// one write at a time: every change of both is in the file at the end.
TEST_F(SettingsStore, TwoInstancesKeepEachOthersChanges) {
    QByteArray text = "[Optionen]\n";
    for (int i = 0; i < 300; ++i)
        text += "Key" + QByteArray::number(i) + "=alt\n";
    writeFile(settings::filePath(), text);
    const QString folder = QFileInfo(settings::filePath()).absolutePath();
    settings::useFolder(folder);
    EXPECT_EQ(GetSetting(QStringLiteral("Optionen"), QStringLiteral("Key0")), QStringLiteral("alt"));

    QProcess other;
    other.start(QStringLiteral(SETTINGS_INSTANCE),
                {folder, QStringLiteral("zweite"), QStringLiteral("150"), QStringLiteral("300")});
    ASSERT_TRUE(other.waitForReadyRead(30'000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("bereit"));
    other.write("los\n");
    for (int i = 0; i < 150; ++i) {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Key%1").arg(i), QStringLiteral("erste"));
        settings::flush();
    }
    ASSERT_TRUE(other.waitForFinished(60'000));
    ASSERT_EQ(other.exitCode(), 0);

    settings::useFolder(folder);
    QStringList lost;
    for (int i = 0; i < 300; ++i) {
        const QString key = QStringLiteral("Key%1").arg(i);
        if (GetSetting(QStringLiteral("Optionen"), key) != (i < 150 ? QStringLiteral("erste") : QStringLiteral("zweite")))
            lost << key;
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost, the first " << lost.value(0).toStdString();
}

TEST_F(SettingsStore, ManyKeysKeepTheirOrderAndLastValue) {
    QByteArray text = "[Viele]\n";
    for (int i = 0; i < 20000; ++i)
        text += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + "\r\n";
    text += "KEY5=neu\n";
    writeFile(settings::filePath(), text);
    settings::useFolder(QFileInfo(settings::filePath()).absolutePath());
    const QStringList keys = settings::keys(QStringLiteral("viele"));
    ASSERT_EQ(keys.size(), 20000);
    EXPECT_EQ(keys[19999], QStringLiteral("Key19999"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("key5")), QStringLiteral("neu"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("Key6")), QStringLiteral("6"));
    settings::DeleteSetting(QStringLiteral("Viele"), QStringLiteral("Key0"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("Key1")), QStringLiteral("1"));
    EXPECT_EQ(settings::keys(QStringLiteral("Viele")).first(), QStringLiteral("Key1"));
}

// Keys read one at a time from a large section (never read whole): the last
// value, the first spelling; a deleted key stays deleted in memory and on
// disk, and the lines nobody changed are written back as they were.
TEST_F(SettingsStore, KeysOfALargeSectionAreReadAndChangedOneByOne) {
    QByteArray text = "[Viele]\n";
    for (int i = 0; i < 20000; ++i)
        text += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + "\r\n";
    text += "KEY5=neu\nkaputt\n";
    writeFile(settings::filePath(), text);
    const QString folder = QFileInfo(settings::filePath()).absolutePath();
    settings::useFolder(folder);
    EXPECT_EQ(GetSetting(QStringLiteral("viele"), QStringLiteral("key5")), QStringLiteral("neu"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("Key19999")), QStringLiteral("19999"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("Key20000"), QStringLiteral("-")), QStringLiteral("-"));
    settings::DeleteSetting(QStringLiteral("Viele"), QStringLiteral("key7"));
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("Key7"), QStringLiteral("-")), QStringLiteral("-"));
    SaveSetting(QStringLiteral("viele"), QStringLiteral("key5"), QStringLiteral("neuer"));
    SaveSetting(QStringLiteral("Viele"), QStringLiteral("Neu"), QStringLiteral("x"));
    settings::flush();
    const QByteArray onDisk = readFile(settings::filePath());
    EXPECT_TRUE(onDisk.startsWith("[Viele]\nKey0=0\nKey1=1\nKey2=2\nKey3=3\nKey4=4\nKey5=neuer\nKey6=6\nKey8=8\n"))
        << onDisk.left(120).toStdString();
    EXPECT_TRUE(onDisk.endsWith("Key19999=19999\nNeu=x\n\n")) << onDisk.right(60).toStdString();
    const QStringList keys = settings::keys(QStringLiteral("Viele"));
    EXPECT_EQ(keys.size(), 20000);
    EXPECT_FALSE(keys.contains(QStringLiteral("Key7")));
    EXPECT_EQ(keys.last(), QStringLiteral("Neu"));
    settings::useFolder(folder);
    EXPECT_EQ(settings::keys(QStringLiteral("Viele")), keys);
    EXPECT_EQ(GetSetting(QStringLiteral("Viele"), QStringLiteral("KEY5")), QStringLiteral("neuer"));
}

TEST(NumberText, DecimalTextUsesTheLocaleAndFifteenDigits) {
    EXPECT_EQ(platform::numbers::decimalText(1.0009765625), QStringLiteral("1,0009765625"));
    EXPECT_EQ(platform::numbers::decimalText(97.65625), QStringLiteral("97,65625"));
    EXPECT_EQ(platform::numbers::decimalText(2), QStringLiteral("2"));
    EXPECT_EQ(platform::numbers::decimalText(1.0 / 3.0), QStringLiteral("0,333333333333333"));
}
