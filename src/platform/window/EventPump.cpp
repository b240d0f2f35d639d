#include "platform/window/EventPump.h"

#include "platform/window/AssistiveCalls.h"
#include "platform/window/HeldInput.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <utility>

namespace platform::events {
namespace {
double paceFactor = 1.0;
bool visibleChange = false;
double waited = 0.0;

void letPass(double seconds) {
    QElapsedTimer clock;
    clock.start();
    const qint64 span = static_cast<qint64>(seconds * 1e9);
    while (clock.nsecsElapsed() < span) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 left = span - clock.nsecsElapsed();
        if (left > 0)
            QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left / 1000, 1000)));
    }
    waited += seconds;
}
}  // namespace

void pump(double seconds) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double wait = seconds * paceFactor;
    const bool shown = std::exchange(visibleChange, false);
    if (wait > 0 && shown)
        letPass(wait);
}

void noteVisibleChange() { visibleChange = true; }

double waitedSeconds() { return waited; }

void setPace(double factor) { paceFactor = std::max(0.0, factor); }

double pace() { return paceFactor; }

namespace {

// Work that arrived during a wait, run in order from the event loop once
// no wait is under way. A timer, because a wait's paint step runs no timer.
struct Deferred {
    std::deque<std::function<void()>> work;
    QPointer<QTimer> timer;
};

Deferred& deferred() {
    static Deferred d;
    return d;
}

void runDeferred();

void scheduleDeferred() {
    Deferred& d = deferred();
    if (d.work.empty() || !QCoreApplication::instance())
        return;
    if (!d.timer) {
        d.timer = new QTimer(QCoreApplication::instance());
        d.timer->setSingleShot(true);
        d.timer->setInterval(0);
        QObject::connect(d.timer, &QTimer::timeout, d.timer, [] { runDeferred(); });
    }
    if (!d.timer->isActive())
        d.timer->start();
}

// The desktop's close of a window that waits: closed once the wait is over,
// as if it had come then.
void closeLater(QWidget* widget) {
    whenIdle([w = QPointer<QWidget>(widget)] {
        if (w && w->isVisible())
            w->close();
    });
}

// While a step paints, nothing that changes the document or the program's
// state runs: the desktop's close requests wait for the step's end (one
// would end the program in the middle of the step), drops from other
// programs and an input method's text are refused (X11 hands them over
// beside the user's input, which is held: the text would change under the
// step), and so is an assistive tool's call that would act on a control
// (its reads are answered). A close sent by the program itself (a box's
// button) goes through.
// The filter stays installed for good: one added or taken away while an
// event goes through the application's filters hands that event to some of
// them twice.
class PaintingGuard : public QObject {
public:
    int depth = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (depth == 0)
            return false;
        switch (event->type()) {
        case QEvent::Close:
            // Qt sends every close through the native window as if the
            // desktop asked; the widget learns who did.
            if (!watched->isWidgetType() || !event->spontaneous())
                return false;
            closeLater(static_cast<QWidget*>(watched));
            event->ignore();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            event->ignore();
            return true;
        case QEvent::MetaCall:
            // Posted calls run here; an assistive tool's press, toggle or
            // text for a control would act under the step.
            return refuseChangingAssistiveCall(watched, event);
        default:
            return false;
        }
    }
};

PaintingGuard& paintingGuard() {
    static QPointer<PaintingGuard> guard;
    if (!guard) {
        guard = new PaintingGuard;
        guard->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(guard);
    }
    return *guard;
}

// With the application, before any event goes through its filters.
void installPaintingGuard() { paintingGuard(); }
Q_COREAPP_STARTUP_FUNCTION(installPaintingGuard)

// A paint step ran since the user's input was last let through: keys and
// clicks may be held.
bool inputHeld = false;

void runDeferred() {
    Deferred& d = deferred();
    if (d.work.empty())
        return;
    if (waiting()) {
        scheduleDeferred();
        return;
    }
    // What the user typed in the wait came before the work queued there.
    deliverHeldInput();
    if (d.work.empty() || waiting()) {
        scheduleDeferred();
        return;
    }
    // One at a time: the work may itself wait, and what it queues then
    // comes after what is already there.
    std::function<void()> next = std::move(d.work.front());
    d.work.pop_front();
    scheduleDeferred();
    next();
}

constexpr QEventLoop::ProcessEventsFlags PaintingOnly =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

// Once a loop has run a timer after the wait, it has taken the input held
// before it too: input that comes later is the user's new input, which a
// box's own loop handles as a modal box does (refusing it for the windows
// behind), not input to let through before it. A paint step and
// deliverHeldInput() run no timer.
void forgetHeldInputLater() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [] { inputHeld = false; });
    }
    timer->start();
}

void paintPending() {
    PaintingGuard& guard = paintingGuard();
    ++guard.depth;
    QCoreApplication::processEvents(PaintingOnly);
    --guard.depth;
    inputHeld = true;
    if (guard.depth == 0) {
        scheduleDeferred();
        forgetHeldInputLater();
    }
}

bool exposed(const QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

}  // namespace

void showPainted(QWidget* window, int limitMs) {
    const QPointer<QWidget> w(window);
    w->show();
    w->raise();
    QElapsedTimer clock;
    clock.start();
    while (w && w->isVisible() && !exposed(w) && clock.elapsed() < limitMs) {
        paintPending();
        QThread::msleep(2);
    }
    if (!w)
        return;
    w->repaint();
    paintPending();
}

void keepPainted() { paintPending(); }

void deliverHeldInput(bool beforeABox) {
    if (waiting() || !QCoreApplication::instance() || (!inputHeld && !held::olderToSort(beforeABox)))
        return;
    const held::Sorting sorting(beforeABox);
    // Qt keeps held X input aside and reads it only once the dispatcher is
    // woken; a held key may start a command that waits and holds more.
    for (int round = 0; round < 4 && inputHeld && !waiting(); ++round) {
        inputHeld = false;
        if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
            dispatcher->wakeUp();
        // No timers: queued work (and its timer) must not overtake the input.
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
}

void noteInputHeld() {
    inputHeld = true;
    forgetHeldInputLater();
}

bool waiting() { return QCoreApplication::instance() && paintingGuard().depth > 0; }

void whenIdle(std::function<void()> work) {
    Deferred& d = deferred();
    if (!waiting() && d.work.empty()) {
        deliverHeldInput();
        work();
        return;
    }
    d.work.push_back(std::move(work));
    if (!waiting())
        scheduleDeferred();
}

}  // namespace platform::events
