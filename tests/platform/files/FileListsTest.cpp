#include "platform/files/FileLists.h"
#include "platform/files/WatchedCalls.h"

#include "support/FailureNumber.h"
#include "platform/window/Form.h"
#include "platform/files/NativePath.h"
#include "platform/text/TextCase.h"
#include "platform/files/TextFile.h"
#include "support/FolderFaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

QStringList listed(const FileListBox& box) {
    QStringList names;
    for (int i = 0; i < box.ListCount(); ++i)
        names << box.List(i);
    return names;
}

// What a folder that does not answer waits at: readers pass only once the
// test opens it (or after a minute, so that a thread waiting there ends).
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
        ++answered_;
    }
    // Waits at most 5 s until `count` readers came; how many did.
    int waitEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_ >= count; });
        return entered_;
    }
    // Lets every reader pass; how many had passed before.
    int open() {
        int answered = 0;
        {
            std::lock_guard lock(mutex_);
            answered = answered_;
            open_ = true;
        }
        changed_.notify_all();
        return answered;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int entered_ = 0;
    int answered_ = 0;
};

// Puts a reader in place for one test and the real one back afterwards.
struct ReaderScope {
    explicit ReaderScope(folders::Reader reader, int timeoutMs = folders::timeout()) : oldTimeout(folders::timeout()) {
        folders::setReader(std::move(reader));
        folders::setTimeout(timeoutMs);
    }
    ~ReaderScope() {
        folders::setReader({});
        folders::setTimeout(oldTimeout);
    }
    int oldTimeout;
};

}  // namespace

TEST(FilePatterns, MatchLikeWindows) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Brief.txt", "*.txt", true},     {"BRIEF.TXT", "*.txt", true},   {"brief.Txt", "*.TXT", true},
        {"brief.txt.bak", "*.txt", false}, {"a.htm", "*.htm;*.html", true}, {"a.html", "*.htm;*.html", true},
        {"a.htmx", "*.htm;*.html", false}, {"Makefile", "*.*", true},     {".bashrc", "*.*", true},
        {"x", "*", true},                 {"a1.log", "a?.log", true},     {"a12.log", "a?.log", false},
        {"a.log", "*.txt; *.log", true},  {"a.log", "", false},           {"a.log", ";;", false},
        {"straße.txt", "STRAßE.*", true}, {"notes", "*.", false},         {"notes.", "*.", true},
        {"Textdateien (*.txt)", "Textdateien (*.txt)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folders::matchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
            << c.name << " / " << c.pattern;
}

TEST(FolderPaths, NormalFormResolvesStepsAndKeepsNamesThatOnlyLookLikeThem) {
    struct Case {
        const char* path;
        const char* normal;
    } cases[] = {
        {"/", "/"},           {"/a/b", "/a/b"},           {"/a/b/", "/a/b"},         {"/a//b", "/a/b"},
        {"//a", "/a"},        {"/a/./b", "/a/b"},         {"/a/.", "/a"},            {"/a/../b", "/b"},
        {"/a/b/..", "/a"},    {"/a/..", "/"},               {"/./a", "/a"},            {"/a/.hidden", "/a/.hidden"},
        {"/a/..b", "/a/..b"}, {"/a/b.", "/a/b."},         {"/a/b..", "/a/b.."},      {"/a/.../b", "/a/.../b"},
        {"/a/b./c", "/a/b./c"}, {"/caf\xe9/./b", "/caf\xe9/b"}, {"/caf\xe9/b", "/caf\xe9/b"},
    };
    for (const Case& c : cases) {
        // A byte that is not UTF-8 stands in the path as a lone surrogate.
        EXPECT_EQ(folders::normalPath(pathFromNative(c.path)), pathFromNative(c.normal)) << c.path;
    }
    EXPECT_EQ(folders::normalPath(QStringLiteral("a/../b")), QDir::cleanPath(currentFolder() + QStringLiteral("/b")));
}

TEST(Drives, ComeFromTheMountTableWithoutPseudoFileSystems) {
    const QByteArray table =
        "overlay / overlay rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sdb1 /run/media/anna/USB\\040STICK vfat rw 0 0\n"
        "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "server:/export /mnt/nfs nfs4 rw 0 0\n"
        "systemd-1 /mnt/auto autofs rw 0 0\n"
        "/dev/sdc1 /home ext4 rw 0 0\n"
        "garbage\n";
    QStringList points;
    QString homeDevice;
    for (const drives::Mount& m : drives::parseMounts(table)) {
        points << m.mountPoint;
        if (m.mountPoint == u"/home")
            homeDevice = m.device;
    }
    EXPECT_EQ(points, (QStringList{"/", "/home", "/mnt/nfs", "/run/media/anna/USB STICK", "/tmp"}));
    EXPECT_EQ(homeDevice, "/dev/sdc1");  // the later mount hides the earlier

    EXPECT_EQ(drives::driveOf("/home/anna/Brief.txt", points), "/home");
    EXPECT_EQ(drives::driveOf("/homework/x", points), "/");
    EXPECT_EQ(drives::driveOf("/run/media/anna/USB STICK", points), "/run/media/anna/USB STICK");
    EXPECT_EQ(drives::driveOf("/usr", points), "/");
}

TEST(Drives, TheRealTableAlwaysHoldsTheRoot) {
    bool root = false;
    for (const drives::Mount& m : drives::mounted())
        root = root || m.mountPoint == u"/";
    EXPECT_TRUE(root);
}

class FileListsTest : public TolvendiTest {
protected:
    void SetUp() override {
        for (const char* name : {"b.txt", "A.txt", "c.TXT", "notes", ".hidden", "page.htm", "page.html", "run.log"})
            writeFile(scratchFile(name), "x");
        QDir(scratch()).mkpath("sub/deeper");
        QDir(scratch()).mkpath("Beta");
        QDir(scratch()).mkpath("alpha");
        QFile::link(scratchFile("A.txt"), scratchFile("link.txt"));
        QFile::link(scratchFile("missing"), scratchFile("broken.txt"));
        ::mkfifo(QFile::encodeName(scratchFile("pipe.txt")).constData(), 0600);
    }
};

TEST_F(FileListsTest, FileListShowsMatchingRegularFilesSortedWithoutRegardToCase) {
    FileListBox box;
    QSignalSpy paths(&box, &FileListBox::PathChange);
    QSignalSpy patterns(&box, &FileListBox::PatternChange);
    box.setPath(scratch());
    EXPECT_EQ(paths.count(), 1);
    EXPECT_EQ(box.Pattern(), "*.*");
    // Links to files count as files; broken links, pipes and folders do not.
    EXPECT_EQ(listed(box), (QStringList{".hidden", "A.txt", "b.txt", "c.TXT", "link.txt", "notes", "page.htm",
                                        "page.html", "run.log"}));

    box.setPattern("*.txt");
    EXPECT_EQ(listed(box), (QStringList{"A.txt", "b.txt", "c.TXT", "link.txt"}));
    box.setPattern("*.htm;*.html");
    EXPECT_EQ(listed(box), (QStringList{"page.htm", "page.html"}));
    EXPECT_EQ(patterns.count(), 2);
    box.setPattern("*.htm;*.html");
    EXPECT_EQ(patterns.count(), 2);  // the same value is no change

    EXPECT_EQ(failureNumber([&] { box.setPattern("../*"); }), error::InvalidPropertyValue);
    EXPECT_EQ(box.Pattern(), "*.htm;*.html");

    box.setPath(scratch() + "/.");
    EXPECT_EQ(paths.count(), 1);
}

TEST_F(FileListsTest, FileListFailuresLeaveOrReportTheFolder) {
    FileListBox box;
    box.setPath(scratch());
    QSignalSpy paths(&box, &FileListBox::PathChange);

    EXPECT_EQ(failureNumber([&] { box.setPath(scratchFile("nowhere")); }), error::PathNotFound);
    EXPECT_EQ(failureNumber([&] { box.setPath(scratchFile("notes")); }), error::PathNotFound);
    EXPECT_EQ(box.Path(), scratch());
    EXPECT_EQ(paths.count(), 0);

    // A folder that cannot be read is shown empty, and the caller hears of it.
    const QString locked = scratchFile("sub");
    ReaderScope scope([locked](const QString& path) {
        if (path != locked)
            return folders::readFolder(path);
        folders::Listing refused;
        refused.error = error::PermissionDenied;
        refused.reason = errorDescription(error::PermissionDenied);
        return refused;
    });
    EXPECT_EQ(failureNumber([&] { box.setPath(locked); }), error::PermissionDenied);
    EXPECT_EQ(box.Path(), locked);
    EXPECT_EQ(box.ListCount(), 0);
    EXPECT_EQ(paths.count(), 1);
}

TEST_F(FileListsTest, AFolderThatDoesNotAnswerFailsInsteadOfFreezing) {
    const auto gate = std::make_shared<Gate>();
    ReaderScope scope(
        [gate](const QString& path) {
            gate->pass();
            return folders::readFolder(path);
        },
        50);
    // The windows stay painted while a list waits, as for every watched call.
    int paints = 0;
    platform::watched::setWhileWaiting([&] { ++paints; });
    const auto noPainting = qScopeGuard([] { platform::watched::setWhileWaiting({}); });
    FileListBox files;
    DirListBox folders;
    const QString start = folders.Path();
    EXPECT_EQ(failureNumber([&] { files.setPath(scratch()); }), error::DiskNotReady);
    EXPECT_EQ(failureNumber([&] { folders.setPath(scratch()); }), error::DiskNotReady);
    EXPECT_EQ(gate->open(), 0) << "a list waited for the folder's answer";
    EXPECT_GT(paints, 0) << "the windows were not painted while a list waited";
    EXPECT_NE(files.Path(), scratch());
    EXPECT_EQ(folders.Path(), start);
}

TEST_F(FileListsTest, FileListChoiceRaisesClickOnlyOnANewValue) {
    FileListBox box;
    box.setPath(scratch());
    QSignalSpy clicks(&box, &FileListBox::Click);
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.FileName(), "");

    box.setListIndex(1);
    EXPECT_EQ(box.FileName(), "A.txt");
    box.setListIndex(1);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(failureNumber([&] { box.setListIndex(box.ListCount()); }), error::InvalidPropertyValue);
    EXPECT_EQ(failureNumber([&] { box.List(-1); }), error::InvalidArrayIndex);

    // A full path moves the list to its folder and chooses the file.
    writeFile(scratchFile("sub/inner.txt"), "y");
    box.setFileName(scratchFile("sub/inner.txt"));
    EXPECT_EQ(box.Path(), scratchFile("sub"));
    EXPECT_EQ(box.FileName(), "inner.txt");
    EXPECT_EQ(clicks.count(), 2);

    // A wildcard name is a pattern.
    box.setFileName("*.log");
    EXPECT_EQ(box.Pattern(), "*.log");

    // Refresh sees new files and keeps the choice.
    box.setPath(scratch());
    box.setPattern("*.*");
    box.setFileName("run.log");
    writeFile(scratchFile("aaa.txt"), "z");
    box.Refresh();
    EXPECT_EQ(box.List(0), ".hidden");
    EXPECT_EQ(box.List(2), "aaa.txt");
    EXPECT_EQ(box.FileName(), "run.log");
}

TEST_F(FileListsTest, MouseGivesMouseDownClickThenDoubleClick) {
    FileListBox box;
    box.resize(200, 300);
    box.setPath(scratch());
    box.setPattern("*.txt");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, WaitMs));

    QStringList events;
    QObject::connect(&box, &FileListBox::MouseDown, [&](int button, int, double, double) {
        events << QString("down%1").arg(button);
    });
    QObject::connect(&box, &FileListBox::Click, [&] { events << "click:" + box.FileName(); });
    QObject::connect(&box, &FileListBox::DblClick, [&] { events << "dbl:" + box.FileName(); });

    const QPoint second = box.visualRect(box.model()->index(1, 0)).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(events, (QStringList{"down1", "click:b.txt"}));

    events.clear();
    QTest::mouseClick(box.viewport(), Qt::RightButton, {}, box.visualRect(box.model()->index(0, 0)).center());
    EXPECT_EQ(events, (QStringList{"down2"}));  // the right button leaves the choice alone
    EXPECT_EQ(box.FileName(), "b.txt");

    // A double click arrives as press, release, double click, release.
    events.clear();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(events, (QStringList{"down1", "click:b.txt", "dbl:b.txt"}));
}

TEST_F(FileListsTest, FolderListShowsAncestorsAndSortedSubfolders) {
    DirListBox box;
    QSignalSpy changes(&box, &DirListBox::Change);
    box.setPath(scratch());
    EXPECT_EQ(changes.count(), 1);
    box.setPath(scratch() + "/");
    EXPECT_EQ(changes.count(), 1);

    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.List(-1), scratch());
    EXPECT_EQ(box.List(-2), QFileInfo(scratch()).absolutePath());
    QStringList subfolders;
    for (int i = 0; i < box.ListCount(); ++i)
        subfolders << box.List(i);
    EXPECT_EQ(subfolders, (QStringList{scratchFile("alpha"), scratchFile("Beta"), scratchFile("sub")}));
    const int depth = static_cast<int>(scratch().count(u'/'));
    EXPECT_EQ(box.List(-depth - 1), "/");
    EXPECT_EQ(failureNumber([&] { box.List(-depth - 2); }), error::InvalidArrayIndex);

    EXPECT_EQ(failureNumber([&] { box.setPath(scratchFile("nowhere")); }), error::PathNotFound);
    EXPECT_EQ(box.Path(), scratch());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(FileListsTest, FolderListOpensARowOnDoubleClickOrEnter) {
    DirListBox box;
    box.resize(300, 600);
    box.setPath(scratch());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, WaitMs));
    QSignalSpy changes(&box, &DirListBox::Change);
    QSignalSpy clicks(&box, &DirListBox::Click);

    const int subRow = static_cast<int>(scratch().count(u'/')) + 1 + 2;
    const QPoint sub = box.visualRect(box.model()->index(subRow, 0)).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, sub);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(box.ListIndex(), 2);
    EXPECT_EQ(box.Path(), scratch());

    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, sub);
    EXPECT_EQ(box.Path(), scratchFile("sub"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(box.ListCount(), 1);

    box.setListIndex(0);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.Path(), scratchFile("sub/deeper"));
    box.setListIndex(-3);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.Path(), scratch());
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(FileListsTest, DriveListChoosesTheMountThatHoldsAPath) {
    const auto restore = qScopeGuard([] { drives::setMountTableForTests({}); });
    DriveListBox box;
    box.setDrive("/");
    drives::setMountTableForTests("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + QFile::encodeName(scratch()) +
                                  " vfat rw 0 0\nproc /proc proc rw 0 0\n");
    box.Refresh();
    ASSERT_EQ(box.ListCount(), 2);
    box.setDrive("/");
    QSignalSpy changes(&box, &DriveListBox::Change);

    box.setDrive(scratchFile("sub/deeper"));
    EXPECT_EQ(box.Drive(), scratch());
    EXPECT_EQ(changes.count(), 1);
    box.setDrive(scratch());
    EXPECT_EQ(changes.count(), 1);
    box.setDrive("/usr/share");
    EXPECT_EQ(box.Drive(), "/");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(failureNumber([&] { box.setDrive(""); }), error::DeviceUnavailable);
    EXPECT_EQ(failureNumber([&] { box.List(2); }), error::InvalidArrayIndex);

    // A drive that goes away is no longer offered: the drive that holds its
    // place is chosen, without a change.
    box.setDrive(scratch());
    EXPECT_EQ(changes.count(), 3);
    drives::setMountTableForTests("/dev/sda1 / ext4 rw 0 0\n");
    box.Refresh();
    EXPECT_EQ(box.ListCount(), 1);
    EXPECT_EQ(box.Drive(), "/");
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(FileListsTest, AReadAheadGoesDownTheTreeSortedButNotThroughLinks) {
    QFile::link(scratchFile("sub"), scratchFile("zlink"));
    folders::PendingRead read(scratch(), true);
    ASSERT_TRUE(read.wait(WaitMs));
    const folders::Listing top = read.take();
    EXPECT_TRUE(top.sorted);
    EXPECT_EQ(top.folders, (QStringList{"alpha", "Beta", "sub", "zlink"}));
    EXPECT_EQ(top.files.first(4), (QStringList{".hidden", "A.txt", "b.txt", "c.TXT"}));
    EXPECT_EQ(top.fileKeys.first(4), (QStringList{".HIDDEN", "A.TXT", "B.TXT", "C.TXT"}));

    // One read per subfolder in the listing's order; none through the link.
    std::vector<std::optional<folders::PendingRead>> below = read.takeAhead();
    ASSERT_EQ(below.size(), 4u);
    EXPECT_TRUE(below[0] && below[1] && below[2]);
    EXPECT_FALSE(below[3]);
    ASSERT_TRUE(below[2]->wait(5000));
    EXPECT_EQ(below[2]->take().folders, QStringList{"deeper"});
    std::vector<std::optional<folders::PendingRead>> deeper = below[2]->takeAhead();
    ASSERT_EQ(deeper.size(), 1u);
    ASSERT_TRUE(deeper[0] && deeper[0]->wait(5000));
    const folders::Listing last = deeper[0]->take();
    EXPECT_EQ(last.error, 0);
    EXPECT_TRUE(last.folders.isEmpty() && last.files.isEmpty());
    EXPECT_TRUE(deeper[0]->takeAhead().empty());
}

TEST_F(FileListsTest, AListingFromAnotherReaderIsSortedWhereItWasRead) {
    ReaderScope scope([](const QString&) {
        folders::Listing listing;
        listing.files = QStringList{"b.txt", "Über.txt", "A.txt", "a.txt"};
        listing.folders = QStringList{"zeta", "Alpha"};
        return listing;
    });
    const folders::Listing listing = folders::readWithin(scratch(), 5000);
    EXPECT_EQ(listing.files, (QStringList{"A.txt", "a.txt", "b.txt", "Über.txt"}));
    EXPECT_EQ(listing.fileKeys, (QStringList{"A.TXT", "A.TXT", "B.TXT", "ÜBER.TXT"}));
    EXPECT_EQ(listing.folders, (QStringList{"Alpha", "zeta"}));

    FileListBox box;
    box.setPath(scratchFile("sub"));
    box.setPattern("a*");
    EXPECT_EQ(listed(box), (QStringList{"A.txt", "a.txt"}));
}

TEST_F(FileListsTest, AWalksReadsKeepOnlyTheMatchingFilesDownTheTree) {
    // Upper and lower case, letters beyond ASCII, a name that is not UTF-8.
    const QByteArray sub = QFile::encodeName(scratchFile("sub"));
    const QByteArray odd = sub + "/caf\xe9.TXT";
    for (const QByteArray& name : {sub + "/\xc3\x9c" "ber.txt", odd, sub + "/x.txtx", sub + "/deeper/Z.Txt",
                                   sub + "/deeper/\xc3\xa4.log", sub + "/\xc3\xa4\xc3\xb6.t\xc3\xa4t"}) {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QString oddName = pathFromNative(QByteArray("caf\xe9.TXT"));
    const auto walk = [&](const QString& pattern) {
        std::pair<QStringList, QStringList> found;
        folders::PendingRead read(scratchFile("sub"), true, pattern);
        EXPECT_TRUE(read.wait(WaitMs));
        const folders::Listing top = read.take();
        EXPECT_EQ(top.filesMatching, pattern);
        EXPECT_EQ(top.folders, QStringList{"deeper"});
        EXPECT_EQ(top.fileKeys.size(), top.files.size());
        for (qsizetype i = 0; i < top.files.size() && i < top.fileKeys.size(); ++i)
            EXPECT_EQ(top.fileKeys[i], upperCase(top.files[i]));
        found.first = top.files;
        std::vector<std::optional<folders::PendingRead>> below = read.takeAhead();
        EXPECT_TRUE(below.size() == 1 && below[0] && below[0]->wait(5000));
        if (below.size() == 1 && below[0])
            found.second = below[0]->take().files;
        return found;
    };
    EXPECT_EQ(walk("*.txt"), std::make_pair(QStringList{oddName, "Über.txt"}, QStringList{"Z.Txt"}));
    EXPECT_EQ(walk("*ä*").first, QStringList{"äö.tät"});
    EXPECT_EQ(walk("x*;*ÄT").first, (QStringList{"x.txtx", "äö.tät"}));
    EXPECT_EQ(walk("*.*").first, (QStringList{oddName, "x.txtx", "äö.tät", "Über.txt"}));
    EXPECT_EQ(walk("?.*").second, (QStringList{"Z.Txt", "ä.log"}));
    ::unlink(odd.constData());  // the scratch folder's clean-up cannot name it

    // Another reader's listing is filtered where it was read, too.
    ReaderScope scope([](const QString&) {
        folders::Listing listing;
        listing.files = QStringList{"b.txt", "Über.TXT", "c.log"};
        return listing;
    });
    folders::PendingRead read(scratch(), true, "*.txt");
    ASSERT_TRUE(read.wait(WaitMs));
    const folders::Listing listing = read.take();
    EXPECT_EQ(listing.files, (QStringList{"b.txt", "Über.TXT"}));
    EXPECT_EQ(listing.fileKeys, (QStringList{"B.TXT", "ÜBER.TXT"}));
}

TEST_F(FileListsTest, AFileListGivenOnlyOnePatternsFilesReadsAgainForAnother) {
    folders::PendingRead read(scratch(), false, "*.txt");
    ASSERT_TRUE(read.wait(WaitMs));
    const folders::Listing matching = read.take();
    ASSERT_EQ(matching.files, (QStringList{"A.txt", "b.txt", "c.TXT", "link.txt"}));

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        QWidget window;
        FileListBox box(&window);
        if (shown)
            window.show();
        box.setPattern("*.txt");
        box.takeFiles(scratch(), matching);
        EXPECT_EQ(listed(box), matching.files);
        box.setPattern("*.log");
        EXPECT_EQ(listed(box), QStringList{"run.log"});
        if (shown) {
            EXPECT_EQ(box.model()->rowCount(), 1);
        }
        box.setPattern("*.txt");
        EXPECT_EQ(listed(box), matching.files);

        // Taken while another pattern is set, it is not that pattern's list.
        box.setPattern("page.*");
        box.takeFiles(scratch(), matching);
        EXPECT_EQ(listed(box), (QStringList{"page.htm", "page.html"}));
    }
}

TEST_F(FileListsTest, AHurriedReadAheadGoesBeforeTheOthersStillWaiting) {
    // Two hundred slow subfolders fill every reader thread; the first in
    // the folder's order would come last.
    auto calls = std::make_shared<std::pair<std::mutex, QStringList>>();
    ReaderScope scope([calls](const QString& path) {
        folders::Listing listing;
        if (path == QStringLiteral("/virtuell")) {
            listing.folders << QStringLiteral("000schnell");
            for (int i = 0; i < 200; ++i)
                listing.folders << QStringLiteral("langsam%1").arg(i, 3, 10, QChar(u'0'));
            return listing;
        }
        {
            std::lock_guard lock(calls->first);
            calls->second << path;
        }
        if (!path.endsWith(QStringLiteral("schnell")))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return listing;
    });
    folders::PendingRead top(QStringLiteral("/virtuell"), true);
    ASSERT_TRUE(top.wait(WaitMs));
    std::vector<std::optional<folders::PendingRead>> below = top.takeAhead();
    ASSERT_EQ(below.size(), 201u);
    ASSERT_TRUE(below[0]);
    below[0]->hurry();
    ASSERT_TRUE(below[0]->wait(5000));
    std::lock_guard lock(calls->first);
    EXPECT_LT(calls->second.indexOf(QStringLiteral("/virtuell/000schnell")), 150) << calls->second.size();
}

namespace {

// A file system that lists "." and "..", then `entriesLeft` more files,
// "f0", "f1", ..., as getdents64 would, then ends the listing.
std::atomic<long> entriesLeft{0};
std::atomic<long> entriesMade{0};
std::atomic<int> dotsLeft{0};

void listFiles(long count) {
    entriesLeft = count;
    entriesMade = 0;
    dotsLeft = 2;
}

long endlessEntries(int, void* buffer, unsigned long size) {
    long filled = 0;
    for (;;) {
        const bool dot = dotsLeft > 0;
        if (!dot && entriesLeft <= 0)
            return filled;
        char name[32];
        if (dot)
            std::strcpy(name, dotsLeft == 2 ? "." : "..");
        else
            std::snprintf(name, sizeof name, "f%ld", entriesMade.load());
        const auto length = static_cast<long>((offsetof(dirent64, d_name) + std::strlen(name) + 1 + 7) & ~7ul);
        if (filled + length > static_cast<long>(size))
            return filled;
        auto* entry = reinterpret_cast<dirent64*>(static_cast<char*>(buffer) + filled);
        entry->d_ino = 1;
        entry->d_off = 0;
        entry->d_reclen = static_cast<unsigned short>(length);
        entry->d_type = dot ? DT_DIR : DT_REG;
        std::strcpy(entry->d_name, name);
        filled += length;
        if (dot) {
            --dotsLeft;
            continue;
        }
        --entriesLeft;
        ++entriesMade;
    }
}

struct EntryFetchScope {
    // Without a limit, the real one holds.
    explicit EntryFetchScope(std::optional<qsizetype> limit = {}) {
        folders::setEntryFetch(&endlessEntries);
        if (limit)
            folders::setEntryLimit(*limit);
    }
    ~EntryFetchScope() {
        folders::setEntryFetch(nullptr);
        folders::setEntryLimit(folders::EntryLimit);
    }
};

}  // namespace

TEST_F(FileListsTest, AListingLongerThanTheLimitFailsAsNotReady) {
    // A broken file system whose listing never ends stands in as one far
    // longer than the limit.
    const struct {
        const char* name;
        long entries;
        int error;
    } rows[] = {
        {"exactly the limit", 1000, 0},
        {"one more", 1001, error::DiskNotReady},
        {"never ending", 200000, error::DiskNotReady},
    };
    EntryFetchScope scope(1000);
    for (const auto& row : rows) {
        for (const QString& pattern : {QString(), QStringLiteral("*.nie")}) {
            SCOPED_TRACE(std::string(row.name) + " " + pattern.toStdString());
            listFiles(row.entries);
            folders::PendingRead read(scratch(), false, pattern);
            ASSERT_TRUE(read.wait(WaitMs));
            const folders::Listing listing = read.take();
            EXPECT_EQ(listing.error, row.error);
            // One buffer of entries past the limit at most, not the rest.
            EXPECT_LT(entriesMade, 5000) << "the read went on past the limit";
            EXPECT_EQ(listing.files.size(), row.error || !pattern.isEmpty() ? 0 : row.entries);
        }
    }
    listFiles(200000);
    DirListBox folders;
    EXPECT_EQ(failureNumber([&] { folders.setPath(scratchFile("sub")); }), error::DiskNotReady);
}

TEST_F(FileListsTest, AFolderOfTheDocumentedLargestSizeIsReadAndOneMoreNameIsNot) {
    // The figure users are told: 1,048,576 names besides "." and "..".
    const struct {
        long names;
        int error;
    } rows[] = {{1048576, 0}, {1048577, error::DiskNotReady}};
    EntryFetchScope scope;
    for (const auto& row : rows) {
        // Kept names cost time and memory, the count is the same: every row
        // once with a pattern that keeps none, the largest folder once whole.
        for (const QString& pattern : {QStringLiteral("*.nie"), QString()}) {
            if (row.error && pattern.isEmpty())
                continue;
            SCOPED_TRACE(std::to_string(row.names) + " " + pattern.toStdString());
            listFiles(row.names);
            folders::PendingRead read(scratch(), false, pattern);
            ASSERT_TRUE(read.wait(60000));
            const folders::Listing listing = read.take();
            EXPECT_EQ(listing.error, row.error);
            EXPECT_EQ(listing.files.size(), row.error || !pattern.isEmpty() ? 0 : row.names);
        }
    }
}

TEST_F(FileListsTest, ReadsThatNeverAnswerKeepNoThreadFromTheReadsAfterThem) {
    // Folders named "haengt..." answer only when the test ends.
    const auto gate = std::make_shared<Gate>();
    ReaderScope scope([gate](const QString& path) {
        folders::Listing listing;
        if (path == QStringLiteral("/tief")) {
            for (int i = 0; i < 40; ++i)
                listing.folders << QStringLiteral("haengt%1").arg(i, 2, 10, QChar(u'0'));
            return listing;
        }
        if (path.contains(QStringLiteral("haengt")))
            gate->pass();
        return listing;
    });
    const auto enteredReaches = [&](int count) { return gate->waitEntered(count) >= count; };
    const auto openGate = qScopeGuard([&] { gate->open(); });

    // Reads someone waits for, given up one by one once they hang: far more
    // than the pool has threads.
    for (int i = 0; i < 100; ++i) {
        folders::PendingRead read(QStringLiteral("/haengt/%1").arg(i));
        ASSERT_TRUE(enteredReaches(i + 1)) << "hung read " << i << " never began";
    }
    EXPECT_EQ(folders::readWithin(QStringLiteral("/gut"), 5000).error, 0);

    // A walk's reads ahead that hang and are dropped when the walk stops.
    const int before = gate->waitEntered(0);
    {
        folders::PendingRead top(QStringLiteral("/tief"), true);
        ASSERT_TRUE(top.wait(WaitMs));
        std::vector<std::optional<folders::PendingRead>> below = top.takeAhead();
        ASSERT_TRUE(enteredReaches(before + 2));
    }
    folders::PendingRead next(QStringLiteral("/gut"), true);
    EXPECT_TRUE(next.wait(WaitMs)) << "a later walk's read ahead waits behind the hung ones";
}

TEST_F(FileListsTest, AReadGivenUpStopsAndAHungFolderIsNotReadAgainBesideIt) {
    QDir(scratch()).mkpath("haengt");
    QDir(scratch()).mkpath("endlos");
    folderfaults::Scope faults;
    folderfaults::State& fs = folderfaults::state();
    const QString hung = scratchFile("haengt");

    // A folder that hangs keeps the one thread that reads it; every later
    // read, waited for or ahead, is answered at once without another.
    // The program's own limit: the read must have reached the folder when
    // it is given up, however busy the machine.
    EXPECT_EQ(folders::readWithin(hung, 2000).error, error::DiskNotReady);
    ASSERT_EQ(fs.hungReads, 1);
    const long threads = folderfaults::threads();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(folders::readWithin(hung, 5000).error, error::DiskNotReady);
        folders::PendingRead ahead(hung, true);
        ASSERT_TRUE(ahead.wait(WaitMs));
        EXPECT_EQ(ahead.take().error, error::DiskNotReady);
        EXPECT_LT(clock.elapsed(), 1000) << "a later read waited for the hung folder";
    }
    EXPECT_EQ(fs.hungReads, 1);
    EXPECT_LE(folderfaults::threads(), threads);
    EXPECT_EQ(folders::readWithin(scratchFile("sub"), 5000).error, 0);

    // So is a save into it: its listing hangs, and so would the save.
    QElapsedTimer saving;
    saving.start();
    EXPECT_EQ(failureNumber([&] { platform::textfile::save(hung + QStringLiteral("/neu.txt"), "x", {}); }),
              error::DiskNotReady);
    EXPECT_LT(saving.elapsed(), 1000);
    EXPECT_FALSE(QFile::exists(hung + QStringLiteral("/neu.txt")));

    // A read of a listing that never ends stops as soon as it is given up:
    // at most the entries of the fetch under way come after.
    for (int i = 0; i < 20; ++i) {
        long atDrop = 0;
        {
            const long before = fs.endlessEntries;
            folders::PendingRead read(scratchFile("endlos"));
            // Reading, or taking up the last read still on its way back.
            EXPECT_TRUE(QTest::qWaitFor([&] { return fs.endlessEntries > before || read.wait(0); }, WaitMs));
            atDrop = fs.endlessEntries;
        }
        QTest::qWait(60);
        EXPECT_LE(fs.endlessEntries - atDrop, 256) << "the read went on after it was given up";
    }
    EXPECT_LE(folderfaults::threads(), threads + 3);
}

TEST_F(FileListsTest, AReadGivenUpByAStopLeavesItsFolderReadableAtOnce) {
    // Ten folders on a slow share, each holding one file: a walk is stopped
    // while it reads them and another read of each begins at once, before
    // the share has answered the stopped walk.
    const QString top = scratchFile("teilen");
    for (int i = 0; i < 10; ++i) {
        QDir(scratch()).mkpath(QStringLiteral("teilen/spaet%1").arg(i));
        writeFile(scratchFile(QStringLiteral("teilen/spaet%1/hit.txt").arg(i)), "x");
    }
    const struct {
        const char* again;
        bool ahead;
        const char* pattern;
    } cases[] = {
        {"the same walk again", true, "*.txt"},
        {"a walk for another pattern", true, "*.*"},
        {"a read waited for", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.again);
        folderfaults::Scope faults;
        folderfaults::State& fs = folderfaults::state();
        {
            folders::PendingRead walk(top, true, QStringLiteral("*.txt"));
            ASSERT_TRUE(walk.wait(60000));
            ASSERT_EQ(walk.take().folders.size(), 10);
            const std::vector<std::optional<folders::PendingRead>> below = walk.takeAhead();
            ASSERT_TRUE(QTest::qWaitFor([&] { return fs.lateReads > 0; }, 60000));
        }
        const int underWay = fs.lateReads;
        std::vector<folders::PendingRead> again;
        for (int i = 0; i < 10; ++i)
            again.emplace_back(top + QStringLiteral("/spaet%1").arg(i), c.ahead, QString::fromLatin1(c.pattern));
        folderfaults::letLateAnswer();
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(again[size_t(i)].wait(60000));
            const folders::Listing listing = again[size_t(i)].take();
            EXPECT_EQ(listing.error, 0) << "spaet" << i << " of " << underWay << " under way at the stop";
            EXPECT_EQ(listing.files, QStringList{"hit.txt"}) << "spaet" << i;
        }
        again.clear();
        ASSERT_TRUE(QTest::qWaitFor([] { return folders::readsAhead() == 0; }, 60000));
    }
}

TEST_F(FileListsTest, ListsOfAWindowOpenedAgainShowWhatIsThereNow) {
    const QString stick = scratchFile("sub");
    const QString deeper = scratchFile("sub/deeper");
    const QByteArray rootOnly = "/dev/sda1 / ext4 rw 0 0\n";
    const QByteArray withStick = rootOnly + "/dev/sdb1 " + QFile::encodeName(stick) + " vfat rw 0 0\n";
    const auto restore = qScopeGuard([] { drives::setMountTableForTests({}); });
    drives::setMountTableForTests(withStick);
    struct Window : Form {
        DriveListBox* drive = new DriveListBox(this);
        DirListBox* dir = new DirListBox(this);
        FileListBox* files = new FileListBox(this);
    } window;
    auto reads = std::make_shared<std::atomic<int>>(0);
    ReaderScope counting([reads](const QString& path) {
        ++*reads;
        return folders::readFolder(path);
    });
    const auto drivesListed = [&] {
        QStringList points;
        for (int i = 0; i < window.drive->ListCount(); ++i)
            points << window.drive->List(i);
        return points;
    };
    const auto subfolders = [&] {
        QStringList paths;
        for (int i = 0; i < window.dir->ListCount(); ++i)
            paths << window.dir->List(i);
        return paths;
    };
    const auto reopen = [&] {
        window.Unload();
        window.ensureLoaded();
        window.show();
    };
    QDir(scratch()).mkpath("sub/deeper/tiefer");
    writeFile(scratchFile("sub/deeper/alt.txt"), "x");
    window.ensureLoaded();
    window.show();
    window.drive->setDrive(stick);
    window.dir->setPath(deeper);
    window.files->setPath(deeper);
    ASSERT_EQ(listed(*window.files), QStringList{"alt.txt"});

    // Looked at while the window stays up, the lists read nothing again.
    const int readsWhileUp = *reads;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drivesListed(), (QStringList{"/", stick}));
        EXPECT_EQ(subfolders(), QStringList{deeper + "/tiefer"});
        EXPECT_EQ(listed(*window.files), QStringList{"alt.txt"});
    }
    EXPECT_EQ(*reads, readsWhileUp);

    // Files and folders made and removed while the window was closed.
    ASSERT_TRUE(QFile::remove(scratchFile("sub/deeper/alt.txt")));
    writeFile(scratchFile("sub/deeper/neu.txt"), "x");
    QDir(scratch()).mkpath("sub/deeper/neu");
    reopen();
    EXPECT_EQ(window.dir->Path(), deeper);
    EXPECT_EQ(subfolders(), (QStringList{deeper + "/neu", deeper + "/tiefer"}));
    EXPECT_EQ(listed(*window.files), QStringList{"neu.txt"});

    // The stick pulled, and the folder shown gone: the lists stand on the
    // nearest folder that is there, and say so.
    QSignalSpy folderChanges(window.dir, &DirListBox::Change);
    QSignalSpy fileChanges(window.files, &FileListBox::PathChange);
    QSignalSpy driveChanges(window.drive, &DriveListBox::Change);
    drives::setMountTableForTests(rootOnly);
    ASSERT_TRUE(QDir(deeper).removeRecursively());
    reopen();
    EXPECT_EQ(drivesListed(), QStringList{"/"});
    EXPECT_EQ(window.drive->Drive(), "/");
    EXPECT_EQ(driveChanges.count(), 0);
    EXPECT_EQ(window.dir->Path(), stick);
    EXPECT_EQ(window.files->Path(), stick);
    EXPECT_EQ(folderChanges.count(), 1);
    EXPECT_EQ(fileChanges.count(), 1);
    EXPECT_EQ(subfolders(), QStringList{});

    // Plugged in again, the stick is offered; the drive chosen stays.
    drives::setMountTableForTests(withStick);
    reopen();
    EXPECT_EQ(drivesListed(), (QStringList{"/", stick}));
    EXPECT_EQ(window.drive->Drive(), "/");
    window.Unload();
}
