#include "shell/MainScreen.h"

#include "encoding/EncodedTag.h"
#include "encoding/Scrambler.h"
#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/Pictures.h"
#include "shell/EditorWatchState.h"
#include "support/TestSupport.h"

#include <QTest>

#include <QElapsedTimer>

#include <functional>
#include <map>

namespace twips = platform::twips;

namespace {

const platform::ImageList& encodeList() { return shell::pictures::ImageEncode(); }

QString tagField() { return XorText(encoding::EncodedTagText, encoding::TagKey); }

// Runs the event loop until the condition holds or the time is up.
bool eventually(const std::function<bool()>& condition, int ms = WaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace

// The window's timers are stopped; each test drives the handlers itself,
// except the one that checks the real timers' wiring.
class EditorWatch : public TolvendiTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();

    EditorWatch() {
        for (platform::Timer* t : {s.Timer9, s.Timer10, s.Timer11, s.tmrBlinkEncode})
            t->setEnabled(false);
        s.tmrBlinkEncode->setInterval(1000);
        s.Text2->show();
        s.Text2->setEnabled(true);
        s.picHideEditorBox->hide();
        s.Text2->clear();
        s.Timer9_Timer();  // records the empty text as seen
        s.InfoFileName.clear();
        s.InfoFileDate.clear();
        s.FInfo->clear();
        s.editorWatch().LastKeyAscii = 0;
        s.LabelEncode->setPicture(encodeList().ListImages(1));
        sounds.clear();
    }

    ~EditorWatch() override {
        platform::random::setSource({});
        for (platform::Timer* t : {s.Timer9, s.Timer10, s.Timer11})
            t->setEnabled(true);
        s.tmrBlinkEncode->setEnabled(false);
    }

    // A wave file for each typing-sound key; the recorder lists what plays.
    QString soundFile(const QString& key) {
        const QString path = scratchFile(key + QStringLiteral(".wav"));
        writeFile(path, "RIFF");
        SaveSetting(QStringLiteral("Sounds"), key, path);
        return QStringLiteral("async:") + path;
    }
};

// The encode button's blink.

TEST_F(EditorWatch, BlinkAlternatesPicturesAndPausesOnTheHoverPicture) {
    s.tmrBlinkEncode->setEnabled(true);
    s.tmrBlinkEncode_Timer();
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 3));
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 500);
    s.tmrBlinkEncode_Timer();
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 1));
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 1000);

    // The mouse over the button: ticks change nothing until picture 1 is back.
    s.LabelEncode->setPicture(encodeList().ListImages(2));
    s.tmrBlinkEncode_Timer();
    s.tmrBlinkEncode_Timer();
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 2));
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 1000);
    s.LabelEncode->setPicture(encodeList().ListImages(1));
    s.tmrBlinkEncode_Timer();
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 3));
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 500);

    // A button showing none of the list's pictures is left alone.
    s.LabelEncode->setPicture(nullptr);
    s.tmrBlinkEncode_Timer();
    EXPECT_EQ(s.LabelEncode->Picture(), nullptr);
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 500);
}

TEST_F(EditorWatch, ResetEncodeButtonStopsTheBlinkAndKeepsTheInterval) {
    s.tmrBlinkEncode->setEnabled(true);
    s.tmrBlinkEncode_Timer();  // picture 3, 500 ms
    s.ResetEncodeButton();
    EXPECT_FALSE(s.tmrBlinkEncode->Enabled());
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 1));
    // The next blink starts with the short phase.
    EXPECT_EQ(s.tmrBlinkEncode->Interval(), 500);
}

// The encoded-text lock.

TEST_F(EditorWatch, TaggedTextLocksAndCoversTheEditorUntilTheTagIsGone) {
    twips::Move(s.Text2, 3000, 900, 6000, 4500);
    s.Text2->setText(tagField() + QStringLiteral(u"\u00c4rger und mehr"));
    s.Timer9_Timer();

    EXPECT_FALSE(s.Text2->isEnabled());
    EXPECT_FALSE(s.picHideEditorBox->isHidden());
    EXPECT_TRUE(s.tmrBlinkEncode->Enabled());
    EXPECT_DOUBLE_EQ(twips::Left(s.picHideEditorBox), 3000);
    EXPECT_DOUBLE_EQ(twips::Top(s.picHideEditorBox), 900);
    EXPECT_DOUBLE_EQ(twips::Width(s.picHideEditorBox), 6000);
    EXPECT_DOUBLE_EQ(twips::Height(s.picHideEditorBox), 4500);
    EXPECT_DOUBLE_EQ(twips::Left(s.picLock), 3000 - twips::Width(s.picLock) / 2);
    EXPECT_DOUBLE_EQ(twips::Top(s.picLock), 2250 - twips::Height(s.picLock) / 2);

    // Decoding replaces the text: the next tick unlocks.
    s.tmrBlinkEncode_Timer();
    ASSERT_TRUE(s.LabelEncode->shows(encodeList(), 3));
    s.Text2->setText(QStringLiteral("Klartext"));
    s.Timer9_Timer();
    EXPECT_TRUE(s.Text2->isEnabled());
    EXPECT_TRUE(s.picHideEditorBox->isHidden());
    EXPECT_FALSE(s.tmrBlinkEncode->Enabled());
    EXPECT_TRUE(s.LabelEncode->shows(encodeList(), 1));
}

TEST_F(EditorWatch, OnlyTheExactTagLocks) {
    const QString tag = tagField();
    QString otherCase = tag;
    otherCase[3] = otherCase[3].isUpper() ? otherCase[3].toLower() : otherCase[3].toUpper();
    QString oneCharOff = tag;
    oneCharOff[26] = QChar(oneCharOff[26].unicode() ^ 1);
    const struct {
        const char* name;
        QString text;
        bool locked;
    } cases[] = {
        {"tag alone", tag, true},
        {"tag and text", tag + QStringLiteral("x"), true},
        {"26 characters of it", tag.left(26), false},
        {"case changed", otherCase, false},
        {"last character off", oneCharOff, false},
        {"tag not at the start", QStringLiteral(" ") + tag, false},
        {"plain tag text", encoding::EncodedTagText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.Text2->setText(QStringLiteral("zuerst"));
        s.Timer9_Timer();
        s.Text2->setText(c.text);
        s.Timer9_Timer();
        EXPECT_EQ(!s.Text2->isEnabled(), c.locked);
        EXPECT_EQ(!s.picHideEditorBox->isHidden(), c.locked);
        EXPECT_EQ(s.tmrBlinkEncode->Enabled(), c.locked);
    }
}

TEST_F(EditorWatch, LockWhileTheEditorIsHiddenWaitsForCoverLockedEditor) {
    // Unlocked: the cover never comes.
    s.Text2->hide();
    s.CoverLockedEditor();
    EXPECT_TRUE(s.picHideEditorBox->isHidden());

    s.Text2->setText(tagField());
    s.Timer9_Timer();
    EXPECT_FALSE(s.Text2->isEnabled());
    EXPECT_TRUE(s.picHideEditorBox->isHidden());
    EXPECT_FALSE(s.tmrBlinkEncode->Enabled());

    // Back in the editor view, the layout may have moved the editor.
    s.Text2->show();
    twips::Move(s.Text2, 1500, 600, 3000, 3000);
    s.CoverLockedEditor();
    EXPECT_FALSE(s.picHideEditorBox->isHidden());
    EXPECT_TRUE(s.tmrBlinkEncode->Enabled());
    EXPECT_DOUBLE_EQ(twips::Width(s.picHideEditorBox), 3000);
    EXPECT_DOUBLE_EQ(twips::Left(s.picHideEditorBox), 1500);

    // Leaving the view and coming back: covered again.
    s.picHideEditorBox->hide();
    s.ResetEncodeButton();
    s.CoverLockedEditor();
    EXPECT_FALSE(s.picHideEditorBox->isHidden());
    EXPECT_TRUE(s.tmrBlinkEncode->Enabled());
}

// The file-info text.

TEST_F(EditorWatch, ChangedTextRewritesTheFileInfoWithTheEditorsLength) {
    s.InfoFileName = QStringLiteral("Unbenannt");
    s.InfoFileDate = QStringLiteral("- -");
    s.Text2->setText(QStringLiteral("Hallo\nWelt"));  // CR LF as the code sees it: 11
    s.Timer9_Timer();
    EXPECT_EQ(s.FInfo->text(),
              QStringLiteral("Dateiname: \rUnbenannt\r\rDateigr\u00f6\u00dfe: \r11 Bytes\r\rGe\u00e4ndert am: - -"));

    s.InfoFileName = QStringLiteral("brief.txt");
    s.InfoFileDate = QStringLiteral("12.03.2024 10:15:00");
    s.Text2->setText(QString(2000, u'x'));
    s.Timer9_Timer();
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("Dateiname: \rbrief.txt\r\rDateigr\u00f6\u00dfe: \r1,953 kb\r\r"
                                              "Ge\u00e4ndert am: \r12.03.2024 10:15:00"));
}

TEST_F(EditorWatch, UnchangedTextLeavesEverythingAlone) {
    s.Text2->setText(QStringLiteral("abc"));
    s.Timer9_Timer();
    s.FInfo->setText(QStringLiteral("vom Speichern"));
    s.editorWatch().LastKeyAscii = 65;
    s.Timer9_Timer();
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("vom Speichern"));
    EXPECT_EQ(s.editorWatch().LastKeyAscii, 65);

    // Emptied and empty again counts as unchanged, as the equal texts do.
    s.Text2->clear();
    s.Timer9_Timer();
    s.FInfo->setText(QStringLiteral("leer"));
    s.Text2->setText(QStringLiteral("x"));
    s.Text2->clear();
    s.Timer9_Timer();
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("leer"));
}

// Typing sounds.

TEST_F(EditorWatch, TypingSoundChoice) {
    const struct {
        const char* name;
        bool enter, one, two;  // which keys hold a file
        short key;             // LastKeyAscii
        double random;
        const char* heard;     // key whose file plays; empty: none
    } cases[] = {
        {"only sound 1", false, true, false, 65, 0.5, "EditorEnter"},
        {"only sound 2", false, false, true, 65, 0.0, "EditorEnter1"},
        {"both, pick 1", false, true, true, 65, 0.0, "EditorEnter"},
        {"both, pick 2", false, true, true, 65, 0.5, "EditorEnter1"},
        {"both, pick 3", false, true, true, 65, 0.99, "EditorEnter"},
        {"none", false, false, false, 65, 0.5, ""},
        {"Enter with its sound", true, true, true, 13, 0.5, "EditEnter"},
        {"Enter without its sound", false, true, false, 13, 0.5, "EditorEnter"},
        {"Enter sound, other key", true, true, false, 65, 0.5, "EditorEnter"},
        {"only the Enter sound, other key", true, false, false, 65, 0.5, ""},
    };
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, QString> played;
        for (const auto& [key, on] : {std::pair{"EditEnter", c.enter}, std::pair{"EditorEnter", c.one},
                                      std::pair{"EditorEnter1", c.two}}) {
            if (on)
                played[QString::fromLatin1(key)] = soundFile(QString::fromLatin1(key));
            else
                platform::settings::DeleteSetting(QStringLiteral("Sounds"), QString::fromLatin1(key));
        }
        platform::random::setSource([r = c.random] { return r; });
        sounds.clear();
        s.editorWatch().LastKeyAscii = c.key;
        s.PlayTypingSound();
        if (*c.heard)
            EXPECT_EQ(sounds.played(), QStringList{played[QString::fromLatin1(c.heard)]});
        else
            EXPECT_TRUE(sounds.played().isEmpty()) << sounds.played().join(u' ').toStdString();
    }
}

TEST_F(EditorWatch, TypingSoundNeedsASoundSwitchAndPlaysOncePerChangedTick) {
    const QString one = soundFile(QStringLiteral("EditorEnter"));
    s.Text2->setText(QStringLiteral("a"));
    s.editorWatch().LastKeyAscii = 97;
    s.Timer9_Timer();
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_TRUE(platform::instanceOf<Options>().isLoaded()) << "the check box was read";
    EXPECT_EQ(s.editorWatch().LastKeyAscii, 0);

    // The options dialog's check box alone switches the sounds on.
    platform::loaded<Options>().Check5->setValue(1);
    s.Text2->setText(QStringLiteral("ab"));
    s.Timer9_Timer();
    s.Timer9_Timer();
    EXPECT_EQ(sounds.played(), QStringList{one});
}

// The style watch.

TEST_F(EditorWatch, StyleWatchPutsTheStoredStyleBackAndKeepsTheCaret) {
    s.Text2->setText(QStringLiteral("Hallo Welt, guten Tag"));
    s.Timer11_Timer();
    s.Text2->setSelStart(6);
    s.Text2->setSelBold(true);
    s.Text2->setSelItalic(true);
    s.Text2->setSelStrikeThru(true);
    s.Text2->setSelUnderline(true);
    s.Text2->setSelFontName(QStringLiteral("Courier"));
    s.Text2->setSelFontSize(20);
    s.Text2->setSelColor(255);
    s.Timer11_Timer();
    EXPECT_FALSE(s.Text2->SelBold());
    EXPECT_FALSE(s.Text2->SelItalic());
    EXPECT_FALSE(s.Text2->SelStrikeThru());
    EXPECT_FALSE(s.Text2->SelUnderline());
    EXPECT_EQ(s.Text2->SelFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(s.Text2->SelFontSize(), 10);
    EXPECT_EQ(s.Text2->SelColor(), 16776960u);
    EXPECT_EQ(s.Text2->SelStart(), 6);
    EXPECT_EQ(s.Text2->SelLength(), 0);

    // Changed settings show at the next tick.
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFont"), QStringLiteral("DejaVu Sans Mono"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFontSize"), QStringLiteral("9,75"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("65280"));
    s.Timer11_Timer();
    EXPECT_EQ(s.Text2->SelFontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(s.Text2->SelFontSize(), 9.75);
    EXPECT_EQ(s.Text2->SelColor(), 65280u);
    EXPECT_EQ(s.Text2->SelStart(), 6);
}

TEST_F(EditorWatch, StyleWatchKeepsASelectionUnlessItCorrects) {
    s.Text2->setText(QStringLiteral("Hallo Welt, guten Tag"));
    s.Timer11_Timer();
    s.Text2->setSelStart(2);
    s.Text2->setSelLength(4);
    s.Timer11_Timer();
    EXPECT_EQ(s.Text2->SelStart(), 2);
    EXPECT_EQ(s.Text2->SelLength(), 4);

    s.Text2->setSelItalic(true);
    s.Timer11_Timer();
    EXPECT_FALSE(s.Text2->SelItalic());
    EXPECT_EQ(s.Text2->SelStart(), 2);
    EXPECT_EQ(s.Text2->SelLength(), 0);
}

TEST_F(EditorWatch, StoredValuesTheEditorHasOrCannotTakeLeaveTheSelection) {
    s.Text2->setText(QStringLiteral("Hallo Welt, guten Tag"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("255"));
    s.Timer11_Timer();
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"ForeColor", "255.0"},           // the same number written otherwise
        {"ForeColor", "4278190335"},      // a high byte over 255, cut off
        {"EditorFontSize", "10.0"},
        {"EditorFontSize", "2000"},       // beyond the editor's sizes
        {"EditorFontSize", "0"},
        {"EditorFontSize", "gro\u00df"},  // no number: the default, which the editor has
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        SaveSetting(QStringLiteral("Optionen"), QString::fromLatin1(c.key), QString::fromUtf8(c.value));
        s.Text2->setSelStart(2);
        s.Text2->setSelLength(4);
        s.Timer11_Timer();
        EXPECT_EQ(s.Text2->SelLength(), 4);
        EXPECT_EQ(s.Text2->SelColor(), 255u);
        EXPECT_EQ(s.Text2->SelFontSize(), 10);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("255"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFontSize"), QStringLiteral("10"));
    }
}

// Timer10 and the real timers.

TEST_F(EditorWatch, Timer10SwitchesTimer9WithTheEditorAndTheCover) {
    const struct {
        const char* name;
        bool editor, cover, before;
        bool after;
    } cases[] = {
        {"editor shown", true, false, false, true},
        {"editor and cover shown", true, true, false, true},
        {"cover only, on", false, true, true, true},
        {"cover only, off", false, true, false, false},
        {"neither", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.Text2->setVisible(c.editor);
        s.picHideEditorBox->setVisible(c.cover);
        s.Timer9->setEnabled(c.before);
        s.Timer10_Timer();
        EXPECT_EQ(s.Timer9->Enabled(), c.after);
    }
    s.Timer9->setEnabled(false);
}

TEST_F(EditorWatch, RunningTimersFollowTheEditor) {
    s.InfoFileName = QStringLiteral("a.txt");
    s.InfoFileDate = QStringLiteral("- -");
    s.Timer10->setEnabled(true);
    s.Timer11->setEnabled(true);
    s.Text2->setText(tagField());
    s.Text2->setSelBold(true);
    EXPECT_TRUE(eventually([&] { return !s.picHideEditorBox->isHidden(); }));
    EXPECT_TRUE(s.FInfo->text().contains(QStringLiteral("27 Bytes")));
    EXPECT_TRUE(eventually([&] { return !s.Text2->SelBold(); }));

    // The file panel hides the editor: Timer9 stops.
    s.picHideEditorBox->hide();
    s.Text2->hide();
    EXPECT_TRUE(eventually([&] { return !s.Timer9->Enabled(); }));
    s.Timer10->setEnabled(false);
    s.Timer11->setEnabled(false);
}
