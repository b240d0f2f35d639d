#include "encoding/PassWorker.h"

#include "encoding/EncodedDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace encoding;

namespace {

QByteArray text(qsizetype bytes) {
    QByteArray t;
    while (t.size() < bytes)
        t += "Gr\xc3\xbc\xc3\x9f"
             "e aus K\xc3\xb6ln \xe2\x82\xac\r\n";
    return t;
}

// Takes every block the worker hands over, as the window's thread does.
QByteArray takeAll(PassWorker& worker) {
    QByteArray all;
    while (worker.next([&](QByteArrayView block) { all += block; }, 5)) {
    }
    return all;
}

}  // namespace

// The blocks come in order and make exactly what the pass makes on the
// caller's thread, however the two threads take turns.
TEST(PassWorker, BlocksArriveWholeAndInOrder) {
    const QByteArray plain = text(3 * 1024 * 1024);
    QByteArray direct;
    ASSERT_EQ(encodeText(plain, "pw", direct, [] { return true; }), PassResult::Done);

    PassWorker encoding([&](const Sink& sink) { return encodeText(plain, "pw", sink); });
    const QByteArray handed = takeAll(encoding);
    EXPECT_EQ(encoding.result(), PassResult::Done);
    EXPECT_TRUE(handed == direct);

    PassWorker refusing([](const Sink& sink) { return encodeText("\xe6\x97\xa5", "pw", sink); });
    takeAll(refusing);
    EXPECT_EQ(refusing.result(), PassResult::NotInCodePage);
}

// A stop ends the worker at its next block, before the input may go; a
// failure of the pass reaches the caller's thread.
TEST(PassWorker, StopsAtOnceAndPassesFailuresOn) {
    const QByteArray plain = text(16 * 1024 * 1024);
    std::atomic<int> blocks{0};
    {
        PassWorker worker([&](const Sink& sink) {
            return encodeText(plain, "pw", [&](QByteArrayView block) {
                ++blocks;
                return sink(block);
            });
        });
        ASSERT_TRUE(worker.next([](QByteArrayView) {}, 5000));
        worker.stop();
        EXPECT_EQ(worker.result(), PassResult::Stopped);
    }
    // The worker waits while its few buffers are full, so it cannot have
    // gone on far.
    EXPECT_LT(blocks.load(), 10);

    PassWorker failing([](const Sink&) -> PassResult { throw std::bad_alloc(); });
    takeAll(failing);
    EXPECT_THROW(failing.result(), std::bad_alloc);
    // Given up without a stop: the destructor stops it.
    PassWorker leftAlone([&](const Sink& sink) { return encodeText(plain, "pw", sink); });
}
