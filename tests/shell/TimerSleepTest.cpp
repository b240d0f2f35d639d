#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/desktop/SoundDevice.h"
#include "services/SettingsCatalogue.h"
#include "shell/IdleDrawingState.h"
#include "shell/SleepClock.h"
#include "shell/WindowTrayState.h"
#include "support/TestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// The window's timers with nothing to do sleep and wake with the change that
// gives them work; their handlers then do what they always did.
class TimerSleep : public TolvendiTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
};

TEST_F(TimerSleep, TextWatchWakesForTypedTextAndSleepsOnceItHasSeenIt) {
    s.show();
    s.Text2->show();
    s.Text2->setEnabled(true);
    s.InfoFileName = QStringLiteral("a.txt");
    s.InfoFileDate = QStringLiteral("- -");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Timer9->Enabled() && s.Timer9->Asleep(); }, WaitMs));

    s.Text2->setFocus();
    QTest::keyClicks(s.Text2->viewport(), QStringLiteral("abc"));
    EXPECT_FALSE(s.Timer9->Asleep());
    EXPECT_TRUE(s.Timer9->Enabled());
    // The woken watch writes the file information, then sleeps again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.FInfo->text().contains(QStringLiteral("3 Bytes")); }, WaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.Timer9->Asleep(); }, WaitMs));
}

TEST_F(TimerSleep, IdleDrawingSleepsWhileItsPanelIsHiddenAndKeepsItsWipeCount) {
    s.DemoForm->hide();
    EXPECT_TRUE(s.Timer5->Asleep());
    EXPECT_TRUE(s.Timer6->Asleep());
    EXPECT_TRUE(s.Timer5->Enabled());

    // Hidden for two seconds by the sleeping timers' clock (a part of a
    // second carried from earlier showings adds no third).
    const auto hiddenAt = shell::sleepclock::Clock::now();
    shell::sleepclock::set(hiddenAt);
    const auto realClock = qScopeGuard([] { shell::sleepclock::set(std::nullopt); });
    s.DemoForm->show();
    s.DemoForm->hide();
    s.idleDrawing().DemoWipeTicks = 10;
    shell::sleepclock::set(hiddenAt + std::chrono::seconds(2));
    s.DemoForm->show();
    EXPECT_FALSE(s.Timer5->Asleep());
    EXPECT_FALSE(s.Timer6->Asleep());
    // The two seconds hidden still counted, as the running count would have.
    EXPECT_EQ(s.idleDrawing().DemoWipeTicks, 12);
    s.DemoForm->hide();
}

TEST_F(TimerSleep, WindowStateWatchWakesWithAChangeOfState) {
    s.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Timer1->Asleep() && s.windowTray().WindowMaximized == 0; }, WaitMs));
    s.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.windowTray().WindowMaximized == 1; }, WaitMs));
    EXPECT_TRUE(s.Timer1->Asleep());
    s.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.windowTray().WindowMaximized == 0; }, WaitMs));
}

// The options dialog sets a step size through the store; the copies follow
// within a tick, and other keys leave the timer asleep.
TEST_F(TimerSleep, StepSizeCopiesWakeWhenAStepSizeIsSet) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Timer4->Asleep(); }, WaitMs));
    settings::write(settings::BackColor, QStringLiteral("255"));
    EXPECT_TRUE(s.Timer4->Asleep());

    for (auto [entry, copy] : {std::pair{&settings::ButAni, &s.ButAniValue}, {&settings::TextAni, &s.TextAniValue}}) {
        settings::write(*entry, QStringLiteral("37"));
        EXPECT_FALSE(s.Timer4->Asleep());
        EXPECT_TRUE(s.Timer4->Enabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return *copy == QStringLiteral("37") && s.Timer4->Asleep(); }, WaitMs));
    }
}

TEST_F(TimerSleep, CloseCommandWakesWhenASoundIsPlayed) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Timer2->Asleep(); }, WaitMs));
    // Counted at the main window's timer: a dialog loaded before (hidden,
    // for a switch) sends the same command with a timer of its own.
    QSignalSpy ticks(s.Timer2, &platform::Timer::Tick);
    const qsizetype closes = sounds.commands().count(QStringLiteral("Close Wave"));
    QTest::qWait(1100);
    EXPECT_EQ(ticks.count(), 0);

    platform::sound::playAsync(QStringLiteral("ok.wav"));
    EXPECT_FALSE(s.Timer2->Asleep());
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.Timer2->Asleep(); }, WaitMs));
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_GT(sounds.commands().count(QStringLiteral("Close Wave")), closes);
}
