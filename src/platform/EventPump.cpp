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

// While a step paints, close requests wait (one would end the program in
// the middle of the step) and drops from other programs are refused (X11
// hands one over as a client message, which excluding the user's input
// lets through: the text would change under the step). The filter stays
// installed for good: one added or taken away while an event goes through
// the application's filters hands that event to some of them twice.
class PaintingGuard : public QObject {
public:
    int depth = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (depth == 0)
            return false;
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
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

constexpr QEventLoop::ProcessEventsFlags PaintingOnly =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

void paintPending() {
    PaintingGuard& guard = paintingGuard();
    ++guard.depth;
    QCoreApplication::processEvents(PaintingOnly);
    --guard.depth;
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

}  // namespace platform::events
