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

// A key of seven codes, one above 127, so that a wrong position in it shows
// in every block.
const QByteArray key = "Kennw\xf6r";

// The workers' encoding or decoding of `input`, which must outlive them.
std::unique_ptr<PassWorker> encodingOn(const QByteArray& input, int workers) {
    return std::make_unique<PassWorker>(
        [&input](Share share, const BlockSized& sized, const GoOn& goOn) {
            return encodedBlocks(input, key, share, sized, goOn);
        },
        [&input](Share share, const Place& place, const NumberedSink& sink) {
            return encodeText(input, key, share, place, sink);
        },
        workers);
}
std::unique_ptr<PassWorker> decodingOn(QByteArrayView input, int workers) {
    return std::make_unique<PassWorker>(
        [input](Share share, const BlockSized& sized, const GoOn& goOn) {
            return decodedBlocks(input, key, share, sized, goOn);
        },
        [input](Share share, const Place& place, const NumberedSink& sink) {
            return decodeBody(input, key, share, place, sink);
        },
        workers);
}

qint64 sizeOf(PassWorker& worker) {
    qint64 bytes = -2;
    while (!worker.resultSize(bytes, 5)) {
    }
    return bytes;
}

// Drives the worker as the result's builder does: the room once the size is
// in, then every block in order, each of which must lie right after the one
// before it in the room and come with the counts a recount gives.
struct Taken {
    PassResult result;
    QByteArray room;
};
Taken takeAll(PassWorker& worker) {
    const qint64 bytes = sizeOf(worker);
    QByteArray room;
    if (bytes >= 0) {
        room.resize(bytes);
        worker.place(room.data());
    }
    qint64 taken = 0;
    while (worker.next(
        [&](QByteArrayView block, const platform::PositionIndex::CountedPiece& counted) {
            EXPECT_EQ(block.data(), room.constData() + taken);
            taken += block.size();
            const auto recounted = platform::PositionIndex::count(std::string_view(block.data(), block.size()));
            EXPECT_EQ(counted.size, recounted.size);
            EXPECT_EQ(counted.units, recounted.units);
            EXPECT_EQ(counted.crs + counted.lfs, recounted.crs + recounted.lfs);
            EXPECT_EQ(counted.codes, recounted.codes);
        },
        5)) {
    }
    const PassResult result = worker.result();
    if (result == PassResult::Done) {
        EXPECT_EQ(taken, bytes);
    }
    return {result, room};
}

}  // namespace

// Workers sharing a pass written in place make exactly what one pass makes,
// however the blocks' ends fall and however many share it; a character
// outside the code page in a later worker's share alone refuses the whole
// pass before any room is asked for.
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
    for (const int workers : {2, 3, 4}) {
        for (const auto& t : texts) {
            QByteArray encoded;
            ASSERT_EQ(encodeText(t.plain, key, encoded, [] { return true; }), PassResult::Done) << t.name;
            const Taken encodedShared = takeAll(*encodingOn(t.plain, workers));
            EXPECT_EQ(encodedShared.result, PassResult::Done) << t.name << ", " << workers;
            EXPECT_TRUE(encodedShared.room == encoded) << t.name << ", " << workers;

            const QByteArrayView body = QByteArrayView(encoded).sliced(utf8Offset(encoded, writeHeader(key).size()));
            const Taken decoded = takeAll(*decodingOn(body, workers));
            EXPECT_EQ(decoded.result, PassResult::Done) << t.name << ", " << workers;
            EXPECT_TRUE(decoded.room == t.plain) << t.name << ", " << workers;
        }
        for (const QByteArray& plain : refused) {
            for (const auto& worker : {encodingOn(plain, workers), decodingOn(plain, workers)}) {
                EXPECT_EQ(sizeOf(*worker), -1) << plain.size() << ", " << workers;
                const Taken taken = takeAll(*worker);
                EXPECT_EQ(taken.result, PassResult::NotInCodePage) << plain.size() << ", " << workers;
                EXPECT_TRUE(taken.room.isEmpty());
            }
        }
    }
}

// A stop ends the workers wherever they are: counting, waiting for the room
// or writing into it; a failure of one share stops the others and reaches
// the caller's thread.
TEST(PassWorker, StopsAtOnceAndPassesFailuresOn) {
    const QByteArray plain = text(16 * 1024 * 1024);

    // While the workers count: the size is then not known.
    {
        std::atomic<int> asked{0};
        PassWorker worker(
            [&](Share share, const BlockSized& sized, const GoOn& goOn) {
                return encodedBlocks(plain, "pw", share, sized, [&] {
                    // Each worker holds here until the stop has reached it.
                    ++asked;
                    while (goOn())
                        std::this_thread::yield();
                    return false;
                });
            },
            [&](Share share, const Place& place, const NumberedSink& sink) {
                ADD_FAILURE() << "written though stopped while counting";
                return encodeText(plain, "pw", share, place, sink);
            },
            2);
        while (asked.load() < 2)
            std::this_thread::yield();
        worker.stop();
        qint64 bytes = 0;
        EXPECT_TRUE(worker.resultSize(bytes, 0));
        EXPECT_EQ(bytes, -1);
        EXPECT_EQ(asked.load(), 2);
        EXPECT_EQ(worker.result(), PassResult::Stopped);
    }

    // While they wait for the room.
    {
        const auto worker = encodingOn(plain, 2);
        EXPECT_GT(sizeOf(*worker), plain.size());
        worker->stop();
        EXPECT_EQ(worker->result(), PassResult::Stopped);
    }

    // While they write: each ends at its next block.
    std::atomic<int> blocks{0};
    {
        PassWorker worker(
            [&](Share share, const BlockSized& sized, const GoOn& goOn) {
                return encodedBlocks(plain, "pw", share, sized, goOn);
            },
            [&](Share share, const Place& place, const NumberedSink& sink) {
                return encodeText(plain, "pw", share, place, [&](qsizetype number, QByteArrayView block) {
                    // The first block of each share waits for the stop.
                    if (++blocks <= 2) {
                        while (sink(number, block))
                            std::this_thread::yield();
                        return false;
                    }
                    return sink(number, block);
                });
            },
            2);
        QByteArray room(sizeOf(worker), Qt::Uninitialized);
        worker.place(room.data());
        while (blocks.load() < 2)
            std::this_thread::yield();
        worker.stop();
        EXPECT_EQ(worker.result(), PassResult::Stopped);
    }
    EXPECT_EQ(blocks.load(), 2);

    PassWorker halfFailing(
        [&](Share share, const BlockSized& sized, const GoOn& goOn) {
            return encodedBlocks(plain, "pw", share, sized, goOn);
        },
        [&](Share share, const Place& place, const NumberedSink& sink) -> PassResult {
            if (share.index == 1)
                throw std::bad_alloc();
            return encodeText(plain, "pw", share, place, sink);
        },
        2);
    QByteArray room(sizeOf(halfFailing), Qt::Uninitialized);
    halfFailing.place(room.data());
    while (halfFailing.next([](QByteArrayView, const platform::PositionIndex::CountedPiece&) {}, 5)) {
    }
    EXPECT_THROW(halfFailing.result(), std::bad_alloc);

    // Given up without a stop: the destructor stops it.
    const auto leftAlone = encodingOn(plain, 2);
}
