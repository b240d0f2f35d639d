#include "encoding/ResultBuilder.h"

#include "platform/Failure.h"
#include "platform/HugePages.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace encoding {

namespace {

// Bytes copied into the hidden editor per call: a few milliseconds.
constexpr qint64 AppendBudget = 2 * 1024 * 1024;
// The queue's pieces: each is reserved once and filled block by block, so
// that waiting blocks cost no allocation and few page faults each.
constexpr qsizetype StagePiece = 32 * 1024 * 1024;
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
    reserve(bytes);
}

void ResultBuilder::reserve(qint64 bytes) {
    room_ = filled_ + bytes;
    shared_->reservation = Pending;
    platform::RichEdit* aside = shared_->aside.get();
    std::shared_ptr<Shared> held = shared_;
    shared_->worker = QThread::create([aside, bytes, held = std::move(held)] {
        held->reservation = aside->reserveRawTextAside(bytes) ? Reserved : OutOfMemory;
    });
    QObject::connect(shared_->worker, &QThread::finished, shared_->worker, &QObject::deleteLater);
    shared_->worker->start();
}

void ResultBuilder::append(QByteArrayView utf8) {
    shared_->aside->appendRawText(utf8);
    filled_ += utf8.size();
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

void ResultBuilder::stage(QByteArrayView utf8) {
    if (queue_.empty() || queue_.back().capacity() - queue_.back().size() < utf8.size()) {
        QByteArray& piece = queue_.emplace_back();
        piece.reserve(std::max(StagePiece, utf8.size()));
        platform::hugepages::advise(piece.data(), size_t(piece.capacity()));
    }
    queue_.back().append(utf8);
}

void ResultBuilder::drain(qint64 budget) {
    while (!queue_.empty() && budget > 0) {
        const QByteArray& front = queue_.front();
        if (drained_ == front.size()) {
            queue_.pop_front();
            drained_ = 0;
            continue;
        }
        qsizetype n = std::min<qsizetype>(front.size() - drained_, budget);
        // A part ends between two characters; the rest of the budget may be
        // too small for the next one.
        const qsizetype wanted = n;
        while (drained_ + n < front.size() && n > 0 && wanted - n < 3
               && (static_cast<unsigned char>(front[drained_ + n]) & 0xC0) == 0x80)
            --n;
        if (n == 0)
            break;
        // Outgrowing the room would have the editor copy the whole result at
        // once; more room is reserved on a worker instead, as at the start.
        if (filled_ + n > room_) {
            reserve(std::max(room_ / 2, n));
            return;
        }
        append(QByteArrayView(front).sliced(drained_, n));
        budget -= n;
        drained_ += n;
    }
    if (!queue_.empty() && drained_ == queue_.front().size()) {
        queue_.pop_front();
        drained_ = 0;
    }
}

void ResultBuilder::take(QByteArrayView utf8) {
    if (ready() && queue_.empty() && filled_ + utf8.size() <= room_) {
        append(utf8);
        return;
    }
    stage(utf8);
    if (ready())
        drain(AppendBudget);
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
