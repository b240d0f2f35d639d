#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/window/Form.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <initializer_list>

namespace mb = platform::mb;
namespace folders = platform::folders;

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

enum class Pair { None, Open, Save };

QStringList listed(const platform::FileListBox& box) {
    QStringList names;
    for (int i = 0; i < box.ListCount(); ++i)
        names << box.List(i);
    return names;
}

}  // namespace

class FilePanelLists : public TolvendiTest {
protected:
    MainScreen& screen = platform::instanceOf<MainScreen>();

    FilePanelLists() {
        SaveSetting("Optionen", "GeneralAni", "0");
        for (const char* name : {"A.txt", "b.txt", "page.htm", "page.html", "run.log", "notes"})
            writeFile(scratchFile(name), "Inhalt");
        QDir(scratch()).mkpath("eins");
        QDir(scratch()).mkpath("zwei");
        showPair(Pair::None);
        screen.Drive1->setDrive("/");
        screen.Dir1->setPath(scratch());
        screen.Endungen->setEditText("Alle Dateien (*.*)");
        // The window outlives each test: no name is left from the one before.
        screen.Dateiname->clear();
    }
    ~FilePanelLists() override {
        showPair(Pair::None);
        platform::drives::setMountTableForTests({});
        screen.Drive1->Refresh();
        folders::setReader({});
    }

    void showPair(Pair pair) {
        for (QWidget* w : std::initializer_list<QWidget*>{screen.Command1, screen.Command2, screen.Command3,
                                                          screen.Command4})
            w->hide();
        if (pair == Pair::Open) {
            screen.Command1->show();
            screen.Command2->show();
        } else if (pair == Pair::Save) {
            screen.Command3->show();
            screen.Command4->show();
        }
    }
};

TEST_F(FilePanelLists, FolderChangeMovesTheFileListAndCutsTheNameBox) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"/home/anna/Texte/Brief.txt", "Brief.txt"},
        {"Brief.txt", "Brief.txt"},
        {"/home/anna/Texte/", ""},
        {"", ""},
        {"Texte/Brief.txt", "Brief.txt"},
    };
    bool inOne = false;
    for (const auto& c : cases) {
        screen.Dateiname->setText(c.before);
        inOne = !inOne;
        screen.Dir1->setPath(scratchFile(inOne ? "eins" : "zwei"));
        EXPECT_EQ(screen.Dateiname->text(), c.after) << c.before;
        EXPECT_EQ(screen.File1->Path(), screen.Dir1->Path());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FilePanelLists, AFolderThatCannotBeReadIsReported) {
    writeFile(scratchFile("eins/secret.txt"), "x");
    const QString locked = scratchFile("eins");
    folders::setReader([locked](const QString& path) {
        if (path != locked)
            return folders::readFolder(path);
        folders::Listing refused;
        refused.error = platform::error::PermissionDenied;
        refused.reason = platform::errorDescription(platform::error::PermissionDenied);
        return refused;
    });
    screen.Dateiname->setText(scratchFile("A.txt"));
    screen.Dir1->setPath(locked);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, locked + "\rDer Ordner konnte nicht gelesen werden.\r\rZugriff verweigert");
    EXPECT_EQ(boxes.shown()[0].style, mb::Exclamation);
    EXPECT_EQ(boxes.shown()[0].title, "Fehler");
    EXPECT_EQ(screen.File1->Path(), locked);
    EXPECT_EQ(screen.File1->ListCount(), 0);
    EXPECT_EQ(screen.Dateiname->text(), "A.txt");  // the name box is still cut
}

TEST_F(FilePanelLists, DriveChangeOpensTheDriveOrAsksRetryOrCancel) {
    const QString usb = scratchFile("usb");
    const QString cd = scratchFile("cd");
    platform::drives::setMountTableForTests("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + QFile::encodeName(usb) +
                                            " vfat rw 0 0\n/dev/sr0 " + QFile::encodeName(cd) + " iso9660 ro 0 0\n");
    screen.Drive1->Refresh();
    screen.Dateiname->setText("Brief.txt");

    // No medium: Retry after it is there lists the drive.
    boxes.answer(mb::Retry);
    boxes.onShow([&](const platform::ShownBox&) { QDir().mkpath(usb); });
    screen.Drive1->setDrive(usb);
    boxes.onShow({});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, "Pfad nicht gefunden");
    EXPECT_EQ(boxes.shown()[0].style, 53);
    EXPECT_EQ(boxes.shown()[0].title, "Fehler");
    EXPECT_EQ(screen.Dir1->Path(), usb);
    EXPECT_EQ(screen.File1->Path(), usb);

    // Retry as often as chosen; Cancel leaves the folder and file lists.
    boxes.clear();
    boxes.answer(mb::Retry);
    boxes.answer(mb::Retry);
    boxes.answer(mb::Cancel);
    screen.Drive1->setDrive(cd);
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(screen.Drive1->Drive(), cd);
    EXPECT_EQ(screen.Dir1->Path(), usb);
    EXPECT_EQ(screen.File1->Path(), usb);
    EXPECT_EQ(screen.Dateiname->text(), "Brief.txt");

    // Another drive afterwards works as usual; the same drive again is no change.
    boxes.clear();
    screen.Drive1->setDrive("/");
    EXPECT_EQ(screen.Dir1->Path(), "/");
    screen.Drive1->setDrive("/usr");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FilePanelLists, TypeFilterSetsThePatternByTheTable) {
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"Textdateien (*.txt)", "*.txt"},
        {"HTML-Dateien (*.htm;*.html)", "*.htm;*.html"},
        {"Setup-Informationen (*.inf)", "*.inf"},
        {"LOG-Dateien (*.log)", "*.log"},
        {"INI-Dateien (*.ini)", "*.ini"},
        {"Batchdateien (*.bat)", "*.bat"},
        {"Alle Dateien (*.*)", "*.*"},
        {"textdateien (*.txt)", "textdateien (*.txt)"},
        {"*.md", "*.md"},
    };
    for (const auto& c : cases) {
        screen.Endungen->setEditText(c.text);
        EXPECT_EQ(screen.File1->Pattern(), c.pattern) << c.text;
    }

    screen.Endungen->setCurrentIndex(screen.Endungen->findText("HTML-Dateien (*.htm;*.html)"));
    EXPECT_EQ(listed(*screen.File1), (QStringList{"page.htm", "page.html"}));
    screen.Endungen->setEditText("Alle Dateien (*.*)");
    EXPECT_EQ(listed(*screen.File1), (QStringList{"A.txt", "b.txt", "notes", "page.htm", "page.html", "run.log"}));

    // A refused pattern leaves the old one.
    screen.Endungen->setEditText("../*.txt");
    EXPECT_EQ(screen.File1->Pattern(), "*.*");

    // Typed keystroke by keystroke, each text so far is the pattern.
    QStringList patterns;
    const QMetaObject::Connection watch = QObject::connect(
        screen.File1, &platform::FileListBox::PatternChange, screen.File1, [&] { patterns << screen.File1->Pattern(); });
    screen.Endungen->lineEdit()->clear();
    QTest::keyClicks(screen.Endungen->lineEdit(), "*.log");
    QObject::disconnect(watch);
    EXPECT_EQ(patterns, (QStringList{"", "*", "*.", "*.l", "*.lo", "*.log"}));
    EXPECT_EQ(listed(*screen.File1), (QStringList{"run.log"}));
}

TEST_F(FilePanelLists, FilterForAnExtensionSetsTextAndPattern) {
    const struct {
        const char* extension;
        const char* text;
        const char* pattern;
    } cases[] = {
        {"txt", "Textdateien (*.txt)", "*.txt"},
        {"Txt", "Textdateien (*.txt)", "*.txt"},
        {"HTM", "HTML-Dateien (*.htm;*.html)", "*.htm;*.html"},
        {"html", "HTML-Dateien (*.htm;*.html)", "*.htm;*.html"},
        {"inf", "Setup-Informationen (*.inf)", "*.inf"},
        {"LOG", "LOG-Dateien (*.log)", "*.log"},
        {"ini", "INI-Dateien (*.ini)", "*.ini"},
        {"bat", "Batchdateien (*.bat)", "*.bat"},
        {"gz", "*.gz", "*.gz"},
        {"Md", "*.Md", "*.Md"},
        {"", "*.", "*."},
    };
    for (const auto& c : cases) {
        screen.SelectFilterForExtension(c.extension);
        EXPECT_EQ(screen.Endungen->currentText(), c.text) << c.extension;
        EXPECT_EQ(screen.File1->Pattern(), c.pattern) << c.extension;
    }
}

TEST_F(FilePanelLists, ClickFillsTheNameBoxOnlyWhileAPanelIsUp) {
    const struct {
        Pair pair;
        const char* expected;
    } cases[] = {{Pair::Open, "b.txt"}, {Pair::Save, "b.txt"}, {Pair::None, "vorher"}};
    for (const auto& c : cases) {
        showPair(c.pair);
        screen.File1->setListIndex(-1);
        screen.Dateiname->setText("vorher");
        screen.File1->setFileName("b.txt");  // a new choice raises Click
        EXPECT_EQ(screen.Dateiname->text(), c.expected) << int(c.pair);
    }
}

TEST_F(FilePanelLists, DoubleClickOpensTheFileOnlyFromTheOpenPanel) {
    const QString caption = screen.windowTitle();
    for (Pair pair : {Pair::None, Pair::Save}) {
        showPair(pair);
        screen.File1->setFileName("A.txt");
        screen.File1_DblClick();
        EXPECT_EQ(screen.windowTitle(), caption);
    }
    EXPECT_TRUE(boxes.shown().empty());

    showPair(Pair::Open);
    screen.File1->setListIndex(-1);
    screen.File1->setFileName("A.txt");
    emit screen.File1->DblClick();
    EXPECT_EQ(screen.Dateiname->text(), "A.txt");
    EXPECT_EQ(screen.windowTitle(), "Tolvendi - " + scratchFile("A.txt"));
    EXPECT_TRUE(screen.Command1->isHidden());
}
