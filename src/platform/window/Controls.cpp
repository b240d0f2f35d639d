#include "platform/window/Controls.h"

#include "platform/window/Keys.h"
#include "platform/window/Twips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setTristate(false);
    connect(this, &QCheckBox::stateChanged, this, [this] { emit Click(); });
}

namespace {

bool isButtonStyle(const QAbstractButton* button) {
    auto* box = qobject_cast<const CheckBox*>(button);
    return box && box->buttonStyle();
}

bool isPushButton(const QAbstractButton* button) {
    return qobject_cast<const QPushButton*>(button) != nullptr || isButtonStyle(button);
}

QStyleOptionButton optionOf(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (auto* box = qobject_cast<const QCheckBox*>(button))
        option.state |= box->checkState() == Qt::Checked            ? QStyle::State_On
                        : box->checkState() == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                    : QStyle::State_Off;
    else if (!qobject_cast<const QPushButton*>(button))
        option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    const bool pressedIn = button->isDown() || (isButtonStyle(button) && button->isChecked());
    option.state |= pressedIn ? QStyle::State_Sunken : QStyle::State_Raised;
    return option;
}

// Draws the button without its caption, then the caption in its area.
void paintWrapped(QAbstractButton* button, QStyle::ControlElement withoutText) {
    QStylePainter painter(button);
    QStyleOptionButton option = optionOf(button);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(withoutText, option);
    painter.drawItemText(captionArea(button), captionFlags(button), button->palette(), button->isEnabled(), caption,
                         button->foregroundRole());
}

}  // namespace

QRect captionArea(const QAbstractButton* button) {
    const QStyleOptionButton option = optionOf(button);
    if (isPushButton(button))
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (qobject_cast<const QRadioButton*>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    // The captions are sized for the Windows 13-pixel box: the caption
    // begins just after the style's box, not after the style's wider gap.
    const int start = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) + 1;
    return button->rect().adjusted(start, 0, 0, 0);
}

int captionFlags(const QAbstractButton* button) {
    const QStyleOptionButton option = optionOf(button);
    const int mnemonic = button->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, button)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    if (isPushButton(button))
        return Qt::AlignCenter | Qt::TextWordWrap | mnemonic;
    if (qobject_cast<const QRadioButton*>(button))
        return Qt::AlignLeft | Qt::AlignVCenter | mnemonic;
    return Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | mnemonic;
}

void CheckBox::paintEvent(QPaintEvent*) {
    paintWrapped(this, buttonStyle_ ? QStyle::CE_PushButtonBevel : QStyle::CE_CheckBox);
}

void CheckBox::setButtonStyle(bool on) {
    buttonStyle_ = on;
    update();
}

bool CheckBox::hitButton(const QPoint& pos) const {
    // The whole button takes the click, not only the box and caption.
    return buttonStyle_ ? rect().contains(pos) : QCheckBox::hitButton(pos);
}

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void CommandButton::paintEvent(QPaintEvent*) { paintWrapped(this, QStyle::CE_PushButtonBevel); }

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
    // Qt's scroll bars invert the arrow keys; Right and Up raise the value here.
    setInvertedControls(false);
    QScrollBar::setValue(value);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit Change(); });
}

namespace {

// The program's wake-ups cost more than what most handlers do, so the timers
// up to a second share them. A timer of at least the resolution fires on the
// wake-up nearest its due time, and the process sleeps until the next one is
// due. A faster timer means "as often as the platform's timer fires"; such
// timers watch the program's own state, which changes only while an event is
// handled on this one thread, so they fire after any event, at most once per
// resolution, and not at all while nothing happens. An idle window with its
// 1 ms watches then wakes only for its slower timers.
class SharedTicker : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    static SharedTicker& instance() {
        static SharedTicker* ticker = new SharedTicker;  // lives as long as the program
        return *ticker;
    }
    void join(Timer* t, int intervalMs) {
        leave(t);
        if (intervalMs < Timer::Resolution) {
            fast_.push_back(t);
            watchEvents();
            armFast();
            return;
        }
        const auto interval = std::chrono::milliseconds(intervalMs);
        members_.push_back({t, interval, Clock::now() + interval});
        schedule();
    }
    void leave(Timer* t) {
        std::erase_if(members_, [t](const Member& m) { return m.timer == t; });
        if (std::erase(fast_, t) != 0 && fast_.empty()) {
            fastTimer_.stop();
            watchEvents();
        }
        schedule();
    }

protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        // The shared wake-up's own timer event changes nothing: what its
        // handlers change sends events of its own.
        if (watched != &fastTimer_ && watched != &timer_)
            armFast();
        return false;
    }

private:
    struct Member {
        Timer* timer;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    static constexpr auto HalfResolution = std::chrono::milliseconds(Timer::Resolution / 2);

    SharedTicker() {
        timer_.setSingleShot(true);
        fastTimer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        QObject::connect(&fastTimer_, &QTimer::timeout, this, [this] { tickFast(); });
    }

    bool isMember(Timer* t) const {
        return std::any_of(members_.begin(), members_.end(), [t](const Member& m) { return m.timer == t; }) ||
               std::find(fast_.begin(), fast_.end(), t) != fast_.end();
    }

    // Sleeps until the earliest member is due.
    void schedule() {
        if (members_.empty()) {
            timer_.stop();
            return;
        }
        auto next = members_.front().due;
        for (const Member& m : members_)
            next = std::min(next, m.due);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        timer_.start(std::max<int>(0, int(wait.count())));
    }

    void tick() {
        // Fire a member on the wake-up nearest its due time; the next wake-up
        // is set before the handlers run, as one of them may open a modal box.
        const auto now = Clock::now() + HalfResolution;
        std::vector<Timer*> due;
        for (Member& m : members_) {
            if (now < m.due)
                continue;
            m.due += m.interval;
            // Late (the loop was held up): the next interval counts from now,
            // not from the half resolution a tick may come early by.
            if (m.due < now)
                m.due = Clock::now() + m.interval;
            due.push_back(m.timer);
        }
        schedule();
        fire(due);
        // The fast members ride this wake-up rather than take a turn of the
        // event loop of their own.
        if (fastTimer_.isActive() && fastTimer_.remainingTime() == 0) {
            fastTimer_.stop();
            tickFast();
        }
    }

    void watchEvents() {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        if (fast_.empty())
            app->removeEventFilter(this);
        else if (!filtering_)
            app->installEventFilter(this);
        filtering_ = !fast_.empty();
    }

    // The fast members fire once the resolution has passed since their last
    // firing; events arriving meanwhile need no more than that one firing.
    void armFast() {
        if (fast_.empty() || fastTimer_.isActive())
            return;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(lastFast_ + 2 * HalfResolution - Clock::now());
        fastTimer_.start(std::max<int>(0, int(wait.count())));
    }

    void tickFast() {
        lastFast_ = Clock::now();
        // Without an application there are no events to follow: keep ticking.
        if (!filtering_)
            armFast();
        fire(std::vector<Timer*>(fast_));
    }

    // A handler may switch timers on or off: fire only those still in.
    void fire(const std::vector<Timer*>& due) {
        for (Timer* t : due)
            if (isMember(t))
                emit t->Tick();
    }

    QTimer timer_;
    QTimer fastTimer_;
    std::vector<Member> members_;
    std::vector<Timer*> fast_;
    Clock::time_point lastFast_{};
    bool filtering_ = false;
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

void Timer::setAsleep(bool asleep) {
    if (asleep == asleep_)
        return;
    asleep_ = asleep;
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
    if (!enabled_ || interval_ <= 0 || asleep_)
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

namespace {

double twipsX(const QMouseEvent* e) { return e->position().x() * twips::PerPixel; }
double twipsY(const QMouseEvent* e) { return e->position().y() * twips::PerPixel; }

}  // namespace

Line::Line(double x1, double y1, double x2, double y2, const QColor& colour, int widthPixels, QWidget* parent)
    : QWidget(parent), x1_(x1), y1_(y1), x2_(x2), y2_(y2), colour_(colour), width_(widthPixels) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    follow();
}

void Line::setX1(double v) { setEnds(v, y1_, x2_, y2_); }
void Line::setY1(double v) { setEnds(x1_, v, x2_, y2_); }
void Line::setX2(double v) { setEnds(x1_, y1_, v, y2_); }
void Line::setY2(double v) { setEnds(x1_, y1_, x2_, v); }

void Line::setEnds(double x1, double y1, double x2, double y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    follow();
}

void Line::setBorderColor(const QColor& colour) {
    colour_ = colour;
    update();
}

// The widget covers the line's bounding box, widened by the pen.
void Line::follow() {
    const int margin = width_ / 2 + 1;
    const int left = std::min(twips::toPixels(x1_), twips::toPixels(x2_)) - margin;
    const int top = std::min(twips::toPixels(y1_), twips::toPixels(y2_)) - margin;
    const int right = std::max(twips::toPixels(x1_), twips::toPixels(x2_)) + margin;
    const int bottom = std::max(twips::toPixels(y1_), twips::toPixels(y2_)) + margin;
    setGeometry(left, top, right - left + 1, bottom - top + 1);
    update();
}

void Line::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(colour_, width_, Qt::SolidLine, Qt::FlatCap));
    const QPoint origin = geometry().topLeft();
    painter.drawLine(QPoint(twips::toPixels(x1_), twips::toPixels(y1_)) - origin,
                     QPoint(twips::toPixels(x2_), twips::toPixels(y2_)) - origin);
}

Shape::Shape(const QColor& border, bool filled, const QColor& fill, QWidget* parent)
    : QWidget(parent), border_(border), filled_(filled), fill_(fill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (filled_)
        painter.fillRect(rect(), fill_);
    painter.setPen(QPen(border_, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) { setMouseTracking(true); }

void Label::paintEvent(QPaintEvent*) {
    QString shown = text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    QPainter painter(this);
    const QPixmap picture = pixmap();
    if (!picture.isNull()) {
        const QRect place = QStyle::alignedRect(layoutDirection(), alignment(),
                                                picture.deviceIndependentSize().toSize(), contentsRect());
        painter.drawPixmap(place.topLeft(), picture);
    }
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, shown);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QLabel::mouseReleaseEvent(event);
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(platform::keys::mouseButtons(event->buttons()), platform::keys::shiftState(event->modifiers()),
                   twipsX(event), twipsY(event));
    QLabel::mouseMoveEvent(event);
}

DrawingPanel::DrawingPanel(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& DrawingPanel::canvas() {
    ensureCanvas();
    return canvas_;
}

void DrawingPanel::Cls() {
    ensureCanvas();
    canvas_.fill(Qt::black);
    update();
}

void DrawingPanel::paintEvent(QPaintEvent* event) {
    ensureCanvas();
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), canvas_, event->rect());
}

// A hidden panel gets no resize events, so the canvas follows the size when
// it is used. The drawing survives a change of size: the canvas only grows.
void DrawingPanel::ensureCanvas() {
    if (canvas_.width() >= width() && canvas_.height() >= height())
        return;
    QImage bigger(std::max(canvas_.width(), width()), std::max(canvas_.height(), height()), QImage::Format_RGB32);
    bigger.fill(Qt::black);
    if (!canvas_.isNull()) {
        QPainter painter(&bigger);
        painter.drawImage(0, 0, canvas_);
    }
    canvas_ = std::move(bigger);
}

void DrawingPanel::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(platform::keys::mouseButton(event->button()), platform::keys::shiftState(event->modifiers()),
                   twipsX(event), twipsY(event));
}

void DrawingPanel::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(platform::keys::mouseButtons(event->buttons()), platform::keys::shiftState(event->modifiers()),
                   twipsX(event), twipsY(event));
}

void drawLine(QPainter& painter, const LineShape& line) {
    painter.setPen(QPen(line.colour, 1));
    painter.drawLine(twips::toPixels(line.from.x()), twips::toPixels(line.from.y()), twips::toPixels(line.to.x()),
                     twips::toPixels(line.to.y()));
}

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void FittedLabel::setText(const QString& text) {
    QLabel::setText(text);
    fit();
}

void FittedLabel::fit() {
    const QSize size = sizeHint();
    twips::setWidth(this, twips::fromPixels(size.width()));
    twips::setHeight(this, twips::fromPixels(size.height()));
}

LinedBox::LinedBox(const QColor& background, QWidget* parent) : PictureBox(background, parent) {}

void LinedBox::paintEvent(QPaintEvent* event) {
    PictureBox::paintEvent(event);
    QPainter painter(this);
    for (const LineShape* line : lines)
        drawLine(painter, *line);
}

}  // namespace platform
