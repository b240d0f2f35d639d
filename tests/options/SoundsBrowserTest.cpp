#include "options/Options.h"
#include "options/SoundFolder.h"
#include "options/Sounds.h"
#include "options/SoundsBrowser.h"
#include "platform/files/FileLists.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace {

// The sound-event dialog open on "Datei öffnen", whose file lies in a small
// folder of sounds and other files; the chooser opened by a click on
// "Durchsuchen".
class SoundsBrowsing : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();
    Options& options = platform::instanceOf<Options>();
    Sounds& dialog = platform::instanceOf<Sounds>();
    SoundsBrowser& browser = platform::instanceOf<SoundsBrowser>();
    QString folder;

    SoundsBrowsing() {
        folder = QDir(scratch()).canonicalPath();
        QDir().mkpath(folder + QStringLiteral("/tief"));
        for (const char* name : {"a.wav", "B.WAV", "lied.mid", "notiz.txt", "tief/c.wav"})
            writeFile(folder + u'/' + QString::fromLatin1(name), "RIFF");
        LastSoundFolder.clear();
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Sounds"), QStringLiteral("FileOpen"), folder + QStringLiteral("/a.wav"));
        options.ensureLoaded();
        options.Check5->setValue(1);
        options.show();
        QTest::mouseClick(options.Command6, Qt::LeftButton);
    }
    ~SoundsBrowsing() override {
        for (platform::Form* f : std::initializer_list<platform::Form*>{&browser, &dialog, &options})
            if (f->isLoaded()) {
                f->setEnabled(true);
                f->Unload();
            }
    }

    void openChooser() { QTest::mouseClick(dialog.Command1, Qt::LeftButton); }
    void chooseEvent(const QString& text) {
        const QList<QListWidgetItem*> items = dialog.ListEvent->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        dialog.ListEvent->scrollToItem(items.first());
        QTest::mouseClick(dialog.ListEvent->viewport(), Qt::LeftButton, {},
                          dialog.ListEvent->visualItemRect(items.first()).center());
    }
    QStringList listedFiles() const {
        QStringList names;
        for (int i = 0; i < browser.File1->ListCount(); ++i)
            names << browser.File1->List(i);
        return names;
    }
    void clickFile(const QString& name) {
        const int row = int(listedFiles().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        const QModelIndex index = browser.File1->model()->index(row, 0);
        QTest::mouseClick(browser.File1->viewport(), Qt::LeftButton, {}, browser.File1->visualRect(index).center());
    }
    static void press(QWidget* w) {
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
    }
};

TEST_F(SoundsBrowsing, OpensOnTheEventsFileAndOkHandsTheChosenFileBack) {
    openChooser();
    ASSERT_TRUE(browser.isVisible());
    EXPECT_FALSE(dialog.isEnabled());
    EXPECT_EQ(browser.Label1->text(), QStringLiteral("Sounddatei für <Datei öffnen>:"));
    EXPECT_EQ(browser.Dateiname->text(), folder + QStringLiteral("/a.wav"));
    EXPECT_EQ(browser.Dir1->Path(), folder);
    EXPECT_EQ(browser.Endungen->currentText(), QStringLiteral("WAV-Dateien (*.wav)"));
    EXPECT_EQ(listedFiles(), (QStringList{QStringLiteral("a.wav"), QStringLiteral("B.WAV")}));
    EXPECT_EQ(platform::twips::Left(browser.LabelOK), 120);

    clickFile(QStringLiteral("B.WAV"));
    EXPECT_EQ(browser.Dateiname->text(), folder + QStringLiteral("/B.WAV"));
    QTest::mouseClick(browser.Command2, Qt::LeftButton);
    EXPECT_TRUE(sounds.played().contains(QStringLiteral("async:") + folder + QStringLiteral("/B.WAV")));
    EXPECT_TRUE(sounds.commands().contains(QStringLiteral("Open") + folder + QStringLiteral("/B.WAVType Wave")));

    press(browser.LabelOK);
    EXPECT_FALSE(browser.isLoaded());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.TextFile->text(), folder + QStringLiteral("/B.WAV"));
    EXPECT_EQ(LastSoundFolder, folder);
    press(dialog.LabelOK);
    EXPECT_EQ(GetSetting(QStringLiteral("SoundsBackup"), QStringLiteral("FileOpen")), folder + QStringLiteral("/B.WAV"));
}

TEST_F(SoundsBrowsing, TheTypeBoxSetsThePattern) {
    openChooser();
    struct Case {
        const char* typed;  // typed into the box; empty: the list entry below is picked
        int pick;
        QStringList listed;
    };
    const Case cases[] = {
        {"", 0, {QStringLiteral("a.wav"), QStringLiteral("B.WAV"), QStringLiteral("lied.mid"), QStringLiteral("notiz.txt")}},
        {"*.mid", -1, {QStringLiteral("lied.mid")}},
        {"*.MID;*.txt", -1, {QStringLiteral("lied.mid"), QStringLiteral("notiz.txt")}},
        {"*.txt/", -1, {QStringLiteral("notiz.txt")}},  // no pattern: the last one stays
        {"", 1, {QStringLiteral("a.wav"), QStringLiteral("B.WAV")}},
    };
    for (const Case& c : cases) {
        if (c.pick >= 0) {
            browser.Endungen->setFocus();
            QTest::keyClick(browser.Endungen, c.pick == 0 ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_EQ(browser.Endungen->currentIndex(), c.pick);
        } else {
            browser.Endungen->lineEdit()->selectAll();
            QTest::keyClicks(browser.Endungen->lineEdit(), QString::fromLatin1(c.typed));
        }
        EXPECT_EQ(listedFiles(), c.listed) << c.typed << c.pick;
    }
}

TEST_F(SoundsBrowsing, OkIsOfflineWhileTheNameBoxIsEmpty) {
    chooseEvent(QStringLiteral("Neue Datei"));
    openChooser();
    EXPECT_EQ(browser.Label1->text(), QStringLiteral("Sounddatei für <Neue Datei>:"));
    EXPECT_EQ(browser.Dateiname->text(), QString());

    QTest::mousePress(browser.LabelOK, Qt::LeftButton);
    EXPECT_TRUE(browser.LabelOK->shows(shell::pictures::ImageOK(), 1));
    QTest::mouseRelease(browser.LabelOK, Qt::LeftButton);
    QTest::keyClick(browser.Dateiname, Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(browser.isVisible());

    QTest::keyClicks(browser.Dateiname, QStringLiteral("/gibt/es/nicht.wav"));
    QTest::keyClick(browser.Dateiname, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(browser.isLoaded());
    EXPECT_EQ(dialog.TextFile->text(), QStringLiteral("/gibt/es/nicht.wav"));
}

TEST_F(SoundsBrowsing, CancelKeepsTheFileButTheNextOpeningStartsInTheFolderLeft) {
    openChooser();
    browser.Dir1->setPath(folder + QStringLiteral("/tief"));
    EXPECT_EQ(listedFiles(), QStringList{QStringLiteral("c.wav")});
    clickFile(QStringLiteral("c.wav"));
    QTest::keyClick(browser.Dateiname, Qt::Key_Escape);
    EXPECT_FALSE(browser.isLoaded());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.TextFile->text(), folder + QStringLiteral("/a.wav"));

    chooseEvent(QStringLiteral("Drucken"));
    openChooser();
    EXPECT_EQ(browser.Dir1->Path(), folder + QStringLiteral("/tief"));
    EXPECT_EQ(browser.File1->Path(), folder + QStringLiteral("/tief"));
    press(browser.LabelCancel);
    EXPECT_FALSE(browser.isLoaded());
}

TEST_F(SoundsBrowsing, EachOpeningListsTheFolderAsItIsThen) {
    const auto subfolders = [&] {
        QStringList paths;
        for (int i = 0; i < browser.Dir1->ListCount(); ++i)
            paths << browser.Dir1->List(i);
        return paths;
    };
    // Opened on the event's file, and on the folder the last opening left.
    for (const char* event : {"Datei öffnen", "Neue Datei"}) {
        SCOPED_TRACE(event);
        chooseEvent(QString::fromUtf8(event));
        openChooser();
        ASSERT_EQ(browser.Dir1->Path(), folder);
        EXPECT_EQ(listedFiles(), (QStringList{QStringLiteral("a.wav"), QStringLiteral("B.WAV")}));
        QTest::keyClick(browser.Dateiname, Qt::Key_Escape);

        writeFile(folder + QStringLiteral("/neu.wav"), "RIFF");
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/B.WAV")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/neuer Ordner")));
        openChooser();
        ASSERT_EQ(browser.Dir1->Path(), folder);
        EXPECT_EQ(listedFiles(), (QStringList{QStringLiteral("a.wav"), QStringLiteral("neu.wav")}));
        EXPECT_EQ(subfolders(), (QStringList{folder + QStringLiteral("/neuer Ordner"), folder + QStringLiteral("/tief")}));
        QTest::keyClick(browser.Dateiname, Qt::Key_Escape);
        EXPECT_FALSE(browser.isLoaded());

        writeFile(folder + QStringLiteral("/B.WAV"), "RIFF");
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/neu.wav")));
        ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("neuer Ordner")));
    }
}

TEST_F(SoundsBrowsing, EachOpeningListsTheDrivesMountedThen) {
    const QByteArray root = "/dev/sda1 / ext4 rw 0 0\n";
    const auto restore = qScopeGuard([] { platform::drives::setMountTableForTests({}); });
    platform::drives::setMountTableForTests(root);
    openChooser();
    ASSERT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.Drive1->ListCount(), 1);
    EXPECT_EQ(browser.Drive1->Drive(), QStringLiteral("/"));
    QTest::keyClick(browser.Dateiname, Qt::Key_Escape);

    // A stick holding the sound folder is plugged in while the chooser is closed.
    platform::drives::setMountTableForTests(root + "/dev/sdb1 " + QFile::encodeName(folder) + " vfat rw 0 0\n");
    openChooser();
    EXPECT_EQ(browser.Drive1->ListCount(), 2);
    EXPECT_EQ(browser.Drive1->Drive(), folder);
    QTest::keyClick(browser.Dateiname, Qt::Key_Escape);
}

TEST_F(SoundsBrowsing, AFileInAMissingFolderAsksRetryOrCancel) {
    dialog.TextFile->setText(folder + QStringLiteral("/weg/x.wav"));
    boxes.answer(platform::mb::Retry);
    boxes.answer(platform::mb::Cancel);
    openChooser();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::RetryCancel + platform::mb::Exclamation);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.Dateiname->text(), QString());
}

TEST_F(SoundsBrowsing, OpeningAndClosingSlideTheButtons) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("45"));
    openChooser();
    EXPECT_EQ(platform::twips::Left(browser.LabelOK), 120);
    EXPECT_EQ(platform::twips::Left(browser.LabelCancel), 120);
    press(browser.LabelCancel);
    EXPECT_FALSE(browser.isLoaded());
    EXPECT_TRUE(dialog.isEnabled());
}

}  // namespace
