#include "encoding/EncodedTag.h"
#include "encoding/Scrambler.h"
#include "platform/text/CodePage.h"
#include "platform/system/Failure.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

TEST(AnimationPace, SetAnimationDelayByLevel) {
    const struct {
        QString level;
        double delay;
    } cases[] = {
        {QStringLiteral("1"), 0.006}, {QStringLiteral("2"), 0.005}, {QStringLiteral("3"), 0.003},
        {QStringLiteral("4"), 0.0025}, {QStringLiteral("5"), 0.002}, {QStringLiteral("0"), 0.003},
        {QStringLiteral("6"), 0.003}, {QStringLiteral("abc"), 0.003}, {QString(), 0.003},
        {QStringLiteral(" 1"), 0.003},
    };
    for (const auto& c : cases) {
        AnimationDelay = -1;
        SetAnimationDelay(c.level);
        EXPECT_EQ(AnimationDelay, c.delay) << c.level.toStdString();
    }
    SetAnimationDelay(5);
    EXPECT_EQ(AnimationDelay, 0.002);
    SetAnimationDelay(4);
    EXPECT_EQ(AnimationDelay, 0.0025);
}

TEST(AnimationPace, StepSizesStayWithinTheDialogsRanges) {
    EXPECT_EQ(ButAniStep(QStringLiteral("10")), 10);
    EXPECT_EQ(ButAniStep(QStringLiteral("0")), 5);
    EXPECT_EQ(ButAniStep(QStringLiteral("-20")), 5);
    EXPECT_EQ(ButAniStep(QStringLiteral("999")), 50);
    EXPECT_EQ(ButAniStep(QStringLiteral("abc")), 10);
    EXPECT_EQ(TextAniStep(QStringLiteral("")), 100);
    EXPECT_EQ(TextAniStep(QStringLiteral("0")), 10);
    EXPECT_EQ(TextAniStep(QStringLiteral("150")), 150);
}

TEST(PauseAnimationTest, ReturnsAtOnceWithNothingWaitingAndHandlesPostedEvents) {
    int ran = 0;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    PauseAnimation(0.003);
    EXPECT_EQ(ran, 1);
    PauseAnimation(0.003);
    EXPECT_EQ(ran, 1);
}

TEST(SoundEvents, WordsMapToKeysByUpperCase) {
    const struct {
        QString word;
        QString key;
    } cases[] = {
        {QStringLiteral("ok"), QStringLiteral("OkButton")},
        {QStringLiteral("Datei öffnen"), QStringLiteral("FileOpen")},
        {QStringLiteral("Datei schliessen"), QStringLiteral("FileClose")},
        {QStringLiteral("Datei schließen"), QString()},  // "ß" stays "ß" and matches nothing
        {QStringLiteral("Beenden"), QStringLiteral("ProgEnd")},
        {QStringLiteral("Button offline"), QStringLiteral("DisabledButton")},
        {QStringLiteral("Editorfeld Enter"), QStringLiteral("EditEnter")},
        {QStringLiteral("Gibt es nicht"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundKeyForWord(c.word), c.key) << c.word.toStdString();
    EXPECT_EQ(SoundEventTable().size(), 25u);
}

TEST(FileTypes, ExtensionsAndFilters) {
    const struct {
        QString path;
        QString extension;
        QString filter;
    } cases[] = {
        {QStringLiteral("/a/b.TXT"), QStringLiteral("TXT"), QStringLiteral("Textdateien (*.txt)")},
        {QStringLiteral("/a/b.Txt"), QStringLiteral("Txt"), QStringLiteral("Textdateien (*.txt)")},
        {QStringLiteral("/a/seite.htm"), QStringLiteral("htm"), QStringLiteral("HTML-Dateien (*.htm;*.html)")},
        {QStringLiteral("/a/seite.HTML"), QStringLiteral("HTML"), QStringLiteral("HTML-Dateien (*.htm;*.html)")},
        {QStringLiteral("/a/archiv.tar.gz"), QStringLiteral("gz"), QStringLiteral("*.gz")},
        {QStringLiteral("/a/notiz."), QString(), QStringLiteral("*.")},
        {QStringLiteral("/a/liesmich.Md"), QStringLiteral("Md"), QStringLiteral("*.Md")},
        {QStringLiteral("/ordner.d/datei"), QString(), QStringLiteral("*.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetExtension(c.path), c.extension) << c.path.toStdString();
        EXPECT_EQ(FilterForExtension(GetExtension(c.path)), c.filter) << c.path.toStdString();
    }
    EXPECT_EQ(PatternForFilter(QStringLiteral("HTML-Dateien (*.htm;*.html)")), QStringLiteral("*.htm;*.html"));
    EXPECT_EQ(PatternForFilter(QStringLiteral("*.gz")), QStringLiteral("*.gz"));
    EXPECT_EQ(PatternForFilter(QStringLiteral("textdateien (*.txt)")), QStringLiteral("textdateien (*.txt)"));
    EXPECT_EQ(ExtensionForFilter(QStringLiteral("HTML-Dateien (*.htm;*.html)")), QStringLiteral(".html"));
    EXPECT_EQ(ExtensionForFilter(QStringLiteral("Alle Dateien (*.*)")), QString());
    EXPECT_EQ(ExtensionForFilter(QStringLiteral("*.gz")), QString());
    EXPECT_EQ(DefaultFileTypeFilter, QStringLiteral("Textdateien (*.txt)"));
}

class RecentFilesTest : public TolvendiTest {
protected:
    QStringList entries() {
        QStringList out;
        for (int i = 1; i <= 6; ++i)
            out << GetSetting(QStringLiteral("Dateien"), RecentFileKey(i));
        return out;
    }
    void fill(const QStringList& values) {
        for (int i = 0; i < values.size(); ++i)
            SaveSetting(QStringLiteral("Dateien"), RecentFileKey(i + 1), values[i]);
    }
};

TEST_F(RecentFilesTest, NewPathsGoFirstAndTheSeventhDropsTheOldest) {
    AddRecentFile(QStringLiteral("/a"));
    EXPECT_EQ(entries(), (QStringList{"/a", "", "", "", "", ""}));
    AddRecentFile(QStringLiteral("/b"));
    EXPECT_EQ(entries(), (QStringList{"/b", "/a", "", "", "", ""}));
    fill({"/1", "/2", "/3", "/4", "/5", "/6"});
    AddRecentFile(QStringLiteral("/7"));
    EXPECT_EQ(entries(), (QStringList{"/7", "/1", "/2", "/3", "/4", "/5"}));
}

TEST_F(RecentFilesTest, AListedPathMovesToTheFront) {
    fill({"/a", "/b", "/c"});
    AddRecentFile(QStringLiteral("/c"));
    EXPECT_EQ(entries(), (QStringList{"/c", "/a", "/b", "", "", ""}));
    AddRecentFile(QStringLiteral("/c"));
    EXPECT_EQ(entries(), (QStringList{"/c", "/a", "/b", "", "", ""}));
}

TEST_F(RecentFilesTest, PathsDifferingInCaseAreTwoFiles) {
    fill({"/a/X.txt"});
    AddRecentFile(QStringLiteral("/a/x.txt"));
    EXPECT_EQ(entries(), (QStringList{"/a/x.txt", "/a/X.txt", "", "", "", ""}));
}

TEST_F(RecentFilesTest, MoveToFrontOutsideTheRangeChangesNothing) {
    fill({"/a", "/b"});
    MoveRecentFileToFront(0, QStringLiteral("/z"));
    MoveRecentFileToFront(7, QStringLiteral("/z"));
    EXPECT_EQ(entries(), (QStringList{"/a", "/b", "", "", "", ""}));
    MoveRecentFileToFront(2, QStringLiteral("/b"));
    EXPECT_EQ(entries(), (QStringList{"/b", "/a", "", "", "", ""}));
}

TEST(SizeText, FormatSizeTextTable) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},           {1023, "1023 Bytes"},    {1024, "1 kb"},         {1025, "1,000 kb"},
        {1500, "1,464 kb"},       {1536, "1,5 kb"},        {2048, "2 kb"},         {100000, "97,65 kb"},
        {1024500, "1000, kb"},    {1048576, "1024 kb"},    {1048577, "1,000 MB"},  {2000000, "1,907 MB"},
        // 64-bit sizes, never cutting whole-number digits.
        {123456LL * 1048576, "123456 MB"}, {5LL * 1024 * 1048576, "5120 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSizeText(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST(SizeText, FileInfoTextLines) {
    const QChar cr(13);
    EXPECT_EQ(FileInfoText(QStringLiteral("a.txt"), QStringLiteral("5 Bytes"), QStringLiteral("01.02.2026 10:00:00")),
              QStringLiteral("Dateiname: ") + cr + "a.txt" + cr + cr + QStringLiteral("Dateigröße: ") + cr + "5 Bytes" + cr
                  + cr + QStringLiteral("Geändert am: ") + cr + "01.02.2026 10:00:00");
    EXPECT_TRUE(FileInfoText(QStringLiteral("Unbenannt"), QStringLiteral("0 Bytes"), QStringLiteral("- -"))
                    .endsWith(QStringLiteral("Geändert am: - -")));
}

TEST(Scrambler, XorTextTwiceGivesTheTextBack) {
    const QString text = QStringLiteral("Grüße, €uro\r\nß") + QChar(0) + QChar(0x81);
    for (short key : {short(0), short(1), short(0x5A), short(0xA5), short(255)})
        EXPECT_EQ(XorText(XorText(text, key), key), text) << key;
    EXPECT_EQ(XorText(QString(), 7), QString());
}

TEST(Scrambler, TagHasNoNulOrLineBreakAndIsRecognisedExactly) {
    const QString field = XorText(encoding::EncodedTagText, encoding::TagKey);
    ASSERT_EQ(field.size(), 27);
    for (QChar c : field)
        EXPECT_TRUE(c.unicode() != 0 && c.unicode() != 10 && c.unicode() != 13);
    EXPECT_EQ(platform::codepage::fromUnicode(field), encoding::encodedTagBytes());
    EXPECT_TRUE(HasEncodedTag(field));
    EXPECT_TRUE(HasEncodedTag(field + QStringLiteral("Rest")));
    EXPECT_FALSE(HasEncodedTag(field.left(26)));
    EXPECT_FALSE(HasEncodedTag(QStringLiteral(" ") + field));
    QString changed = field;
    changed[26] = QChar(changed[26].unicode() ^ 0x20);
    EXPECT_FALSE(HasEncodedTag(changed));
    EXPECT_FALSE(HasEncodedTag(encoding::EncodedTagText));
}

class ColourSettingTest : public TolvendiTest {};

// The range is checked on the number, before any cast: 2^32 must not wrap
// to black text on a black editor.
TEST_F(ColourSettingTest, OutOfRangeFailsAndTheRestKeepsItsColourBytes) {
    const struct {
        const char* stored;
        int failure;
        quint32 colour;
    } cases[] = {
        {"16776960", 0, 0xFFFF00},         {"0", 0, 0},
        {"4294967295", 0, 0xFFFFFF},       {"16777217", 0, 1},
        {"-1", 0, 0xFFFFFF},               {"-2147483648", 0, 0},
        {"4294967296", 6, 0},              {"-2147483649", 6, 0},
        {"99999999999", 6, 0},             {"abc", 13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QString::fromLatin1(c.stored));
        try {
            EXPECT_EQ(ColourSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("0")), c.colour);
            EXPECT_EQ(c.failure, 0);
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.Number(), c.failure);
        }
    }
}
