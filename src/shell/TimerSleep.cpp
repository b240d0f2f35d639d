#include "shell/MainScreen.h"

#include "shell/SleepClock.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "services/SettingsCatalogue.h"

#include <QEvent>

#include <chrono>
#include <functional>

// The window's timers that would tick with nothing to do sleep until the
// change that gives them work: the text watch until the text changes, the
// idle drawing while its panel is hidden, the window-state watch until the
// state changes, the step-size copies until a step size is set, the sound
// device's close command until a sound is played. What each handler does
// when it runs stays the same.

namespace shell::sleepclock {
namespace {
std::optional<Clock::time_point> setNow;
}

Clock::time_point now() { return setNow ? *setNow : Clock::now(); }

void set(std::optional<Clock::time_point> now) { setNow = now; }

}  // namespace shell::sleepclock

namespace {

using Clock = shell::sleepclock::Clock;

// Calls `changed` for the events of the given types that reach an object.
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, std::initializer_list<QEvent::Type> types, std::function<void()> changed)
        : QObject(watched), types_(types), changed_(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        for (QEvent::Type t : types_)
            if (event->type() == t) {
                changed_();
                break;
            }
        return false;
    }

private:
    std::vector<QEvent::Type> types_;
    std::function<void()> changed_;
};

}  // namespace

struct MainScreen::TimerSleepState {
    // While the drawing panel is hidden the wipe count still runs; its
    // seconds are made up when the panel shows again.
    Clock::time_point wipeCountSince{};
    Clock::duration wipeCountCarry{};
};

void MainScreen::connectTimerSleep() {
    timerSleep_ = std::make_shared<TimerSleepState>();

    connect(Text2, &platform::RichEdit::textChanged, this, [this] { Timer9->setAsleep(false); });
    sleepTextWatchWhenSeen();

    // Awake at first, it remembers the state the window starts in, then sleeps.
    new EventWatch(this, {QEvent::WindowStateChange}, [this] { Timer1->setAsleep(false); });

    // Each runs once more after its wake-up, then sleeps.
    connect(Timer4, &platform::Timer::Tick, this, [this] { Timer4->setAsleep(true); });
    platform::settings::addChangeNotice(this, [this](const QString& section, const QString& key) {
        const auto is = [&](const settings::Entry& entry) {
            return section.compare(entry.section(), Qt::CaseInsensitive) == 0
                   && key.compare(entry.key(), Qt::CaseInsensitive) == 0;
        };
        if (section.isEmpty() || is(settings::ButAni) || is(settings::TextAni))
            Timer4->setAsleep(false);
    });
    connect(Timer2, &platform::Timer::Tick, this, [this] { Timer2->setAsleep(true); });
    platform::sound::addPlayNotice(this, [this] { Timer2->setAsleep(false); });

    new EventWatch(DemoForm, {QEvent::ShowToParent, QEvent::HideToParent}, [this] { sleepIdleDrawingWhileHidden(); });
    sleepIdleDrawingWhileHidden();
}

void MainScreen::sleepIdleDrawingWhileHidden() {
    const bool hidden = DemoForm->isHidden();
    if (hidden == Timer6->Asleep())
        return;
    TimerSleepState& state = *timerSleep_;
    if (hidden) {
        state.wipeCountSince = shell::sleepclock::now();
    } else {
        // The wipe ticks the hidden panel missed, a second each.
        Clock::duration missed = shell::sleepclock::now() - state.wipeCountSince + state.wipeCountCarry;
        const auto second = std::chrono::seconds(1);
        for (; missed >= second; missed -= second)
            if (Timer6->Enabled())
                Timer6_Timer();
        state.wipeCountCarry = missed;
    }
    Timer5->setAsleep(hidden);
    Timer6->setAsleep(hidden);
}
