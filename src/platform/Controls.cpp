#include "platform/Controls.h"

#include <QPalette>

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setTristate(false);
    connect(this, &QCheckBox::stateChanged, this, [this] { emit Click(); });
}

int CheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::setValue(int value) {
    if (value == 2)
        setTristate(true);
    setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

HScrollBar::HScrollBar(int min, int max, int largeChange, int value, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent) {
    setRange(min, max);
    setPageStep(largeChange);
    setSingleStep(1);
    QScrollBar::setValue(value);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit Change(); });
}

namespace {

// One wake-up for every timer: a tick at the platform's resolution fires each
// member whose interval has passed. The main window's 1 ms timers run from
// its creation to the end, so the tick runs anyway; riding on it, the slower
// timers cost no wake-ups of their own.
class SharedTicker : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    static SharedTicker& instance() {
        static SharedTicker* ticker = new SharedTicker;  // lives as long as the program
        return *ticker;
    }
    void join(Timer* t, int intervalMs) {
        leave(t);
        const auto interval = std::chrono::milliseconds(std::max(intervalMs, Timer::Resolution));
        members_.push_back({t, interval, Clock::now() + interval});
        if (!timer_.isActive())
            timer_.start(Timer::Resolution);
    }
    void leave(Timer* t) {
        std::erase_if(members_, [t](const Member& m) { return m.timer == t; });
        if (members_.empty())
            timer_.stop();
    }

private:
    struct Member {
        Timer* timer;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    SharedTicker() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void tick() {
        // Fire a member on the tick nearest its due time.
        const auto now = Clock::now() + std::chrono::milliseconds(Timer::Resolution / 2);
        std::vector<Timer*> due;
        for (Member& m : members_) {
            if (now < m.due)
                continue;
            m.due += m.interval;
            if (m.due < now)
                m.due = now + m.interval;
            due.push_back(m.timer);
        }
        // A handler may switch timers on or off: fire only those still in.
        for (Timer* t : due)
            if (std::any_of(members_.begin(), members_.end(), [t](const Member& m) { return m.timer == t; }))
                emit t->Tick();
    }

    QTimer timer_;
    std::vector<Member> members_;
};

}  // namespace

Timer::Timer(int intervalMs, bool enabled, QObject* parent)
    : QObject(parent), enabled_(enabled), interval_(intervalMs) {
    connect(&timer_, &QTimer::timeout, this, [this] { emit Tick(); });
    restart();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    restart();
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    restart();
}

void Timer::restart() {
    timer_.stop();
    if (shared_) {
        SharedTicker::instance().leave(this);
        shared_ = false;
    }
    if (!enabled_ || interval_ <= 0)
        return;
    if (interval_ <= SharedUpTo) {
        SharedTicker::instance().join(this, interval_);
        shared_ = true;
    } else {
        timer_.start(interval_);
    }
}

Timer::~Timer() {
    if (shared_)
        SharedTicker::instance().leave(this);
}

PictureBox::PictureBox(const QColor& background, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackColor(background);
}

void PictureBox::setBackColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

QColor colorFromNumber(quint32 n) { return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }

quint32 numberFromColor(const QColor& c) {
    return static_cast<quint32>(c.red()) + 256u * static_cast<quint32>(c.green()) + 65536u * static_cast<quint32>(c.blue());
}

}  // namespace platform
