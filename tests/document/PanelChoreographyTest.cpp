#include "shell/MainScreen.h"

#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace twips = platform::twips;
namespace pictures = shell::pictures;

namespace {

QRectF placeOf(const QWidget* w) { return {twips::Left(w), twips::Top(w), twips::Width(w), twips::Height(w)}; }
QPointF spotOf(const QWidget* w) { return {twips::Left(w), twips::Top(w)}; }

// Records the place of some controls at every pass of the event loop, that
// is at every pause of an animation.
class Sampler {
public:
    explicit Sampler(std::vector<QWidget*> watched) : watched_(std::move(watched)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            std::vector<QPointF> row;
            for (QWidget* w : watched_)
                row.push_back(spotOf(w));
            samples.push_back(row);
        });
        timer_.start(0);
    }
    std::vector<std::vector<QPointF>> samples;

private:
    std::vector<QWidget*> watched_;
    QTimer timer_;
};

}  // namespace

// The usual window of 9645 x 6840 twips showing a document in the editor
// view with its frame, as the layout places it.
class PanelChoreography : public TolvendiTest {
protected:
    MainScreen& screen = platform::instanceOf<MainScreen>();
    std::vector<platform::Timer*> timers{screen.Timer1, screen.Timer2,  screen.Timer4,  screen.Timer5,
                                         screen.Timer6, screen.Timer9, screen.Timer10, screen.Timer11};

    void SetUp() override {
        MainScreen& s = screen;
        // The window's timers would write the file-info text and move the
        // idle drawing in the middle of the steps.
        for (platform::Timer* t : timers)
            t->setEnabled(false);
        s.ButAniValue = QStringLiteral("10");
        s.TextAniValue = QStringLiteral("100");
        s.LabelOpen->setPicture(pictures::ImageOpen().ListImages(1));
        s.LabelPrint->setPicture(pictures::ImagePrint().ListImages(1));
        s.LabelClose->setPicture(pictures::ImageClose().ListImages(1));
        s.LabelSave->setPicture(pictures::ImageSave().ListImages(1));
        s.LabelEnde->setPicture(pictures::ImageEnd().ListImages(1));

        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelPrint, s.LabelClose, s.LabelSave,
                                                          s.LabelEnde, s.Text2, s.DorviBorder, s.NewDorviBar,
                                                          s.PicHori, s.DorviBorderHori, s.FInfo, s.Label2})
            w->show();
        for (QWidget* w : std::initializer_list<QWidget*>{s.BarPic, s.DorviBorderVert, s.Text2AntiFlick, s.Drive1,
                                                          s.Dir1, s.File1, s.Endungen, s.Dateiname, s.Label1,
                                                          s.PicOkCancel, s.Command1, s.Command2, s.LabelNew,
                                                          s.Label3, s.picHideEditorBox})
            w->hide();
        twips::Move(s.LabelOpen, 240, 0);
        twips::Move(s.Command1, 4320, 0);
        twips::Move(s.Command2, 7440, 0);
        twips::setTop(s.DorviBorder, 950);
        twips::setTop(s.PicHori, 960);
        twips::setTop(s.DorviBorderHori, 0);
        twips::setTop(s.DorviBorderVert, 0);
        s.Text2->setEnabled(true);
        s.Text2->setText(QStringLiteral("Ein Brief"));
        s.FInfo->setText(QStringLiteral("Brief.txt"));
        sizeWindow(9645, 6840);
    }

    void TearDown() override {
        screen.OpenPanelShown = 0;
        screen.tmrBlinkEncode->setEnabled(false);
        for (platform::Timer* t : timers)
            t->setEnabled(true);
        platform::random::setSource({});
    }

    void sizeWindow(double width, double height) {
        twips::Move(&screen, 0, 0, width, height);
        screen.Form_Resize();
    }

    // The setting, and the options box as the dialog's load would set it.
    static void setAnimations(const char* generalAni) {
        const QString value = QString::fromLatin1(generalAni);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), value);
        if (platform::instanceOf<Options>().isLoaded())
            platform::instanceOf<Options>().Check3->setValue(value == u"1" ? 1 : 0);
    }

    static void fixDirection(double r) {
        platform::random::setSource([r] { return r; });
    }

    // The four steps of the open command, with its own step between them.
    void openPanel() {
        screen.CollapseEditor();
        screen.RemoveEditorFrame();
        screen.OpenPanelShown = 1;
        screen.RaiseMenuButton(screen.LabelOpen, true);
        screen.ShowOpenPanel();
    }

    // The open command hides the editor view's buttons and info group.
    void hideEditorViewButtons() {
        MainScreen& s = screen;
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelPrint, s.LabelClose, s.LabelSave, s.FInfo, s.Label2})
            w->hide();
    }

    // The five steps of the open panel's OK.
    void closePanel() {
        screen.FlyOutPanelButtons(screen.Command1, screen.Command2);
        screen.HideFilePanel();
        screen.OpenPanelShown = 0;
        screen.BuildEditorFrame();
        screen.ShowEditorView(true);
        screen.GrowEditor();
    }
};

TEST_F(PanelChoreography, AnimationsOnReadsTheSettingAndTheOptionsBox) {
    struct Case {
        const char* setting;
        int box;
        bool on;
    };
    for (const Case& c : {Case{"1", 0, true}, Case{"0", 0, false}, Case{"0", 1, true}, Case{"2", 0, false},
                          Case{"abc", 0, true}, Case{"1", 1, true}}) {
        setAnimations(c.setting);
        platform::loaded<Options>().Check3->setValue(c.box);
        EXPECT_EQ(screen.AnimationsOn(), c.on) << c.setting << " box " << c.box;
    }
    EXPECT_FALSE(platform::instanceOf<Options>().isVisible()) << "the options window is read, not shown";
}

TEST_F(PanelChoreography, OpeningEndsInTheOpenPanelAtTheLayoutsPlaces) {
    struct Case {
        const char* generalAni;
        double random;
        double editorWidth;    // animated: the first width below 100
        double barWidth;       // animated: snapped to 100; else kept
        double verticalTop;    // animated: slid out of its holder; else kept
    };
    for (const Case& c : {Case{"1", 0.25, 70, 100, 6840 - 610}, Case{"1", 0.75, 70, 100, 6840 - 610},
                          Case{"0", 0.25, 100, 4070, 0}}) {
        SCOPED_TRACE(testing::Message() << "GeneralAni " << c.generalAni << " random " << c.random);
        SetUp();
        setAnimations(c.generalAni);
        fixDirection(c.random);
        MainScreen& s = screen;

        openPanel();

        EXPECT_TRUE(s.Text2->isHidden());
        EXPECT_TRUE(s.Text2AntiFlick->isHidden());
        EXPECT_EQ(twips::Width(s.Text2), c.editorWidth);
        EXPECT_EQ(twips::Height(s.Text2), 495);
        for (QWidget* w : std::initializer_list<QWidget*>{s.DorviBorder, s.NewDorviBar, s.PicHori,
                                                          s.DorviBorderHori, s.BarPic, s.DorviBorderVert})
            EXPECT_TRUE(w->isHidden());
        EXPECT_EQ(twips::Top(s.DorviBorder), 6840 - 1200);
        EXPECT_EQ(twips::Top(s.DorviBorderHori), 6840 - 1180);
        EXPECT_EQ(twips::Top(s.DorviBorderVert), c.verticalTop);
        EXPECT_EQ(twips::Width(s.DorviBorderHori), c.barWidth);
        for (QWidget* w : std::initializer_list<QWidget*>{s.Drive1, s.Dir1, s.File1, s.Endungen, s.Dateiname,
                                                          s.PicOkCancel, s.Label1, s.Command1, s.Command2})
            EXPECT_FALSE(w->isHidden()) << w->metaObject()->className();

        // The layout keeps the raised header and the pair where they are.
        const std::vector<QWidget*> placed{s.LabelOpen, s.Command1, s.Command2};
        std::vector<QRectF> before;
        for (QWidget* w : placed)
            before.push_back(placeOf(w));
        s.Form_Resize();
        for (size_t i = 0; i < placed.size(); ++i)
            EXPECT_EQ(placeOf(placed[i]), before[i]);
        EXPECT_EQ(spotOf(s.LabelOpen), QPointF(720, 960));
        EXPECT_EQ(spotOf(s.Command1), QPointF(4320, 0));
        EXPECT_EQ(spotOf(s.Command2), QPointF(7440, 0));
        TearDown();
    }
}

TEST_F(PanelChoreography, ClosingEndsInTheEditorViewAtTheLayoutsPlaces) {
    struct Case {
        const char* generalAni;
        double random;
    };
    for (const Case& c : {Case{"1", 0.25}, Case{"1", 0.75}, Case{"0", 0.25}}) {
        SCOPED_TRACE(testing::Message() << "GeneralAni " << c.generalAni << " random " << c.random);
        SetUp();
        setAnimations(c.generalAni);
        fixDirection(c.random);
        MainScreen& s = screen;
        openPanel();
        hideEditorViewButtons();

        closePanel();

        for (QWidget* w : std::initializer_list<QWidget*>{s.Drive1, s.Dir1, s.File1, s.Endungen, s.Dateiname,
                                                          s.PicOkCancel, s.Label1, s.Command1, s.Command2,
                                                          s.BarPic, s.DorviBorderVert})
            EXPECT_TRUE(w->isHidden());
        for (QWidget* w : std::initializer_list<QWidget*>{s.Text2, s.DorviBorder, s.NewDorviBar, s.PicHori,
                                                          s.DorviBorderHori, s.LabelPrint, s.LabelClose,
                                                          s.LabelSave, s.LabelEnde, s.FInfo, s.Label2})
            EXPECT_FALSE(w->isHidden());
        EXPECT_TRUE(s.Text2->isEmpty());
        EXPECT_TRUE(s.FInfo->text().isEmpty());
        EXPECT_EQ(spotOf(s.LabelOpen), QPointF(720, 960)) << "the header stays raised";
        if (c.generalAni[0] == '0') {
            EXPECT_EQ(twips::Left(s.Command1), 4320) << "hidden where it stood";
        } else if (c.random < 0.5) {
            EXPECT_LE(twips::Left(s.Command2), -1800) << "out to the left";
        } else {
            EXPECT_GE(twips::Left(s.Command1), 9645) << "out to the right";
        }

        // Exactly where the layout puts them.
        const std::vector<std::pair<QWidget*, QRectF>> expected{
            {s.Text2, QRectF(twips::Left(s.Text2), twips::Top(s.Text2), 4570, 5205)},
            {s.PicHori, QRectF(twips::Left(s.PicHori), twips::Top(s.PicHori), 4895, twips::Height(s.PicHori))},
            {s.DorviBorderHori, QRectF(0, 0, 4070, twips::Height(s.DorviBorderHori))},
            {s.FInfo, QRectF(twips::Left(s.FInfo), twips::Top(s.FInfo), twips::Width(s.FInfo), 2190)},
        };
        for (const auto& [w, place] : expected)
            EXPECT_EQ(placeOf(w), place) << w->metaObject()->className();
        EXPECT_EQ(twips::Height(s.DorviBorderVert), 5055);
        std::vector<QRectF> before;
        for (const auto& [w, place] : expected)
            before.push_back(placeOf(w));
        s.Form_Resize();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(placeOf(expected[i].first), before[i]);
        TearDown();
    }
}

TEST_F(PanelChoreography, TheButtonThatTravelsFartherFliesFirst) {
    MainScreen& s = screen;
    s.PicOkCancel->show();
    for (double r : {0.25, 0.75}) {
        SCOPED_TRACE(testing::Message() << "random " << r);
        fixDirection(r);
        std::vector<std::vector<QPointF>> flights;
        {
            Sampler in({s.Command1, s.Command2});
            s.FlyInPanelButtons(s.Command1, s.Command2);
            flights = in.samples;
        }
        EXPECT_EQ(spotOf(s.Command1), QPointF(4320, 0));
        EXPECT_EQ(spotOf(s.Command2), QPointF(7440, 0));
        ASSERT_GT(flights.size(), 10u) << "the pair flies";
        // From the right OK goes first (Cancel waits), from the left Cancel.
        const int first = r < 0.5 ? 0 : 1;
        const double firstEnd = first == 0 ? 4320 : 7440;
        const double waiting = r < 0.5 ? 9645 : -1800;
        for (const auto& row : flights) {
            if (row[1 - first].x() != waiting) {
                EXPECT_EQ(row[first].x(), firstEnd);
            }
        }

        Sampler out({s.Command1, s.Command2});
        s.FlyOutPanelButtons(s.Command1, s.Command2);
        ASSERT_GT(out.samples.size(), 10u);
        // Out to the left OK leads, out to the right Cancel leads.
        const double gone = r < 0.5 ? -1800 : 9645;
        for (const auto& row : out.samples) {
            if (row[1 - first].x() == (first == 0 ? 7440 : 4320))
                continue;
            if (r < 0.5) {
                EXPECT_LE(row[first].x(), gone);
            } else {
                EXPECT_GE(row[first].x(), gone);
            }
        }
    }
}

TEST_F(PanelChoreography, TheOptionsBoxAnimatesEverythingButThePair) {
    MainScreen& s = screen;
    setAnimations("0");
    platform::loaded<Options>().Check3->setValue(1);
    Sampler sampler({s.Command1, s.LabelOpen});

    openPanel();

    EXPECT_EQ(twips::Width(s.Text2), 70) << "the editor shrank in steps";
    EXPECT_EQ(twips::Top(s.DorviBorderVert), 6840 - 610) << "the vertical bar slid down";
    bool labelMoved = false;
    for (const auto& row : sampler.samples) {
        EXPECT_EQ(row[0].x(), 4320) << "the pair is shown at once";
        labelMoved = labelMoved || (row[1] != QPointF(240, 3890) && row[1] != QPointF(720, 960));
    }
    EXPECT_TRUE(labelMoved) << "the header climbed in steps";
}

TEST_F(PanelChoreography, RaisingAButton) {
    MainScreen& s = screen;
    struct Case {
        const char* generalAni;
        QPointF start;
        bool skipWhenRaised;
        bool moves;
    };
    for (const Case& c : {Case{"1", {240, 3890}, true, true}, Case{"1", {720, 960}, true, false},
                          Case{"1", {720, 960}, false, true}, Case{"0", {240, 3890}, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.generalAni << " skip " << c.skipWhenRaised << " from "
                                        << c.start.x() << "," << c.start.y());
        setAnimations(c.generalAni);
        twips::Move(s.LabelOpen, c.start.x(), c.start.y());
        Sampler sampler({s.LabelOpen});
        s.RaiseMenuButton(s.LabelOpen, c.skipWhenRaised);
        EXPECT_EQ(spotOf(s.LabelOpen), QPointF(720, 960));
        bool moved = false;
        for (const auto& row : sampler.samples)
            moved = moved || (row[0] != c.start && row[0] != QPointF(720, 960));
        EXPECT_EQ(moved, c.moves);
    }
}

// A step that would leave no width ends its loop: the editor keeps its last
// accepted width, the bar too (no snap), else the bar snaps to 100.
TEST_F(PanelChoreography, AStepThatWouldLeaveNoWidthEndsItsLoop) {
    struct Case {
        const char* butAni;
        const char* textAni;
        double windowWidth;
        double editorWidth;
        double barWidth;
    };
    for (const Case& c : {Case{"10", "100", 9645, 70, 100}, Case{"50", "200", 9645, 170, 100},
                          Case{"50", "200", 9795, 120, 170}, Case{"abc", "-5", 9645, 90, 100}}) {
        SCOPED_TRACE(testing::Message() << "ButAni " << c.butAni << " TextAni " << c.textAni);
        SetUp();
        sizeWindow(c.windowWidth, 6840);
        screen.ButAniValue = QString::fromLatin1(c.butAni);
        screen.TextAniValue = QString::fromLatin1(c.textAni);
        screen.CollapseEditor();
        screen.RemoveEditorFrame();
        EXPECT_EQ(twips::Width(screen.Text2), c.editorWidth);
        EXPECT_EQ(twips::Height(screen.Text2), 495);
        EXPECT_EQ(twips::Width(screen.DorviBorderHori), c.barWidth);
        EXPECT_EQ(twips::Top(screen.DorviBorder), 6840 - 1200);
        TearDown();
    }
}

TEST_F(PanelChoreography, AResizeDuringTheGrowthMovesTheGoal) {
    MainScreen& s = screen;
    twips::Move(s.Text2, twips::Left(s.Text2), twips::Top(s.Text2), 100, 495);
    QTimer::singleShot(0, [this] { twips::Move(&screen, 0, 0, 11000, 8000); });
    // The widest the editor was at a pause of the width loop (the height
    // grows after it): the loop itself, not only the snap, heads for the new end.
    double widest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (twips::Height(s.Text2) == 495)
            widest = std::max(widest, twips::Width(s.Text2));
    });
    watch.start(0);
    s.GrowEditor();
    EXPECT_EQ(twips::Width(s.Text2), 11000 - 5075);
    EXPECT_EQ(twips::Height(s.Text2), 8000 - 1635);
    EXPECT_GE(widest, 11000 - 5075);
}

TEST_F(PanelChoreography, ALockedEditorIsCoveredBeforeItGrows) {
    MainScreen& s = screen;
    s.CollapseEditor();
    s.Text2->setEnabled(false);
    s.ShowEditorView(false);
    EXPECT_FALSE(s.picHideEditorBox->isHidden());
    EXPECT_TRUE(s.tmrBlinkEncode->Enabled());
    EXPECT_EQ(s.FInfo->text(), QStringLiteral("Brief.txt")) << "the caption is kept when asked";
    s.Text2->setEnabled(true);
    s.picHideEditorBox->hide();
}
