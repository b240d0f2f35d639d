#include "platform/window/Controls.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Runs the event loop for a while, as an idle program does.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, looking after each tick of
// `timer`: a loaded machine gives fewer ticks in a given time, never none.
bool idleUntil(platform::Timer& timer, const std::function<bool()>& done) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &platform::Timer::Tick, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(WaitMs);
    loop.exec();
    return done();
}

}  // namespace

class TimerTicks : public TolvendiTest {};

TEST_F(TimerTicks, FastTimersFollowEventsAndRestWhileNothingHappens) {
    platform::Timer fast(1, true);
    int ticks = 0;
    QObject::connect(&fast, &platform::Timer::Tick, [&] { ++ticks; });
    ASSERT_TRUE(idleUntil(fast, [&] { return ticks >= 1; }));  // once after being switched on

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
        const int burst = ticks;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        ASSERT_TRUE(idleUntil(fast, [&] { return ticks > burst; })) << "burst " << i;
    }
    EXPECT_LE(ticks - before, clock.elapsed() / platform::Timer::Resolution + 2);
}

// A slower timer ticks as often as a plain QTimer of its interval started
// with it in the same loop: on an idle machine, and on a loaded one whose
// stalls cost both the same ticks.
TEST_F(TimerTicks, SlowerTimersKeepTheirIntervalAndStopWhenSwitchedOff) {
    struct Pair {
        platform::Timer timer;
        QTimer plain;
        int ticks = 0;
        int plainTicks = 0;
        explicit Pair(int ms) : timer(ms, true) {
            plain.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &platform::Timer::Tick, [this] { ++ticks; });
            QObject::connect(&plain, &QTimer::timeout, [this] { ++plainTicks; });
            plain.start(ms);
        }
    };
    Pair slow(50);
    Pair other(100);
    ASSERT_TRUE(idleUntil(other.timer, [&] { return other.plainTicks >= 5 && slow.plainTicks >= 10; }));
    for (const Pair* pair : {&slow, &other}) {
        EXPECT_GE(pair->ticks, pair->plainTicks - 2) << pair->timer.Interval() << " ms";
        EXPECT_LE(pair->ticks, pair->plainTicks + 2) << pair->timer.Interval() << " ms";
    }

    slow.timer.setEnabled(false);
    const int stopped = slow.ticks;
    const int otherBefore = other.ticks;
    ASSERT_TRUE(idleUntil(other.timer, [&] { return other.ticks >= otherBefore + 2; }));
    EXPECT_EQ(slow.ticks, stopped);
}

// A wake-up held up past a whole interval (a handler or the machine stalled
// the loop): the next tick comes an interval after the late one, as a plain
// QTimer's does, not later.
TEST_F(TimerTicks, ALateTickCountsTheNextIntervalFromItself) {
    constexpr int IntervalMs = 20;
    constexpr size_t Stalls = 8;
    platform::Timer timer(IntervalMs, true);
    QElapsedTimer clock;
    clock.start();
    bool stalled = false;
    qint64 lateTick = -1;
    std::vector<double> gaps;  // ms from the tick after a stall to the next
    int ticks = 0;
    QObject::connect(&timer, &platform::Timer::Tick, [&] {
        if (stalled) {
            stalled = false;
            lateTick = clock.nsecsElapsed();
            return;
        }
        if (lateTick >= 0) {
            gaps.push_back((clock.nsecsElapsed() - lateTick) / 1e6);
            lateTick = -1;
        }
        // Every third tick, half an interval on, the loop is held up for
        // three intervals.
        if (++ticks % 3 == 0)
            QTimer::singleShot(IntervalMs / 2, Qt::PreciseTimer, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3 * IntervalMs));
                stalled = true;
            });
    });
    ASSERT_TRUE(idleUntil(timer, [&] { return gaps.size() >= Stalls; }));
    // A busy machine only adds to a gap: the shortest tells the interval.
    const double shortest = *std::min_element(gaps.begin(), gaps.end());
    EXPECT_LT(shortest, IntervalMs + platform::Timer::Resolution / 4)
        << "after a late tick the next came " << shortest << " ms later at the earliest";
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
    bool wentOn = false;
    bool closed = false;
    QObject::connect(&opener, &platform::Timer::Tick, [&] {
        if (opened)
            return;
        opened = true;
        opener.setEnabled(false);
        fastTicks = slowTicks = 0;
        // A message box would run its loop here.
        wentOn = idleUntil(slow, [&] { return slowTicks >= 4 && fastTicks >= 4; });
        closed = true;
    });
    ASSERT_TRUE(idleUntil(slow, [&] { return closed; }));
    EXPECT_TRUE(wentOn) << slowTicks << " slow and " << fastTicks << " fast ticks in the modal loop";
}

TEST_F(TimerTicks, ASleepingTimerKeepsItsStateAndTakesNoTicks) {
    platform::Timer slow(30, true);
    platform::Timer watch(30, true);  // stands for the time passing
    int ticks = 0;
    int watchTicks = 0;
    QObject::connect(&slow, &platform::Timer::Tick, [&] { ++ticks; });
    QObject::connect(&watch, &platform::Timer::Tick, [&] { ++watchTicks; });
    slow.setAsleep(true);
    ASSERT_TRUE(idleUntil(watch, [&] { return watchTicks >= 5; }));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(slow.Enabled());
    EXPECT_EQ(slow.Interval(), 30);

    slow.setAsleep(false);
    EXPECT_TRUE(idleUntil(slow, [&] { return ticks >= 3; }));
}

TEST_F(TimerTicks, ASlowerTimersWakeUpDoesNotWakeTheFastOnes) {
    // Each slow tick used to count as an event and cost a fast tick after it.
    platform::Timer slow(40, true);
    platform::Timer fast(1, true);
    int slowTicks = 0;
    int fastTicks = 0;
    QObject::connect(&slow, &platform::Timer::Tick, [&] { ++slowTicks; });
    QObject::connect(&fast, &platform::Timer::Tick, [&] { ++fastTicks; });
    ASSERT_TRUE(idleUntil(fast, [&] { return fastTicks >= 1; }));  // once after being switched on
    const int fastBefore = fastTicks;
    ASSERT_TRUE(idleUntil(slow, [&] { return slowTicks >= 10; }));
    EXPECT_LE(fastTicks - fastBefore, 2);
}
