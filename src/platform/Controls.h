#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

// The Windows simple controls, with the values and events the handlers use.
namespace platform {

// Creates a control in `parent` at a place given in twips.
template <typename W, typename... Args>
W* placed(QWidget* parent, double left, double top, double width, double height, Args&&... args);

// A check box whose value is 0 unticked, 1 ticked or 2 greyed; Click runs
// whenever the value changes, by the user or by code.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption, QWidget* parent = nullptr);
    int Value() const;
    void setValue(int value);
signals:
    void Click();

protected:
    // The caption wraps onto further lines where the box is too narrow.
    void paintEvent(QPaintEvent* event) override;
};

// A command button whose caption wraps onto further lines where the button
// is too narrow for one, as Windows' buttons do.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// How a check box, option button or command button lays out its caption:
// the area beside the indicator (or inside the bevel) and the text flags.
// Check boxes and command buttons wrap; option buttons keep one line.
QRect captionArea(const QAbstractButton* button);
int captionFlags(const QAbstractButton* button);

// A horizontal scroll bar; Change runs whenever the value changes.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    HScrollBar(int min, int max, int largeChange, int value, QWidget* parent = nullptr);
    int Value() const { return value(); }
    void setValue(int v) { QScrollBar::setValue(v); }
signals:
    void Change();
};

// A timer as Windows has it: Enabled and Interval; a changed interval
// restarts the count; an interval of 0 never fires. Intervals below the
// Windows desktop's timer resolution (about 16 ms) fire at most that often:
// a 1 ms timer means "as often as the platform's timer fires", and a thousand
// wake-ups a second would cost several percent of a core while the program
// is idle. Such a timer fires after any event, and not while nothing happens
// (see SharedTicker). Timers up to a second share their wake-ups and fire on
// the one nearest their due time.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(int intervalMs, bool enabled, QObject* parent = nullptr);
    ~Timer() override;
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    int Interval() const { return interval_; }
    void setInterval(int ms);
    static constexpr int Resolution = 16;
    static constexpr int SharedUpTo = 1000;
signals:
    void Tick();
private:
    void restart();
    bool shared_ = false;
    QTimer timer_;
    bool enabled_;
    int interval_;
};

// A borderless picture box with a solid background.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(const QColor& background = Qt::black, QWidget* parent = nullptr);
    void setBackColor(const QColor& colour);
};

// The Windows colour numbers: red + 256 green + 65536 blue.
QColor colorFromNumber(quint32 number);
quint32 numberFromColor(const QColor& colour);

}  // namespace platform

#include "platform/Twips.h"

template <typename W, typename... Args>
W* platform::placed(QWidget* parent, double left, double top, double width, double height, Args&&... args) {
    W* w = new W(std::forward<Args>(args)...);
    w->setParent(parent);
    twips::Move(w, left, top, width, height);
    return w;
}
