#include "platform/Controls.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Runs the event loop for a while, as an idle program does.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

class TimerTicks : public TolvendiTest {};

TEST_F(TimerTicks, FastTimersFollowEventsAndRestWhileNothingHappens) {
    platform::Timer fast(1, true);
    int ticks = 0;
    QObject::connect(&fast, &platform::Timer::Tick, [&] { ++ticks; });
    idle(60);
    ASSERT_GE(ticks, 1);  // once after being switched on

    // Nothing happens: no ticks (the quit timer's own event allows one).
    const int rested = ticks;
    idle(300);
    EXPECT_LE(ticks - rested, 1);

    // Every burst of events is followed by a tick, at most one per resolution.
    QObject target;
    const int before = ticks;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        idle(40);
    }
    EXPECT_GE(ticks - before, 5);
    EXPECT_LE(ticks - before, clock.elapsed() / platform::Timer::Resolution + 2);
}

TEST_F(TimerTicks, SlowerTimersKeepTheirIntervalAndStopWhenSwitchedOff) {
    platform::Timer slow(50, true);
    platform::Timer other(100, true);
    int slowTicks = 0;
    int otherTicks = 0;
    QObject::connect(&slow, &platform::Timer::Tick, [&] { ++slowTicks; });
    QObject::connect(&other, &platform::Timer::Tick, [&] { ++otherTicks; });
    idle(520);
    EXPECT_GE(slowTicks, 7);
    EXPECT_LE(slowTicks, 11);
    EXPECT_GE(otherTicks, 4);
    EXPECT_LE(otherTicks, 6);

    slow.setEnabled(false);
    const int stopped = slowTicks;
    idle(120);
    EXPECT_EQ(slowTicks, stopped);
    EXPECT_GE(otherTicks, 5);
}

TEST_F(TimerTicks, TimersGoOnWhileAHandlerRunsAModalLoop) {
    platform::Timer opener(20, true);
    platform::Timer fast(1, true);
    platform::Timer slow(30, true);
    int fastTicks = 0;
    int slowTicks = 0;
    // The box's loop has events of its own; here each slow tick sends one.
    QObject target;
    QObject::connect(&fast, &platform::Timer::Tick, [&] { ++fastTicks; });
    QObject::connect(&slow, &platform::Timer::Tick, [&] {
        ++slowTicks;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    });
    bool opened = false;
    QObject::connect(&opener, &platform::Timer::Tick, [&] {
        if (opened)
            return;
        opened = true;
        opener.setEnabled(false);
        fastTicks = slowTicks = 0;
        idle(200);  // a message box would run its loop here
    });
    idle(300);
    ASSERT_TRUE(opened);
    EXPECT_GE(slowTicks, 4);
    EXPECT_GE(fastTicks, 4);
}

TEST_F(TimerTicks, ASleepingTimerKeepsItsStateAndTakesNoTicks) {
    platform::Timer slow(30, true);
    int ticks = 0;
    QObject::connect(&slow, &platform::Timer::Tick, [&] { ++ticks; });
    slow.setAsleep(true);
    idle(150);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(slow.Enabled());
    EXPECT_EQ(slow.Interval(), 30);

    slow.setAsleep(false);
    idle(150);
    EXPECT_GE(ticks, 3);
}

TEST_F(TimerTicks, ASlowerTimersWakeUpDoesNotWakeTheFastOnes) {
    // Each slow tick used to count as an event and cost a fast tick after it.
    platform::Timer slow(40, true);
    platform::Timer fast(1, true);
    int slowTicks = 0;
    int fastTicks = 0;
    QObject::connect(&slow, &platform::Timer::Tick, [&] { ++slowTicks; });
    QObject::connect(&fast, &platform::Timer::Tick, [&] { ++fastTicks; });
    idle(100);
    const int fastBefore = fastTicks;
    idle(600);
    EXPECT_GE(slowTicks, 10);
    EXPECT_LE(fastTicks - fastBefore, 2);
}
