#include "options/SoundFolder.h"

#include "platform/files/FileLists.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

// The chooser's two lists, joined as its drive list's change handler joins
// them: a new drive puts the folder list at the drive's root.
struct ChooserLists {
    platform::DriveListBox Drive1;
    platform::DirListBox Dir1;
    ChooserLists(const QByteArray& mounts) {
        platform::drives::setMountTableForTests(mounts);
        Drive1.Refresh();
        QObject::connect(&Drive1, &platform::DriveListBox::Change, &Dir1, [this] { Dir1.setPath(Drive1.Drive()); });
    }
};

}  // namespace

class SoundFolder : public TolvendiTest {
protected:
    SoundFolder() {
        LastSoundFolder.clear();
        QDir(scratch()).mkpath(QStringLiteral("waves/deeper"));
        mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + QFile::encodeName(scratch()) + " vfat rw 0 0\n";
    }
    ~SoundFolder() override {
        LastSoundFolder.clear();
        platform::drives::setMountTableForTests({});
    }
    QByteArray mounts;
};

TEST_F(SoundFolder, TheChooserOpensWhereItWasLastLeft) {
    const QString waves = scratchFile(QStringLiteral("waves/deeper"));
    {
        ChooserLists first(mounts);
        first.Dir1.setPath(waves);
        RememberSoundFolder(first.Dir1);
    }
    EXPECT_EQ(LastSoundFolder, waves);

    // From another drive: the drive changes, and still the folder is the one shown.
    ChooserLists next(mounts);
    next.Drive1.setDrive(QStringLiteral("/"));
    next.Dir1.setPath(QStringLiteral("/"));
    RestoreSoundFolder(next.Drive1, next.Dir1);
    EXPECT_EQ(next.Drive1.Drive(), scratch());
    EXPECT_EQ(next.Dir1.Path(), waves);

    // On the drive already shown.
    ChooserLists same(mounts);
    same.Drive1.setDrive(scratch());
    RestoreSoundFolder(same.Drive1, same.Dir1);
    EXPECT_EQ(same.Dir1.Path(), waves);
}

TEST_F(SoundFolder, NothingRememberedOrAFolderGoneChangesNothingAndSaysNothing) {
    ChooserLists lists(mounts);
    lists.Drive1.setDrive(QStringLiteral("/"));
    lists.Dir1.setPath(scratch());
    RestoreSoundFolder(lists.Drive1, lists.Dir1);
    EXPECT_EQ(lists.Dir1.Path(), scratch());
    EXPECT_EQ(lists.Drive1.Drive(), QStringLiteral("/"));

    LastSoundFolder = scratchFile(QStringLiteral("gone"));
    RestoreSoundFolder(lists.Drive1, lists.Dir1);
    EXPECT_EQ(lists.Dir1.Path(), scratch());  // the drive's root, as a chosen drive gives
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SoundFolder, PreviewPlaysWithoutWaitingAndStopEndsIt) {
    const QString wave = scratchFile(QStringLiteral("mit Leerzeichen.wav"));
    writeFile(wave, "RIFF....WAVE");
    PlaySoundPreview(wave);
    PlaySoundPreview(QString());
    StopSoundPreview(QString());
    EXPECT_EQ(sounds.commands(),
              (QStringList{QStringLiteral("Open") + wave + QStringLiteral("Type Wave"), QStringLiteral("OpenType Wave"),
                           QStringLiteral("OpenType Wave")}));
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("async:") + wave});
    EXPECT_EQ(sounds.refused(), (QStringList{QStringLiteral("async:"), QStringLiteral("wait:")}));
}
