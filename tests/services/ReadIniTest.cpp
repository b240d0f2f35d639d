#include "services/Funktionen.h"
#include "support/LogicTest.h"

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
