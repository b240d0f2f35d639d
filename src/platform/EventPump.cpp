#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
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

// Close requests wait while a step paints: one would end the program in the
// middle of the step.
class NoClosing : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

constexpr QEventLoop::ProcessEventsFlags PaintingOnly =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

void paintPending() {
    const DropsHeld drops;
    NoClosing guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    QCoreApplication::processEvents(PaintingOnly);
    QCoreApplication::instance()->removeEventFilter(&guard);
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

namespace {

// X11 hands a drop over as a client message, which excluding the user's
// input lets through: dropped in the middle of a step, the text would
// change under it.
class NoDropping : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        event->ignore();
        return true;
    }
};

}  // namespace

DropsHeld::DropsHeld() : filter_(new NoDropping) { QCoreApplication::instance()->installEventFilter(filter_); }

DropsHeld::~DropsHeld() {
    QCoreApplication::instance()->removeEventFilter(filter_);
    delete filter_;
}

}  // namespace platform::events
