#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

namespace platform::events {
namespace {
double paceFactor = 1.0;
}

void pump(double seconds) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double wait = seconds * paceFactor;
    if (wait <= 0)
        return;
    // Let the time pass while events keep being handled, sleeping in between.
    QDeadlineTimer deadline(static_cast<qint64>(wait * 1000.0 + 0.5));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        const qint64 left = deadline.remainingTime();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 1)));
    }
}

void setPace(double factor) { paceFactor = std::max(0.0, factor); }

double pace() { return paceFactor; }

}  // namespace platform::events
