#include "platform/Controls.h"

#include <QPalette>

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
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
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
