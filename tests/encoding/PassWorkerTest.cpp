#include "encoding/PassWorker.h"

#include "encoding/EncodedDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

using namespace encoding;

namespace {

QByteArray text(qsizetype bytes) {
    QByteArray t;
    while (t.size() < bytes)
        t += "Gr\xc3\xbc\xc3\x9f"
             "e aus K\xc3\xb6ln \xe2\x82\xac\r\n";
    return t;
}

// Bytes per block of a pass (the last block's end moves back to the start
// of the character it would cut).
constexpr qsizetype Block = 256 * 1024;

// Characters of one, two and three bytes at random, so that the blocks'
// ends fall anywhere.
QByteArray mixed(qsizetype bytes) {
    const char* const pieces[] = {"a", "\xc3\xa4", "\xe2\x82\xac", "\r\n", "Z", "\xc2\xa0"};
    std::mt19937 random(7);
    QByteArray t;
    while (t.size() < bytes)
        t += pieces[random() % std::size(pieces)];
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

// Workers sharing a pass make exactly what one pass makes, however the
// blocks' ends fall and however many share it; a character outside the code
// page in a later worker's share alone refuses the whole pass.
TEST(PassWorker, SharedPassesMakeWhatOnePassMakes) {
    const QByteArray afterBlock(Block - 1, 'a');
    const struct {
        const char* name;
        QByteArray plain;
    } texts[] = {
        {"shorter than a block", text(1000)},
        {"empty", QByteArray()},
        {"block ends inside a two-byte character", afterBlock + "\xc3\xa4" + text(Block)},
        {"block ends inside a three-byte character", QByteArray(Block - 2, 'a') + "\xe2\x82\xac" + text(Block)},
        {"block ends right after a character", afterBlock + "a\xc3\xa4" + text(10)},
        {"many blocks of mixed characters", mixed(5 * Block / 2)},
    };
    const QByteArray foreign = "\xe6\x97\xa5";
    const QByteArray refused[] = {
        QByteArray(Block + 10, 'a') + foreign + text(100),
        text(2 * Block) + foreign,
        text(3 * Block) + foreign + text(Block),
    };
    // A key of seven codes, one above 127, so that a wrong position in it
    // shows in every block.
    const QByteArray key = "Kennw\xf6r";
    for (const int workers : {2, 3, 4}) {
        // Each block comes with the counts its worker made for an editor's
        // position index, the same as counting it afterwards; the shares'
        // sizes counted first add up to the whole result, or are not known
        // for a text the pass refuses.
        const auto shared = [&](auto pass, const PassWorker::SharedSize& size = {}) {
            PassWorker worker([&](Share share, const NumberedSink& sink) { return pass(share, sink); }, workers, true,
                              size);
            QByteArray all;
            while (worker.next(
                [&](QByteArrayView block, const platform::PositionIndex::CountedPiece& counted) {
                    const auto recounted = platform::PositionIndex::count(std::string_view(block.data(), block.size()));
                    EXPECT_EQ(counted.size, recounted.size);
                    EXPECT_EQ(counted.units, recounted.units);
                    EXPECT_EQ(counted.crs + counted.lfs, recounted.crs + recounted.lfs);
                    EXPECT_EQ(counted.codes, recounted.codes);
                    all += block;
                },
                5)) {
            }
            qint64 bytes = -2;
            EXPECT_TRUE(worker.resultSize(bytes, 0));
            if (size)
                EXPECT_EQ(bytes, worker.result() == PassResult::Done ? all.size() : -1);
            else
                EXPECT_EQ(bytes, -1);
            return std::pair(worker.result(), all);
        };
        for (const auto& t : texts) {
            QByteArray encoded;
            ASSERT_EQ(encodeText(t.plain, key, encoded, [] { return true; }), PassResult::Done) << t.name;
            const auto [encodedResult, encodedShared] =
                shared([&](Share share, const NumberedSink& sink) { return encodeText(t.plain, key, share, sink); },
                       [&](Share share, const GoOn& goOn) { return encodedSize(t.plain, key, share, goOn); });
            EXPECT_EQ(encodedResult, PassResult::Done) << t.name << ", " << workers;
            EXPECT_TRUE(encodedShared == encoded) << t.name << ", " << workers;

            const QByteArrayView body = QByteArrayView(encoded).sliced(utf8Offset(encoded, writeHeader(key).size()));
            const auto [decodedResult, decoded] =
                shared([&](Share share, const NumberedSink& sink) { return decodeBody(body, key, share, sink); },
                       [&](Share share, const GoOn& goOn) { return decodedSize(body, key, share, goOn); });
            EXPECT_EQ(decodedResult, PassResult::Done) << t.name << ", " << workers;
            EXPECT_TRUE(decoded == t.plain) << t.name << ", " << workers;
        }
        for (const QByteArray& plain : refused) {
            EXPECT_EQ(shared([&](Share share, const NumberedSink& sink) { return encodeText(plain, key, share, sink); },
                             [&](Share share, const GoOn& goOn) { return encodedSize(plain, key, share, goOn); })
                          .first,
                      PassResult::NotInCodePage)
                << plain.size() << ", " << workers;
            EXPECT_EQ(shared([&](Share share, const NumberedSink& sink) { return decodeBody(plain, key, share, sink); })
                          .first,
                      PassResult::NotInCodePage)
                << plain.size() << ", " << workers;
        }
    }
}

// Written in place: once every share's size is in, the caller gives the
// room, and takes each block in order where it lies, with its counts; the
// room then holds what one pass makes. A text the pass refuses is refused
// before any room is asked for, and a stop while the workers wait for the
// room ends them.
TEST(PassWorker, PassesWrittenInPlaceLieInOrderInTheRoom) {
    const QByteArray plain = mixed(5 * Block / 2);
    const QByteArray key = "Kennw\xf6r";
    const auto inPlace = [&](const QByteArray& text, int workers) {
        return std::make_unique<PassWorker>(
            [&text, &key](Share share, const BlockSized& sized, const GoOn& goOn) {
                return encodedBlocks(text, key, share, sized, goOn);
            },
            [&text, &key](Share share, const Place& place, const NumberedSink& sink) {
                return encodeText(text, key, share, place, sink);
            },
            workers);
    };
    const auto sizeOf = [](PassWorker& worker) {
        qint64 bytes = -2;
        while (!worker.resultSize(bytes, 5)) {
        }
        return bytes;
    };
    QByteArray encoded;
    ASSERT_EQ(encodeText(plain, key, encoded, [] { return true; }), PassResult::Done);
    for (const int workers : {2, 4}) {
        const auto worker = inPlace(plain, workers);
        const qint64 bytes = sizeOf(*worker);
        ASSERT_EQ(bytes, encoded.size());
        QByteArray room(bytes, Qt::Uninitialized);
        worker->place(room.data());
        qint64 taken = 0;
        while (worker->next(
            [&](QByteArrayView block, const platform::PositionIndex::CountedPiece& counted) {
                EXPECT_EQ(block.data(), room.constData() + taken);
                taken += block.size();
                const auto recounted = platform::PositionIndex::count(std::string_view(block.data(), block.size()));
                EXPECT_EQ(counted.units, recounted.units);
                EXPECT_EQ(counted.codes, recounted.codes);
            },
            5)) {
        }
        EXPECT_EQ(worker->result(), PassResult::Done);
        EXPECT_EQ(taken, bytes);
        EXPECT_TRUE(room == encoded) << workers;
    }

    const auto refused = inPlace(plain + "\xe6\x97\xa5", 2);
    EXPECT_EQ(sizeOf(*refused), -1);
    while (refused->next([](QByteArrayView) { ADD_FAILURE() << "a block of a refused text"; }, 5)) {
    }
    EXPECT_EQ(refused->result(), PassResult::NotInCodePage);

    const auto stopped = inPlace(plain, 2);
    EXPECT_EQ(sizeOf(*stopped), encoded.size());
    stopped->stop();
    EXPECT_EQ(stopped->result(), PassResult::Stopped);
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

    // A stop while the workers still count their shares' sizes ends the
    // count after the block in hand: the size is then not known.
    {
        std::atomic<int> asked{0};
        PassWorker worker([&](Share share, const NumberedSink& sink) { return encodeText(plain, "pw", share, sink); },
                          2, true, [&](Share share, const GoOn& goOn) {
                              return encodedSize(plain, "pw", share, [&] {
                                  // Each worker holds here until the stop has reached it.
                                  ++asked;
                                  while (goOn())
                                      std::this_thread::yield();
                                  return false;
                              });
                          });
        while (asked.load() < 2)
            std::this_thread::yield();
        worker.stop();
        qint64 bytes = 0;
        EXPECT_TRUE(worker.resultSize(bytes, 0));
        EXPECT_EQ(bytes, -1);
        EXPECT_EQ(asked.load(), 2);
        EXPECT_EQ(worker.result(), PassResult::Stopped);
    }

    // Shared by two workers: a stop ends both, and a failure of one share
    // stops the other and reaches the caller.
    std::atomic<int> sharedBlocks{0};
    {
        PassWorker worker(
            [&](Share share, const NumberedSink& sink) {
                return encodeText(plain, "pw", share, [&](qsizetype number, QByteArrayView block) {
                    ++sharedBlocks;
                    return sink(number, block);
                });
            },
            2);
        ASSERT_TRUE(worker.next([](QByteArrayView) {}, 5000));
        worker.stop();
        EXPECT_EQ(worker.result(), PassResult::Stopped);
    }
    EXPECT_LT(sharedBlocks.load(), 20);
    PassWorker halfFailing(
        [&](Share share, const NumberedSink& sink) -> PassResult {
            if (share.index == 1)
                throw std::bad_alloc();
            return encodeText(plain, "pw", share, sink);
        },
        2);
    takeAll(halfFailing);
    EXPECT_THROW(halfFailing.result(), std::bad_alloc);

    PassWorker failing([](const Sink&) -> PassResult { throw std::bad_alloc(); });
    takeAll(failing);
    EXPECT_THROW(failing.result(), std::bad_alloc);
    // Given up without a stop: the destructor stops it.
    PassWorker leftAlone([&](const Sink& sink) { return encodeText(plain, "pw", sink); });
}
