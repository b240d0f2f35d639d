#include "platform/system/Failure.h"
#include "platform/files/FileSystem.h"
#include "platform/settings/IniFile.h"
#include "platform/files/NameCase.h"
#include "platform/files/NativePath.h"
#include "platform/settings/SettingsStore.h"

#include "support/LogicTest.h"
#include "support/StuckCall.h"

#include <QFile>

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Names that are bytes, not text: Latin-1 "ä", the U+FFFD that a lossy
// decoding makes of it (a different file), and a line break.
const QByteArray Latin1Name("x\xE4.txt");
const QByteArray TwinName("x\xEF\xBF\xBD.txt");
const QByteArray NewlineName("zeile\nzwei.txt");

// A scratch folder whose own name is not UTF-8, holding the three files,
// each with its own length so a size shows which file was read.
class ByteNames : public LogicTest {
protected:
    QByteArray folder;

    ByteNames() {
        folder = nativePath(scratch()) + "/ordner\xE9";
        EXPECT_EQ(::mkdir(folder.constData(), 0777), 0);
        int length = 1;
        for (const QByteArray& name : {Latin1Name, TwinName, NewlineName})
            make(name, QByteArray(length++, 'a'));
    }

    QByteArray raw(const QByteArray& name) const { return folder + '/' + name; }
    QString path(const QByteArray& name) const { return pathFromNative(raw(name)); }

    void make(const QByteArray& name, const QByteArray& content) {
        const int fd = ::open(raw(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }

    // The inode of each name in the folder, looked up by bytes.
    std::map<QByteArray, ino_t> inodes() const {
        std::map<QByteArray, ino_t> out;
        for (const QByteArray& name : {Latin1Name, TwinName, NewlineName}) {
            struct stat st;
            if (::lstat(raw(name).constData(), &st) == 0)
                out[name] = st.st_ino;
        }
        return out;
    }
};

TEST_F(ByteNames, EveryLookUpFindsTheFileOfTheseBytes) {
    int length = 1;
    for (const QByteArray& name : {Latin1Name, TwinName, NewlineName}) {
        SCOPED_TRACE(name.toHex().toStdString());
        const PathFacts facts = factsOf(path(name));
        EXPECT_TRUE(facts.exists);
        EXPECT_TRUE(facts.regular);
        EXPECT_FALSE(facts.folder);
        EXPECT_EQ(facts.size, length++);
        EXPECT_EQ(facts.permissions, 0644u & ~[] { const mode_t m = ::umask(0); ::umask(m); return unsigned(m); }());
        EXPECT_TRUE(nameTaken(path(name)));
        EXPECT_FALSE(isLink(path(name)));
    }
    EXPECT_TRUE(factsOf(pathFromNative(folder)).folder);
    EXPECT_FALSE(factsOf(path("x\xE5.txt")).exists);
}

TEST_F(ByteNames, DeleteRemovesOnlyTheNamedFile) {
    // Once in a folder of valid UTF-8, where a lossy name would hit the twin.
    const QByteArray plain = nativePath(scratch()) + "/ordner";
    for (const QByteArray& where : {plain, folder}) {
        folder = where;
        ::mkdir(folder.constData(), 0777);
        int length = 1;
        for (const QByteArray& name : {Latin1Name, TwinName, NewlineName})
            make(name, QByteArray(length++, 'a'));
        ASSERT_EQ(inodes().size(), 3u);
        for (const QByteArray& name : {Latin1Name, NewlineName, TwinName}) {
            SCOPED_TRACE((folder + " " + name).toHex().toStdString());
            std::map<QByteArray, ino_t> expected = inodes();
            expected.erase(name);
            ASSERT_NO_THROW(files::removeFile(path(name)));
            EXPECT_EQ(inodes(), expected);
        }
    }
    // Gone now: the failure names the cause and touches nothing.
    make(TwinName, "b");
    try {
        files::removeFile(path(Latin1Name));
        ADD_FAILURE() << "a missing file was deleted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(), QStringLiteral("Datei oder Pfad nicht gefunden"));
    }
    EXPECT_EQ(inodes().count(TwinName), 1u);
}

TEST_F(ByteNames, NewFoldersAreMadeUnderTheFolderOfTheseBytes) {
    ASSERT_NO_THROW(files::makeFolder(path("neu\xFC")));
    struct stat st;
    EXPECT_EQ(::stat(raw("neu\xFC").constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(::stat(raw("neu\xEF\xBF\xBD").constData(), &st), 0);

    // A whole chain, as the settings folder is made.
    EXPECT_TRUE(makeFolders(path("a\xE4/b\xF6/c")));
    EXPECT_EQ(::stat(raw("a\xE4/b\xF6/c").constData(), &st), 0);
    EXPECT_TRUE(makeFolders(path("a\xE4/b\xF6/c"))) << "a folder that is there already is fine";
    EXPECT_FALSE(makeFolders(path(Latin1Name + "/d"))) << "a file stands in the way";
}

TEST_F(ByteNames, TheWorkingFolderKeepsItsBytes) {
    const QString before = currentFolder();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString here = currentFolder();
    const QString relative = absolutePath(QStringLiteral("./sub/../") + pathFromNative(Latin1Name));
    ASSERT_EQ(::chdir(nativePath(before).constData()), 0);
    EXPECT_EQ(nativePath(here), folder);
    EXPECT_EQ(nativePath(relative), raw(Latin1Name));
}

TEST_F(ByteNames, TheSettingsFolderAndFilesBesideItKeepTheirBytes) {
    // The sound pack list and other INI files are looked up beside the
    // settings file.
    settings::useFolder(pathFromNative(raw("einstellungen\xE4")));
    ASSERT_TRUE(makeFolders(pathFromNative(raw("einstellungen\xE4"))));
    const int fd = ::open(raw("einstellungen\xE4/pack.ini").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray text = "[Klang]\nDatei=a.wav\n";
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    ::close(fd);
    EXPECT_EQ(ini::readValue(QStringLiteral("pack.ini"), QStringLiteral("Klang"), QStringLiteral("Datei")),
              QStringLiteral("a.wav"));
}

// Qt's file dialogs answer with U+FFFD for each byte that is not UTF-8.
TEST_F(ByteNames, AnAnswerOfQtsDialogsFindsTheFolderOfItsBytes) {
    ASSERT_EQ(::mkdir(raw("sub\xFC").constData(), 0777), 0);
    const auto qtForm = [](const QByteArray& bytes) { return QFile::decodeName(bytes); };
    EXPECT_EQ(nativePath(pathFromQt(qtForm(raw("sub\xFC")))), raw("sub\xFC"));
    // A name that exists as Qt shows it is taken as it stands.
    EXPECT_EQ(nativePath(pathFromQt(qtForm(folder + '/' + TwinName))), folder + '/' + TwinName);
    // Two names Qt shows alike: that part is not guessed.
    ASSERT_EQ(::mkdir(raw("sub\xFD").constData(), 0777), 0);
    EXPECT_EQ(nativePath(pathFromQt(qtForm(raw("sub\xFC")))), raw("sub\xEF\xBF\xBD"));
}

// The listings behind a name's letter case and behind Qt's answers are
// watched calls: past the limit the name stays as given, and once the
// folder answers again it is found.
TEST_F(ByteNames, AFolderThatDoesNotAnswerLeavesTheNameAsGiven) {
    ASSERT_EQ(::mkdir(raw("kiste").constData(), 0777), 0);
    make("kiste/Gross.ini", "[A]\n");
    ASSERT_EQ(::mkdir(raw("sub\xFC").constData(), 0777), 0);
    const QString qtForm = QFile::decodeName(raw("sub\xFC"));
    stuck::stopAt("list");
    EXPECT_EQ(withFoundCase(path("kiste/gross.ini")), path("kiste/gross.ini"));
    EXPECT_EQ(stuck::entered(), 1);
    EXPECT_EQ(pathFromQt(qtForm), qtForm);
    EXPECT_GE(stuck::entered(), 2);
    stuck::reset();
    EXPECT_TRUE(stuck::eventually([&] { return withFoundCase(path("kiste/gross.ini")) == path("kiste/Gross.ini"); }));
    EXPECT_TRUE(stuck::eventually([&] { return nativePath(pathFromQt(qtForm)) == raw("sub\xFC"); }));
}

}  // namespace
