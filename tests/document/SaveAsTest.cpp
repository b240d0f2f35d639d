#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "document/SavePanelSteps.h"
#include "options/Options.h"
#include "platform/files/FileLists.h"
#include "platform/window/Keys.h"
#include "platform/system/RandomSource.h"
#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <initializer_list>

namespace twips = platform::twips;
namespace mb = platform::mb;

namespace {

const QChar LF(10);

}  // namespace

// The save-as panel: opening it from the editor view, its OK with real files
// in a scratch folder, and its Cancel.
class SaveAs : public ScreenTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
    std::vector<platform::Timer*> timers{s.Timer1, s.Timer2, s.Timer4, s.Timer5,
                                         s.Timer6, s.Timer9, s.Timer10, s.Timer11};

    SaveAs() {
        setAnimations("0");
        SaveSetting(Optionen, QStringLiteral("CloseAni"), QStringLiteral("0"));
        SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
        // The timers would rewrite the file-info text between the steps.
        for (platform::Timer* t : timers)
            t->setEnabled(false);
        s.ButAniValue = QStringLiteral("10");
        s.TextAniValue = QStringLiteral("100");
        twips::Move(&s, 0, 0, 9645, 6840);
        s.Form_Resize();
        resetDocument(s, scratch());

        // A new document in the framed editor view.
        screens::editorView(s);
        s.Text2->setText(QStringLiteral("Hallo"));
        s.FInfo->setText(QStringLiteral("vorher"));
        s.PendingExit = s.PendingOpen = s.PendingNew = s.PendingClose = 0;
        s.setWindowTitle(QStringLiteral("Tolvendi - Unbenannt"));
        s.Dateiname->clear();
        sounds.clear();
    }

    ~SaveAs() override {
        stuck::reset();
        platform::textfile::injectWriteFailure(-1);
        platform::random::setSource({});
        for (platform::Timer* t : timers)
            t->setEnabled(true);
    }

    static void setAnimations(const char* generalAni) {
        const QString value = QString::fromLatin1(generalAni);
        SaveSetting(Optionen, QStringLiteral("GeneralAni"), value);
        if (platform::instanceOf<Options>().isLoaded())
            platform::instanceOf<Options>().Check3->setValue(value == u"1" ? 1 : 0);
    }

    bool panelUp() const {
        for (const QWidget* w : std::initializer_list<const QWidget*>{s.Drive1, s.Dir1, s.File1, s.Endungen,
                                                                      s.Dateiname, s.Label1, s.PicOkCancel,
                                                                      s.Command3, s.Command4})
            if (w->isHidden())
                return false;
        return true;
    }

    bool editorViewUp() const {
        for (const QWidget* w : std::initializer_list<const QWidget*>{
                 s.Text2, s.LabelClose, s.LabelPrint, s.LabelSave, s.LabelEnde, s.FInfo, s.Label2, s.LabelSearch,
                 s.LabelSaveNow, s.LabelEncode, s.NewDorviBar, s.DorviBorder, s.PicHori, s.DorviBorderHori})
            if (w->isHidden())
                return false;
        return !panelUp() && s.Drive1->isHidden() && s.PicOkCancel->isHidden();
    }

    // Opens the panel and confirms the name; the boxes answer as queued.
    void saveAs(const QString& name, const QString& filter = DefaultFileTypeFilter) {
        s.LabelSave_Click();
        ASSERT_TRUE(panelUp());
        s.Endungen->setEditText(filter);
        s.Dateiname->setText(name);
        s.Command3_Click();
    }

    QString recent(int position) const {
        return GetSetting(QStringLiteral("Dateien"), RecentFileKey(position));
    }
};

TEST_F(SaveAs, CommandTurnsTheEditorViewIntoThePanel) {
    const QString saving = sound(QStringLiteral("Datei speichern"));
    const QString offline = sound(QStringLiteral("Button offline"));
    s.PendingOpen = 1;
    s.PendingExit = 1;
    s.Endungen->setEditText(QStringLiteral("HTML-Dateien (*.htm;*.html)"));
    s.LabelSave_Click();

    EXPECT_TRUE(panelUp());
    EXPECT_EQ(sounds.played(), QStringList{saving});
    EXPECT_EQ(s.PendingOpen + s.PendingExit + s.PendingNew + s.PendingClose, 0);
    EXPECT_EQ(s.SavePanelShown, 1);
    EXPECT_EQ(s.documentState().KeptFileInfo, QStringLiteral("vorher"));
    EXPECT_EQ(s.FInfo->text(), QString());
    EXPECT_EQ(s.File1->Pattern(), QStringLiteral("*.htm;*.html"));
    EXPECT_EQ(QPointF(twips::Left(s.LabelSave), twips::Top(s.LabelSave)), QPointF(720, 960));
    EXPECT_EQ(twips::Left(s.Command3), 4320);
    EXPECT_EQ(twips::Left(s.Command4), 7440);
    for (QWidget* w : std::initializer_list<QWidget*>{s.Text2, s.LabelPrint, s.LabelClose, s.LabelEnde, s.LabelOpen,
                                                      s.LabelNew, s.FInfo, s.LabelSaveNow, s.DorviBorder, s.PicHori,
                                                      s.NewDorviBar, s.BarPic, s.DorviBorderVert})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(twips::Left(s.LabelNew), 240);
    EXPECT_EQ(twips::Top(s.LabelNew), s.ScaleHeight() - 1550);

    // A second save-as while the panel is up changes nothing.
    sounds.clear();
    s.FInfo->setText(QStringLiteral("leer"));
    s.PendingNew = 1;
    s.LabelSave_Click();
    EXPECT_EQ(sounds.played(), QStringList{offline});
    EXPECT_EQ(s.documentState().KeptFileInfo, QStringLiteral("vorher"));
    EXPECT_EQ(s.PendingNew, 1);
    s.FInfo->clear();
    s.Command4_Click();
}

TEST_F(SaveAs, SavesANewDocumentUnderACompletedName) {
    const QString saving = sound(QStringLiteral("Datei speichern"));
    const QString ok = sound(QStringLiteral("OK"));
    saveAs(QStringLiteral("brief"));

    const QString path = scratch() + QStringLiteral("/brief.txt");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(sounds.played(), (QStringList{saving, ok}));
    EXPECT_EQ(readFile(path), QByteArray("Hallo"));
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("brief.txt"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - brief.txt"));
    EXPECT_EQ(s.documentState().SaveAsPath, path);
    EXPECT_EQ(s.documentState().CurrentFilePath, path);
    EXPECT_EQ(recent(1), path);
    EXPECT_EQ(s.InfoFileName, QStringLiteral("brief.txt"));
    EXPECT_EQ(s.InfoFileDate, GeneralDateText(QFileInfo(path).lastModified()));
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("Dateiname: ") + CR + QStringLiteral("brief.txt") + CR + CR
                                   + QStringLiteral("Dateigröße: ") + CR + QStringLiteral("5 Bytes") + CR + CR
                                   + QStringLiteral("Geändert am: ") + CR + s.InfoFileDate);
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.DocumentIsNew, 1);

    // Back in the editor view, the document's origin raised.
    EXPECT_TRUE(editorViewUp());
    EXPECT_EQ(s.SavePanelShown, 0);
    EXPECT_EQ(QPointF(twips::Left(s.LabelNew), twips::Top(s.LabelNew)), QPointF(720, 960));
    EXPECT_TRUE(s.LabelOpen->isHidden());
    EXPECT_EQ(QPointF(twips::Left(s.LabelSave), twips::Top(s.LabelSave)), QPointF(240, s.ScaleHeight() - 1550));
    EXPECT_EQ(twips::Width(s.Text2), s.ScaleWidth() - 5075);
    EXPECT_EQ(twips::Height(s.Text2), s.ScaleHeight() - 1635);
    EXPECT_EQ(twips::Top(s.NewDorviBar), 1460);
    EXPECT_EQ(twips::Top(s.DorviBorder), 950);
    EXPECT_EQ(twips::Top(s.PicHori), 960);

    s.Text2->setText(QStringLiteral("Hallo!"));
    EXPECT_FALSE(s.TextIsUnmodified());
}

TEST_F(SaveAs, CompletesNamesAndBuildsPathsByTheirForm) {
    QDir(scratch()).mkpath(QStringLiteral("sub"));
    QDir(scratch()).mkpath(QStringLiteral("work/sub"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(scratch() + QStringLiteral("/work"));
    const QString html = QStringLiteral("HTML-Dateien (*.htm;*.html)");
    const QString all = QStringLiteral("Alle Dateien (*.*)");
    struct Case {
        QString name, filter, box, written, caption;
    } cases[] = {
        {QStringLiteral("seite"), html, QStringLiteral("seite.html"), QStringLiteral("seite.html"),
         QStringLiteral("seite.html")},
        {QStringLiteral("v1.2"), DefaultFileTypeFilter, QStringLiteral("v1.2"), QStringLiteral("v1.2"),
         QStringLiteral("v1.2")},
        {QStringLiteral("notiz"), all, QStringLiteral("notiz"), QStringLiteral("notiz"), QStringLiteral("notiz")},
        {QStringLiteral("liste"), QStringLiteral("*.md"), QStringLiteral("liste"), QStringLiteral("liste"),
         QStringLiteral("liste")},
        // A name with a folder is the path itself, not joined to the list's.
        {scratch() + QStringLiteral("/sub/a"), DefaultFileTypeFilter, scratch() + QStringLiteral("/sub/a.txt"),
         QStringLiteral("sub/a.txt"), scratch() + QStringLiteral("/sub/a.txt")},
        {QStringLiteral("sub/b"), DefaultFileTypeFilter, QStringLiteral("sub/b.txt"),
         QStringLiteral("work/sub/b.txt"), QStringLiteral("sub/b.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        saveAs(c.name, c.filter);
        EXPECT_EQ(s.Dateiname->text(), c.box);
        EXPECT_EQ(readFile(scratch() + u'/' + c.written), QByteArray("Hallo"));
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + c.caption);
        EXPECT_TRUE(editorViewUp());
    }
    EXPECT_TRUE(boxes.shown().empty());
    QDir::setCurrent(previous);
}

TEST_F(SaveAs, EmptyNameOnlySoundsOffline) {
    const QString offline = sound(QStringLiteral("Button offline"));
    sound(QStringLiteral("OK"));
    s.LabelSave_Click();
    sounds.clear();
    s.Command3_Click();
    EXPECT_EQ(sounds.played(), QStringList{offline});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(panelUp());
    EXPECT_TRUE(QDir(scratch()).entryList(QDir::Files).filter(QStringLiteral(".txt")).isEmpty());
    s.Command4_Click();
}

TEST_F(SaveAs, AsksBeforeReplacingAndKeepsLinkAndPermissions) {
    const QString target = scratchFile(QStringLiteral("ziel.txt"));
    writeFile(target, "alt");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    const QString link = scratchFile(QStringLiteral("verweis.txt"));
    ASSERT_TRUE(QFile::link(target, link));

    s.PendingClose = 1;
    boxes.answer(mb::No);
    saveAs(QStringLiteral("verweis"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, link + LF + QStringLiteral("Diese Datei ist bereits vorhanden.") + LF + LF
                                           + QStringLiteral("Vorhandene Datei ersetzen?"));
    EXPECT_EQ(boxes.shown()[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Speichern als"));
    // No: nothing written, the panel and the name as they were.
    EXPECT_EQ(readFile(target), QByteArray("alt"));
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("verweis.txt"));
    EXPECT_FALSE(s.TextIsUnmodified());

    // A second OK asks again; Yes writes through the link.
    boxes.answer(mb::Yes);
    s.Command3_Click();
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(readFile(target), QByteArray("Hallo"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_TRUE(editorViewUp());
}

TEST_F(SaveAs, FolderOrPipeAtTheTargetIsAskedAboutThenRefused) {
    QDir(scratch()).mkpath(QStringLiteral("ordner.txt"));
    const QString pipe = scratchFile(QStringLiteral("rohr.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    for (const QString& name : {QStringLiteral("ordner"), QStringLiteral("rohr")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.clear();
        boxes.answer(mb::Yes);
        saveAs(name);
        const QString path = scratch() + u'/' + name + QStringLiteral(".txt");
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(path + LF));
        EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Speichern"));
        EXPECT_EQ(boxes.shown()[1].style, mb::Critical);
        EXPECT_TRUE(panelUp());
        s.Command4_Click();
    }
    EXPECT_TRUE(QFileInfo(scratchFile(QStringLiteral("ordner.txt"))).isDir());
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

TEST_F(SaveAs, FailingWriteKeepsTheOldFileAndTheWaitingCommand) {
    const QString target = scratchFile(QStringLiteral("alt.txt"));
    writeFile(target, "alter Inhalt");
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#1"), QStringLiteral("/vorher.txt"));

    s.LabelSave_Click();
    s.PendingExit = 1;
    s.PendingClose = 1;
    s.Dateiname->setText(QStringLiteral("alt"));
    platform::textfile::injectWriteFailure(2);
    boxes.answer(mb::Yes);
    s.Command3_Click();

    ASSERT_EQ(boxes.shown().size(), 2u);
    const platform::ShownBox& error = boxes.shown()[1];
    EXPECT_TRUE(error.prompt.startsWith(target + CR + QStringLiteral("Fehler beim Speichern der Datei.") + CR));
    EXPECT_TRUE(error.prompt.endsWith(QStringLiteral(".") + CR + CR
                                      + QStringLiteral("Die Datei könnte schreibgeschützt sein.")));
    EXPECT_EQ(error.style, mb::Critical);
    EXPECT_EQ(error.title, QStringLiteral("Fehler beim Speichern"));

    EXPECT_EQ(readFile(target), QByteArray("alter Inhalt"));
    EXPECT_EQ(QDir(scratch()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.PendingExit, 1);
    EXPECT_EQ(s.PendingClose, 1);
    EXPECT_TRUE(s.documentState().SaveAsPath.isEmpty());
    EXPECT_EQ(recent(1), QStringLiteral("/vorher.txt"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - Unbenannt"));
    s.Command4_Click();
}

// A share that stops answering while the file is made, written, synced or
// renamed: the save's box names the drive that is not ready within the
// limit, the text stays in the editor, the document counts as changed, and
// the panel waits as for any failed save. Once the share answers, the old
// file is there and whole and no temporary file is left.
TEST_F(SaveAs, AShareThatStopsAnsweringGivesTheSaveFailureInTime) {
    for (const char* call : {"create", "write", "fsync", "rename"}) {
        SCOPED_TRACE(call);
        const QString folder = scratchFile(QString::fromLatin1(call));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/neu.txt");
        writeFile(target, "alter Inhalt");
        s.LabelSave_Click();
        s.Dir1->setPath(folder);
        s.Dateiname->setText(QStringLiteral("neu.txt"));
        s.Text2->setText(QStringLiteral("Hallo X"));
        boxes.clear();
        boxes.answer(mb::Yes);
        stuck::stopAt(call);
        s.Command3_Click();

        EXPECT_EQ(stuck::entered(), 1);
        ASSERT_EQ(boxes.shown().size(), 2u);
        // Only a rename given up may still put the file in place.
        const QString mayLand = QByteArray(call) == "rename"
                                    ? QStringLiteral(" Die Datei kann noch gespeichert werden, sobald er wieder antwortet.")
                                    : QString();
        EXPECT_EQ(boxes.shown()[1].prompt, target + CR + QStringLiteral("Fehler beim Speichern der Datei.") + CR
                                               + QStringLiteral("Datenträger nicht bereit.") + CR + CR
                                               + QStringLiteral("Der Datenträger hat nicht geantwortet.") + mayLand);
        EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Speichern"));
        EXPECT_EQ(s.Text2->rawText(), QByteArray("Hallo X"));
        EXPECT_FALSE(s.TextIsUnmodified());
        EXPECT_TRUE(panelUp());
        EXPECT_EQ(readFile(target), QByteArray("alter Inhalt"));
        s.Command4_Click();

        stuck::answer();
        EXPECT_TRUE(stuck::eventually([&] {
            return QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("neu.txt")};
        })) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        const QByteArray now = readFile(target);
        EXPECT_TRUE(now == "alter Inhalt" || now == "Hallo X") << now.constData();
    }
}

TEST_F(SaveAs, LoadedFilesKeepTheirBytesUnderANewName) {
    struct Case {
        const char* name;
        QByteArray bytes, expected;
    } cases[] = {
        {"ansi", QByteArray("Gr\xfc\xdf" "e\r\n\x80 Euro\r\n"), QByteArray("Gr\xfc\xdf" "e\r\n\x80 Euro\r\nx")},
        {"bom", QByteArray("\xef\xbb\xbf" "Gr\xc3\xbc\xc3\x9f" "e\n"), QByteArray("\xef\xbb\xbf" "Gr\xc3\xbc\xc3\x9f" "e\nx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = scratchFile(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        writeFile(source, c.bytes);
        s.Text2->LoadFile(source);
        s.Text2->setText(s.Text2->Text() + QStringLiteral("x"));
        saveAs(QString::fromLatin1(c.name) + QStringLiteral("-kopie"));
        EXPECT_EQ(readFile(scratchFile(QString::fromLatin1(c.name) + QStringLiteral("-kopie.txt"))), c.expected);
        EXPECT_EQ(readFile(source), c.bytes);
    }
}

TEST_F(SaveAs, WaitingOpenRunsAfterTheSave) {
    // The save before a waiting open, through the panel: the open panel
    // follows the save, and no command waits any more.
    s.PendingOpen = 1;
    s.ShowSavePanel(document::SaveBeforePendingSteps);
    ASSERT_TRUE(panelUp());
    EXPECT_EQ(s.PendingOpen, 1);
    s.Dateiname->setText(QStringLiteral("vorher"));
    s.Command3_Click();

    EXPECT_EQ(readFile(scratchFile(QStringLiteral("vorher.txt"))), QByteArray("Hallo"));
    EXPECT_FALSE(s.Command1->isHidden());
    EXPECT_FALSE(s.Command2->isHidden());
    EXPECT_EQ(s.PendingOpen + s.PendingExit + s.PendingNew + s.PendingClose, 0);
    s.Command2_Click();
}

TEST_F(SaveAs, CancelDropsTheWaitingCommandAndGivesTheViewBack) {
    const QString cancel = sound(QStringLiteral("Abbrechen"));
    s.documentState().CreatedByNew = 0;
    s.DocumentFromFile = 1;
    s.DocumentIsNew = 0;
    s.LabelNew->hide();
    s.LabelOpen->show();
    twips::Move(s.LabelOpen, 720, 960);
    s.PendingExit = 1;
    s.PendingClose = 1;
    s.ShowSavePanel(document::SaveBeforePendingSteps);
    ASSERT_TRUE(panelUp());
    EXPECT_EQ(s.SavePanelShown, 0);

    sounds.clear();
    int key = platform::keys::Escape, shift = 0;
    s.Form_KeyDown(key, shift);

    EXPECT_EQ(sounds.played(), QStringList{cancel});
    EXPECT_EQ(s.PendingOpen + s.PendingExit + s.PendingNew + s.PendingClose, 0);
    EXPECT_TRUE(editorViewUp());
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("vorher"));
    EXPECT_EQ(QPointF(twips::Left(s.LabelOpen), twips::Top(s.LabelOpen)), QPointF(720, 960));
    EXPECT_TRUE(s.LabelNew->isHidden());
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("Hallo"));
    EXPECT_TRUE(QDir(scratch()).entryList(QDir::Files).filter(QStringLiteral(".txt")).isEmpty());
}

TEST_F(SaveAs, DoubleClickInTheFileListConfirmsThePanel) {
    writeFile(scratchFile(QStringLiteral("da.txt")), "alt");
    s.LabelSave_Click();
    s.Dateiname->setText(QStringLiteral("da.txt"));
    boxes.answer(mb::Yes);
    s.File1_DblClick();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(readFile(scratchFile(QStringLiteral("da.txt"))), QByteArray("Hallo"));
    EXPECT_TRUE(editorViewUp());
}

TEST_F(SaveAs, AnimatedPanelOpensAndClosesToTheSameEnds) {
    setAnimations("1");
    for (double r : {0.2, 0.7}) {
        SCOPED_TRACE(r);
        platform::random::setSource([r] { return r; });
        s.LabelSave_Click();
        ASSERT_TRUE(panelUp());
        EXPECT_EQ(twips::Left(s.Command3), 4320);
        EXPECT_EQ(twips::Left(s.Command4), 7440);
        EXPECT_EQ(QPointF(twips::Left(s.LabelSave), twips::Top(s.LabelSave)), QPointF(720, 960));

        // The pair leaves the strip before it is hidden.
        s.Command4_Click();
        EXPECT_TRUE(r < 0.5 ? twips::Left(s.Command3) <= -1800 : twips::Left(s.Command3) >= s.ScaleWidth());
        EXPECT_TRUE(editorViewUp());
        EXPECT_EQ(twips::Width(s.Text2), s.ScaleWidth() - 5075);
        EXPECT_EQ(twips::Height(s.Text2), s.ScaleHeight() - 1635);
        EXPECT_EQ(QPointF(twips::Left(s.LabelNew), twips::Top(s.LabelNew)), QPointF(720, 960));
        EXPECT_EQ(twips::Width(s.DorviBorderHori), s.ScaleWidth() - 5575);
    }
}
