#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/Keys.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "platform/files/WatchedCalls.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QTest>

#include <cerrno>
#include <functional>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ErrorTitle = QStringLiteral("Fehler beim Speichern der Datei");

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

}  // namespace

// The quick save through the real editor and the file layer, with files in a
// scratch folder.
class QuickSave : public TolvendiTest {
public:
    MainScreen& s = platform::loaded<MainScreen>();

    QuickSave() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        resetDocument(s, scratch());
    }
    ~QuickSave() override {
        stuck::reset();
        platform::textfile::injectWriteFailure(-1);
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }

    // Loads through the open panel, as the user does.
    void load(const QString& path) {
        s.LabelOpen_Click();
        s.Dateiname->setText(path);
        s.Command1_Click();
        ASSERT_EQ(s.Text2->FileName(), path);
        ASSERT_TRUE(s.TextIsUnmodified());
    }

    void appendText(const QString& text) {
        s.Text2->setSelStart(s.Text2->Length());
        s.Text2->setSelText(text);
    }

    void pressAltS() {
        int key = 'S', shift = platform::keys::AltMask;
        s.Form_KeyDown(key, shift);
    }

    QString fileInfoOf(const QString& path) {
        const QFileInfo info(path);
        return FileInfoText(info.fileName(), FormatSizeText(info.size()), GeneralDateText(info.lastModified()));
    }

    bool savePanelUp() const {
        return !s.Drive1->isHidden() && !s.Dir1->isHidden() && !s.File1->isHidden() && !s.Command3->isHidden()
               && !s.Command4->isHidden();
    }
};

// An edit saved in place comes back in the file's own encoding, BOM and line
// ends, with every other byte as it was.
TEST_F(QuickSave, SavesALoadedFileInPlaceInItsOwnForm) {
    const QString saving = QStringLiteral("async:") + file(QStringLiteral("save.wav"), "RIFF");
    SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(QStringLiteral("Datei speichern")),
                scratchFile(QStringLiteral("save.wav")));
    struct Case {
        const char* name;
        QByteArray before, after;
    } cases[] = {
        {"ansi.txt", "Gr\xF6\xDF" "e\r\nMa\xDF\r\n", "Gr\xF6\xDF" "e\r\nMa\xDF\r\n5 \x80\r\n"},
        {"bom.txt", "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e\nMa\xC3\x9F\n",
         "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e\nMa\xC3\x9F\n5 \xE2\x82\xAC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name), c.before);
        load(path);
        const QString caption = s.windowTitle();
        appendText(QStringLiteral("5 €\r\n"));
        ASSERT_FALSE(s.TextIsUnmodified());
        sounds.clear();
        boxes.clear();

        pressAltS();

        EXPECT_EQ(readFile(path), c.after);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(sounds.played(), QStringList{saving});
        EXPECT_TRUE(s.TextIsUnmodified());
        EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), path);
        EXPECT_EQ(s.FInfo->text(), fileInfoOf(path));
        EXPECT_EQ(s.InfoFileName, QString::fromLatin1(c.name));
        EXPECT_EQ(s.windowTitle(), caption);
        EXPECT_TRUE(s.documentState().SaveAsPath.isEmpty());
        EXPECT_FALSE(savePanelUp());
    }
}

// A target chosen by an earlier save-as wins over the loaded file; waiting
// commands are neither run nor dropped.
TEST_F(QuickSave, WritesToTheSaveAsTargetWhenThereIsOne) {
    struct Case {
        short isNew, fromFile;
    } cases[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "new " << c.isNew << " from file " << c.fromFile);
        const QString loaded = file(QStringLiteral("geladen.txt"), "alt");
        const QString target = scratchFile(QStringLiteral("ziel.txt"));
        QFile::remove(target);
        s.Text2->setText(QStringLiteral("Hallo"));
        s.Text2->setFileName(loaded);
        s.documentState().SaveAsPath = target;
        s.DocumentIsNew = c.isNew;
        s.DocumentFromFile = c.fromFile;
        s.PendingNew = 1;

        emit s.LabelSaveNow->Click();

        EXPECT_EQ(readFile(target), QByteArray("Hallo"));
        EXPECT_EQ(readFile(loaded), QByteArray("alt"));
        EXPECT_TRUE(s.TextIsUnmodified());
        EXPECT_EQ(s.documentState().SaveAsPath, target);
        EXPECT_EQ(s.PendingNew, 1);
        EXPECT_EQ(s.InfoFileName, QStringLiteral("ziel.txt"));
        EXPECT_TRUE(s.FInfo->text().contains(QStringLiteral("5 Bytes")));
        EXPECT_EQ(s.FInfo->text(), fileInfoOf(target));
        EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), target);
    }
}

TEST_F(QuickSave, WithoutATargetOpensTheSavePanelAndWritesNothing) {
    const QString saving = QStringLiteral("async:") + file(QStringLiteral("save.wav"), "RIFF");
    SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(QStringLiteral("Datei speichern")),
                scratchFile(QStringLiteral("save.wav")));
    struct Case {
        short isNew, fromFile;
        const char* saveAs;
    } cases[] = {{1, 0, ""}, {1, 1, ""}, {0, 0, "nie.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "new " << c.isNew << " from file " << c.fromFile);
        const QString loaded = file(QStringLiteral("geladen.txt"), "alt");
        s.Text2->show();
        s.LabelSave->show();
        s.Text2->setText(QStringLiteral("neu"));
        s.Text2->setFileName(loaded);
        s.documentState().SaveAsPath = *c.saveAs ? scratchFile(QString::fromLatin1(c.saveAs)) : QString();
        s.DocumentIsNew = c.isNew;
        s.DocumentFromFile = c.fromFile;
        s.PendingExit = s.PendingClose = s.PendingNew = s.PendingOpen = 1;
        sounds.clear();

        s.SaveNow();

        EXPECT_TRUE(savePanelUp());
        EXPECT_EQ(sounds.played(), (QStringList{saving, saving}));
        EXPECT_EQ(s.PendingExit + s.PendingClose + s.PendingNew + s.PendingOpen, 0);
        EXPECT_EQ(s.SavePanelShown, 0);
        EXPECT_EQ(readFile(loaded), QByteArray("alt"));
        EXPECT_FALSE(QFile::exists(scratchFile(QStringLiteral("nie.txt"))));
        EXPECT_FALSE(s.TextIsUnmodified());
        s.Command4_Click();
        ASSERT_FALSE(savePanelUp());
    }
}

// A write that fails leaves the file, the snapshot, the recent files and the
// file-info text as they were: the document still counts as changed. The
// message names the cause as the system gave it.
TEST_F(QuickSave, AFailedWriteKeepsTheOldFileAndTheChange) {
    const auto refusedWith = [](int error) {
        return [error](QuickSave& t) {
            platform::textfile::injectWriteFailure(2, error);
            return t.file(QStringLiteral("voll.txt"), "alt");
        };
    };
    struct Case {
        const char* what;
        std::function<QString(QuickSave&)> prepare;
        QString prompt;
    } cases[] = {
        {"read-only file",
         [](QuickSave& t) {
             const QString path = t.file(QStringLiteral("nurlesen.txt"), "alt");
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return path;
         },
         QStringLiteral("Zugriff verweigert.\nDie Datei könnte schreibgeschützt sein.")},
        {"no room on the disk", refusedWith(ENOSPC), QStringLiteral("Datenträger voll.\nDie Datei könnte schreibgeschützt sein.")},
        {"over the quota", refusedWith(EDQUOT), QStringLiteral("Datenträger voll.\nDie Datei könnte schreibgeschützt sein.")},
        {"past the file-size limit", refusedWith(EFBIG), QStringLiteral("Datenträger voll.\nDie Datei könnte schreibgeschützt sein.")},
        {"write refused", refusedWith(EACCES), QStringLiteral("Zugriff verweigert.\nDie Datei könnte schreibgeschützt sein.")},
        {"device failing", refusedWith(EIO),
         QStringLiteral("Fehler beim Zugriff auf das Gerät.\nDie Datei könnte schreibgeschützt sein.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.prepare(*this);
        const mode_t mode = modeOf(path);
        s.Text2->setText(QStringLiteral("neuer Inhalt"));
        s.Text2->setFileName(path);
        s.DocumentFromFile = 1;
        s.FInfo->setText(QStringLiteral("vorher"));
        SaveSetting(Dateien, QStringLiteral("#1"), QStringLiteral("vorher"));
        boxes.clear();

        s.SaveNow();

        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, c.prompt);
        EXPECT_EQ(boxes.shown()[0].style, 16);
        EXPECT_EQ(boxes.shown()[0].title, ErrorTitle);
        EXPECT_EQ(readFile(path), QByteArray("alt"));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_FALSE(s.TextIsUnmodified());
        EXPECT_EQ(s.FInfo->text(), QStringLiteral("vorher"));
        EXPECT_EQ(GetSetting(Dateien, QStringLiteral("#1")), QStringLiteral("vorher"));
        const QStringList leftovers = QDir(scratch()).entryList({QStringLiteral(".tolvendi-*")}, QDir::Hidden | QDir::Files);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
        platform::textfile::injectWriteFailure(-1);
    }
}

// Alt+S onto a share that stops answering: within the limit the box of a
// failed save naming the drive that is not ready; the text stays, the
// document counts as changed, and the next save there is answered at once
// while the hung call has not come back.
TEST_F(QuickSave, AShareThatStopsAnsweringEndsTheSaveWithItsBox) {
    const QString path = file(QStringLiteral("freigabe/text.txt"), "alt");
    load(path);
    appendText(QStringLiteral("neu"));
    stuck::stopAt("write");

    pressAltS();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Datenträger nicht bereit.\nDer Datenträger hat nicht geantwortet."));
    EXPECT_EQ(boxes.shown()[0].title, ErrorTitle);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("altneu"));
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_EQ(readFile(path), QByteArray("alt"));

    pressAltS();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, boxes.shown()[0].prompt);
    EXPECT_EQ(stuck::entered(), 1);

    // Once the share answers, the next save writes the file.
    stuck::answer();
    ASSERT_TRUE(stuck::eventually([&] { return !platform::watched::hanging(QFile::encodeName(path)); }));
    pressAltS();
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(readFile(path), QByteArray("altneu"));
    EXPECT_TRUE(s.TextIsUnmodified());
}

// A save given up while its call hung goes on once the share answers; a
// rename that lands then leaves the document's own file, written by this
// save: the next Alt+S writes it without the overwrite question. The box
// says that the drive did not answer, and only where the rename was given
// up that the file may still be saved.
TEST_F(QuickSave, TheSaveAfterOneGivenUpWritesItsOwnFileWithoutAQuestion) {
    const QString notAnswered = QStringLiteral("Datenträger nicht bereit.\nDer Datenträger hat nicht geantwortet.");
    const QString mayLand = QStringLiteral(" Die Datei kann noch gespeichert werden, sobald er wieder antwortet.");
    for (const char* call : {"write", "fsync", "close", "rename"}) {
        SCOPED_TRACE(call);
        const bool renaming = QByteArray(call) == "rename";
        const QString path = file(QStringLiteral("freigabe/%1.txt").arg(QLatin1String(call)), "alt");
        load(path);
        boxes.clear();
        appendText(QStringLiteral("neu"));
        stuck::stopAt(call);

        pressAltS();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, ErrorTitle);
        EXPECT_EQ(boxes.shown()[0].prompt, renaming ? notAnswered + mayLand : notAnswered);
        stuck::answer();
        ASSERT_TRUE(stuck::eventually([&] { return !platform::watched::hanging(QFile::encodeName(path)); }));
        appendText(QStringLiteral("mehr"));

        pressAltS();
        EXPECT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().prompt.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("altneumehr"));
        EXPECT_TRUE(s.TextIsUnmodified());
        stuck::reset();
    }
}

// Another program's text dropped onto the editor, as Qt hands over an X11
// drop: enter, move, drop. Whether the editor took it.
static bool dropOnto(platform::RichEdit* editor, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at(4, 4);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &drop);
    return drop.isAccepted();
}

// The window stays painted while a save waits on its share, and X11 hands a
// drop over beside the user's input: one taken then would change the text
// under the save, and the text written would count as the one in the editor.
// Refused while the save waits, taken as ever once it is done.
TEST_F(QuickSave, ADropWhileTheSaveWaitsIsRefused) {
    const QString path = file(QStringLiteral("freigabe/text.txt"), "alt");
    load(path);
    appendText(QStringLiteral("neu"));
    platform::watched::setWhileWaiting([] { platform::events::keepPainted(); });
    const auto noPainting = qScopeGuard([] { platform::watched::setWhileWaiting({}); });
    stuck::stopAt("write");
    bool taken = true;
    bool dropped = false;
    // Posted, so that it runs in the wait: once the write hangs, the drop,
    // then the share answers.
    std::function<void()> dropInTheWait = [&] {
        if (stuck::entered() == 0) {
            QMetaObject::invokeMethod(qApp, dropInTheWait, Qt::QueuedConnection);
            return;
        }
        taken = dropOnto(s.Text2, QStringLiteral("FREMD"));
        dropped = true;
        stuck::answer();
    };
    QMetaObject::invokeMethod(qApp, dropInTheWait, Qt::QueuedConnection);

    pressAltS();
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(taken);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(readFile(path), QByteArray("altneu"));
    EXPECT_EQ(s.Text2->rawText(), QByteArray("altneu"));
    EXPECT_TRUE(s.TextIsUnmodified());

    // Where it lands depends on the view the fixture leaves.
    EXPECT_TRUE(dropOnto(s.Text2, QStringLiteral("FREMD")));
    QByteArray now = s.Text2->rawText();
    EXPECT_TRUE(now.contains("FREMD"));
    EXPECT_EQ(now.replace("FREMD", ""), QByteArray("altneu"));
    EXPECT_FALSE(s.TextIsUnmodified());
}

// Whatever reaches the program while a save waits on its share: the file
// gets the text as it was when the save began, the editor keeps what it
// took, and the document counts as saved only when the two are the same.
TEST_F(QuickSave, WhatArrivesWhileTheSaveWaitsLeavesTheSaveWhole) {
    struct Case {
        const char* what;
        std::function<void(MainScreen&)> arrive;
        QByteArray editorAfter;
        bool unmodifiedAfter;
    };
    const Case cases[] = {
        {"an assistive tool's insert",
         [](MainScreen& m) {
             QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(m.Text2);
             ASSERT_TRUE(editor && editor->editableTextInterface());
             editor->editableTextInterface()->insertText(0, QStringLiteral("FREMD"));
         },
         "altneu", true},
        {"an input method's text",
         [](MainScreen& m) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("FREMD"));
             QCoreApplication::sendEvent(m.Text2, &commit);
         },
         "altneu", true},
        // An edit that no guard stops: the file is written from the text
        // the save began with, and the edit stays unsaved.
        {"an edit past the guards", [](MainScreen& m) { m.Text2->setSelStart(0), m.Text2->setSelText("FREMD"); },
         "FREMDaltneu", false},
        // The tray's menu, drawn by the desktop, comes over the session bus:
        // its commands wait for the save.
        {"the tray's minimise", [](MainScreen&) { platform::instanceOf<Form2>().MenüMini->trigger(); }, "altneu",
         true},
    };
    const auto minimised = [this] { return s.HiddenInTray == 1 || s.windowState().testFlag(Qt::WindowMinimized); };
    const auto restored = qScopeGuard([this] {
        s.HiddenInTray = 0;
        s.setWindowState(Qt::WindowNoState);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDocument(s, scratch());
        boxes.clear();
        const QString path = file(QStringLiteral("freigabe/text.txt"), "alt");
        load(path);
        appendText(QStringLiteral("neu"));
        platform::watched::setWhileWaiting([] { platform::events::keepPainted(); });
        const auto noPainting = qScopeGuard([] {
            platform::watched::setWhileWaiting({});
            stuck::reset();
        });
        stuck::stopAt("write");
        bool arrived = false;
        bool minimisedInTheWait = false;
        QStringList boxesInTheWait;
        std::function<void()> inTheWait = [&] {
            if (stuck::entered() == 0) {
                QMetaObject::invokeMethod(qApp, inTheWait, Qt::QueuedConnection);
                return;
            }
            c.arrive(s);
            arrived = true;
            minimisedInTheWait = minimised();
            boxesInTheWait = boxes.prompts();
            stuck::answer();
        };
        QMetaObject::invokeMethod(qApp, inTheWait, Qt::QueuedConnection);

        pressAltS();
        ASSERT_TRUE(arrived);
        EXPECT_TRUE(boxesInTheWait.isEmpty()) << boxesInTheWait.join(u'|').toStdString();
        EXPECT_EQ(readFile(path), QByteArray("altneu"));
        for (int i = 0; i < 5; ++i)
            QTest::qWait(5);
        const bool tray = std::string(c.what) == "the tray's minimise";
        EXPECT_FALSE(minimisedInTheWait);
        EXPECT_EQ(minimised(), tray);
        EXPECT_TRUE(boxes.shown().empty()) << boxes.prompts().join(u'|').toStdString();
        EXPECT_EQ(s.Text2->rawText(), c.editorAfter);
        EXPECT_EQ(s.TextIsUnmodified(), c.unmodifiedAfter);
    }
}

// A save of several blocks writes from its own copy: an edit while a block
// waits may move or free the editor's buffer (here it grows it by far), and
// the file must still hold exactly the text the save began with.
TEST_F(QuickSave, ASaveOfManyBlocksWritesTheTextItBeganWith) {
    QByteArray original;
    for (int i = 0; original.size() < 3 * 1024 * 1024; ++i)
        original += "Zeile " + QByteArray::number(i) + " der Datei\n";
    const QString path = file(QStringLiteral("freigabe/gross.txt"), original);
    load(path);
    appendText(QStringLiteral("neu"));
    platform::watched::setWhileWaiting([] { platform::events::keepPainted(); });
    const auto noPainting = qScopeGuard([] { platform::watched::setWhileWaiting({}); });
    stuck::stopAt("write");
    bool edited = false;
    std::function<void()> editInTheWait = [&] {
        if (stuck::entered() == 0) {
            QMetaObject::invokeMethod(qApp, editInTheWait, Qt::QueuedConnection);
            return;
        }
        s.Text2->setSelStart(0);
        s.Text2->setSelText(QString(400000, u'Q'));
        edited = true;
        stuck::answer();
    };
    QMetaObject::invokeMethod(qApp, editInTheWait, Qt::QueuedConnection);

    pressAltS();
    ASSERT_TRUE(edited);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(readFile(path) == original + "neu");
    EXPECT_FALSE(s.TextIsUnmodified());
}

TEST_F(QuickSave, KeepsTheLinkAndThePermissions) {
    const QString target = file(QStringLiteral("echt/ziel.txt"), "eins\n");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString link = scratchFile(QStringLiteral("verweis.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    load(link);
    appendText(QStringLiteral("zwei\r\n"));

    s.SaveNow();

    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("eins\nzwei\n"));
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(s.InfoFileName, QStringLiteral("verweis.txt"));
}

// The file was replaced by a link after the load (or by another file): the
// file it leads to now is not overwritten without the overwrite question.
TEST_F(QuickSave, APathThatNowLeadsElsewhereIsNotWrittenWithoutAQuestion) {
    struct Case {
        const char* what;
        int answer;
    } cases[] = {{"Yes writes it", platform::mb::Yes}, {"No keeps the other file", platform::mb::No}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("dokument.txt"), "eigen\n");
        const QString other = file(QStringLiteral("fremd.txt"), "fremd\n");
        load(path);
        appendText(QStringLiteral("mehr\r\n"));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(other, path));
        boxes.clear();
        boxes.answer(c.answer);

        pressAltS();

        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, path + QChar(10) + QStringLiteral("Diese Datei ist bereits vorhanden.")
                                               + QChar(10) + QChar(10) + QStringLiteral("Vorhandene Datei ersetzen?"));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readFile(other), c.answer == platform::mb::Yes ? QByteArray("eigen\nmehr\n") : QByteArray("fremd\n"));
        EXPECT_EQ(s.TextIsUnmodified(), c.answer == platform::mb::Yes);

        // Once saved (or loaded) through the link, the link is the file's own.
        if (c.answer == platform::mb::Yes) {
            appendText(QStringLiteral("noch\r\n"));
            boxes.clear();
            pressAltS();
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_EQ(readFile(other), QByteArray("eigen\nmehr\nnoch\n"));
        }
        QFile::remove(path);
        QFile::remove(other);
    }
}

// A writable file in a folder the user cannot write: the message names the
// folder, and the file keeps its text. Root is made an ordinary user for
// file checks on this thread only.
TEST_F(QuickSave, AFolderThatCannotBeWrittenIsNamedAsTheCause) {
    const uid_t nobody = 65534;
    const QString folder = scratchFile(QStringLiteral("fremder-ordner"));
    const QString path = file(QStringLiteral("fremder-ordner/datei.txt"), "alt");
    ASSERT_EQ(::chmod(QFile::encodeName(scratch()).constData(), 0755), 0);
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), root ? 0755 : 0555), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
    }
    load(path);
    appendText(QStringLiteral("neu"));
    boxes.clear();
    const int previous = root ? ::setfsuid(nobody) : -1;

    s.SaveNow();

    if (root)
        ::setfsuid(previous);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, platform::errorDescription(platform::error::PermissionDenied)
                                           + QStringLiteral(".") + QChar(10)
                                           + QStringLiteral("In den Ordner der Datei kann nicht geschrieben werden."));
    EXPECT_EQ(readFile(path), QByteArray("alt"));
    EXPECT_FALSE(s.TextIsUnmodified());
}

// The file info must describe a file that exists; the caller sees a failure.
TEST_F(QuickSave, NewFileInfoFailsForAMissingFile) {
    s.documentState().SaveAsPath = scratchFile(QStringLiteral("fehlt.txt"));
    s.FInfo->setText(QStringLiteral("vorher"));
    s.InfoFileName = QStringLiteral("vorher");
    EXPECT_THROW(s.NewFileInfo(), platform::Failure);
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("vorher"));
    EXPECT_EQ(s.InfoFileName, QStringLiteral("vorher"));
}
