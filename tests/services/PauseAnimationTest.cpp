#include "services/Funktionen.h"

#include "platform/window/EventPump.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Animation.h"
#include "shell/MainScreen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

// How long the animations of a screen change let time pass, at real pace:
// the open panel brought up and cancelled with animations on.
class PauseAnimationPace : public TolvendiTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();

    PauseAnimationPace() {
        resetDocument(s, scratch());
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
        platform::events::setPace(1.0);
    }
    ~PauseAnimationPace() override {
        platform::events::setPace(0.0);
        SetAnimationDelay(3);
        s.hide();
    }

    double waitedForOpenAndCancel(int level) {
        SetAnimationDelay(level);
        const double before = platform::events::waitedSeconds();
        s.LabelOpen_Click();
        s.Command2_Click();
        return platform::events::waitedSeconds() - before;
    }
};

TEST_F(PauseAnimationPace, OnlyTheSlowLevelsWaitAndOnlyForVisibleSteps) {
    // With the window hidden, no step changes anything visible.
    s.hide();
    EXPECT_EQ(waitedForOpenAndCancel(1), 0.0);

    s.show();
    QTest::qWait(10);
    for (int level : {3, 4, 5})
        EXPECT_EQ(waitedForOpenAndCancel(level), 0.0) << "level " << level;
    const double slow = waitedForOpenAndCancel(2);
    const double slowest = waitedForOpenAndCancel(1);
    EXPECT_GT(slow, 0.0);
    EXPECT_GT(slowest, slow);
}

TEST_F(PauseAnimationPace, APauseHandlesTheWaitingEventsAndReturns) {
    SetAnimationDelay(3);
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    const double before = platform::events::waitedSeconds();
    PauseAnimation(AnimationDelay);
    EXPECT_TRUE(handled);
    EXPECT_EQ(platform::events::waitedSeconds(), before);
}

// A loop whose steps show nothing holds the window's painting back until it
// ends; what a pause runs besides (a box with its own event loop, a second
// animation started by a click) paints as usual.
TEST(HeldPaints, OnlyTheQuietLoopsOwnStepsWait) {
    QWidget window;
    window.resize(400, 300);
    auto* child = new QWidget(&window);
    child->setGeometry(0, 0, 100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitMs));
    QCoreApplication::processEvents();

    struct Count : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    child->installEventFilter(&count);

    int steps = 0;
    int inQuietSteps = 0;
    int inBox = 0;
    int inSecondAnimation = 0;
    int seen = 0;
    shell::animation::animateWhile(
        [&] { return steps < 8; },
        [&] {
            ++steps;
            inQuietSteps += count.paints - seen;
            child->update();
            if (steps == 3) {
                // As a message box runs: its own event loop, until answered.
                const int before = count.paints;
                QEventLoop box;
                QTimer::singleShot(50, &box, &QEventLoop::quit);
                QTimer::singleShot(0, [child] { child->update(); });
                box.exec();
                inBox = count.paints - before;
            } else if (steps == 5) {
                const int before = count.paints;
                int inner = 0;
                shell::animation::animateWhile([&] { return inner < 3; },
                                               [&] {
                                                   ++inner;
                                                   child->move(child->x() + 1, 0);
                                                   return true;
                                               },
                                               {&window});
                inSecondAnimation = count.paints - before;
            }
            seen = count.paints;
            return true;
        },
        {&window}, [] { return true; });
    EXPECT_EQ(inQuietSteps, 0);
    EXPECT_GE(inBox, 1);
    EXPECT_GE(inSecondAnimation, 3);
    const int atEnd = count.paints;
    QCoreApplication::processEvents();
    EXPECT_GE(atEnd, inSecondAnimation + inBox + 1) << "the end state painted when the loop ends";
}
