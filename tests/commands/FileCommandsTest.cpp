#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "commands/MenuChoice.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/window/PropertiesSheet.h"
#include "support/ScreenStates.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Gone =
    QStringLiteral("Die Datei ist noch geöffnet, sie ist schreibgeschützt oder sie existiert nicht.");
const QString NotAnswered = QStringLiteral("Der Datenträger hat nicht geantwortet.");

}  // namespace

// The file panel's menus with real files in a scratch folder: a click picks
// a file, a right click opens the menu, a click on the item runs it.
class FileCommands : public TolvendiTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
    Form2& menus = platform::loaded<Form2>();

    FileCommands() {
        resetDocument(s, scratch());
        s.show();
        s.LabelOpen_Click();
    }
    ~FileCommands() override { s.Command2_Click(); }

    QString file(const QString& relative) {
        const QString path = scratchFile(relative);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, "Inhalt");
        return path;
    }

    void showFolder(const QString& folder) {
        s.Dir1->setPath(folder);
        s.File1->Refresh();
    }

    int rowOf(const QString& name) const {
        for (int k = 0; k < s.File1->ListCount(); ++k)
            if (s.File1->List(k) == name)
                return k;
        return -1;
    }
    bool listed(const QString& name) const { return rowOf(name) >= 0; }
    bool folderListed(const QString& path) const {
        for (int k = 0; k < s.Dir1->ListCount(); ++k)
            if (s.Dir1->List(k) == path)
                return true;
        return false;
    }

    QPoint centreOfRow(int row) const {
        return s.File1->visualRect(s.File1->model()->index(row, 0)).center();
    }
    void clickFile(const QString& name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(s.File1->viewport(), Qt::LeftButton, {}, centreOfRow(row));
        ASSERT_EQ(s.File1->FileName(), name);
    }
    // A right click on the list's first row, which leaves the selection as it is.
    void rightClickFileList() {
        QTest::mouseClick(s.File1->viewport(), Qt::RightButton, {}, centreOfRow(0));
    }
    QMenu* chooseInFileMenu(QAction* item) { return chooseFromMenu(item, [&] { rightClickFileList(); }); }
    QMenu* chooseInFolderMenu(QAction* item) {
        return chooseFromMenu(item, [&] { menus.NewDir->popup(s.Dir1->mapToGlobal(QPoint(5, 5))); });
    }
};

TEST_F(FileCommands, TheFileMenuNamesTheSelectedFileAndGreysWithoutOne) {
    file(QStringLiteral("brief.txt"));
    file(QStringLiteral("notiz.txt"));
    showFolder(scratch());
    s.File1->setListIndex(-1);
    bool propEnabled = true, deleteEnabled = true, searchEnabled = false, folderEnabled = false;
    const QMenu* menu = withMenu([&] { rightClickFileList(); }, [&](QMenu*) {
        propEnabled = menus.FileProp->isEnabled();
        deleteEnabled = menus.mnuDeleteFile->isEnabled();
        searchEnabled = menus.SearchFile->isEnabled();
        folderEnabled = menus.NewFolder->isEnabled();
    });
    EXPECT_EQ(menu, menus.NewFile);
    EXPECT_FALSE(propEnabled);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_TRUE(searchEnabled);
    EXPECT_TRUE(folderEnabled);
    EXPECT_EQ(menus.FileProp->text(), QStringLiteral("&Eigenschaften"));

    clickFile(QStringLiteral("notiz.txt"));
    withMenu([&] { rightClickFileList(); }, [](QMenu*) {});
    EXPECT_EQ(menus.FileProp->text(), QStringLiteral("&Eigenschaften von notiz.txt"));
    EXPECT_EQ(s.File1->FileName(), QStringLiteral("notiz.txt")) << "the right click on row 0 keeps the selection";
}

TEST_F(FileCommands, DeleteAsksWithNoAsDefaultAndRemovesOnlyOnYes) {
    // "ab/x.txt" must never become "abx.txt", which exists beside it.
    const QString target = file(QStringLiteral("ab/x.txt"));
    const QString neighbour = file(QStringLiteral("abx.txt"));
    showFolder(scratch() + QStringLiteral("/ab"));
    clickFile(QStringLiteral("x.txt"));

    boxes.answer(platform::mb::No);
    EXPECT_EQ(chooseInFileMenu(menus.mnuDeleteFile), menus.NewFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, target + CR + CR + QStringLiteral("Wollen Sie diese Datei wirklich löschen?"));
    EXPECT_EQ(boxes.shown()[0].style, 308);
    EXPECT_EQ(boxes.shown()[0].title, platform::ApplicationTitle);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(listed(QStringLiteral("x.txt")));

    boxes.clear();
    boxes.answer(platform::mb::Yes);
    chooseInFileMenu(menus.mnuDeleteFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(listed(QStringLiteral("x.txt")));
    EXPECT_TRUE(QFile::exists(neighbour));

    // The default answer of the question is No.
    file(QStringLiteral("ab/y.txt"));
    s.File1->Refresh();
    clickFile(QStringLiteral("y.txt"));
    chooseInFileMenu(menus.mnuDeleteFile);
    EXPECT_TRUE(QFile::exists(scratchFile(QStringLiteral("ab/y.txt"))));
}

TEST_F(FileCommands, AFileThatVanishedIsReportedAndStaysListed) {
    const QString path = file(QStringLiteral("weg.txt"));
    showFolder(scratch());
    clickFile(QStringLiteral("weg.txt"));
    QFile::remove(path);
    boxes.answer(platform::mb::Yes);
    chooseInFileMenu(menus.mnuDeleteFile);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("Datei oder Pfad nicht gefunden.") + CR + Gone);
    EXPECT_EQ(boxes.shown()[1].style, 16);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Löschen der Datei"));
    EXPECT_TRUE(listed(QStringLiteral("weg.txt")));
}

// The box of a failed delete says why: a share that did not answer is no
// file that is open, read-only or missing.
TEST_F(FileCommands, AFailedDeleteSaysWhyInItsBox) {
    struct Case {
        QString name;
        bool vanishes;
        const char* hangs;
        QString prompt;
    };
    const Case cases[] = {
        {QStringLiteral("weg.txt"), true, nullptr, QStringLiteral("Datei oder Pfad nicht gefunden.") + CR + Gone},
        {QStringLiteral("haengt.txt"), false, "unlink", QStringLiteral("Datenträger nicht bereit.") + CR + NotAnswered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = file(c.name);
        showFolder(scratch());
        clickFile(c.name);
        if (c.vanishes)
            QFile::remove(path);
        if (c.hangs)
            stuck::stopAt(c.hangs);
        const auto answer = qScopeGuard([] { stuck::reset(); });
        boxes.clear();
        boxes.answer(platform::mb::Yes);
        chooseInFileMenu(menus.mnuDeleteFile);
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[1].prompt, c.prompt);
        EXPECT_EQ(boxes.shown()[1].style, 16);
        EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Löschen der Datei"));
    }
}

TEST_F(FileCommands, AFolderThatStopsAnsweringAfterTheChangeIsTheCommandsFailure) {
    // The change goes through; the list's read of the folder does not
    // answer, so the user is told as for a failed change.
    const QString path = file(QStringLiteral("weg.txt"));
    showFolder(scratch());
    clickFile(QStringLiteral("weg.txt"));
    stuck::stopAt("list folder");
    const auto answer = qScopeGuard([] { stuck::reset(); });

    boxes.answer(platform::mb::Yes);
    chooseInFileMenu(menus.mnuDeleteFile);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("Datenträger nicht bereit.") + CR + NotAnswered);
    EXPECT_EQ(boxes.shown()[1].style, 16);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Löschen der Datei"));
    EXPECT_FALSE(QFile::exists(path));

    boxes.clear();
    boxes.type(QStringLiteral("Neu"));
    chooseInFileMenu(menus.NewFolder);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("Datenträger nicht bereit"));
    EXPECT_EQ(boxes.shown()[1].style, 16);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler"));
    EXPECT_TRUE(QFileInfo(scratchFile(QStringLiteral("Neu"))).isDir());
}

TEST_F(FileCommands, NewFolderMakesTheTypedFolderInTheShownOne) {
    file(QStringLiteral("a.txt"));
    showFolder(scratch());

    boxes.type(QStringLiteral("Neu"));
    chooseInFileMenu(menus.NewFolder);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, platform::ShownBox::Kind::Input);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Bitte geben Sie den Ordnernamen an, den Sie in ") + scratch()
                                           + QStringLiteral(" erstellen wollen."));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Neuen Ordner erstellen"));
    EXPECT_TRUE(QFileInfo(scratchFile(QStringLiteral("Neu"))).isDir());
    EXPECT_TRUE(folderListed(scratchFile(QStringLiteral("Neu"))));

    // The folder list's menu gives the same box; a trailing blank is kept.
    boxes.clear();
    boxes.type(QStringLiteral("Alt "));
    EXPECT_EQ(chooseInFolderMenu(menus.NewDirectory), menus.NewDir);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Neuen Ordner erstellen"));
    EXPECT_TRUE(QFileInfo(scratchFile(QStringLiteral("Alt "))).isDir());

    // Cancel makes nothing and asks nothing more.
    boxes.clear();
    const QStringList before = QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    chooseInFolderMenu(menus.NewDirectory);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(FileCommands, NamesThatExistOrLeaveTheFolderAreRefused) {
    QDir(scratch()).mkdir(QStringLiteral("x"));
    file(QStringLiteral("a.txt"));
    showFolder(scratch());
    const QString invalid = QStringLiteral("Ungültiger Ordnername! Ein Ordnername darf weder \".\" noch \"..\" sein "
                                           "und weder \"/\" noch ein Nullzeichen enthalten.");
    struct Case {
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("x"), QStringLiteral("Eine Datei oder ein Ordner dieses Namens existiert bereits")},
        {QStringLiteral("x/y"), invalid},
        {QStringLiteral("."), invalid},
        {QStringLiteral(".."), invalid},
        {QStringLiteral("../raus"), invalid},
        {QStringLiteral("/tmp"), invalid},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), invalid},
    };
    const QStringList before = QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes.clear();
        boxes.type(c.typed);
        chooseInFileMenu(menus.NewFolder);
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[1].prompt, c.message);
        EXPECT_EQ(boxes.shown()[1].style, 16);
        EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler"));
    }
    EXPECT_EQ(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_FALSE(QFileInfo::exists(scratchFile(QStringLiteral("x/y"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(scratch()).dir().filePath(QStringLiteral("raus"))));

    // Dots inside or around a name are harmless.
    for (const QString& name : {QStringLiteral("..."), QStringLiteral("a..b"), QStringLiteral(".versteckt"),
                                QStringLiteral("Ende..")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.clear();
        boxes.type(name);
        chooseInFileMenu(menus.NewFolder);
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(QFileInfo(scratchFile(name)).isDir());
    }
}

TEST_F(FileCommands, PropertiesShowTheSelectedFile) {
    platform::properties::useBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("tolvendi-no-bus")));
    file(QStringLiteral("ab/x.txt"));
    showFolder(scratch() + QStringLiteral("/ab"));
    clickFile(QStringLiteral("x.txt"));
    chooseInFileMenu(menus.FileProp);
    const QList<QDialog*> sheets = s.findChildren<QDialog*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->windowTitle(), QStringLiteral("Eigenschaften von x.txt"));
    EXPECT_EQ(sheets[0]->findChild<QLabel*>(QStringLiteral("location"))->text(), scratch() + QStringLiteral("/ab"));
    EXPECT_TRUE(boxes.shown().empty());
    delete sheets[0];
    platform::properties::useSessionBus();
    QDBusConnection::disconnectFromBus(QStringLiteral("tolvendi-no-bus"));
}

// Names that are bytes and not UTF-8, as a Linux folder may hold them: the
// command must reach the file of these bytes, never its lossy twin.
TEST_F(FileCommands, EachCommandReachesTheFileOfTheSelectedBytes) {
    platform::properties::useBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("tolvendi-no-bus")));
    const QByteArray latin1("x\xE4.txt"), twin("x\xEF\xBF\xBD.txt"), newline("zeile\nzwei.txt");
    for (const QByteArray& folder : {QByteArray("utf8"), QByteArray("ordner\xE9")}) {
        SCOPED_TRACE(folder.toHex().toStdString());
        const QByteArray raw = platform::nativePath(scratch()) + '/' + folder;
        ASSERT_EQ(::mkdir(raw.constData(), 0777), 0);
        const auto make = [&](const QByteArray& name, const QByteArray& content) {
            const int fd = ::open((raw + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
            ::close(fd);
        };
        const auto inode = [&](const QByteArray& name) -> ino_t {
            struct stat st;
            return ::lstat((raw + '/' + name).constData(), &st) == 0 ? st.st_ino : 0;
        };
        make(latin1, "1");
        make(twin, "22");
        make(newline, "333");
        const ino_t twinInode = inode(twin), newlineInode = inode(newline);
        const QString shown = platform::pathFromNative(raw);
        showFolder(shown);

        // The sheet describes the selected file.
        boxes.clear();
        clickFile(platform::pathFromNative(latin1));
        chooseInFileMenu(menus.FileProp);
        QList<QDialog*> sheets = s.findChildren<QDialog*>();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0]->findChild<QLabel*>(QStringLiteral("size"))->text(), QStringLiteral("1 Byte"));
        EXPECT_EQ(sheets[0]->findChild<QLabel*>(QStringLiteral("location"))->text(), shown);
        delete sheets[0];

        // Delete removes that file alone.
        boxes.answer(platform::mb::Yes);
        chooseInFileMenu(menus.mnuDeleteFile);
        ASSERT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().prompt.toStdString();
        EXPECT_EQ(inode(latin1), ino_t(0));
        EXPECT_EQ(inode(twin), twinInode);
        EXPECT_EQ(inode(newline), newlineInode);

        boxes.clear();
        clickFile(platform::pathFromNative(newline));
        boxes.answer(platform::mb::Yes);
        chooseInFileMenu(menus.mnuDeleteFile);
        EXPECT_EQ(inode(newline), ino_t(0));
        EXPECT_EQ(inode(twin), twinInode);

        // A new folder goes into the shown folder.
        boxes.clear();
        boxes.type(QStringLiteral("Neu"));
        chooseInFileMenu(menus.NewFolder);
        ASSERT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().prompt.toStdString();
        struct stat st;
        EXPECT_EQ(::stat((raw + "/Neu").constData(), &st), 0);
        EXPECT_TRUE(folderListed(shown + QStringLiteral("/Neu")));
    }
    platform::properties::useSessionBus();
    QDBusConnection::disconnectFromBus(QStringLiteral("tolvendi-no-bus"));
}
