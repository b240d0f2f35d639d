#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "encoding/EncodedTag.h"
#include "platform/files/FileLists.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "find/Suchen.h"
#include "platform/files/TextFile.h"
#include "support/ScreenStates.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

namespace twips = platform::twips;

namespace {

QString cannotOpen(const QString& path) {
    return path + CR + QStringLiteral("Die Datei konnte nicht geöffnet werden.") + CR + CR
           + QStringLiteral("Entweder ist die Datei nicht vorhanden oder sie ist bereits geöffnet.");
}

// A disk whose file opens but cannot be read: the probe passes, the load's
// read fails, whatever the machine's load.
ssize_t failingRead(int, void*, size_t) {
    errno = EIO;
    return -1;
}

}  // namespace

// The open panel's OK and its twin for the file search. Animations are off
// unless a test fails a load while the panel flies out.
class LoadDocument : public TolvendiTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();

    LoadDocument() {
        resetDocument(s, scratch());
    }
    ~LoadDocument() override {
        platform::textfile::setReadCall(nullptr);
        stuck::reset();
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        writeFile(path, bytes);
        return path;
    }

    bool panelUp() const { return !s.Command1->isHidden() && !s.Command2->isHidden() && !s.File1->isHidden(); }

    // The open panel, the name typed, OK.
    void open(const QString& name) {
        s.LabelOpen_Click();
        ASSERT_TRUE(panelUp());
        s.Dateiname->setText(name);
        s.Command1_Click();
    }
};

TEST_F(LoadDocument, NameIsCompletedWithTheFilterExtensionAndJoinedToTheFolder) {
    file(QStringLiteral("brief.txt"), "txt");
    file(QStringLiteral("brief.old"), "old");
    file(QStringLiteral("notes"), "bare");
    const QString elsewhere = QDir(scratch()).filePath(QStringLiteral("sub"));
    QDir().mkpath(elsewhere);
    writeFile(elsewhere + QStringLiteral("/y.txt"), "typed path");

    struct Case {
        QString filter, typed, loaded, nameBox;
    } cases[] = {
        {DefaultFileTypeFilter, "brief", "brief.txt", "brief.txt"},
        {DefaultFileTypeFilter, "brief.old", "brief.old", "brief.old"},
        {"Alle Dateien (*.*)", "notes", "notes", "notes"},
        {"*.xyz", "notes", "notes", "notes"},
        {DefaultFileTypeFilter, elsewhere + "/y.txt", "sub/y.txt", elsewhere + "/y.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        s.Endungen->setEditText(c.filter);
        open(c.typed);
        const QString path = QDir(scratch()).filePath(c.loaded);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
        EXPECT_EQ(s.documentState().CurrentFilePath, path);
        EXPECT_EQ(s.Dateiname->text(), c.nameBox);
        EXPECT_EQ(s.Text2->rawText(), readFile(path));
        s.Dir1->setPath(scratch());
    }
}

TEST_F(LoadDocument, LoadFillsTheDocumentStateAndTwoLoadsFollowTheSecond) {
    const QString first = file(QStringLiteral("eins.txt"), "erste Datei");
    const QString second = file(QStringLiteral("zwei.txt"), QByteArray(3000, 'x'));
    s.documentState().SaveAsPath = QStringLiteral("/somewhere/saved.txt");
    s.DocumentIsNew = 1;
    open(QStringLiteral("eins.txt"));
    FindNextCount = 5;
    open(QStringLiteral("zwei.txt"));

    EXPECT_FALSE(panelUp());
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_EQ(s.Text2->rawText(), QByteArray(3000, 'x'));
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.DocumentFromFile, 1);
    EXPECT_EQ(s.DocumentIsNew, 0);
    EXPECT_TRUE(s.documentState().SaveAsPath.isEmpty());
    EXPECT_EQ(s.documentState().OpenFailed, 0);
    EXPECT_EQ(s.OpenPanelShown, 0);
    EXPECT_EQ(s.documentState().LoadCount, 4);
    EXPECT_EQ(FindNextCount, 0);  // the next find-next starts at the caret
    EXPECT_EQ(s.PendingOpen, 1);
    EXPECT_EQ(s.documentState().CurrentFilePath, second);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + second);
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#1")), second);
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#2")), first);
    EXPECT_EQ(s.InfoFileName, QStringLiteral("zwei.txt"));
    EXPECT_EQ(s.InfoFileDate, GeneralDateText(QFileInfo(second).lastModified()));
    // The size on disk, taken before the read.
    EXPECT_EQ(s.FInfo->text(), FileInfoText(QStringLiteral("zwei.txt"), QStringLiteral("2,929 kb"), s.InfoFileDate));
    // The open button stays raised as the document's origin.
    EXPECT_EQ(twips::Left(s.LabelOpen), 720);
    EXPECT_EQ(twips::Top(s.LabelOpen), 960);
}

TEST_F(LoadDocument, MissingFileIsReportedAndThePanelStays) {
    MainScreen::DocumentState::OpenCount = 1;  // the second open of a run without a command line
    s.Dir1->setPath(QStringLiteral("/"));
    open(QStringLiteral("tolvendi-gibt-es-nicht.txt"));

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, cannotOpen(QStringLiteral("/tolvendi-gibt-es-nicht.txt")));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_EQ(boxes.shown()[0].title, platform::ApplicationTitle);
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.documentState().LoadCount, 0);
    EXPECT_EQ(s.documentState().OpenFailed, 0);
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("tolvendi-gibt-es-nicht.txt"));
    s.Command2_Click();
}

// A file on a share that does not answer, at the first look or in its
// read: the box says that the drive did not answer, not that the file may
// be missing or in use, as it says for a file that is not there.
TEST_F(LoadDocument, AShareThatDoesNotAnswerIsToldAsSuch) {
    for (const char* call : {"probe", "read"}) {
        SCOPED_TRACE(call);
        const QString name = QStringLiteral("freigabe-%1.txt").arg(QLatin1String(call));
        const QString path = file(name, "Inhalt");
        boxes.clear();
        stuck::stopAt(call);
        open(name);

        EXPECT_EQ(stuck::entered(), 1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, path + CR + QStringLiteral("Die Datei konnte nicht geöffnet werden.") + CR
                                               + CR + QStringLiteral("Der Datenträger hat nicht geantwortet."));
        stuck::reset();
        ASSERT_TRUE(stuck::eventually([&] { return !platform::watched::hanging(QFile::encodeName(path)); }));
        if (panelUp())
            s.Command2_Click();
    }
}

TEST_F(LoadDocument, AnythingButARegularFileIsRefusedAtOnce) {
    const QString fifo = scratchFile(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(scratchFile(QStringLiteral("ordner.txt")));
    s.Endungen->setEditText(QStringLiteral("Alle Dateien (*.*)"));
    for (const QString& path : {fifo, scratchFile(QStringLiteral("ordner.txt")), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        boxes.clear();
        QElapsedTimer clock;
        clock.start();
        open(path);
        EXPECT_LT(clock.elapsed(), 2000);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, cannotOpen(path));
        EXPECT_TRUE(panelUp());
        s.Command2_Click();
    }
}

TEST_F(LoadDocument, EmptyNameBoxIsOfflineOutsideTheCommandLine) {
    s.LabelOpen_Click();
    s.Dateiname->clear();
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
    const QString offline = file(QStringLiteral("offline.wav"), "RIFF");
    SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(QStringLiteral("Button offline")), offline);
    sounds.clear();
    s.Command1_Click();
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("async:") + offline});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(panelUp());
    EXPECT_EQ(s.documentState().LoadCount, 0);
    s.Command2_Click();
}

// A failed read must leave the previous document as it was: its text, its
// origin (a later quick save still goes to its own file) and the recent files.
TEST_F(LoadDocument, ReadFailureGivesBackThePreviousDocumentAndItsOrigin) {
    const QString kept = file(QStringLiteral("bisher.txt"), "bisheriger Text");
    open(QStringLiteral("bisher.txt"));
    s.documentState().SaveAsPath = QStringLiteral("/saved/as.txt");
    const QString unreadable = file(QStringLiteral("defekt.txt"), "nicht lesbar");

    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    s.LabelOpen_Click();
    s.Dateiname->setText(QStringLiteral("defekt.txt"));
    platform::textfile::setReadCall(&failingRead);
    s.Command1_Click();

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, cannotOpen(unreadable));
    EXPECT_EQ(s.Text2->rawText(), QByteArray("bisheriger Text"));
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + kept);
    EXPECT_EQ(s.documentState().SaveAsPath, QStringLiteral("/saved/as.txt"));
    EXPECT_EQ(s.DocumentFromFile, 1);
    EXPECT_EQ(s.Text2->FileName(), kept);
    EXPECT_EQ(s.documentState().CurrentFilePath, kept);
    EXPECT_EQ(GetSetting(QStringLiteral("Dateien"), QStringLiteral("#1")), kept);
    EXPECT_EQ(s.documentState().LoadCount, 4);
    EXPECT_EQ(s.documentState().OpenFailed, 1);
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_FALSE(panelUp());
}

// After a close nothing is left to describe: a read that fails then leaves
// an empty editor view whose file information names no file, not the one
// closed before.
TEST_F(LoadDocument, ReadFailureAfterACloseNamesNoClosedFile) {
    file(QStringLiteral("geschlossen.txt"), "war offen");
    open(QStringLiteral("geschlossen.txt"));
    s.Timer9_Timer();
    ASSERT_TRUE(s.FInfo->text().contains(QStringLiteral("geschlossen.txt")));
    s.LabelClose_Click();
    const QString unreadable = file(QStringLiteral("defekt.txt"), "nicht lesbar");

    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    s.LabelOpen_Click();
    s.Dateiname->setText(QStringLiteral("defekt.txt"));
    platform::textfile::setReadCall(&failingRead);
    s.Command1_Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, cannotOpen(unreadable));

    // The editor watch's next ticks, whatever it saw last.
    s.Text2->setText(QStringLiteral("x"));
    s.Timer9_Timer();
    s.Text2->clear();
    s.Timer9_Timer();
    EXPECT_FALSE(s.FInfo->text().contains(QStringLiteral("geschlossen")));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
}

// Sparse files, so no disk or memory is taken: past the spare memory, or from
// 2 GB on (more than the editor's positions hold), the file is refused at
// once with a message that names the size.
TEST_F(LoadDocument, FileTooLargeGetsAClearMessage) {
    const QString memoryText = QStringLiteral("Die Datei ist zu groß für den freien Arbeitsspeicher.") + CR + CR
                               + QStringLiteral("Schließen Sie andere Programme und versuchen Sie es erneut.");
    const QString editorText = QStringLiteral("Die Datei ist zu groß: Tolvendi öffnet Dateien bis 2 GB.");
    const struct {
        const char* what;
        qint64 size;
        qint64 spare;
        QString message;
    } cases[] = {
        {"beyond memory", qint64(1) << 42, qint64(1) << 30, memoryText},
        {"2 GiB", qint64(1) << 31, qint64(1) << 50, editorText},
        {"INT_MAX", qint64(INT_MAX), qint64(1) << 50, editorText},
        {"just past the limit", platform::textfile::MaxTextBytes + 1, qint64(1) << 50, editorText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString huge = scratchFile(QStringLiteral("riesig.txt"));
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.size));
        f.close();
        platform::textfile::injectReadBound(c.spare);
        boxes.clear();
        open(QStringLiteral("riesig.txt"));
        platform::textfile::injectReadBound(-1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, huge + CR + c.message);
        EXPECT_EQ(boxes.shown()[0].style, 16);
        EXPECT_EQ(s.documentState().OpenFailed, 1);
        EXPECT_TRUE(s.Text2->isEmpty());
    }
}

// The file fits the read, but one line of it asks the editor for many times
// its size when it is laid out: refused before the editor lets go of its
// text, whether the memory is short on the machine (the injected bound) or
// in the process's address space (ulimit -v). The same bytes in short lines
// load.
TEST_F(LoadDocument, ALineTooLongToLayOutIsRefusedBeforeTheLoad) {
    const QString memoryText = QStringLiteral("Die Datei ist zu groß für den freien Arbeitsspeicher.") + CR + CR
                               + QStringLiteral("Schließen Sie andere Programme und versuchen Sie es erneut.");
    const QByteArray words = "Der Editor liest eine Datei ohne Zeilenende ";
    QByteArray line;
    while (line.size() < 4'000'000)
        line += words;
    QByteArray lines = line;
    for (qsizetype at = 60; at < lines.size(); at += 61)
        lines[at] = '\n';
    const QString oneLine = file(QStringLiteral("zeile.json"), line);
    file(QStringLiteral("zeilen.txt"), lines);

    platform::textfile::injectReadBound(5'000'000);
    const auto unbound = qScopeGuard([] { platform::textfile::injectReadBound(-1); });
    open(QStringLiteral("zeilen.txt"));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(s.Text2->rawText().size(), lines.size());
    s.Text2->setText(QStringLiteral("ungesicherter Text"));
    boxes.answer(platform::mb::No);  // keep it unsaved
    open(QStringLiteral("zeile.json"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, oneLine + CR + memoryText);
    EXPECT_EQ(s.documentState().OpenFailed, 1);
    platform::textfile::injectReadBound(-1);

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's reserve makes an address-space limit meaningless";
#else
    // An address space with room for the read and the buffer, not the layout.
    QByteArray big;
    while (big.size() < 40'000'000)
        big += line;
    const QString bigLine = file(QStringLiteral("gross.json"), big);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray vm = status.readAll();
    const qsizetype at = vm.indexOf("VmSize:");
    ASSERT_GE(at, 0);
    const qint64 used = vm.mid(at + 7, vm.indexOf('\n', at) - at - 7).trimmed().split(' ').value(0).toLongLong() * 1024;
    struct rlimit tight = before;
    tight.rlim_cur = rlim_t(used + 300'000'000);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const auto loosen = qScopeGuard([&] { ::setrlimit(RLIMIT_AS, &before); });
    boxes.clear();
    boxes.answer(platform::mb::No);
    open(QStringLiteral("gross.json"));
    ::setrlimit(RLIMIT_AS, &before);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().prompt, bigLine + CR + memoryText);
    EXPECT_EQ(s.documentState().OpenFailed, 1);
#endif
}

TEST_F(LoadDocument, EncodedFileIsCoveredAndOffersDecoding) {
    const QString path = file(QStringLiteral("geheim.txt"), encoding::encodedTagBytes() + QByteArray("\x01\x02rest"));
    boxes.answer(platform::mb::No);
    open(QStringLiteral("geheim.txt"));

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Diese Datei wurde mit Tolvendi kodiert!") + CR
                                           + QStringLiteral("Der Inhalt einer kodierten Datei kann nicht geändert werden.")
                                           + CR + CR + QStringLiteral("Wollen Sie sie nun dekodieren?"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Datei ist kodiert"));
    EXPECT_FALSE(s.picHideEditorBox->isHidden());
    EXPECT_EQ(twips::Width(s.picHideEditorBox), twips::Width(s.Text2));
    EXPECT_EQ(twips::Height(s.picHideEditorBox), twips::Height(s.Text2));
    EXPECT_TRUE(s.tmrBlinkEncode->Enabled());
    EXPECT_EQ(s.documentState().CurrentFilePath, path);

    // The file search's way in asks the same but lays no cover.
    s.picHideEditorBox->hide();
    s.tmrBlinkEncode->setEnabled(false);
    boxes.clear();
    boxes.answer(platform::mb::No);
    s.Dateiname->setText(path);
    s.OpenFile();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Datei ist kodiert"));
    EXPECT_TRUE(s.picHideEditorBox->isHidden());
}

TEST_F(LoadDocument, OpenedAndCancelledFilesStayByteForByte) {
    const QByteArray windows1252("Gr\xfc\xdf" "e \x80 und \x81\r\nZeile\rlos\n", 25);
    const QByteArray utf8Bom("\xef\xbb\xbf" "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\r\n");
    for (const QByteArray& bytes : {windows1252, utf8Bom}) {
        const QString path = file(QStringLiteral("genau.txt"), bytes);
        open(QStringLiteral("genau.txt"));
        EXPECT_TRUE(s.Text2->Text().startsWith(QStringLiteral("Grüße €")));
        s.LabelOpen_Click();
        s.Command2_Click();
        EXPECT_TRUE(s.TextIsUnmodified());
        EXPECT_EQ(readFile(path), bytes);
    }
}

TEST_F(LoadDocument, OpenFileAsksBeforeReplacingAChangedText) {
    const QString path = file(QStringLiteral("gefunden.txt"), "gefunden");
    s.Text2->show();
    s.Text2->setText(QStringLiteral("ungesichert"));
    s.documentState().SaveAsPath = QStringLiteral("/doc/alt.txt");

    boxes.answer(platform::mb::Cancel);
    s.Dateiname->setText(path);
    s.OpenFile();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("/doc/alt.txt") + CR + QStringLiteral("wurde geändert.") + CR + CR
                                           + QStringLiteral("Möchten Sie die Änderungen speichern?"));
    EXPECT_EQ(boxes.shown()[0].style, 35);
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("ungesichert"));

    // No: the file replaces the text.
    boxes.answer(platform::mb::No);
    s.OpenFile();
    EXPECT_EQ(s.Text2->rawText(), QByteArray("gefunden"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
}

TEST_F(LoadDocument, CountersStopAtTheirLargestValue) {
    file(QStringLiteral("z.txt"), "z");
    s.documentState().LoadCount = INT_MAX - 1;
    MainScreen::DocumentState::OpenCount = INT_MAX;
    open(QStringLiteral("z.txt"));
    EXPECT_EQ(s.documentState().LoadCount, INT_MAX - 1);
    EXPECT_EQ(MainScreen::DocumentState::OpenCount, INT_MAX);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("z"));
}
