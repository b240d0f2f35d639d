#pragma once

#include "platform/RichEdit.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <memory>

namespace encoding {

// Builds the result of a pass in an editor out of sight, so that the shown
// editor stays empty until the end and a Cancel finds it untouched. The room
// for the whole result is reserved on a worker meanwhile (a fresh buffer of
// a few hundred MB takes seconds to touch the first time); blocks that come
// before it is ready wait in a queue of large pieces on huge pages. Every
// call holds the window only for a bounded amount of copying.
class ResultBuilder {
public:
    ResultBuilder(const platform::RichEdit& shown, qint64 bytes);
    ~ResultBuilder();
    ResultBuilder(const ResultBuilder&) = delete;
    ResultBuilder& operator=(const ResultBuilder&) = delete;

    void take(QByteArrayView utf8);
    // After the last block: true once everything is in; otherwise call again
    // after the events have been handled.
    bool finish();
    // Moves the result into `shown` without a copy.
    void adoptInto(platform::RichEdit& shown);

private:
    struct Shared;
    bool ready();
    void drain(qint64 budget);

    // Reserves room for `bytes` more on a worker; until it is ready, blocks
    // wait in the queue.
    void reserve(qint64 bytes);
    void append(QByteArrayView utf8);
    void stage(QByteArrayView utf8);

    std::shared_ptr<Shared> shared_;
    std::deque<QByteArray> queue_;
    // How much of the queue's first piece is in the hidden editor already.
    qsizetype drained_ = 0;
    // Bytes in the hidden editor, and those it has room for.
    qint64 filled_ = 0;
    qint64 room_ = 0;
};

}  // namespace encoding
