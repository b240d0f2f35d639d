#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/text/NumberText.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/IdleDrawingState.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <functional>

namespace twips = platform::twips;
namespace mb = platform::mb;

namespace {

}  // namespace

// The close and new-document commands, and the exit that closes through
// them, with real files in a scratch folder.
class CloseNew : public ScreenTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();
    int ended = 0;

    CloseNew() {
        platform::setProgramEndHandler([this] { ++ended; });
        platform::TrayIcon::fakeAvailability(true);
        SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
        resetDocument(s, scratch());
    }
    ~CloseNew() override {
        platform::setProgramEndHandler({});
        platform::TrayIcon::fakeAvailability(std::nullopt);
        MinStartOption = 0;
    }

    // A file loaded through the open panel, its text then changed.
    QString loadedFile(const QString& name, bool change = true) {
        s.Text2->clear();
        s.SetUnmodifiedText();
        const QString path = scratchFile(name);
        writeFile(path, "alt");
        s.LabelOpen_Click();
        s.Dateiname->setText(path);
        s.Command1_Click();
        EXPECT_EQ(s.Text2->FileName(), path);
        if (change)
            s.Text2->setText(QStringLiteral("neu"));
        return path;
    }

    int flags() const { return s.PendingExit * 1000 + s.PendingClose * 100 + s.PendingNew * 10 + s.PendingOpen; }

    void expectClosedScreen() {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
        EXPECT_TRUE(s.Text2->isEmpty());
        EXPECT_TRUE(s.TextIsUnmodified());
        for (QWidget* w : std::initializer_list<QWidget*>{s.Text2, s.FInfo, s.Label2, s.LabelEncode, s.Shape3,
                                                          s.DorviBorder, s.NewDorviBar, s.PicHori, s.BarPic,
                                                          s.Dir1, s.File1, s.Command1, s.Command4, s.PicOkCancel,
                                                          s.LabelClose, s.LabelSave, s.LabelPrint, s.text1})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3})
            EXPECT_FALSE(w->isHidden());
        EXPECT_EQ(twips::Left(s.LabelOpen), 240);
        EXPECT_EQ(twips::Top(s.LabelOpen), s.ScaleHeight() - 2950);
        EXPECT_EQ(twips::Left(s.LabelNew), 240);
        EXPECT_EQ(twips::Top(s.LabelNew), s.ScaleHeight() - 2250);
        EXPECT_TRUE(s.FInfo->text().isEmpty());
        const MainScreen::DocumentState& d = s.documentState();
        EXPECT_TRUE(d.CurrentFilePath.isEmpty());
        EXPECT_EQ(s.DocumentFromFile + s.DocumentIsNew + s.OpenPanelShown + d.CreatedByNew + d.NewCount, 0);
        EXPECT_EQ(d.LoadCount, 0);
        EXPECT_EQ(d.OpenFailed, 0);
    }

    void expectNewDocument() {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - Unbenannt"));
        EXPECT_TRUE(s.Text2->isEmpty());
        EXPECT_TRUE(s.TextIsUnmodified());
        EXPECT_EQ(s.DocumentIsNew, 1);
        EXPECT_EQ(s.DocumentFromFile, 0);
        EXPECT_EQ(s.documentState().CreatedByNew, 1);
        EXPECT_TRUE(s.documentState().SaveAsPath.isEmpty());
        EXPECT_TRUE(s.documentState().CurrentFilePath.isEmpty());
        EXPECT_EQ(s.FInfo->text(), QStringLiteral("Dateiname: Unbenannt") + CR + CR + QStringLiteral("Dateigröße: - -")
                                       + CR + CR + QStringLiteral("Geändert am: - -"));
        EXPECT_EQ(s.InfoFileName, QStringLiteral("Unbenannt"));
        EXPECT_EQ(s.InfoFileDate, QStringLiteral("- -"));
        for (QWidget* w : std::initializer_list<QWidget*>{s.Text2, s.FInfo, s.Label2, s.LabelSearch, s.Shape1,
                                                          s.LabelClose, s.LabelPrint, s.LabelSave, s.NewDorviBar,
                                                          s.DorviBorder})
            EXPECT_FALSE(w->isHidden()) << w->metaObject()->className() << twips::Left(w) << "," << twips::Top(w);
        EXPECT_TRUE(s.LabelOpen->isHidden());
        EXPECT_TRUE(s.Label3->isHidden());
        EXPECT_TRUE(s.DemoForm->isHidden());
        EXPECT_EQ(twips::Left(s.LabelNew), 720);
        EXPECT_EQ(twips::Top(s.LabelNew), 960);
        EXPECT_EQ(twips::Width(s.Text2), s.ScaleWidth() - 5075);
        EXPECT_EQ(twips::Height(s.Text2), s.ScaleHeight() - 1635);
    }
};

TEST_F(CloseNew, AnUnchangedDocumentClosesWithoutAQuestion) {
    const QString closing = sound(QStringLiteral("Datei schliessen"));
    const QString path = loadedFile(QStringLiteral("zu.txt"), false);
    s.PendingExit = 1;
    sounds.clear();
    s.LabelClose_Click();

    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(sounds.played(), QStringList{closing});
    expectClosedScreen();
    // The exit waiting for the close stays; the close is the waiting command.
    EXPECT_EQ(flags(), 1100);

    // From the closed screen (as after a failed command-line open): no sound.
    sounds.clear();
    s.PendingExit = 0;
    s.LabelClose_Click();
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_EQ(flags(), 100);
    expectClosedScreen();
    EXPECT_EQ(readFile(path), QByteArray("alt"));
}

// The question names the document as the close does, and each answer acts.
TEST_F(CloseNew, EachAnswerToTheCloseQuestion) {
    struct Case {
        int answer;
        QByteArray file;
        bool closed;
        int flagsAfter;
    } cases[] = {{mb::Yes, "neu", true, 100}, {mb::No, "alt", true, 100}, {mb::Cancel, "alt", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString path = loadedFile(QStringLiteral("frage.txt"));
        boxes.clear();
        boxes.answer(c.answer);
        s.PendingExit = 0;
        s.LabelClose_Click();

        EXPECT_EQ(boxes.prompts(), QStringList{question(path)});
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_EQ(flags(), c.flagsAfter);
        if (c.closed) {
            expectClosedScreen();
        } else {
            EXPECT_FALSE(s.Text2->isHidden());
            EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
            EXPECT_EQ(s.DocumentFromFile, 1);
            EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
            s.Text2->setText(QStringLiteral("alt"));
            s.SetUnmodifiedText();
            s.LabelClose_Click();
        }
    }
}

TEST_F(CloseNew, TheNameInTheCloseQuestion) {
    struct Case {
        short isNew, fromFile;
        QString saveAs;
        QString name;
    } cases[] = {
        {1, 0, {}, QStringLiteral("Unbennant")},
        {1, 0, QStringLiteral("/ort/ziel.txt"), QStringLiteral("/ort/ziel.txt")},
        {0, 0, {}, QString()},
    };
    for (const Case& c : cases) {
        s.Text2->show();
        s.Text2->setText(QStringLiteral("neu"));
        s.DocumentIsNew = c.isNew;
        s.DocumentFromFile = c.fromFile;
        s.documentState().SaveAsPath = c.saveAs;
        boxes.clear();
        boxes.answer(mb::Cancel);
        s.PendingExit = 1;
        s.LabelClose_Click();
        EXPECT_EQ(boxes.prompts(), QStringList{question(c.name)});
        EXPECT_EQ(flags(), 0);
        EXPECT_EQ(s.documentState().SaveAsPath, c.saveAs);
    }
    s.documentState().SaveAsPath.clear();
    boxes.answer(mb::No);
    s.LabelClose_Click();
}

TEST_F(CloseNew, TheAnimatedCloseEndsOnTheSameScreen) {
    SaveSetting(Optionen, QStringLiteral("GeneralAni"), QStringLiteral("1"));
    SaveSetting(Optionen, QStringLiteral("CloseAni"), QStringLiteral("1"));
    loadedFile(QStringLiteral("bewegt.txt"), false);
    EXPECT_EQ(twips::Left(s.LabelOpen), 720);
    s.LabelClose_Click();
    expectClosedScreen();
    EXPECT_FALSE(s.DemoForm->isHidden());
    EXPECT_TRUE(s.Timer5->Enabled());
    const MainScreen::IdleDrawingState& d = s.idleDrawing();
    EXPECT_EQ(d.DemoCircles + d.DemoLines + d.DemoDots + d.DemoMovingLine, 1);
    s.DemoForm->hide();
    s.Timer5->setEnabled(false);
}

TEST_F(CloseNew, ANewDocumentReplacesAnUnchangedOne) {
    const QString fresh = sound(QStringLiteral("Neue Datei"));
    loadedFile(QStringLiteral("vorher.txt"), false);
    s.Dateiname->setText(QStringLiteral("name"));
    sounds.clear();
    s.LabelNew_Click();

    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(sounds.played(), QStringList{fresh});
    expectNewDocument();
    EXPECT_TRUE(s.Dateiname->text().isEmpty());
    EXPECT_EQ(s.documentState().NewCount, 1);
    EXPECT_EQ(flags(), 10);

    // A second one: the frame stands; the button does not move.
    s.LabelNew_Click();
    expectNewDocument();
    EXPECT_EQ(s.documentState().NewCount, 2);

    SaveSetting(Optionen, QStringLiteral("GeneralAni"), QStringLiteral("1"));
    s.LabelNew_Click();
    expectNewDocument();
    s.LabelClose_Click();
    expectClosedScreen();
}

TEST_F(CloseNew, EachAnswerToTheNewQuestion) {
    struct Case {
        int answer;
        QByteArray file;
        bool made;
    } cases[] = {{mb::Yes, "neu", true}, {mb::No, "alt", true}, {mb::Cancel, "alt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString path = loadedFile(QStringLiteral("neu.txt"));
        s.documentState().NewCount = 0;
        boxes.clear();
        boxes.answer(c.answer);
        s.LabelNew_Click();

        // A loaded file is named by its path.
        EXPECT_EQ(boxes.prompts(), QStringList{question(path)});
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_EQ(flags(), 10);
        if (c.made) {
            expectNewDocument();
        } else {
            EXPECT_EQ(s.documentState().NewCount, 1);
            EXPECT_EQ(s.DocumentFromFile, 1);
            EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
            EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
        }
        s.Text2->setText(QString());
        s.SetUnmodifiedText();
        s.LabelClose_Click();
    }
}

// Yes on an untitled document: the save-as panel, then the new document
// after its OK.
TEST_F(CloseNew, YesOnAnUntitledDocumentMakesTheNewOneAfterThePanel) {
    s.LabelNew_Click();
    s.Text2->setText(QStringLiteral("entwurf"));
    boxes.answer(mb::Yes);
    s.LabelNew_Click();
    EXPECT_EQ(boxes.prompts(), QStringList{question(QStringLiteral("Unbennant"))});
    EXPECT_FALSE(s.Command3->isHidden());
    EXPECT_EQ(flags(), 10);

    boxes.clear();
    s.Dir1->setPath(scratch());
    s.Dateiname->setText(QStringLiteral("entwurf"));
    s.Command3_Click();
    EXPECT_EQ(readFile(scratchFile(QStringLiteral("entwurf.txt"))), QByteArray("entwurf"));
    expectNewDocument();
    EXPECT_EQ(flags(), 0);
    s.LabelClose_Click();
}

TEST_F(CloseNew, ExitClosesTheDocumentFirst) {
    // Unchanged: closed and ended.
    loadedFile(QStringLiteral("ende.txt"), false);
    EXPECT_THROW(s.LabelEnde_Click(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.shown().empty());
    expectClosedScreen();

    // Changed, Cancel: the document stays and the program runs on.
    ended = 0;
    const QString path = loadedFile(QStringLiteral("ende.txt"));
    boxes.answer(mb::Cancel);
    s.LabelEnde_Click();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
    EXPECT_FALSE(s.Text2->isHidden());

    // Changed, Yes: saved, then ended.
    boxes.clear();
    boxes.answer(mb::Yes);
    EXPECT_THROW(s.LabelEnde_Click(), platform::ProgramEnded);
    EXPECT_EQ(readFile(path), QByteArray("neu"));
    EXPECT_EQ(ended, 1);
    expectClosedScreen();
}

// Where the next start puts the window: its own place, the place it had
// before it went into the tray, or nothing for a maximised window or with
// the option off. The program ends each time, and the tray icon goes.
TEST_F(CloseNew, ExitStoresTheWindowPlaceByTheWindowsState) {
    const QString location = QStringLiteral("Location");
    struct Case {
        short hiddenInTray;
        Qt::WindowState state;
        const char* recall;
        const char* kept;  // Location1\Left and Top, nullptr: missing
        bool ownPlace;
        const char* expected;  // nullptr: not written
    } cases[] = {
        {0, Qt::WindowNoState, "1", nullptr, true, nullptr},
        {1, Qt::WindowNoState, "1", "-450", false, "-450"},
        {1, Qt::WindowNoState, "1", nullptr, false, "0"},
        {0, Qt::WindowMaximized, "1", nullptr, false, nullptr},
        {0, Qt::WindowNoState, "0", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        platform::settings::DeleteSetting(location, QStringLiteral("Left"));
        platform::settings::DeleteSetting(location, QStringLiteral("Top"));
        for (const QString& key : {QStringLiteral("Left"), QStringLiteral("Top")}) {
            if (c.kept)
                SaveSetting(QStringLiteral("Location1"), key, QString::fromLatin1(c.kept));
            else
                platform::settings::DeleteSetting(QStringLiteral("Location1"), key);
        }
        SaveSetting(Optionen, QStringLiteral("RecalLocation"), QString::fromLatin1(c.recall));
        s.setWindowState(c.state);
        s.HiddenInTray = c.hiddenInTray;
        s.AddTrayIcon();
        ended = 0;

        EXPECT_THROW(s.ExitProgram(), platform::ProgramEnded);

        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(s.Tray->isShown());
        const QString left = GetSetting(location, QStringLiteral("Left"));
        const QString top = GetSetting(location, QStringLiteral("Top"));
        if (c.ownPlace) {
            EXPECT_EQ(left, platform::numbers::decimalText(twips::Left(&s)));
            EXPECT_EQ(top, platform::numbers::decimalText(twips::Top(&s)));
        } else {
            EXPECT_EQ(left, c.expected ? QString::fromLatin1(c.expected) : QString()) << c.hiddenInTray << c.recall;
            EXPECT_EQ(top, c.expected ? QString::fromLatin1(c.expected) : QString()) << c.hiddenInTray << c.recall;
        }
    }
    s.HiddenInTray = 0;
    s.setWindowState(Qt::WindowNoState);
}

// A close request from the desktop while the exit's question is up (the
// user pressed the window's close button again) starts no second exit.
TEST_F(CloseNew, ACloseRequestDuringTheExitStartsNothing) {
    const QString path = loadedFile(QStringLiteral("zweimal.txt"));
    int requests = 0;
    boxes.onShow([&](const platform::ShownBox&) {
        if (requests++ == 0)
            s.close();
    });
    boxes.answer(mb::Cancel);
    s.LabelEnde_Click();
    boxes.onShow({});

    EXPECT_EQ(boxes.prompts(), QStringList{question(path)});
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(s.isLoaded());
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
}

// The desktop's logout runs the same exit with its question; a Cancel keeps
// the program and the text.
TEST_F(CloseNew, SessionEndAsksAndEndsOnlyAfterTheSave) {
    const QString path = loadedFile(QStringLiteral("abmelden.txt"));
    boxes.answer(mb::Cancel);
    s.SessionEnding();
    EXPECT_EQ(boxes.prompts(), QStringList{question(path)});
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));

    boxes.answer(mb::Yes);
    EXPECT_THROW(s.SessionEnding(), platform::ProgramEnded);
    EXPECT_EQ(readFile(path), QByteArray("neu"));
    EXPECT_EQ(ended, 1);
}

TEST_F(CloseNew, ExitTakesAwayTheHelpPageFirst) {
    s.Label3_Click();
    ASSERT_FALSE(s.text1->isHidden());
    EXPECT_THROW(s.LabelEnde_Click(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(s.text1->isHidden());
    EXPECT_TRUE(s.Hilfe->isHidden());
    EXPECT_TRUE(boxes.shown().empty());
    expectClosedScreen();
}

TEST_F(CloseNew, ExitTakesAwayTheOpenPanelFirst) {
    loadedFile(QStringLiteral("panel.txt"), false);
    s.LabelOpen_Click();
    ASSERT_FALSE(s.Command2->isHidden());
    EXPECT_THROW(s.LabelEnde_Click(), platform::ProgramEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.shown().empty());
    expectClosedScreen();
}

// A save, save-as, close, new or open that arrives from an animation pause
// of a close must not write or stash the half-emptied editor.
TEST_F(CloseNew, CommandsFromTheCloseAnimationAreRefused) {
    const QString offline = sound(QStringLiteral("Button offline"));
    SaveSetting(Optionen, QStringLiteral("GeneralAni"), QStringLiteral("1"));
    const QString path = loadedFile(QStringLiteral("halb.txt"));

    using Command = void (MainScreen::*)();
    const Command commands[] = {&MainScreen::SaveNow, &MainScreen::LabelSave_Click, &MainScreen::LabelClose_Click,
                                &MainScreen::LabelNew_Click, &MainScreen::LabelOpen_Click};
    int ran = 0;
    QTimer::singleShot(0, &s, [&] {
        EXPECT_TRUE(s.DocumentSequenceBusy());
        for (Command c : commands)
            std::invoke(c, s);  // not `(s.*c)()`, which GCC's vptr check miscompiles
        ++ran;
    });
    boxes.answer(mb::No);
    s.LabelClose_Click();

    EXPECT_EQ(ran, 1);
    EXPECT_EQ(readFile(path), QByteArray("alt"));
    EXPECT_EQ(sounds.played().count(offline), 5);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(s.DocumentSequenceBusy());
    expectClosedScreen();
}

// The open panel's Cancel leaves the editor empty until the stashed text
// comes back at its end. A quick save from one of its pauses must not write
// that, and an exit (the button, a close request, a logout) must not take the
// empty editor for an unchanged document and end without the question.
TEST_F(CloseNew, SaveAndExitFromTheOpenPanelsCancelAreRefused) {
    SaveSetting(Optionen, QStringLiteral("GeneralAni"), QStringLiteral("1"));
    const QString path = loadedFile(QStringLiteral("zurueck.txt"), false);
    s.Text2->setText(QStringLiteral("neu"));
    boxes.answer(mb::No);
    s.LabelOpen_Click();
    ASSERT_FALSE(s.Command2->isHidden());
    boxes.clear();

    // Once the panel is gone the exit finds nothing to cancel first.
    int ran = 0;
    QTimer pause;
    QObject::connect(&pause, &QTimer::timeout, [&] {
        if (!s.DocumentSequenceBusy() || !s.Command2->isHidden())
            return;
        EXPECT_TRUE(s.Text2->isEmpty());
        s.SaveNow();
        s.LabelEnde_Click();
        s.close();
        s.SessionEnding();
        ++ran;
    });
    pause.start(0);
    s.Command2_Click();
    pause.stop();

    EXPECT_GT(ran, 0);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(readFile(path), QByteArray("alt"));
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
    EXPECT_FALSE(s.TextIsUnmodified());
}

// F1 finds the editor and lists hidden half-way through a close; the help
// page must not open over the sequence.
TEST_F(CloseNew, HelpPageDoesNotOpenDuringTheClose) {
    SaveSetting(Optionen, QStringLiteral("GeneralAni"), QStringLiteral("1"));
    loadedFile(QStringLiteral("hilfe.txt"), false);
    int ran = 0;
    QTimer pause;
    QObject::connect(&pause, &QTimer::timeout, [&] {
        if (!s.DocumentSequenceBusy())
            return;
        s.Label3_Click();
        ++ran;
    });
    pause.start(0);
    s.LabelClose_Click();
    pause.stop();

    EXPECT_GT(ran, 0);
    EXPECT_TRUE(s.text1->isHidden());
    EXPECT_TRUE(s.Hilfe->isHidden());
    expectClosedScreen();
}

// The save-as panel's Cancel drops the waiting commands; the exit still
// waits, so the save through the question's Yes ends the program.
TEST_F(CloseNew, ExitFromTheSavePanelStillEndsAfterTheSave) {
    s.LabelNew_Click();
    s.Text2->setText(QStringLiteral("rest"));
    s.LabelSave_Click();
    ASSERT_FALSE(s.Command4->isHidden());

    boxes.answer(mb::Yes);
    s.LabelEnde_Click();
    EXPECT_EQ(boxes.prompts(), QStringList{question(QStringLiteral("Unbennant"))});
    EXPECT_FALSE(s.Command3->isHidden());
    EXPECT_EQ(flags(), 1100);
    EXPECT_EQ(ended, 0);

    s.Dir1->setPath(scratch());
    s.Dateiname->setText(QStringLiteral("rest"));
    EXPECT_THROW(s.Command3_Click(), platform::ProgramEnded);
    EXPECT_EQ(readFile(scratchFile(QStringLiteral("rest.txt"))), QByteArray("rest"));
    EXPECT_EQ(ended, 1);
}
