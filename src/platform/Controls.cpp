#include "platform/Controls.h"

#include <QPalette>

#include <algorithm>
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

// One wake-up for every timer at the platform's resolution.
class SharedTicker : public QObject {
public:
    static SharedTicker& instance() {
        static SharedTicker* ticker = new SharedTicker;  // lives as long as the program
        return *ticker;
    }
    void join(Timer* t) {
        if (std::find(members_.begin(), members_.end(), t) == members_.end())
            members_.push_back(t);
        if (!timer_.isActive())
            timer_.start(Timer::Resolution);
    }
    void leave(Timer* t) {
        std::erase(members_, t);
        if (members_.empty())
            timer_.stop();
    }

private:
    SharedTicker() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // A handler may switch timers on or off: tick a copy.
            const std::vector<Timer*> members = members_;
            for (Timer* t : members)
                if (std::find(members_.begin(), members_.end(), t) != members_.end())
                    emit t->Tick();
        });
    }
    QTimer timer_;
    std::vector<Timer*> members_;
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
    if (interval_ <= Resolution) {
        SharedTicker::instance().join(this);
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
