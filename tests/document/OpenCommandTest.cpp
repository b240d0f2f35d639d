#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "platform/files/FileLists.h"
#include "platform/window/Keys.h"
#include "platform/files/NativePath.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twips = platform::twips;

namespace {

}  // namespace

// The open command, its cancel, the command-line open, the readme and the
// recent-file entries, with real files in a scratch folder.
class OpenCommand : public ScreenTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();

    OpenCommand() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        resetDocument(s, scratch());
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }

    bool panelUp() const {
        return !s.Drive1->isHidden() && !s.Dir1->isHidden() && !s.File1->isHidden() && !s.Command1->isHidden()
               && !s.Command2->isHidden();
    }

    void load(const QString& path) {
        s.LabelOpen_Click();
        s.Dateiname->setText(path);
        s.Command1_Click();
        ASSERT_FALSE(panelUp());
    }
};

TEST_F(OpenCommand, OpensThePanelAndRefusesASecondTime) {
    const QString opening = sound(QStringLiteral("Datei öffnen"));
    const QString offline = sound(QStringLiteral("Button offline"));
    s.setWindowTitle(QStringLiteral("Tolvendi - vorher"));
    s.LabelOpen_Click();

    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(sounds.played(), QStringList{opening});
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
    EXPECT_EQ(s.documentState().CaptionBeforeOpen, QStringLiteral("Tolvendi - vorher"));
    EXPECT_EQ(twips::Left(s.LabelOpen), 720);
    EXPECT_EQ(twips::Top(s.LabelOpen), 960);
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelClose, s.LabelNew, s.Label3, s.LabelSave, s.LabelPrint, s.LabelEnde, s.Text2})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(s.OpenPanelShown, 1);
    EXPECT_EQ(s.PendingOpen, 1);
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, 1);
    EXPECT_EQ(s.File1->Pattern(), QStringLiteral("*.txt"));

    sounds.clear();
    s.LabelOpen_Click();
    EXPECT_EQ(sounds.played(), QStringList{offline});
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, 1);
    EXPECT_EQ(s.documentState().CaptionBeforeOpen, QStringLiteral("Tolvendi - vorher"));
    s.Command2_Click();
}

TEST_F(OpenCommand, ChangedTextIsAskedAboutByItsName) {
    const QString path = file(QStringLiteral("doc.txt"), "Text");
    load(path);
    s.Text2->setText(QStringLiteral("geändert"));
    const int countBefore = MainScreen::DocumentState::OpenCount;

    struct Case {
        QString saveAs, named;
    } cases[] = {{QStringLiteral("/ziel/als.txt"), QStringLiteral("/ziel/als.txt")}, {QString(), path}};
    for (const Case& c : cases) {
        boxes.clear();
        s.documentState().SaveAsPath = c.saveAs;
        boxes.answer(platform::mb::Cancel);
        s.LabelOpen_Click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, c.named + CR + QStringLiteral("wurde geändert.") + CR + CR
                                               + QStringLiteral("Möchten Sie die Änderungen speichern?"));
        EXPECT_EQ(boxes.shown()[0].style, 35);
        // Cancel changes nothing on screen.
        EXPECT_FALSE(panelUp());
        EXPECT_EQ(s.Text2->Text(), QStringLiteral("geändert"));
    }
    EXPECT_EQ(s.PendingOpen, 1);
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, countBefore + 2);
}

TEST_F(OpenCommand, CancelRightAfterStartGoesBackToTheClosedScreen) {
    const QString cancel = sound(QStringLiteral("Abbrechen"));
    s.Text2->hide();
    s.LabelOpen_Click();
    sounds.clear();
    s.Command2_Click();

    EXPECT_EQ(sounds.played(), QStringList{cancel});
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(s.Text2->isHidden());
    EXPECT_EQ(twips::Left(s.LabelOpen), 240);
    EXPECT_EQ(twips::Top(s.LabelOpen), s.ScaleHeight() - 2950);
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3, s.LabelEnde})
        EXPECT_FALSE(w->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelClose, s.LabelPrint, s.LabelSave})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
    EXPECT_TRUE(s.Text2->isEmpty());
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.PendingOpen, 0);
    EXPECT_EQ(s.OpenPanelShown, 0);
}

// Unsaved edits come back with the cancel and are still unsaved.
TEST_F(OpenCommand, CancelGivesBackTheDocumentAndWhetherItWasChanged) {
    const QString path = file(QStringLiteral("doc.txt"), "gespeichert");
    load(path);

    s.LabelOpen_Click();
    s.Command2_Click();
    EXPECT_EQ(s.Text2->rawText(), QByteArray("gespeichert"));
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_FALSE(s.LabelClose->isHidden());
    EXPECT_EQ(twips::Left(s.LabelOpen), 720);

    s.Text2->setText(QStringLiteral("ungesichert"));
    boxes.answer(platform::mb::No);
    s.LabelOpen_Click();
    EXPECT_TRUE(panelUp());
    EXPECT_TRUE(s.Text2->isEmpty());
    s.Command2_Click();
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("ungesichert"));
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_EQ(s.documentState().UnmodifiedText, QByteArray("gespeichert"));
    // Keys reach the cancel too: Esc while the panel is up.
    boxes.answer(platform::mb::No);
    s.LabelOpen_Click();
    int key = platform::keys::Escape, shift = 0;
    s.Form_KeyDown(key, shift);
    EXPECT_FALSE(panelUp());
    EXPECT_FALSE(s.TextIsUnmodified());
}

TEST_F(OpenCommand, CommandLineOpensTheFileWithoutThePanel) {
    const QString path = file(QStringLiteral("start/Notiz.txt"), "vom Start");
    sound(QStringLiteral("Datei öffnen"));
    sound(QStringLiteral("OK"));
    s.LoadCommand(path);

    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(panelUp());
    EXPECT_EQ(s.Text2->rawText(), QByteArray("vom Start"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
    EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), path);
    EXPECT_EQ(s.documentState().CurrentFilePath, path);
    EXPECT_EQ(s.documentState().CommandLineLoad, 0);
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, 2);
    EXPECT_EQ(s.Endungen->currentText(), QStringLiteral("Textdateien (*.txt)"));
    EXPECT_EQ(s.File1->Pattern(), QStringLiteral("*.txt"));
    EXPECT_EQ(s.Dir1->Path(), QFileInfo(path).path());
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("Notiz.txt"));

    // The user's first own open is an ordinary one.
    s.LabelOpen_Click();
    EXPECT_EQ(sounds.played().size(), 1);
    EXPECT_TRUE(panelUp());
    s.Command2_Click();
}

// A file on another mount than the working folder: the drive list changes,
// and the folder list must still end in the file's folder, not the drive's
// root.
TEST_F(OpenCommand, CommandLineFileOnAnotherMountPointsTheListsAtItsFolder) {
    const QString mount = scratchFile(QStringLiteral("laufwerk"));
    const QString path = file(QStringLiteral("laufwerk/ordner/Notiz.txt"), "anderswo");
    platform::drives::setMountTableForTests("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + QFile::encodeName(mount)
                                            + " ext4 rw 0 0\n");
    const auto restore = qScopeGuard([&] {
        platform::drives::setMountTableForTests({});
        s.Drive1->Refresh();
    });
    s.Drive1->Refresh();
    s.Drive1->setDrive(QStringLiteral("/"));
    s.Dir1->setPath(scratch());

    s.LoadCommand(path);

    EXPECT_EQ(s.Text2->rawText(), QByteArray("anderswo"));
    EXPECT_EQ(s.Drive1->Drive(), mount);
    EXPECT_EQ(s.Dir1->Path(), QFileInfo(path).path());
    EXPECT_EQ(s.File1->Path(), QFileInfo(path).path());
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("Notiz.txt"));
}

TEST_F(OpenCommand, CommandLineChoosesTheFilterByExtension) {
    struct Case {
        QString name, filter, pattern;
    } cases[] = {
        // No dot: the OK completes the name with the start-up filter's
        // ".txt" and loads that file.
        {"ohne", "Textdateien (*.txt)", "*.txt"},
        {"a.LoG", "LOG-Dateien (*.log)", "*.log"},
        {"b.htm", "HTML-Dateien (*.htm;*.html)", "*.htm;*.html"},
        {"c.md", "*.md", "*.md"},
    };
    file(QStringLiteral("ohne.txt"), "ergänzt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.name != u"ohne")
            file(c.name, "x");
        s.LoadCommand(scratchFile(c.name));
        EXPECT_TRUE(boxes.shown().empty());
        if (c.name == u"ohne") {
            EXPECT_EQ(s.Text2->rawText(), QByteArray("ergänzt"));
            EXPECT_EQ(s.documentState().CurrentFilePath, scratchFile(QStringLiteral("ohne.txt")));
        }
        EXPECT_EQ(s.Endungen->currentText(), c.filter);
        EXPECT_EQ(s.File1->Pattern(), c.pattern);
    }
}

TEST_F(OpenCommand, MissingCommandLineFileEndsOnTheClosedScreen) {
    const QString path = scratchFile(QStringLiteral("fehlt.txt"));
    s.LoadCommand(path);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(path + CR + QStringLiteral("Die Datei konnte nicht geöffnet werden.")));
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(s.Text2->isHidden());
    EXPECT_TRUE(s.Text2->isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3, s.LabelEnde})
        EXPECT_FALSE(w->isHidden());
    EXPECT_EQ(twips::Left(s.LabelOpen), 240);
    EXPECT_TRUE(s.documentState().CurrentFilePath.isEmpty());
    EXPECT_TRUE(s.documentState().SaveAsPath.isEmpty());
    EXPECT_TRUE(s.Dateiname->text().isEmpty());
    EXPECT_EQ(s.documentState().OpenFailed, 0);
    EXPECT_EQ(s.PendingOpen, 0);
    // A later OK must not take the command-line branch.
    EXPECT_EQ(s.documentState().CommandLineLoad, 0);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
}

TEST_F(OpenCommand, NoCommandLineChangesNothing) {
    s.LoadCommand(QString());
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, 0);
    EXPECT_EQ(s.documentState().CommandLineLoad, 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(OpenCommand, ReadmeBesideTheProgramOpensAndAMissingOneGoesBack) {
    const QString readme = QCoreApplication::applicationDirPath() + QStringLiteral("/Readme.txt");
    const bool made = !QFile::exists(readme);
    if (made)
        writeFile(readme, "Liesmich");
    s.RShow();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + readme);
    EXPECT_EQ(s.Text2->rawText(), readFile(readme));
    EXPECT_FALSE(s.Text2->isHidden());

    // Without it: the message, then back to the document shown before.
    const QByteArray shownBefore = s.Text2->rawText();
    const QString aside = readme + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(readme, aside));
    s.RShow();
    QFile::rename(aside, readme);
    if (made)
        QFile::remove(readme);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(readme + CR));
    EXPECT_EQ(s.Text2->rawText(), shownBefore);
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_FALSE(s.LabelEnde->isHidden());
}

TEST_F(OpenCommand, RecentEntryReopensItsFileAndPointsTheLists) {
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    const QString c = file(QStringLiteral("web/seite.htm"), "<p>");
    for (const QString& p : {c, b, a})
        AddRecentFile(p);
    Form2& menus = platform::loaded<Form2>();
    const auto items = menus.recentFileItems();
    for (int k = 1; k <= 3; ++k)
        items[k - 1]->setText(u'&' + QString::number(k) + u' ' + GetSetting(Dateien, RecentFileKey(k)));

    s.LabelOpen_Click();
    items[2]->trigger();  // the third newest
    EXPECT_EQ(s.Text2->rawText(), QByteArray("<p>"));
    EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), c);
    EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#2")), a);
    EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#3")), b);
    EXPECT_EQ(s.Dir1->Path(), QFileInfo(c).path());
    EXPECT_EQ(s.Endungen->currentText(), QStringLiteral("HTML-Dateien (*.htm;*.html)"));
    EXPECT_EQ(s.File1->Pattern(), QStringLiteral("*.htm;*.html"));

    // A recent file deleted meanwhile: the message, the panel stays, the
    // lists and the filter stay as they were.
    QFile::remove(b);
    items[2]->setText(QStringLiteral("&3 ") + b);
    s.LabelOpen_Click();
    s.SubFile3_Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(b + CR));
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.Dateiname->text(), b);
    EXPECT_EQ(s.Dir1->Path(), QFileInfo(c).path());
    EXPECT_EQ(s.Endungen->currentText(), QStringLiteral("HTML-Dateien (*.htm;*.html)"));
    s.Command2_Click();
}

TEST_F(OpenCommand, FileListMouseDownSetsTheFileMenu) {
    file(QStringLiteral("brief.txt"), "b");
    Form2& menus = platform::loaded<Form2>();
    s.File1->setPath(scratch());
    s.File1->setPattern(QStringLiteral("*.txt"));
    s.File1->Refresh();
    ASSERT_EQ(s.File1->ListCount(), 1) << s.File1->Path().toStdString() << " " << scratch().toStdString();

    s.File1->setListIndex(-1);
    s.File1_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(menus.FileProp->text(), QStringLiteral("&Eigenschaften"));
    EXPECT_FALSE(menus.FileProp->isEnabled());
    EXPECT_FALSE(menus.mnuDeleteFile->isEnabled());
    EXPECT_TRUE(menus.SearchFile->isEnabled());

    s.File1->setListIndex(0);
    s.File1_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(menus.FileProp->text(), QStringLiteral("&Eigenschaften von brief.txt"));
    EXPECT_TRUE(menus.FileProp->isEnabled());
    EXPECT_TRUE(menus.mnuDeleteFile->isEnabled());
}

// A name that is not UTF-8 beside its U+FFFD twin: opened, kept in the
// recent files across a fresh read of the settings file, and reopened from
// there, it is always the file of these bytes.
TEST_F(OpenCommand, ARecentFileNamedInBytesReopensThatFile) {
    const QByteArray folder = platform::nativePath(scratch()) + "/ordner\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0777), 0);
    for (const auto& [name, text] : {std::pair<QByteArray, QByteArray>{"/x\xE4.txt", "latin"},
                                     std::pair<QByteArray, QByteArray>{"/x\xEF\xBF\xBD.txt", "twin"}}) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    const QString path = platform::pathFromNative(folder + "/x\xE4.txt");
    load(path);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("latin"));

    const QString settingsFile = platform::settings::filePath();
    platform::settings::useFolder(settingsFile.left(settingsFile.lastIndexOf(u'/')));
    ASSERT_EQ(GetSetting(Dateien, QStringLiteral("#1")), path);

    load(file(QStringLiteral("anders.txt"), "anders"));
    const auto items = platform::loaded<Form2>().recentFileItems();
    items[1]->setText(QStringLiteral("&2 ") + GetSetting(Dateien, QStringLiteral("#2")));
    s.LabelOpen_Click();
    items[1]->trigger();
    EXPECT_EQ(s.Text2->rawText(), QByteArray("latin"));
    EXPECT_EQ(s.Dir1->Path(), platform::pathFromNative(folder));
}

// The open and save-as panels show what is there when they open: a stick
// chosen in a panel and pulled while it was closed, or a folder removed,
// is not listed, and the panel stands on the nearest folder that is there.
TEST_F(OpenCommand, APanelOpenedAgainShowsTheDrivesAndFoldersThatAreThereNow) {
    const QString stick = scratchFile(QStringLiteral("stick"));
    const QByteArray rootOnly = "/dev/sda1 / ext4 rw 0 0\n";
    const QByteArray withStick = rootOnly + "/dev/sdb1 " + QFile::encodeName(stick) + " vfat rw 0 0\n";
    const auto restore = qScopeGuard([&] {
        platform::drives::setMountTableForTests({});
        s.Drive1->Refresh();
    });
    const struct {
        const char* what;
        bool pulled;
        const char* removed;
        const char* standsOn;
    } cases[] = {
        {"stick pulled, its folder removed", true, "stick", ""},
        {"stick pulled, its empty folder left", true, "stick/ordner", "stick"},
        {"a folder on the stick removed", false, "stick/ordner", "stick"},
        {"a folder and its parent removed", false, "stick/ordner/tief/..", "stick"},
    };
    const auto drivesListed = [&] {
        QStringList drives;
        for (int i = 0; i < s.Drive1->ListCount(); ++i)
            drives << s.Drive1->List(i);
        return drives;
    };
    const auto filesListed = [&] {
        QStringList files;
        for (int i = 0; i < s.File1->ListCount(); ++i)
            files << s.File1->List(i);
        return files;
    };
    for (const bool savePanel : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(savePanel ? "save-as panel, " : "open panel, ") + c.what);
            file(QStringLiteral("stick/ordner/tief/brief.txt"), "x");
            file(QStringLiteral("stick/ordner/brief.txt"), "x");
            platform::drives::setMountTableForTests(withStick);
            const auto openPanel = [&] { savePanel ? screens::savePanel(s) : screens::openPanel(s); };
            openPanel();
            s.Drive1->setDrive(stick);
            s.Dir1->setPath(stick + QStringLiteral("/ordner"));
            ASSERT_EQ(filesListed(), QStringList{QStringLiteral("brief.txt")});
            savePanel ? s.Command4_Click() : s.Command2_Click();

            if (c.pulled)
                platform::drives::setMountTableForTests(rootOnly);
            ASSERT_TRUE(QDir(QDir::cleanPath(scratchFile(QString::fromLatin1(c.removed)))).removeRecursively());
            openPanel();
            const QString standsOn = QDir::cleanPath(scratchFile(QString::fromLatin1(c.standsOn)));
            EXPECT_EQ(drivesListed(), c.pulled ? QStringList{QStringLiteral("/")} : (QStringList{QStringLiteral("/"), stick}));
            EXPECT_EQ(s.Drive1->Drive(), c.pulled ? QStringLiteral("/") : stick);
            EXPECT_EQ(s.Dir1->Path(), standsOn);
            EXPECT_EQ(s.File1->Path(), standsOn);
            for (int i = 0; i < s.Dir1->ListCount(); ++i)
                EXPECT_TRUE(QFileInfo(s.Dir1->List(i)).isDir()) << s.Dir1->List(i).toStdString();
            for (const QString& name : filesListed())
                EXPECT_TRUE(QFileInfo::exists(standsOn + u'/' + name)) << name.toStdString();
            EXPECT_TRUE(boxes.shown().empty());
            savePanel ? s.Command4_Click() : s.Command2_Click();
        }
    }
}
