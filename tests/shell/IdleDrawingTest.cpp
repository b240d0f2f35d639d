#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "shell/IdleDrawingState.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QTest>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace twips = platform::twips;

namespace {

// Fractions whose products with 255 end in exactly .5: halves round to even.
constexpr double Red = 126.5 / 255;    // 126
constexpr double Green = 200.5 / 255;  // 200
constexpr double Blue = 64.5 / 255;    // 64
const QColor Drawn(126, 200, 64);

bool isBlack(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

// Every pixel that is not black, in pixels of the panel.
std::vector<QPointF> drawnPixels(const QImage& image) {
    std::vector<QPointF> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isBlack(image, x, y))
                found.emplace_back(x + 0.5, y + 0.5);
    return found;
}

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

// The colour of the pixel whose centre is `centre`.
QColor colourAt(const QImage& image, const QPointF& centre) { return image.pixel(int(centre.x()), int(centre.y())); }

QPointF pixels(double xTwips, double yTwips) { return {xTwips / 15, yTwips / 15}; }

}  // namespace

class IdleDrawing : public TolvendiTest {
protected:
    MainScreen& screen = platform::instanceOf<MainScreen>();

    // The draws the random source hands out, then `rest`; counts the draws.
    std::shared_ptr<std::deque<double>> queue = std::make_shared<std::deque<double>>();
    std::shared_ptr<int> draws = std::make_shared<int>(0);

    void SetUp() override {
        // Ticks come from the tests only.
        screen.Timer5->setEnabled(false);
        screen.Timer6->setEnabled(false);
        screen.idleDrawing().setMode(0, 0, 0, 0);
        screen.idleDrawing().DemoWipeTicks = 0;
        screen.DemoForm->hide();
        twips::Move(&screen, 0, 0, 9645, 6840);
        twips::Move(screen.DemoForm, 3120, 960, 7095, 3735);
        screen.DemoForm->Cls();
        fixRandom({});
    }

    void TearDown() override { platform::random::setSource({}); }

    void fixRandom(std::vector<double> values, double rest = 0.5) {
        queue->assign(values.begin(), values.end());
        *draws = 0;
        platform::random::setSource([q = queue, n = draws, rest] {
            ++*n;
            if (q->empty())
                return rest;
            const double r = q->front();
            q->pop_front();
            return r;
        });
    }

    void start(double pick) {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("1"));
        fixRandom({pick});
        screen.StartIdleDrawing();
        screen.Timer5->setEnabled(false);
    }

    std::vector<short> modeFields() const {
        const MainScreen::IdleDrawingState& d = screen.idleDrawing();
        return {d.DemoCircles, d.DemoLines, d.DemoDots, d.DemoMovingLine};
    }

    // A mark in the middle of the panel, to see whether it was cleared.
    void scribble() {
        QImage& canvas = screen.DemoForm->canvas();
        canvas.setPixel(10, 10, qRgb(255, 255, 255));
    }
    bool scribbled() { return !isBlack(screen.DemoForm->canvas(), 10, 10); }

    QImage tickOnClearPanel(std::vector<double> fractions) {
        screen.DemoForm->Cls();
        fixRandom(std::move(fractions));
        screen.Timer5_Timer();
        return screen.DemoForm->canvas().copy(0, 0, screen.DemoForm->width(), screen.DemoForm->height());
    }
};

TEST_F(IdleDrawing, StartPicksTheModeFromOneFractionAndShowsASizedClearPanel) {
    struct Case {
        double fraction;
        std::vector<short> fields;  // circles, lines, dots, moving line
    };
    const std::vector<Case> cases{
        {0.0, {1, 0, 0, 0}},    {0.2499, {1, 0, 0, 0}}, {0.25, {0, 0, 1, 0}},   {0.4999, {0, 0, 1, 0}},
        {0.5, {0, 1, 0, 0}},    {0.7499, {0, 1, 0, 0}}, {0.75, {0, 0, 0, 1}},   {0.9999, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        SetUp();
        scribble();
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("1"));
        fixRandom({c.fraction});
        screen.StartIdleDrawing();

        EXPECT_EQ(modeFields(), c.fields);
        EXPECT_EQ(*draws, 1);
        EXPECT_EQ(screen.linLineCtl->isHidden(), screen.idleDrawing().DemoMovingLine == 0);
        EXPECT_FALSE(screen.DemoForm->isHidden());
        EXPECT_TRUE(screen.Timer5->Enabled());
        EXPECT_FALSE(scribbled());
        EXPECT_EQ(twips::Left(screen.DemoForm), 3120);
        EXPECT_EQ(twips::Top(screen.DemoForm), 960);
        EXPECT_EQ(twips::Width(screen.DemoForm), 9645 - 3300);
        EXPECT_EQ(twips::Height(screen.DemoForm), 6840 - 1300);
    }
}

TEST_F(IdleDrawing, StartFollowsTheStoredSwitch) {
    struct Case {
        const char* closeAni;
        bool starts;
    };
    // A value that is no number at all counts as on, as the load handler's test does.
    const std::vector<Case> cases{{"1", true}, {"0", false}, {"2", false}, {"12abc", false}, {"kaputt", true},
                                  {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeAni ? c.closeAni : "(not stored)");
        SetUp();
        if (c.closeAni)
            SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QString::fromUtf8(c.closeAni));
        else
            platform::settings::DeleteSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"));
        scribble();
        screen.StartIdleDrawing();

        EXPECT_EQ(screen.DemoForm->isHidden(), !c.starts);
        EXPECT_EQ(screen.Timer5->Enabled(), c.starts);
        EXPECT_EQ(scribbled(), !c.starts);
        EXPECT_EQ(modeFields() == std::vector<short>(4, 0), !c.starts);
    }
}

TEST_F(IdleDrawing, StartWhileRunningPicksAgainOnAClearPanel) {
    start(0.0);
    scribble();
    start(0.8);
    EXPECT_EQ(modeFields(), (std::vector<short>{0, 0, 0, 1}));
    EXPECT_FALSE(scribbled());
    EXPECT_FALSE(screen.linLineCtl->isHidden());
}

TEST_F(IdleDrawing, AdvanceRunsCirclesLinesDotsMovingLineAndClearsAtEachStep) {
    screen.AdvanceDemoMode();
    EXPECT_EQ(modeFields(), std::vector<short>(4, 0)) << "before any start nothing happens";

    start(0.0);
    const std::vector<std::vector<short>> cycle{{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}};
    for (const auto& expected : cycle) {
        scribble();
        screen.AdvanceDemoMode();
        EXPECT_EQ(modeFields(), expected);
        EXPECT_FALSE(scribbled());
        EXPECT_EQ(screen.linLineCtl->isHidden(), screen.idleDrawing().DemoMovingLine == 0);
    }
}

TEST_F(IdleDrawing, TitleClickAdvancesOnlyWhileThePanelShows) {
    screen.show();
    start(0.0);
    screen.DemoForm->hide();
    QTest::mouseClick(screen.Image3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(modeFields(), (std::vector<short>{1, 0, 0, 0}));

    screen.DemoForm->show();
    QTest::mouseClick(screen.Image3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(modeFields(), (std::vector<short>{0, 1, 0, 0}));
    screen.hide();
}

TEST_F(IdleDrawing, HiddenPanelGetsNoFigureAndDrawsNoFraction) {
    start(0.0);
    screen.DemoForm->hide();
    const QImage canvas = tickOnClearPanel({});
    EXPECT_TRUE(drawnPixels(canvas).empty());
    EXPECT_EQ(*draws, 0);
}

TEST_F(IdleDrawing, CirclesStayAroundTheCentre) {
    start(0.0);
    const double width = twips::Width(screen.DemoForm);
    const double height = twips::Height(screen.DemoForm);
    const QPointF centre = pixels(width / 2, height / 2);
    for (double f : {0.5, 0.999}) {
        SCOPED_TRACE(f);
        const QImage canvas = tickOnClearPanel({Red, Green, Blue, f});
        EXPECT_EQ(*draws, 4);
        const double radius = f * (0.9 * height / 2 + 1) / 15;
        const auto found = drawnPixels(canvas);
        EXPECT_GT(double(found.size()), 5 * radius) << "an outline, about 2 pi r pixels";
        for (const QPointF& p : found) {
            EXPECT_NEAR(QLineF(p, centre).length(), radius, 1.5);
            ASSERT_EQ(colourAt(canvas, p), Drawn);
        }
    }
}

TEST_F(IdleDrawing, DotsLandWhereTheTwoFractionsSay) {
    start(0.25);
    const double width = twips::Width(screen.DemoForm);
    const double height = twips::Height(screen.DemoForm);
    const QImage canvas = tickOnClearPanel({Red, Green, Blue, 0.3, 0.6});
    const QPointF at = pixels(0.3 * width, 0.6 * height);
    const auto found = drawnPixels(canvas);
    EXPECT_GE(found.size(), 20u) << "a dot 6 pixels across";
    for (const QPointF& p : found) {
        EXPECT_LE(QLineF(p, at).length(), 4.5);
        ASSERT_EQ(colourAt(canvas, p), Drawn);
    }
}

TEST_F(IdleDrawing, LinesFanOutFromTheTopLeftCorner) {
    start(0.5);
    const double width = twips::Width(screen.DemoForm);
    const double height = twips::Height(screen.DemoForm);
    struct Case {
        double fx, fy;
        double x, y;  // the end in twips
    };
    const std::vector<Case> cases{
        {0.5, 0.25, std::floor(0.5 * width + 1), std::floor(0.25 * height + 1)},
        {0.0, 0.0, 1, 1},
        {0.99999, 0.99999, width, height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fx);
        const QImage canvas = tickOnClearPanel({Red, Green, Blue, c.fx, c.fy});
        const QPointF end = pixels(c.x, c.y);
        const auto found = drawnPixels(canvas);
        ASSERT_FALSE(found.empty());
        EXPECT_FALSE(isBlack(canvas, 0, 0));
        for (const QPointF& p : found) {
            EXPECT_LE(distanceToSegment(p, {0, 0}, end), 1.5);
            ASSERT_EQ(colourAt(canvas, p), Drawn);
        }
        if (end.x() < canvas.width() - 1 && end.y() < canvas.height() - 1) {
            EXPECT_FALSE(isBlack(canvas, int(end.x()), int(end.y())));
        }
    }
}

TEST_F(IdleDrawing, MovingLineJumpsOnAClearedPanelAndHoldsAQuarterSecond) {
    start(0.8);
    scribble();  // what an earlier mode left

    const double width = twips::Width(screen.DemoForm);
    const double height = twips::Height(screen.DemoForm);
    fixRandom({Red, Green, Blue, 0.1, 0.2, 0.3, 0.4});
    screen.Timer5_Timer();
    // The next ticks within the quarter second leave the line where it is.
    fixRandom({Red, Green, Blue, 0.9, 0.9, 0.9, 0.9});
    screen.Timer5_Timer();

    EXPECT_FALSE(scribbled());
    EXPECT_EQ(screen.linLineCtl->X1(), std::floor(0.1 * width));
    EXPECT_EQ(screen.linLineCtl->Y1(), std::floor(0.2 * height));
    EXPECT_EQ(screen.linLineCtl->X2(), std::floor(0.3 * width));
    EXPECT_EQ(screen.linLineCtl->Y2(), std::floor(0.4 * height));
    EXPECT_EQ(screen.linLineCtl->BorderColor(), Drawn);
    EXPECT_FALSE(screen.linLineCtl->isHidden());
}

TEST_F(IdleDrawing, TheTimersReachTheirHandlers) {
    start(0.0);
    screen.DemoForm->Cls();
    fixRandom({Red, Green, Blue, 0.5});
    emit screen.Timer5->Tick();
    EXPECT_EQ(*draws, 4);
    EXPECT_FALSE(drawnPixels(screen.DemoForm->canvas()).empty());

    emit screen.Timer6->Tick();
    EXPECT_EQ(screen.idleDrawing().DemoWipeTicks, 1);
}

TEST_F(IdleDrawing, WipeComesAtTick150AndThenEvery149) {
    // The count runs whether the panel shows or not, and the wipe clears it either way.
    for (bool panelShown : {true, false}) {
        SCOPED_TRACE(panelShown);
        SetUp();
        start(0.5);
        screen.DemoForm->setVisible(panelShown);
        scribble();
        *draws = 0;
        for (int tick = 1; tick < 150; ++tick)
            screen.Timer6_Timer();
        EXPECT_TRUE(scribbled()) << "no wipe before the 150th tick";
        screen.Timer6_Timer();
        EXPECT_FALSE(scribbled());
        EXPECT_EQ(screen.idleDrawing().DemoWipeTicks, 1);

        scribble();
        for (int tick = 1; tick < 149; ++tick)
            screen.Timer6_Timer();
        EXPECT_TRUE(scribbled());
        screen.Timer6_Timer();
        EXPECT_FALSE(scribbled());
        EXPECT_EQ(screen.idleDrawing().DemoWipeTicks, 1);
        EXPECT_EQ(*draws, 0) << "a wipe draws no fraction";
    }
}
