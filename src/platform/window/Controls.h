#pragma once

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QPainter;

// The Windows simple controls, with the values and events the handlers use.
namespace platform {

// A control shown by its own flag, whatever its container shows, as a
// Windows control's Visible is. In a namespace of its own, so that argument
// lookup does not bring it beside a file's own helper of that name.
namespace visibility {
inline bool shown(const QWidget* w) { return !w->isHidden(); }
// Each of the controls shown so.
inline bool shown(std::initializer_list<const QWidget*> widgets) {
    for (const QWidget* w : widgets)
        if (w->isHidden())
            return false;
    return true;
}
}  // namespace visibility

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
    // The graphical style: drawn as a command button with its caption in the
    // middle, pressed in while ticked, without a box to tick.
    void setButtonStyle(bool on);
    bool buttonStyle() const { return buttonStyle_; }
signals:
    void Click();

protected:
    // The caption wraps onto further lines where the box is too narrow.
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool buttonStyle_ = false;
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
    // A timer whose handler has nothing to do in the window's present state
    // sleeps: it keeps its Enabled and Interval but takes no wake-ups until
    // its owner wakes it on the change that gives it work; woken, it counts
    // its interval afresh.
    bool Asleep() const { return asleep_; }
    void setAsleep(bool asleep);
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
    bool asleep_ = false;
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

// A line drawn on its container's surface: it takes no mouse events and lies
// behind the container's windowed controls. Ends are in twips, the width in
// pixels.
class Line : public QWidget {
    Q_OBJECT
public:
    Line(double x1, double y1, double x2, double y2, const QColor& colour, int widthPixels,
         QWidget* parent = nullptr);

    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    void setEnds(double x1, double y1, double x2, double y2);

    QColor BorderColor() const { return colour_; }
    void setBorderColor(const QColor& colour);
    int BorderWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    double x1_, y1_, x2_, y2_;
    QColor colour_;
    int width_;
};

// A rectangle drawn on its container's surface: an outline, filled or not.
class Shape : public QWidget {
    Q_OBJECT
public:
    Shape(const QColor& border, bool filled, const QColor& fill = Qt::black, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
    bool filled_;
    QColor fill_;
};

// A label whose clicks and mouse moves reach the window as Windows'
// events (button 1 left, 2 right, 4 middle; x and y in twips).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
signals:
    void Click();
    void MouseMove(int button, int shift, double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // CR, LF and CR LF each show as one line break, as the captions are built
    // with CR alone. A picture, where one is set, lies under the caption.
    void paintEvent(QPaintEvent* event) override;
};

// A picture box that keeps what is drawn on it until it is cleared. Drawing
// goes to `canvas()` (pixels from the top left corner), then `update()`.
class DrawingPanel : public QWidget {
    Q_OBJECT
public:
    explicit DrawingPanel(QWidget* parent = nullptr);

    QImage& canvas();
    // Erases the drawing.
    void Cls();

signals:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ensureCanvas();

    QImage canvas_;
};

// A line control: two end points in twips relative to its container.
struct LineShape {
    QPointF from;
    QPointF to;
    QColor colour;
};

// Draws a line control one pixel wide on whatever the painter paints.
void drawLine(QPainter& painter, const LineShape& line);

// A label sized to its text: it keeps its Left and Top and takes the size
// its text needs whenever the text is set through it.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString& text = QString(), QWidget* parent = nullptr);
    void setText(const QString& text);
    void fit();
};

// A borderless picture box that draws line controls over its background.
class LinedBox : public platform::PictureBox {
    Q_OBJECT
public:
    explicit LinedBox(const QColor& background = Qt::black, QWidget* parent = nullptr);
    std::vector<const LineShape*> lines;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform

#include "platform/window/Twips.h"

template <typename W, typename... Args>
W* platform::placed(QWidget* parent, double left, double top, double width, double height, Args&&... args) {
    W* w = new W(std::forward<Args>(args)...);
    w->setParent(parent);
    twips::Move(w, left, top, width, height);
    return w;
}
