#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/text/NumberText.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace twips = platform::twips;
namespace mb = platform::mb;

namespace {

}  // namespace

// The save-changes question, the save before a waiting command and the
// command carried out after it, with real files in a scratch folder.
class PendingActions : public TolvendiTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();
    int ended = 0;

    PendingActions() {
        platform::setProgramEndHandler([this] { ++ended; });
        platform::TrayIcon::fakeAvailability(true);
        resetDocument(s, scratch());
    }
    ~PendingActions() override {
        platform::setProgramEndHandler({});
        platform::TrayIcon::fakeAvailability(std::nullopt);
        MinStartOption = 0;
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }

    // A loaded file whose text was then changed.
    QString changedLoadedFile(const QString& name) {
        s.Text2->clear();
        s.SetUnmodifiedText();
        const QString path = file(name, "alt");
        s.LabelOpen_Click();
        s.Dateiname->setText(path);
        s.Command1_Click();
        EXPECT_EQ(s.Text2->FileName(), path);
        s.Text2->setText(QStringLiteral("neu"));
        return path;
    }

    // A document made new (no file, no target) with a text.
    void changedNewDocument() {
        s.Text2->show();
        s.LabelSave->show();
        s.Text2->setText(QStringLiteral("neu"));
        s.DocumentIsNew = 1;
        s.DocumentFromFile = 0;
    }

    bool openPanelUp() const {
        return !s.Drive1->isHidden() && !s.Dir1->isHidden() && !s.Command1->isHidden() && !s.Command2->isHidden();
    }
    bool savePanelUp() const {
        return !s.Drive1->isHidden() && !s.Dir1->isHidden() && !s.Command3->isHidden() && !s.Command4->isHidden();
    }
    int flags() const { return s.PendingExit * 1000 + s.PendingClose * 100 + s.PendingNew * 10 + s.PendingOpen; }
};

TEST_F(PendingActions, TheQuestionNamesTheDocumentAsEachAskerDoes) {
    using A = MainScreen::SaveAsker;
    const QString loaded = QStringLiteral("/ort/geladen.txt");
    const QString target = QStringLiteral("/ort/ziel.txt");
    struct Case {
        A asker;
        QString saveAs;
        short isNew, fromFile;
        QString name;
    } cases[] = {
        {A::Open, target, 0, 0, target},          {A::Open, {}, 1, 0, loaded},
        {A::New, target, 0, 1, target},           {A::New, {}, 0, 1, QStringLiteral("Unbennant")},
        {A::Close, {}, 1, 1, QStringLiteral("Unbennant")}, {A::Close, target, 1, 0, target},
        {A::Close, {}, 0, 1, loaded},             {A::Close, target, 0, 1, target},
        {A::Close, target, 0, 0, QString()},
    };
    s.Text2->setFileName(loaded);
    for (const Case& c : cases) {
        s.documentState().SaveAsPath = c.saveAs;
        s.DocumentIsNew = c.isNew;
        s.DocumentFromFile = c.fromFile;
        EXPECT_EQ(s.SaveChangesName(c.asker), c.name) << int(c.asker) << " " << c.isNew << c.fromFile;
    }
    boxes.answer(mb::No);
    EXPECT_EQ(s.AskSaveChanges(QString()), mb::No);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, question(QString()));
    EXPECT_EQ(boxes.shown()[0].style, mb::YesNoCancel | mb::Question);
    EXPECT_EQ(boxes.shown()[0].title, platform::ApplicationTitle);
}

// Yes writes the file and only then runs the open, which asks nothing more;
// No opens without writing; Cancel does neither.
TEST_F(PendingActions, EachAnswerToTheOpenQuestion) {
    struct Case {
        int answer;
        QByteArray file;
        bool panel;
    } cases[] = {{mb::Yes, "neu", true}, {mb::No, "alt", true}, {mb::Cancel, "alt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString path = changedLoadedFile(QStringLiteral("offen.txt"));
        boxes.clear();
        boxes.answer(c.answer);
        s.LabelOpen_Click();

        EXPECT_EQ(boxes.prompts(), QStringList{question(path)});
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_EQ(openPanelUp(), c.panel);
        EXPECT_EQ(flags(), 1);
        if (c.answer == mb::Yes) {
            EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), path);
            // The stash taken for a cancel is the saved text, unchanged.
            s.Command2_Click();
            EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
            EXPECT_TRUE(s.TextIsUnmodified());
        } else if (c.panel) {
            s.Command2_Click();
        }
        ASSERT_FALSE(openPanelUp());
    }
}

TEST_F(PendingActions, YesWithoutATargetWaitsOnTheSavePanelForItsOk) {
    changedNewDocument();
    boxes.answer(mb::Yes);
    s.LabelOpen_Click();

    EXPECT_TRUE(savePanelUp());
    EXPECT_FALSE(openPanelUp());
    EXPECT_EQ(flags(), 1);
    EXPECT_FALSE(s.TextIsUnmodified());

    boxes.clear();
    s.Dir1->setPath(scratch());
    s.Dateiname->setText(QStringLiteral("gesichert"));
    s.Command3_Click();

    const QString saved = scratchFile(QStringLiteral("gesichert.txt"));
    EXPECT_EQ(readFile(saved), QByteArray("neu"));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(openPanelUp());
    EXPECT_FALSE(savePanelUp());
    EXPECT_EQ(flags(), 0);
    s.Command2_Click();
}

// A failed save runs no waiting command and drops nothing.
TEST_F(PendingActions, AFailedSaveLeavesTheCommandUndone) {
    const QString path = changedLoadedFile(QStringLiteral("nurlesen.txt"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    boxes.clear();
    boxes.answer(mb::Yes);
    s.LabelOpen_Click();

    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, platform::errorDescription(platform::error::PermissionDenied)
                                           + QStringLiteral(".") + QChar(10)
                                           + QStringLiteral("Die Datei könnte schreibgeschützt sein."));
    EXPECT_EQ(boxes.shown()[1].style, mb::Critical);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler beim Speichern der Datei"));
    EXPECT_EQ(readFile(path), QByteArray("alt"));
    EXPECT_FALSE(openPanelUp());
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_EQ(flags(), 1);
}

// An exit that waited for a save to the document's own target: the file is
// written, the end sound played, the settings stored, the icon removed, and
// the program ends.
TEST_F(PendingActions, ASavedExitEndsTheProgram) {
    const QString path = changedLoadedFile(QStringLiteral("ende.txt"));
    const QString endSound = file(QStringLiteral("ende.wav"), "RIFF");
    SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"), endSound);
    SaveSetting(Optionen, QStringLiteral("RecalLocation"), QStringLiteral("1"));
    MinStartOption = 1;
    s.AddTrayIcon();
    ASSERT_TRUE(s.Tray->isShown());
    s.setWindowState(Qt::WindowNoState);
    s.PendingExit = 1;
    s.PendingClose = 1;
    sounds.clear();

    EXPECT_THROW(s.LabelSa(), platform::ProgramEnded);

    EXPECT_EQ(ended, 1);
    EXPECT_EQ(readFile(path), QByteArray("neu"));
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("wait:") + endSound});
    EXPECT_TRUE(sounds.commands().contains(QStringLiteral("Open") + endSound + QStringLiteral("Type Wave")));
    EXPECT_TRUE(sounds.commands().contains(QStringLiteral("Close Wave")));
    EXPECT_FALSE(s.Tray->isShown());
    EXPECT_EQ(GetSetting(Optionen, QStringLiteral("MinStart")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Location"), QStringLiteral("Left")),
              platform::numbers::decimalText(twips::Left(&s)));
    EXPECT_EQ(GetSetting(QStringLiteral("Location"), QStringLiteral("Top")),
              platform::numbers::decimalText(twips::Top(&s)));
}

// Edits made after the save (in an animation's pause) are never dropped by
// the end of the program: the exit is given up and does not wait any more.
TEST_F(PendingActions, AnExitIsGivenUpWhileTheTextIsChanged) {
    s.AddTrayIcon();
    ASSERT_TRUE(s.Tray->isShown());
    const auto runners = {MainScreen::PendingRunner::DirectSave, MainScreen::PendingRunner::SavePanel};
    for (const auto runner : runners) {
        s.Text2->setText(QStringLiteral("später getippt"));
        s.PendingExit = 1;
        s.PendingClose = 1;
        EXPECT_NO_THROW(s.RunPendingAction(runner));
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(s.PendingExit, 0);
        EXPECT_TRUE(s.Tray->isShown());
        EXPECT_EQ(s.Text2->Text(), QStringLiteral("später getippt"));
    }
}

// The exit of a document without a target waits for the save-as panel: its
// OK ends the program, its Cancel drops the exit.
TEST_F(PendingActions, AnExitWaitsForTheSavePanel) {
    changedNewDocument();
    s.PendingExit = 1;
    s.PendingClose = 1;
    s.LabelSa();
    EXPECT_TRUE(savePanelUp());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(flags(), 1100);

    s.Command4_Click();
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(s.TextIsUnmodified());

    s.PendingExit = 1;
    s.PendingClose = 1;
    s.LabelSa();
    s.Dir1->setPath(scratch());
    s.Dateiname->setText(QStringLiteral("zuletzt.txt"));
    EXPECT_THROW(s.Command3_Click(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(readFile(scratchFile(QStringLiteral("zuletzt.txt"))), QByteArray("neu"));
}

// With no command waiting, a save carries nothing out.
TEST_F(PendingActions, NoFlagNoCommand) {
    const QString path = changedLoadedFile(QStringLiteral("still.txt"));
    s.PendingOpen = 0;
    s.LabelSa();
    EXPECT_EQ(readFile(path), QByteArray("neu"));
    EXPECT_FALSE(openPanelUp());
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_EQ(ended, 0);
}

// The file search opens a file while the save-as panel holds a changed
// document: Yes saves it to its own target first, Cancel keeps it.
TEST_F(PendingActions, OpenFileOverAChangedDocumentSavesItFirst) {
    const QString other = file(QStringLiteral("gefunden.txt"), "gefunden");
    struct Case {
        int answer;
        QByteArray file;
        QString shown;
    } cases[] = {{mb::Yes, "neu", QStringLiteral("gefunden")}, {mb::Cancel, "alt", QStringLiteral("neu")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString path = changedLoadedFile(QStringLiteral("vorher.txt"));
        boxes.clear();
        boxes.answer(c.answer);
        s.Dateiname->setText(other);
        s.OpenFile();
        EXPECT_EQ(boxes.prompts().value(0), question(path));
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_EQ(s.Text2->Text(), c.shown);
    }
}
