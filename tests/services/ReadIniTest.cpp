#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "support/LogicTest.h"

#include <QDir>
#include <QFileInfo>

class ReadIniTest : public LogicTest {};

TEST_F(ReadIniTest, ReadsValuesByTheProfileRules) {
    const QString file = scratchFile(QStringLiteral("SPack.lst"));
    const QByteArray longValue(200, 'x');
    writeFile(file, "; Kommentar\r\n[Dateien]\r\n  FileOpen = open.wav  \r\nOkButton=\"ok.wav\"\r\nLang=" + longValue
                        + "\r\n[boot.description]\r\ndisplay.drv=VGA\r\n");
    EXPECT_EQ(ReadIni(file, QStringLiteral("dateien"), QStringLiteral("FILEOPEN")), QStringLiteral("open.wav"));
    EXPECT_EQ(ReadIni(file, QStringLiteral("Dateien"), QStringLiteral("OkButton")), QStringLiteral("ok.wav"));
    EXPECT_EQ(ReadIni(file, QStringLiteral("Dateien"), QStringLiteral("Lang")), QString(127, u'x'));
    EXPECT_EQ(ReadIni(file, QStringLiteral("boot.description"), QStringLiteral("display.drv")), QStringLiteral("VGA"));
}

TEST_F(ReadIniTest, MissingFileSectionOrKeyGivesEmptyText) {
    const QString file = scratchFile(QStringLiteral("a.ini"));
    writeFile(file, "[A]\nk=v\n");
    EXPECT_EQ(ReadIni(scratchFile(QStringLiteral("fehlt.ini")), QStringLiteral("A"), QStringLiteral("k")), QString());
    EXPECT_EQ(ReadIni(file, QStringLiteral("B"), QStringLiteral("k")), QString());
    EXPECT_EQ(ReadIni(file, QStringLiteral("A"), QStringLiteral("x")), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("system.ini"), QStringLiteral("boot.description"), QStringLiteral("mouse.drv")), QString());
    EXPECT_EQ(ReadIni(scratch(), QStringLiteral("A"), QStringLiteral("k")), QString());  // a folder
}

// Names are found without regard to case, as the desktop's reader finds them:
// the file, and a folder on the way to it.
TEST_F(ReadIniTest, FileIsFoundWhateverTheCaseOfItsName) {
    const QString settingsFolder = QFileInfo(platform::settings::filePath()).absolutePath();
    writeFile(settingsFolder + QStringLiteral("/system.ini"), "[boot.description]\nkeyboard.typ=Deutsch\n");
    QDir(scratch()).mkdir(QStringLiteral("Pack"));
    writeFile(scratchFile(QStringLiteral("Pack/SPack.lst")), "[Dateien]\nFileOpen=open.wav\n");
    const struct {
        QString file, section, key, value;
    } cases[] = {
        {QStringLiteral("System.ini"), QStringLiteral("boot.description"), QStringLiteral("keyboard.typ"),
         QStringLiteral("Deutsch")},
        {QStringLiteral("SYSTEM.INI"), QStringLiteral("boot.description"), QStringLiteral("keyboard.typ"),
         QStringLiteral("Deutsch")},
        {scratchFile(QStringLiteral("pack/spack.LST")), QStringLiteral("Dateien"), QStringLiteral("FileOpen"),
         QStringLiteral("open.wav")},
        {scratchFile(QStringLiteral("Pack/SPack.lst/x")), QStringLiteral("Dateien"), QStringLiteral("FileOpen"),
         QString()},
        {QStringLiteral("system.in"), QStringLiteral("boot.description"), QStringLiteral("keyboard.typ"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIni(c.file, c.section, c.key), c.value) << c.file.toStdString();
}
