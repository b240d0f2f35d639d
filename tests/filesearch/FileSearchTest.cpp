#include "filesearch/WinSeek.h"

#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "platform/files/FileLists.h"
#include "platform/files/NativePath.h"
#include "support/FolderFaults.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

QStringList rows(const platform::ListBox& list) {
    QStringList texts;
    for (int i = 0; i < list.ListCount(); ++i)
        texts << list.List(i);
    return texts;
}

}  // namespace

TEST(FoundPathWidths, AFolderAndANameMeasureAsTheirPath) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    filesearch::TextWidths joined(font);
    filesearch::TextWidths parts(font);
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/baum/Ordner1/", "Übersicht12.txt"}, {"/tmp/baum/Ordner1/", "b.TXT"}, {"/", "wurzel.txt"},
        {"/tmp/baum/Ordner2/", "a.txt"},            {"/tmp/baum", "/lose.txt"},     {"/x/", "y/z.txt"},
    };
    for (const auto& [folder, name] : cases) {
        const QString f = QString::fromUtf8(folder), n = QString::fromUtf8(name);
        EXPECT_DOUBLE_EQ(parts.width(f, n), joined.width(f + n)) << folder << name;
        EXPECT_GT(parts.width(f, n), parts.width(n)) << folder << name;
    }
}

// The search window on a small tree the test makes:
//   A.txt b.htm README B/b1.TXT B/page.html C/c.txt C/D/d.txt C/D/x.log
class FileSearch : public ScreenTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
    QString root;

    FileSearch() {
        SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
        root = scratch() + QStringLiteral("/tree");
        for (const char* name : {"A.txt", "b.htm", "README", "B/b1.TXT", "B/page.html", "C/c.txt", "C/D/d.txt",
                                 "C/D/x.log"})
            file(QString::fromLatin1(name), QByteArray("Inhalt von ") + name);
        resetDocument(s, root);
        for (const char* word : {"Datei suchen", "Dateisuche starten", "Dateisuche fertig"})
            sound(QString::fromUtf8(word));
        // The program's limit is for mounts that hang; a busy machine must
        // not meet it on the test's own folders. Tests of the limit set theirs.
        platform::folders::setTimeout(GenerousLimitMs);
    }
    ~FileSearch() override {
        platform::folders::setReader({});
        platform::folders::setTimeout(programLimit);
    }

    static constexpr int GenerousLimitMs = 60'000;
    const int programLimit = platform::folders::timeout();

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = root + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }

    // The window as the folder menu opens it, shown without waiting so that
    // the test can use it.
    WinSeek& open(const QString& folder, const QString& filter = DefaultFileTypeFilter) {
        s.Endungen->setEditText(filter);
        s.Dir1->setPath(folder);
        WinSeek* window = nullptr;
        QTimer::singleShot(0, [&] {
            window = &platform::instanceOf<WinSeek>();
            // Leave the modal loop but keep the window up: hiding ends the
            // loop, showing it again keeps it loaded.
            window->hide();
        });
        platform::loaded<Form2>().SFile->trigger();
        window->show();
        return *window;
    }

    void typePattern(WinSeek& w, const QString& pattern) {
        w.txtSearchSpec->setFocus();
        w.txtSearchSpec->selectAll();
        QTest::keyClick(w.txtSearchSpec, Qt::Key_Delete);
        QTest::keyClicks(w.txtSearchSpec, pattern);
    }

    void clickSearch(WinSeek& w) { QTest::mouseClick(w.cmdSearch, Qt::LeftButton); }

    void doubleClickRow(WinSeek& w, int row) {
        platform::ListBox* list = w.lstFoundFiles;
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(FileSearch, MenuOpensOnThePanelFolderWithTheFilterPattern) {
    struct Case {
        const char* filter;
        const char* pattern;
    } cases[] = {
        {"HTML-Dateien (*.htm;*.html)", "*.htm;*.html"},
        {"Alle Dateien (*.*)", "*.*"},
        {"*.md", "*.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        s.Endungen->setEditText(QString::fromUtf8(c.filter));
        s.Dir1->setPath(root + QStringLiteral("/C"));
        sounds.clear();
        QString pattern, folder, files;
        bool searchEnabled = false;
        QTimer::singleShot(0, [&] {
            WinSeek& w = platform::instanceOf<WinSeek>();
            pattern = w.txtSearchSpec->text();
            folder = w.dirList->Path();
            files = w.filList->Path();
            searchEnabled = w.cmdSearch->isEnabled();
            QTest::keyClick(w.txtSearchSpec, Qt::Key_Escape);
        });
        platform::loaded<Form2>().SearchFile->trigger();
        EXPECT_EQ(pattern, QString::fromUtf8(c.pattern));
        EXPECT_EQ(folder, root + QStringLiteral("/C"));
        EXPECT_EQ(files, root + QStringLiteral("/C"));
        EXPECT_TRUE(searchEnabled);
        EXPECT_FALSE(platform::instanceOf<WinSeek>().isLoaded());
        EXPECT_EQ(sounds.played(), QStringList{sound(QStringLiteral("Datei suchen"))});
    }
}

TEST_F(FileSearch, EachOpeningListsTheDrivesMountedThen) {
    const QByteArray rootOnly = "/dev/sda1 / ext4 rw 0 0\n";
    const QByteArray withStick = rootOnly + "/dev/sdb1 " + QFile::encodeName(root) + " vfat rw 0 0\n";
    const auto restore = qScopeGuard([&] {
        platform::drives::setMountTableForTests({});
        s.Drive1->Refresh();
    });
    // The drives the search window lists when the menu opens it.
    const auto drivesListed = [&] {
        QStringList drives;
        QTimer::singleShot(0, [&] {
            WinSeek& w = platform::instanceOf<WinSeek>();
            for (int i = 0; i < w.drvList->ListCount(); ++i)
                drives << w.drvList->List(i);
            drives << w.drvList->Drive();
            QTest::keyClick(w.txtSearchSpec, Qt::Key_Escape);
        });
        platform::loaded<Form2>().SearchFile->trigger();
        return drives;
    };
    platform::drives::setMountTableForTests(rootOnly);
    s.Drive1->Refresh();
    s.Dir1->setPath(root);
    EXPECT_EQ(drivesListed(), (QStringList{QStringLiteral("/"), QStringLiteral("/")}));

    // A stick is plugged in while the window is closed; the open panel shows it.
    platform::drives::setMountTableForTests(withStick);
    s.Drive1->Refresh();
    s.Drive1->setDrive(root);
    s.Dir1->setPath(root);
    EXPECT_EQ(drivesListed(), (QStringList{QStringLiteral("/"), root, root}));
}

TEST_F(FileSearch, FindsDeepestFirstLastSubfolderFirstFilesAfterFolders) {
    struct Case {
        const char* pattern;
        QStringList found;
    } cases[] = {
        {"*.txt", {"C/D/d.txt", "C/c.txt", "B/b1.TXT", "A.txt"}},
        {"*.TXT", {"C/D/d.txt", "C/c.txt", "B/b1.TXT", "A.txt"}},
        {"*.htm;*.html", {"B/page.html", "b.htm"}},
        {"*.*", {"C/D/d.txt", "C/D/x.log", "C/c.txt", "B/b1.TXT", "B/page.html", "A.txt", "b.htm", "README"}},
        {"r*", {"README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        WinSeek& w = open(root);
        typePattern(w, QString::fromUtf8(c.pattern));
        sounds.clear();
        clickSearch(w);

        QStringList expected;
        for (const QString& name : c.found)
            expected << root + u'/' + name;
        EXPECT_EQ(rows(*w.lstFoundFiles), expected);
        EXPECT_EQ(w.lblCount->text(), u' ' + QString::number(expected.size()));
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Suche abgeschlossen. Klicken Sie doppelt auf einen Dateinamen "
                                                   "um ihn zu\nöffnen."));
        EXPECT_EQ(sounds.played(), (QStringList{sound(QStringLiteral("Dateisuche starten")),
                                                sound(QStringLiteral("Dateisuche fertig"))}));
        EXPECT_EQ(w.Searching, -1);
        EXPECT_EQ(w.SearchDone, 1);
        EXPECT_EQ(w.cmdSearch->text(), QStringLiteral("&Neue Suche"));
        EXPECT_EQ(w.cmdExit->text(), QStringLiteral("Be&enden"));
        EXPECT_TRUE(boxes.shown().empty());

        // A new search goes back to the criteria and the working folder.
        clickSearch(w);
        EXPECT_EQ(w.lstFoundFiles->ListCount(), 0);
        EXPECT_EQ(w.lblCount->text(), QStringLiteral("0"));
        EXPECT_EQ(w.cmdSearch->text(), QStringLiteral("&Suchen"));
        EXPECT_EQ(w.dirList->Path(), QDir::currentPath());
        EXPECT_FALSE(w.Picture1->isHidden());
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        EXPECT_FALSE(w.isLoaded());
    }
}

TEST_F(FileSearch, PatternBoxTakesNoAltLettersAndEmptyDisablesSearch) {
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.t"));
    QTest::keyClick(w.txtSearchSpec, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(w.txtSearchSpec->text(), QStringLiteral("*.t"));
    QTest::keyClick(w.txtSearchSpec, Qt::Key_X);
    EXPECT_EQ(w.txtSearchSpec->text(), QStringLiteral("*.tx"));
    EXPECT_EQ(w.filList->Pattern(), QStringLiteral("*.tx"));
    typePattern(w, {});
    EXPECT_FALSE(w.cmdSearch->isEnabled());
    QTest::keyClick(w.txtSearchSpec, Qt::Key_Return);
    EXPECT_FALSE(w.Picture1->isHidden());
    QTest::keyClicks(w.txtSearchSpec, QStringLiteral("*"));
    EXPECT_TRUE(w.cmdSearch->isEnabled());
    w.Unload();
}

TEST_F(FileSearch, EnterOpensTheHighlightedFolderThenSearchesThere) {
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    w.dirList->setFocus();
    w.dirList->setListIndex(1);  // C
    QTest::keyClick(w.dirList, Qt::Key_Return);
    EXPECT_EQ(w.dirList->Path(), root + QStringLiteral("/C"));
    EXPECT_FALSE(w.Picture1->isHidden());
    QTest::keyClick(w.dirList, Qt::Key_Return);
    EXPECT_EQ(rows(*w.lstFoundFiles), (QStringList{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt")}));
    w.Unload();
}

TEST_F(FileSearch, StopEndsTheWalkAtOnceAndFoundFilesStillOpen) {
    for (int i = 0; i < 20; ++i)
        file(QStringLiteral("C/D/E%1/f.txt").arg(i, 2, 10, QChar(u'0')), "tief");
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    // The stop is pressed once three paths are listed; the folders E00 to
    // E09 answer slowly, so the walk lets the window handle it while it waits.
    platform::folders::setReader([](const QString& path) {
        if (path.contains(QStringLiteral("/E0")))
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return platform::folders::readFolder(path);
    });
    int listedAtStop = -1;
    QObject::connect(w.lstFoundFiles->model(), &QAbstractItemModel::rowsInserted, &w, [&] {
        if (w.lstFoundFiles->ListCount() == 3)
            QMetaObject::invokeMethod(w.cmdExit, [&] {
                listedAtStop = w.lstFoundFiles->ListCount();
                QTest::mouseClick(w.cmdExit, Qt::LeftButton);
            }, Qt::QueuedConnection);
    });
    sounds.clear();
    clickSearch(w);
    platform::folders::setReader({});
    QObject::disconnect(w.lstFoundFiles->model(), nullptr, &w, nullptr);

    const QStringList found = rows(*w.lstFoundFiles);
    ASSERT_GE(found.size(), 3);
    EXPECT_LT(found.size(), 24);
    EXPECT_EQ(found.size(), listedAtStop);
    for (int i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], root + QStringLiteral("/C/D/E%1/f.txt").arg(19 - i, 2, 10, QChar(u'0')));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Suche abgebrochen."));
    EXPECT_EQ(w.Searching, 0);
    EXPECT_EQ(w.SearchDone, 0);
    EXPECT_EQ(sounds.played(), QStringList{sound(QStringLiteral("Dateisuche starten"))});
    EXPECT_EQ(w.cmdSearch->text(), QStringLiteral("&Neue Suche"));

    doubleClickRow(w, 0);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("tief"));
    EXPECT_EQ(s.documentState().CurrentFilePath, found[0]);
}

TEST_F(FileSearch, DoubleClickDuringTheWalkDoesNothing) {
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    std::atomic<int> reads{0};
    int loadedDuringWalk = -1;
    platform::folders::setReader([&](const QString& path) {
        if (++reads == 3) {
            QMetaObject::invokeMethod(w.lstFoundFiles, [&] {
                doubleClickRow(w, 0);
                loadedDuringWalk = w.isLoaded() ? 1 : 0;
            }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return platform::folders::readFolder(path);
    });
    clickSearch(w);
    platform::folders::setReader({});
    EXPECT_EQ(loadedDuringWalk, 1);
    EXPECT_EQ(w.lstFoundFiles->ListCount(), 4);
    EXPECT_TRUE(s.Text2->Text().isEmpty());
    w.Unload();
}

TEST_F(FileSearch, DoubleClickOpensAFoundFileWhoseNameIsNotUtf8) {
    const QByteArray name = QFile::encodeName(root) + "/B/caf\xe9.txt";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "Kaffee", 6), 6);
    ::close(fd);

    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    clickSearch(w);
    const QStringList found = rows(*w.lstFoundFiles);
    const qsizetype row = found.indexOf(platform::pathFromNative(name));
    ASSERT_GE(row, 0) << found.join(u'|').toStdString();

    doubleClickRow(w, static_cast<int>(row));
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("Kaffee"));
    EXPECT_EQ(platform::nativePath(s.documentState().CurrentFilePath), name);
    ::unlink(name.constData());  // the scratch folder's clean-up cannot name it

    // The next opening starts afresh.
    WinSeek& again = open(root);
    EXPECT_EQ(again.lstFoundFiles->ListCount(), 0);
    EXPECT_EQ(again.lblCount->text(), QStringLiteral("0"));
    EXPECT_EQ(again.cmdSearch->text(), QStringLiteral("&Suchen"));
    again.Unload();
}

TEST_F(FileSearch, LinksToFoldersAreNotFollowedSoALoopEnds) {
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + QStringLiteral("/C/D/up")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + QStringLiteral("/B/root")).constData()), 0);
    ASSERT_EQ(::symlink("c.txt", QFile::encodeName(root + QStringLiteral("/C/link.txt")).constData()), 0);
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    clickSearch(w);
    EXPECT_EQ(rows(*w.lstFoundFiles),
              (QStringList{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt"),
                           root + QStringLiteral("/C/link.txt"), root + QStringLiteral("/B/b1.TXT"),
                           root + QStringLiteral("/A.txt")}));
    EXPECT_EQ(w.SearchDone, 1);
    w.Unload();
}

TEST_F(FileSearch, AnUnreadableFolderIsPassedOver) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    file(QStringLiteral("B/locked/secret.txt"), "geheim");
    const QByteArray locked = QFile::encodeName(root + QStringLiteral("/B/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    clickSearch(w);
    ::chmod(locked.constData(), 0755);
    EXPECT_EQ(rows(*w.lstFoundFiles),
              (QStringList{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt"),
                           root + QStringLiteral("/B/b1.TXT"), root + QStringLiteral("/A.txt")}));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(w.SearchDone, 1);
    w.Unload();
}

TEST_F(FileSearch, AFullListStopsTheSearchOnceWithItsMessage) {
    const QString full = QStringLiteral("/virtuell/voll");
    platform::folders::setReader([](const QString& path) {
        platform::folders::Listing listing;
        if (path.startsWith(QStringLiteral("/virtuell")))
            for (int i = 0; i < 33000; ++i)
                listing.files << QStringLiteral("f%1.txt").arg(i, 5, 10, QChar(u'0'));
        return listing;
    });
    WinSeek& w = open(root);
    w.dirList->setPath(full);
    typePattern(w, QStringLiteral("*.txt"));
    sounds.clear();
    clickSearch(w);
    platform::folders::setReader({});

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Das Listenfeld ist voll. Die Suche wird abgebrochen."));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::Critical);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Tolvendi V1.42"));
    EXPECT_EQ(w.lstFoundFiles->ListCount(), 32767);
    EXPECT_EQ(w.lstFoundFiles->List(32766), full + QStringLiteral("/f32766.txt"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral(" 32767"));
    EXPECT_EQ(w.Searching, 0);
    EXPECT_EQ(w.SearchDone, 0);
    EXPECT_EQ(sounds.played(), QStringList{sound(QStringLiteral("Dateisuche starten"))});
    EXPECT_EQ(w.cmdSearch->text(), QStringLiteral("&Neue Suche"));
    w.Unload();
}

TEST_F(FileSearch, EscapeStopsAWalkReadAheadAndTheReadsEnd) {
    // 40 folders of 40 folders, one match in each lower one; every read
    // takes a moment.
    // Held by the reader too: a read under way may end after the test.
    auto counted = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& reads = *counted;
    platform::folders::setReader([counted](const QString& path) {
        ++*counted;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        platform::folders::Listing listing;
        listing.device = 1;
        listing.inode = qHash(path);  // each folder is one of its own
        const int depth = static_cast<int>(path.count(u'/'));
        if (depth <= 3)
            for (int i = 0; i < 40; ++i)
                listing.folders << QStringLiteral("o%1").arg(i, 2, 10, QChar(u'0'));
        else
            listing.files << QStringLiteral("f.txt");
        return listing;
    });
    WinSeek& w = open(root);
    w.dirList->setPath(QStringLiteral("/virtuell/baum"));
    typePattern(w, QStringLiteral("*.txt"));
    int listedAtStop = -1;
    int readsAtStop = -1;
    QObject::connect(w.lstFoundFiles->model(), &QAbstractItemModel::rowsInserted, &w, [&] {
        if (listedAtStop < 0 && w.lstFoundFiles->ListCount() >= 5)
            QMetaObject::invokeMethod(w.cmdExit, [&] {
                listedAtStop = w.lstFoundFiles->ListCount();
                readsAtStop = reads;
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
            }, Qt::QueuedConnection);
    });
    clickSearch(w);
    QObject::disconnect(w.lstFoundFiles->model(), nullptr, &w, nullptr);

    EXPECT_EQ(w.lstFoundFiles->ListCount(), listedAtStop);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Suche abgebrochen."));
    EXPECT_EQ(w.Searching, 0);
    EXPECT_EQ(w.cmdSearch->text(), QStringLiteral("&Neue Suche"));
    // Reads under way finish; none waiting in the queue begins.
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::folders::readsAhead() == 0; }, 60'000));
    platform::folders::setReader({});
    EXPECT_GT(readsAtStop, 0);
    EXPECT_LT(reads, readsAtStop + 200) << readsAtStop;
    EXPECT_LT(reads, 1000);
    w.Unload();
}

TEST_F(FileSearch, AFolderWhoseNameIsNotUtf8IsSearchedWithItsBytes) {
    const QByteArray folder = QFile::encodeName(root) + "/B/ordn\xe9r";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray name = folder + "/innen.txt";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    clickSearch(w);
    ::unlink(name.constData());  // the scratch folder's clean-up cannot name them
    ::rmdir(folder.constData());
    EXPECT_EQ(rows(*w.lstFoundFiles),
              (QStringList{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt"),
                           platform::pathFromNative(name), root + QStringLiteral("/B/b1.TXT"),
                           root + QStringLiteral("/A.txt")}));
    w.Unload();
}

TEST_F(FileSearch, SearchesOverFoldersThatHangOrNeverEndLeaveNoMoreBehindThanOne) {
    // Four folders on a mount that does not answer and one whose listing
    // never ends, beside the tree.
    for (const char* name : {"haengt1", "haengt2", "haengt3", "haengt4", "endlos"})
        QDir(root).mkpath(QString::fromLatin1(name));
    const int waitLimit = platform::folders::timeout();
    platform::folders::setTimeout(100);
    const auto restore = qScopeGuard([&] { platform::folders::setTimeout(waitLimit); });
    folderfaults::Scope faults;
    folderfaults::State& fs = folderfaults::state();

    long threadsAfterOne = 0;
    long residentAfterOne = 0;
    for (int search = 1; search <= 20; ++search) {
        SCOPED_TRACE(search);
        WinSeek& w = open(root);
        typePattern(w, QStringLiteral("*.txt"));
        clickSearch(w);
        EXPECT_EQ(rows(*w.lstFoundFiles),
                  (QStringList{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt"),
                               root + QStringLiteral("/B/b1.TXT"), root + QStringLiteral("/A.txt")}));
        EXPECT_EQ(w.SearchDone, 1);
        w.Unload();
        // The endless folder's read was given up when its time ran out.
        const long entries = fs.endlessEntries;
        QTest::qWait(50);
        EXPECT_LE(fs.endlessEntries - entries, 256) << "a read given up went on reading";
        if (search == 1) {
            threadsAfterOne = folderfaults::threads();
            residentAfterOne = folderfaults::residentKb();
        }
    }
    // Each hung folder was read once, by one thread, in the first search.
    EXPECT_EQ(fs.hungReads, 4);
    const long threadsAfterTwenty = folderfaults::threads();
    EXPECT_LE(threadsAfterTwenty, threadsAfterOne + 5);
    std::printf("threads after 1 search: %ld, after 20: %ld; resident after 1: %ld kB, after 20: %ld kB\n",
                threadsAfterOne, threadsAfterTwenty, residentAfterOne, folderfaults::residentKb());
}

TEST_F(FileSearch, ASearchStartedAgainAtOnceAfterAStopFindsWhatASlowShareHolds) {
    // Ten folders on a share that answers slowly, but within the limit; the
    // first search is stopped while it waits for them, and the next one
    // begins before the share has answered the first.
    QStringList expected{root + QStringLiteral("/C/D/d.txt"), root + QStringLiteral("/C/c.txt"),
                         root + QStringLiteral("/B/b1.TXT"), root + QStringLiteral("/A.txt")};
    for (int i = 0; i < 10; ++i)
        expected << file(QStringLiteral("spaet%1/hit.txt").arg(i), "x");
    expected.sort();
    folderfaults::Scope faults;
    folderfaults::State& fs = folderfaults::state();

    WinSeek& w = open(root);
    typePattern(w, QStringLiteral("*.txt"));
    int underWay = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
        if (underWay == 0 && w.Searching == -1 && fs.lateReads > 0) {
            underWay = fs.lateReads;
            QTest::keyClick(w.cmdExit, Qt::Key_Escape);
        } else if (underWay > 0 && w.Searching == -1 && fs.lateReads > underWay) {
            // The second search has made its reads: the share answers now.
            folderfaults::letLateAnswer();
            watch.stop();
        }
    });
    watch.start();
    clickSearch(w);
    ASSERT_EQ(w.Label1->text(), QStringLiteral("Suche abgebrochen."));
    clickSearch(w);  // Neue Suche: back on the working folder
    w.dirList->setPath(root);
    clickSearch(w);
    watch.stop();

    QStringList found = rows(*w.lstFoundFiles);
    found.sort();
    EXPECT_EQ(found, expected) << underWay << " folders were being read at the stop";
    EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("Suche abgeschlossen."))) << w.Label1->text().toStdString();
    EXPECT_EQ(w.SearchDone, 1);
    w.Unload();
}

TEST_F(FileSearch, AStartFolderGoneSinceIsReportedAndNoFolderAboveItSearched) {
    WinSeek& w = open(root + QStringLiteral("/C"));
    typePattern(w, QStringLiteral("*.txt"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/C")).removeRecursively());
    clickSearch(w);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Pfad nicht gefunden"));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::Critical);
    EXPECT_TRUE(rows(*w.lstFoundFiles).isEmpty());
    EXPECT_FALSE(w.isLoaded());
}
