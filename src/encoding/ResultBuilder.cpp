#include "encoding/ResultBuilder.h"

#include "platform/Failure.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

namespace encoding {

namespace {

// Bytes copied into the hidden editor per call: a few milliseconds.
constexpr qint64 AppendBudget = 2 * 1024 * 1024;
// How long finish waits for the worker before it lets the events through.
constexpr int WaitSliceMs = 5;

enum Reservation { Pending, Reserved, OutOfMemory };

}  // namespace

// Owned jointly by the builder and the worker: a builder dropped while the
// worker still reserves (a Cancel) leaves the hidden editor to the worker's
// end, which frees it on the window's thread.
struct ResultBuilder::Shared {
    std::unique_ptr<platform::RichEdit> aside;
    std::atomic<int> reservation{Pending};
    QThread* worker = nullptr;
};

ResultBuilder::ResultBuilder(const platform::RichEdit& shown, qint64 bytes) : shared_(std::make_shared<Shared>()) {
    shared_->aside = shown.makeAside();
    platform::RichEdit* aside = shared_->aside.get();
    std::shared_ptr<Shared> held = shared_;
    shared_->worker = QThread::create([aside, bytes, held = std::move(held)] {
        held->reservation = aside->reserveRawTextAside(bytes) ? Reserved : OutOfMemory;
    });
    QObject::connect(shared_->worker, &QThread::finished, shared_->worker, &QObject::deleteLater);
    shared_->worker->start();
}

ResultBuilder::~ResultBuilder() = default;

bool ResultBuilder::ready() {
    switch (shared_->reservation.load()) {
    case Reserved:
        return true;
    case OutOfMemory:
        platform::raise(platform::error::OutOfMemory);
    default:
        return false;
    }
}

void ResultBuilder::drain(qint64 budget) {
    while (!queue_.empty() && budget > 0) {
        QByteArray& front = queue_.front();
        shared_->aside->appendRawText(front);
        budget -= front.size();
        queue_.pop_front();
    }
}

void ResultBuilder::take(QByteArrayView utf8) {
    if (!ready() || !queue_.empty()) {
        queue_.emplace_back(utf8.toByteArray());
        if (ready())
            drain(AppendBudget);
        return;
    }
    shared_->aside->appendRawText(utf8);
}

bool ResultBuilder::finish() {
    if (!ready()) {
        // Worker is deleted only through the event loop, which this thread
        // is not running now.
        shared_->worker->wait(QDeadlineTimer(WaitSliceMs));
        if (!ready())
            return false;
    }
    drain(AppendBudget);
    return queue_.empty();
}

void ResultBuilder::adoptInto(platform::RichEdit& shown) { shown.adoptText(*shared_->aside); }

}  // namespace encoding
