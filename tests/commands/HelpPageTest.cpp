#include "shell/MainScreen.h"

#include "commands/HelpText.h"
#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <vector>

namespace twips = platform::twips;

namespace {

constexpr double Width = 9645, Height = 6840;

QRectF placeOf(const QWidget* w) { return {twips::Left(w), twips::Top(w), twips::Width(w), twips::Height(w)}; }
QPointF spotOf(const QWidget* w) { return {twips::Left(w), twips::Top(w)}; }

// What the watched controls look like at one pause of an animation.
struct Pause {
    QPointF label3;
    QPointF infoClose;
    bool infoCloseShown;
    double curtainWidth;
};

// Records the page's moving parts at every pass of the event loop, that is
// at every pause of an animation.
class Sampler {
public:
    explicit Sampler(const MainScreen& s) {
        QObject::connect(&timer_, &QTimer::timeout, [&s, this] {
            pauses.push_back({spotOf(s.Label3), spotOf(s.InfoClose), !s.InfoClose->isHidden(), twips::Width(s.text1)});
        });
        timer_.start(0);
    }
    std::vector<Pause> pauses;

private:
    QTimer timer_;
};

// Runs `action` at the first pause at which `when` holds.
class AtPause {
public:
    AtPause(std::function<bool()> when, std::function<void()> action) {
        QObject::connect(&timer_, &QTimer::timeout, [this, when, action] {
            if (!when())
                return;
            timer_.stop();
            ++ran;
            action();
        });
        timer_.start(0);
    }
    int ran = 0;

private:
    QTimer timer_;
};

}  // namespace

// The main window on the closed screen, 9645 x 6840 twips, the idle drawing
// running, with sounds for the page's events.
class HelpPage : public ScreenTest {
protected:
    MainScreen& s = loadedInNormalSize();
    QString help, ok, offline;

    static MainScreen& loadedInNormalSize() {
        SaveSetting(Optionen, QStringLiteral("FullScreen"), QStringLiteral("0"));
        return platform::loaded<MainScreen>();
    }

    HelpPage() {
        // Timers that would write the file-info text or re-read the step
        // sizes between the steps; the idle drawing's Timer5 stays.
        for (platform::Timer* t : {s.Timer1, s.Timer2, s.Timer4, s.Timer6, s.Timer9, s.Timer10, s.Timer11})
            t->setEnabled(false);
        s.ButAniValue = QStringLiteral("10");
        s.TextAniValue = QStringLiteral("100");
        twips::Move(&s, 0, 0, Width, Height);
        s.Form_Resize();
        SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
        help = sound(QStringLiteral("Hilfe"));
        ok = sound(QStringLiteral("OK"));
        offline = sound(QStringLiteral("Button offline"));
        setAnimations("0", 0);
    }
    ~HelpPage() override { platform::random::setSource({}); }

    // The setting, and the options dialog's box on its own.
    static void setAnimations(const char* generalAni, int box) {
        SaveSetting(Optionen, QStringLiteral("GeneralAni"), QString::fromLatin1(generalAni));
        platform::loaded<Options>().Check3->setValue(box);
    }

    static void fixRandom(double r) {
        platform::random::setSource([r] { return r; });
    }

    void expectPageUp() {
        EXPECT_FALSE(s.text1->isHidden());
        for (QWidget* w : std::initializer_list<QWidget*>{s.Label3, s.Label2, s.FInfo, s.Text2AntiFlick, s.Hilfe,
                                                          s.InfoClose, s.DorviBorder, s.NewDorviBar, s.PicHori,
                                                          s.DorviBorderHori})
            EXPECT_FALSE(w->isHidden()) << w->metaObject()->className();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 s.Text2, s.picHideEditorBox, s.Drive1, s.Dir1, s.File1, s.Endungen, s.Dateiname, s.Command1,
                 s.Command2, s.PicOkCancel, s.Label1, s.LabelClose, s.LabelPrint, s.LabelOpen, s.LabelNew,
                 s.LabelEnde, s.LabelSave, s.DemoForm, s.BarPic})
            EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
        EXPECT_FALSE(s.Timer5->Enabled());
        EXPECT_FALSE(s.tmrBlinkEncode->Enabled());
        EXPECT_EQ(s.Label2->text(), QStringLiteral("TOLVENDI") + CR + QStringLiteral("HILFE"));
        EXPECT_EQ(s.FInfo->text(), QStringLiteral("Tolvendi für Windows") + CR + QStringLiteral("Version 1.42") + CR
                                       + QStringLiteral("(1.42.00)"));

        EXPECT_EQ(spotOf(s.Label3), QPointF(720, 960));
        EXPECT_EQ(placeOf(s.Text2AntiFlick), QRectF(4920, 1320, Width - 4350, Height - 1650));
        EXPECT_EQ(placeOf(s.text1), QRectF(0, 0, Width - 5080, Height - 1650));
        EXPECT_EQ(placeOf(s.Hilfe), QRectF(4920, 1320, Width - 5075, Height - 1670));
        EXPECT_EQ(spotOf(s.InfoClose), QPointF(1000, Height - 830));
        EXPECT_EQ(twips::Height(s.DorviBorderVert), Height - 1785);
        EXPECT_EQ(twips::Height(s.FInfo), Height - 4650);
    }

    void expectClosedScreen() {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 s.text1, s.Hilfe, s.Text2AntiFlick, s.InfoClose, s.FInfo, s.Label2, s.LabelSearch, s.LabelSaveNow,
                 s.LabelEncode, s.Shape1, s.Shape2, s.Shape3, s.LabelClose, s.LabelPrint, s.LabelSave, s.DorviBorder,
                 s.NewDorviBar, s.PicHori, s.DorviBorderHori, s.BarPic, s.DorviBorderVert})
            EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3, s.LabelEnde})
            EXPECT_FALSE(w->isHidden()) << w->metaObject()->className();
        EXPECT_EQ(spotOf(s.Label3), QPointF(240, Height - 1550));
        EXPECT_EQ(s.Label2->text(), QStringLiteral("DATEI") + CR + QStringLiteral("INHALT"));
        EXPECT_TRUE(s.FInfo->text().isEmpty());
        EXPECT_EQ(twips::Height(s.text1), 150);
    }
};

TEST_F(HelpPage, OpeningBuildsThePageInEveryAnimationMode) {
    struct Case {
        const char* generalAni;
        int box;
        double random;
        bool animated;      // raise, frame and curtain
        QPointF slideFrom;  // where the OK button is seen first; none: placed at once
    };
    const QPointF none(-1, -1);
    const Case cases[] = {
        {"1", 0, 0.1, true, {-2000 + 40, Height - 830}},
        {"1", 0, 0.5, true, {1000, Height + 170 - 10}},
        {"1", 0, 0.9, true, {1000, 960 + 60}},
        {"0", 1, 0.5, true, none},
        {"0", 0, 0.5, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "GeneralAni " << c.generalAni << " box " << c.box << " random " << c.random);
        // Whatever else was on screen goes.
        for (QWidget* w : std::initializer_list<QWidget*>{s.Text2, s.picHideEditorBox, s.Drive1, s.Command1,
                                                          s.LabelSave, s.LabelPrint})
            w->show();
        s.tmrBlinkEncode->setEnabled(true);
        s.StartIdleDrawing();
        ASSERT_TRUE(s.Timer5->Enabled());
        setAnimations(c.generalAni, c.box);
        fixRandom(c.random);
        sounds.clear();

        std::vector<Pause> pauses;
        {
            Sampler sampler(s);
            s.Label3_Click();
            pauses = sampler.pauses;
        }

        EXPECT_EQ(sounds.played(), QStringList{help});
        expectPageUp();

        bool labelStepped = false, curtainStepped = false;
        std::vector<QPointF> slide;
        for (const Pause& p : pauses) {
            labelStepped = labelStepped || (p.label3 != QPointF(240, Height - 1550) && p.label3 != QPointF(720, 960));
            curtainStepped = curtainStepped || (p.curtainWidth > 10 && p.curtainWidth < Width - 5080);
            if (p.infoCloseShown)
                slide.push_back(p.infoClose);
        }
        EXPECT_EQ(labelStepped, c.animated);
        EXPECT_EQ(curtainStepped, c.animated);
        if (c.slideFrom == none) {
            EXPECT_TRUE(slide.empty()) << "the OK button is placed without a pause";
        } else {
            ASSERT_GT(slide.size(), 5u);
            EXPECT_EQ(slide.front(), c.slideFrom);
        }
        s.InfoClose_Click();
    }
}

TEST_F(HelpPage, ClosingReturnsToTheClosedScreenInEveryAnimationMode) {
    struct Case {
        const char* generalAni;
        int box;
        double random;
        const char* closeAni;
        double curtainWidth;  // animated: the last width the loop accepted
        bool labelStepped;
    };
    const Case cases[] = {
        {"1", 0, 0.25, "1", 15, true},  {"1", 0, 0.75, "0", 15, true}, {"0", 1, 0.25, "1", 15, true},
        {"0", 0, 0.25, "1", 100, false}, {"0", 0, 0.25, "0", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "GeneralAni " << c.generalAni << " box " << c.box << " random " << c.random
                                        << " CloseAni " << c.closeAni);
        setAnimations("0", 0);
        s.Label3_Click();
        ASSERT_FALSE(s.text1->isHidden());
        // Whatever the editor view left standing goes, and the buttons of the
        // closed screen come back.
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelSearch, s.Shape2, s.LabelClose, s.LabelSave})
            w->show();
        SaveSetting(Optionen, QStringLiteral("CloseAni"), QString::fromLatin1(c.closeAni));
        setAnimations(c.generalAni, c.box);
        fixRandom(c.random);
        sounds.clear();

        Sampler sampler(s);
        s.InfoClose_Click();

        EXPECT_EQ(sounds.played(), QStringList{ok});
        expectClosedScreen();
        EXPECT_EQ(twips::Width(s.text1), c.curtainWidth);
        EXPECT_EQ(s.DemoForm->isHidden(), c.closeAni[0] == '0');
        EXPECT_EQ(s.Timer5->Enabled(), c.closeAni[0] == '1');

        // The OK button leaves without a snap, or stays where it stood.
        const QPointF end = spotOf(s.InfoClose);
        if (c.generalAni[0] == '0') {
            EXPECT_EQ(end, QPointF(1000, Height - 830));
        } else if (c.random < 0.5) {
            EXPECT_EQ(end, QPointF(-2000, Height - 830)) << "40 twips a pass to the left";
        } else {
            EXPECT_EQ(end, QPointF(1000, Height + 170)) << "20 twips a pass down";
        }
        bool labelStepped = false;
        for (const Pause& p : sampler.pauses)
            labelStepped = labelStepped || (p.label3 != QPointF(720, 960) && p.label3 != QPointF(240, Height - 1550));
        EXPECT_EQ(labelStepped, c.labelStepped);
    }
}

TEST_F(HelpPage, WhileThePageIsUpItDoesNotOpenAgain) {
    s.Label3_Click();
    sounds.clear();
    const QRectF curtain = placeOf(s.text1);

    s.Label3_Click();
    QTest::keyClick(s.Hilfe, Qt::Key_F1);
    QTest::keyClick(s.Hilfe, Qt::Key_H, Qt::AltModifier);

    EXPECT_EQ(sounds.played(), QStringList({offline, offline, offline}));
    expectPageUp();
    EXPECT_EQ(placeOf(s.text1), curtain);
}

TEST_F(HelpPage, KeysOpenAndCloseThePage) {
    struct Case {
        Qt::Key open;
        Qt::KeyboardModifiers openModifiers;
        Qt::Key close;
        Qt::KeyboardModifiers closeModifiers;
    } cases[] = {
        {Qt::Key_F1, Qt::NoModifier, Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_H, Qt::AltModifier, Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_F1, Qt::ShiftModifier, Qt::Key_K, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "open " << c.open << " close " << c.close);
        sounds.clear();
        QTest::keyClick(s.Picture1, c.open, c.openModifiers);
        expectPageUp();
        QTest::keyClick(s.Hilfe, c.close, c.closeModifiers);
        expectClosedScreen();
        EXPECT_EQ(sounds.played(), QStringList({help, ok}));
    }
}

TEST_F(HelpPage, TheTextShowsFromItsBeginningEveryTime) {
    s.show();
    s.Label3_Click();
    EXPECT_EQ(s.Hilfe->toPlainText(), HelpText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QScrollBar* bar = s.Hilfe->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the text is longer than the box";
    s.Hilfe->selectAll();
    bar->setValue(bar->maximum());
    s.InfoClose_Click();

    s.Hilfe->clearFocus();
    s.Label3_Click();
    EXPECT_FALSE(s.Hilfe->textCursor().hasSelection());
    EXPECT_EQ(s.Hilfe->textCursor().position(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(s.focusWidget(), s.Hilfe);
}

// Enter, Esc or Alt+K from a pause of the opening close the page at once;
// what the opening had still to do is dropped, so nothing of the page stays.
TEST_F(HelpPage, ClosingFromAPauseOfTheOpeningLeavesTheClosedScreen) {
    struct Case {
        const char* during;
        std::function<bool()> when;
    } cases[] = {
        {"the curtain", [this] { return !s.text1->isHidden() && s.InfoClose->isHidden(); }},
        {"the OK button's slide", [this] { return !s.InfoClose->isHidden(); }},
    };
    setAnimations("1", 1);
    SaveSetting(Optionen, QStringLiteral("CloseAni"), QStringLiteral("0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during);
        AtPause enter(c.when, [this] { QTest::keyClick(s.Hilfe, Qt::Key_Return); });
        s.Label3_Click();
        EXPECT_EQ(enter.ran, 1);
        expectClosedScreen();
    }
}

// Enter again while the page slides away starts no second close inside the
// first: the page closes once.
TEST_F(HelpPage, ASecondCloseDuringTheCloseIsRefused) {
    setAnimations("1", 1);
    SaveSetting(Optionen, QStringLiteral("CloseAni"), QStringLiteral("0"));
    s.Label3_Click();
    sounds.clear();
    AtPause enter([] { return true; }, [this] { QTest::keyClick(s.Hilfe, Qt::Key_Return); });
    s.InfoClose_Click();
    EXPECT_EQ(enter.ran, 1);
    EXPECT_EQ(sounds.played(), (QStringList{ok, offline}));
    expectClosedScreen();
}

// A window too small for the page: the sizes it refuses are passed over and
// the page still opens and closes.
TEST_F(HelpPage, ATinyWindowStillOpensAndClosesThePage) {
    twips::Move(&s, 0, 0, 3000, 1200);
    s.Form_Resize();
    for (const char* generalAni : {"1", "0"}) {
        SCOPED_TRACE(generalAni);
        setAnimations(generalAni, 0);
        s.Label3_Click();
        EXPECT_FALSE(s.text1->isHidden());
        EXPECT_FALSE(s.InfoClose->isHidden());
        EXPECT_EQ(spotOf(s.InfoClose), QPointF(1000, 1200 - 830));
        s.InfoClose_Click();
        EXPECT_TRUE(s.text1->isHidden());
        EXPECT_TRUE(s.Hilfe->isHidden());
        EXPECT_EQ(spotOf(s.Label3), QPointF(240, 1200 - 1550));
    }
}

TEST(HelpText, TitleAndInfoCaptionNameTheVersion) {
    struct Case {
        ProgramVersion version;
        const char* title;
        const char* caption;
    } cases[] = {
        {TolvendiVersion, "TOLVENDI für Windows -  Version 1.42", "Tolvendi für Windows\rVersion 1.42\r(1.42.00)"},
        {{2, 5, 37}, "TOLVENDI für Windows -  Version 2.5", "Tolvendi für Windows\rVersion 2.5\r(2.5.037)"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(HelpText(c.version).startsWith(QString::fromUtf8(c.title) + QStringLiteral("\r\n\r\n")));
        EXPECT_EQ(HelpInfoCaption(c.version), QString::fromUtf8(c.caption));
    }
}

TEST(HelpText, LayoutOfLinesHeadingsAndKeyList) {
    const QString text = HelpText();
    EXPECT_EQ(text.count(u'\r'), text.count(QStringLiteral("\r\n"))) << "every line ends in CR LF";
    EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));

    for (const char* heading : {"  ALLGEMEINES:", "  TASTENKOMBINATIONEN:"}) {
        const qsizetype at = lines.indexOf(QString::fromUtf8(heading));
        ASSERT_GT(at, 2) << heading;
        EXPECT_TRUE(lines[at - 1].isEmpty() && lines[at - 2].isEmpty() && !lines[at - 3].isEmpty()) << heading;
        EXPECT_TRUE(lines[at + 1].isEmpty()) << heading;
    }
    EXPECT_TRUE(lines.contains(QStringLiteral(" ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("F9 ")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("\"Animationen, wenn keine Dateien geöffnet sind\"")));

    const std::vector<std::pair<QString, QString>> keyList = {
        {"Beenden:", "ALT+B oder ALT+F4"},  {"Datei öffnen:", "ALT+O"},
        {"Drucken:", "ALT+P"},              {"Hilfe:", "ALT+H oder F1"},
        {"Info:", "ALT+I"},                 {"Kodieren", "ALT+K"},
        {"Minimieren:", "ALT+M"},           {"Neue Datei:", "ALT+N"},
        {"Optionen:", "ALT+E"},             {"Schliessen:", "ALT+C"},
        {"Speichern unter:", "ALT+A"},      {"Speichern:", "ALT+S"},
        {"Sternzeit einfügen:", "F6"},      {"Suchen:", "ALT+F"},
        {"System Info:", "ALT+Y"},          {"Uhrzeit einfügen:", "F5"},
        {"Weitersuchen:", "F3"},            {"OK-Schaltfläche:", "ALT+K oder ENTER (manchmal)"},
        {"Abbrechen-Schaltfläche:", "ALT+A oder ESC"},
    };
    const QRegularExpression row(QStringLiteral("^    (\\S+(?: \\S+)?)([ \\t]+)(\\S.*)$"));
    std::vector<std::pair<QString, QString>> rows;
    for (const QString& line : lines) {
        const auto m = row.match(line);
        if (!line.startsWith(QStringLiteral("    ")) || !m.hasMatch())
            continue;
        rows.emplace_back(m.captured(1), m.captured(3));
        const bool tabs = m.captured(2).contains(u'\t');
        EXPECT_EQ(tabs, m.captured(1) != QStringLiteral("Kodieren")) << m.captured(1).toStdString();
    }
    EXPECT_EQ(rows, keyList);
}
