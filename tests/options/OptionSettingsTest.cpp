#include "options/OptionSettings.h"

#include "platform/settings/SettingsStore.h"
#include "support/TestSupport.h"

#include <QLocale>

class OptionSettings : public TolvendiTest {
protected:
    void set(const QString& key, const QString& value) { SaveSetting(QStringLiteral("Optionen"), key, value); }
};

TEST_F(OptionSettings, EmptyStoreReadsEveryDefault) {
    EXPECT_EQ(options::number(options::ButAni), 10);
    EXPECT_EQ(options::number(options::TextAni), 100);
    EXPECT_EQ(options::number(options::AniWait), 3);
    EXPECT_TRUE(options::isOne(options::GeneralAni));
    EXPECT_EQ(options::colour(options::ForeColor), 16776960u);
    EXPECT_EQ(options::colour(options::BackColor), 0u);
    EXPECT_EQ(options::read(options::EditorFont), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(options::fontSize(), 10);
    EXPECT_FALSE(options::isOne(options::Sounds));
    EXPECT_FALSE(options::isOne(options::RecalLocation));
    EXPECT_TRUE(options::isOne(options::CloseAni));
    EXPECT_FALSE(options::isOne(options::TaskMini));
    EXPECT_FALSE(options::isOne(options::MinStart));
    EXPECT_TRUE(options::isOne(options::FullScreen));
    EXPECT_TRUE(options::isOne(options::FullMsg));
    EXPECT_EQ(options::read(options::ForeColor1), QString());
}

TEST_F(OptionSettings, ColoursAreCutToRedGreenAndBlue) {
    const struct {
        const char* stored;
        quint32 colour;
    } cases[] = {
        {"255", 255u},
        {"16776960", 16776960u},
        {"4294967295", 0xFFFFFFu},   // a stray high byte
        {"33554687", 0x0000FFu},     // 0x020000FF
        {"-1", 0xFFFFFFu},           // the 32-bit value written signed
        {"abc", 16776960u},          // no number: the default
    };
    for (const auto& c : cases) {
        set(QStringLiteral("ForeColor"), QString::fromLatin1(c.stored));
        EXPECT_EQ(options::colour(options::ForeColor), c.colour) << c.stored;
    }
}

TEST_F(OptionSettings, FontSizeReadsUnderAnyLocaleAndNeverAsZero) {
    const struct {
        const char* stored;
        double points;
    } cases[] = {
        {"10,5", 10.5}, {"10.5", 10.5}, {"12", 12}, {"0", 10}, {"-3", 10}, {"abc", 10}, {"", 10}, {"8,25pt", 8.25},
    };
    const QLocale before;
    for (const char* locale : {"de_DE", "en_US", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const auto& c : cases)
            EXPECT_EQ(options::fontSizeFromText(QString::fromLatin1(c.stored)), c.points) << locale << " " << c.stored;
    }
    QLocale::setDefault(before);
}

TEST_F(OptionSettings, FontSizeIsWrittenWithFourPlacesInTheLocale) {
    EXPECT_EQ(options::fontSizeText(10), QStringLiteral("10"));
    EXPECT_EQ(options::fontSizeText(10.5), QStringLiteral("10,5"));
    EXPECT_EQ(options::fontSizeText(8.123456), QStringLiteral("8,1235"));
}

TEST_F(OptionSettings, CommitAndRevertCopyTheTwentyFiveKeysInOrder) {
    const QString backup = QStringLiteral("SoundsBackup");
    const QString inForce = QStringLiteral("Sounds");
    SaveSetting(backup, QStringLiteral("FileOpen"), QStringLiteral("/w/open.wav"));
    SaveSetting(backup, QStringLiteral("OKButton"), QStringLiteral("/w/ok.wav"));  // the same key as OkButton
    SaveSetting(inForce, QStringLiteral("Print"), QStringLiteral("/w/old.wav"));  // missing in the backup
    SaveSetting(inForce, QStringLiteral("ProgEnde"), QStringLiteral("/w/kept.wav"));

    CommitSoundAssignments();
    EXPECT_EQ(GetSetting(inForce, QStringLiteral("FileOpen")), QStringLiteral("/w/open.wav"));
    EXPECT_EQ(GetSetting(inForce, QStringLiteral("OkButton")), QStringLiteral("/w/ok.wav"));
    EXPECT_EQ(GetSetting(inForce, QStringLiteral("Print"), QStringLiteral("none")), QString());
    EXPECT_EQ(GetSetting(inForce, QStringLiteral("ProgEnde")), QStringLiteral("/w/kept.wav"));
    QStringList order;
    for (const char16_t* key : options::SoundKeyOrder)
        order << QString::fromUtf16(key);
    QStringList written = platform::settings::keys(inForce);
    written.removeAll(QStringLiteral("ProgEnde"));
    written.removeAll(QStringLiteral("Print"));
    order.removeAll(QStringLiteral("Print"));
    EXPECT_EQ(written, order);

    SaveSetting(backup, QStringLiteral("FileOpen"), QStringLiteral("/w/pending.wav"));
    RevertSoundAssignments();
    EXPECT_EQ(GetSetting(backup, QStringLiteral("FileOpen")), QStringLiteral("/w/open.wav"));
    EXPECT_EQ(platform::settings::keys(backup).size(), 25);
}
