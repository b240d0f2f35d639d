#include "options/Options.h"
#include "options/SoundAssignments.h"
#include "options/Sounds.h"
#include "platform/window/FolderChooser.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"
#include "sysinfo/Info.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString Backup = QStringLiteral("SoundsBackup");

// The options dialog open with sound effects ticked, and the sound-event
// dialog opened by a click on its button.
class SoundsDialog : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();
    Options& options = platform::instanceOf<Options>();
    Sounds& dialog = platform::instanceOf<Sounds>();
    platform::ScriptedFolderChooser folders;

    SoundsDialog() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Sounds"), QStringLiteral("FileOpen"), QStringLiteral("/klang/auf.wav"));
        SaveSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"), QStringLiteral("/klang/ende.wav"));
        options.ensureLoaded();
        options.Check5->setValue(1);
        options.show();
        QTest::mouseClick(options.Command6, Qt::LeftButton);
    }
    ~SoundsDialog() override {
        if (dialog.isLoaded())
            dialog.Unload();
        options.setEnabled(true);
        options.Unload();
    }

    void chooseRow(const QString& text) {
        const QList<QListWidgetItem*> items = dialog.ListEvent->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        dialog.ListEvent->scrollToItem(items.first());
        QTest::mouseClick(dialog.ListEvent->viewport(), Qt::LeftButton, {},
                          dialog.ListEvent->visualItemRect(items.first()).center());
    }
    static void press(QWidget* w) {
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
    }
    static QString backup(const char* key) { return GetSetting(Backup, QString::fromLatin1(key), QStringLiteral("<none>")); }
};

TEST_F(SoundsDialog, OpensOnTheAssignmentsInForceAndOkKeepsThemPending) {
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_FALSE(options.isEnabled());
    EXPECT_EQ(dialog.ListEvent->currentItem()->text(), QStringLiteral("Datei öffnen"));
    EXPECT_EQ(dialog.TextFile->text(), QStringLiteral("/klang/auf.wav"));
    EXPECT_EQ(platform::twips::Left(dialog.LabelOK), 240);

    chooseRow(QStringLiteral("Programm beenden"));
    EXPECT_EQ(dialog.TextFile->text(), QStringLiteral("/klang/ende.wav"));
    dialog.TextFile->selectAll();
    QTest::keyClicks(dialog.TextFile, QStringLiteral("/neu/ende.wav"));
    // Alt letters are commands, never text.
    QTest::keyClick(dialog.TextFile, Qt::Key_Y, Qt::AltModifier | Qt::ShiftModifier);
    press(dialog.LabelOK);

    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(backup("ProgEnd"), QStringLiteral("/neu/ende.wav"));
    EXPECT_EQ(backup("FileOpen"), QStringLiteral("/klang/auf.wav"));
    for (const SoundEventRow& row : SoundEventRowTable())  // all 25 written
        EXPECT_NE(GetSetting(Backup, QString::fromUtf16(row.key), QStringLiteral("<none>")), QStringLiteral("<none>"));
    // Still pending: the sounds in force are unchanged.
    EXPECT_EQ(GetSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd")), QStringLiteral("/klang/ende.wav"));
}

TEST_F(SoundsDialog, CancelAndEscWriteNothing) {
    dialog.TextFile->setText(QStringLiteral("/anders.wav"));
    QTest::keyClick(dialog.TextFile, Qt::Key_I, Qt::AltModifier);
    Info& about = platform::instanceOf<Info>();
    EXPECT_TRUE(about.isLoaded());
    about.Unload();
    EXPECT_EQ(dialog.TextFile->text(), QStringLiteral("/anders.wav"));
    QTest::keyClick(dialog.TextFile, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_EQ(backup("FileOpen"), QStringLiteral("<none>"));
    EXPECT_TRUE(options.isEnabled());
}

TEST_F(SoundsDialog, SoundPackFromAChosenFolder) {
    QTemporaryDir pack;
    writeFile(pack.filePath(SoundPackList), "[Dateien]\nFileOpen=auf.wav\nOKButton = ok.wav\n");
    boxes.answer(platform::mb::Yes);
    folders.choose(pack.path());
    QTest::mouseClick(dialog.Command5, Qt::LeftButton);

    EXPECT_EQ(backup("FileOpen"), pack.path() + QStringLiteral("/auf.wav"));
    EXPECT_EQ(backup("OkButton"), pack.path() + QStringLiteral("/ok.wav"));
    EXPECT_EQ(backup("EditEnter"), pack.path() + QStringLiteral("/"));
    EXPECT_EQ(backup("ProgEnde"), QStringLiteral("<none>"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].prompt.startsWith(QStringLiteral("Sound Pack erfolgreich eingerichtet.")));
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_TRUE(options.isEnabled());
}

TEST_F(SoundsDialog, SoundPackRefusedOrCancelledWritesNothing) {
    boxes.answer(platform::mb::No);
    QTest::mouseClick(dialog.Command5, Qt::LeftButton);
    EXPECT_TRUE(dialog.isLoaded());

    boxes.answer(platform::mb::Yes);  // the chooser is cancelled
    QTest::mouseClick(dialog.Command5, Qt::LeftButton);
    EXPECT_TRUE(dialog.isLoaded());

    QTemporaryDir empty;
    boxes.answer(platform::mb::Yes);
    folders.choose(empty.path());
    QTest::mouseClick(dialog.Command5, Qt::LeftButton);
    EXPECT_TRUE(dialog.isLoaded());
    EXPECT_TRUE(boxes.shown().back().prompt.contains(empty.path() + QStringLiteral(" nicht gefunden")));
    EXPECT_EQ(boxes.shown().back().style, platform::mb::Critical);
    EXPECT_EQ(backup("FileOpen"), QStringLiteral("<none>"));
}

// A pack folder on a share that does not answer is not said to lack the
// pack: whether it holds one is not known.
TEST_F(SoundsDialog, APackFolderThatDoesNotAnswerIsNotCalledEmpty) {
    QTemporaryDir pack;
    writeFile(pack.filePath(SoundPackList), "[Dateien]\nFileOpen=auf.wav\n");
    stuck::stopAt("read", 200);
    const auto answer = qScopeGuard([] { stuck::reset(); });
    boxes.answer(platform::mb::Yes);
    folders.choose(pack.path());
    QTest::mouseClick(dialog.Command5, Qt::LeftButton);
    EXPECT_TRUE(dialog.isLoaded());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].prompt, pack.path() + QChar(13) + QStringLiteral("Der Datenträger hat nicht geantwortet."));
    EXPECT_EQ(boxes.shown()[1].style, platform::mb::Critical);
    EXPECT_EQ(backup("FileOpen"), QStringLiteral("<none>"));
}

// A list far larger than any sound pack's, or a link to an endless file of
// the system, is never read whole: the pack counts as not found.
TEST_F(SoundsDialog, ARunawayOrEndlessPackListIsNotAPack) {
    const char* const cases[] = {"2 MB list", "link to /proc/self/pagemap"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir pack;
        const QString list = pack.filePath(SoundPackList);
        if (QByteArray(name).startsWith("link")) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), list));
        } else {
            QByteArray text = "[Dateien]\nFileOpen=auf.wav\n";
            while (text.size() < 2'000'000)
                text += "Unbekannt" + QByteArray::number(text.size()) + "=x.wav\n";
            writeFile(list, text);
        }
        boxes.clear();
        boxes.answer(platform::mb::Yes);
        folders.choose(pack.path());
        QTest::mouseClick(dialog.Command5, Qt::LeftButton);
        EXPECT_TRUE(dialog.isLoaded());
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_TRUE(boxes.shown()[1].prompt.contains(pack.path() + QStringLiteral(" nicht gefunden")));
        EXPECT_EQ(backup("FileOpen"), QStringLiteral("<none>"));
    }
}

TEST_F(SoundsDialog, SystemSoundsComeFromTheDesktopsSoundTheme) {
    QTemporaryDir data;
    const QString stereo = data.path() + QStringLiteral("/sounds/freedesktop/stereo/");
    QDir().mkpath(stereo);
    for (const char* name : {"menu-popup.oga", "window-new.oga", "bell.oga"})
        writeFile(stereo + QString::fromLatin1(name), "OggS");
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("nothing")).toUtf8());
    qputenv("XDG_CONFIG_HOME", data.filePath(QStringLiteral("nothing")).toUtf8());
    SaveSetting(Backup, QStringLiteral("SearchFile"), QStringLiteral("/alt.wav"));

    boxes.answer(platform::mb::Yes);
    QTest::mouseClick(dialog.Command4, Qt::LeftButton);
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(boxes.shown().front().style, platform::mb::YesNo | platform::mb::Information);
    for (const char* key : {"FileOpen", "FileNew", "OkButton"})
        EXPECT_EQ(backup(key), stereo + QStringLiteral("menu-popup.oga")) << key;
    for (const char* key : {"FileSave", "SysInfo", "Help"})
        EXPECT_EQ(backup(key), stereo + QStringLiteral("window-new.oga")) << key;
    EXPECT_EQ(backup("Info"), stereo + QStringLiteral("bell.oga"));
    for (const char* key : {"SearchFile", "ProgEnde", "Minimize", "FileClose"})
        EXPECT_EQ(backup(key), QString()) << key;
    EXPECT_FALSE(dialog.isLoaded());
}

TEST(SoundTheme, InheritedThemesAreSearchedDownToFreedesktop) {
    QTemporaryDir data;
    QDir().mkpath(data.path() + QStringLiteral("/sounds/Mein/stereo"));
    QDir().mkpath(data.path() + QStringLiteral("/sounds/Basis"));
    QDir().mkpath(data.path() + QStringLiteral("/sounds/freedesktop/stereo"));
    writeFile(data.path() + QStringLiteral("/sounds/Mein/index.theme"), "[Sound Theme]\nInherits=Basis\n");
    writeFile(data.path() + QStringLiteral("/sounds/Basis/index.theme"), "[Sound Theme]\nInherits=Mein\n");
    writeFile(data.path() + QStringLiteral("/sounds/Mein/stereo/bell.wav"), "RIFF");
    writeFile(data.path() + QStringLiteral("/sounds/freedesktop/stereo/dialog-warning.oga"), "OggS");
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("nothing")).toUtf8());
    EXPECT_EQ(DesktopSoundFile(QStringLiteral("bell"), QStringLiteral("Mein")),
              data.path() + QStringLiteral("/sounds/Mein/stereo/bell.wav"));
    // A loop of inheritance ends; freedesktop is the last resort.
    EXPECT_EQ(DesktopSoundFile(QStringLiteral("dialog-warning"), QStringLiteral("Mein")),
              data.path() + QStringLiteral("/sounds/freedesktop/stereo/dialog-warning.oga"));
    EXPECT_EQ(DesktopSoundFile(QStringLiteral("nichts"), QStringLiteral("Mein")), QString());
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DesktopSoundName(QStringLiteral("SYSTEMEXCLAMATION")), QStringLiteral("dialog-warning"));
}

}  // namespace
