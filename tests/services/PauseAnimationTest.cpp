#include "services/Funktionen.h"

#include "platform/EventPump.h"
#include "platform/Form.h"
#include "platform/SettingsStore.h"
#include "shell/MainScreen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QTest>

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
