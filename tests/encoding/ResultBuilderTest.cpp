#include "encoding/ResultBuilder.h"

#include "encoding/PassWorker.h"
#include "platform/editor/RichEdit.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using platform::RichEdit;

class ResultBuilderTest : public TolvendiTest {
protected:
    RichEdit shown;
};

namespace {

// A pass on one worker that writes `blocks` copies of `block` in place, as
// the cipher writes its blocks.
struct Repeating {
    encoding::PassWorker::SharedSizes sizes;
    encoding::PassWorker::PlacedPass pass;
};
Repeating repeating(const QByteArray& block, int blocks) {
    return {[block, blocks](encoding::Share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
                for (int i = 0; i < blocks; ++i) {
                    sized(i, block.size());
                    if (goOn && !goOn())
                        return encoding::PassResult::Stopped;
                }
                return encoding::PassResult::Done;
            },
            [block, blocks](encoding::Share, const encoding::Place& place, const encoding::NumberedSink& sink) {
                for (int i = 0; i < blocks; ++i) {
                    char* const at = place(i);
                    std::copy(block.begin(), block.end(), at);
                    if (!sink(i, QByteArrayView(at, block.size())))
                        return encoding::PassResult::Stopped;
                }
                return encoding::PassResult::Done;
            }};
}

}  // namespace

// The blocks arrive in order on the builder's thread; the shown editor keeps
// its text until the result is adopted, which then reads exactly as the
// blocks did, line end and positions included.
TEST_F(ResultBuilderTest, ResultArrivesWholeOnlyWhenAdopted) {
    struct Case {
        const char* name;
        QByteArray block;
        int blocks;
        RichEdit::LineEnd lineEnd;
    };
    const Case cases[] = {
        {"many blocks with CR LF", "Gr\xc3\xbc\xc3\x9f"
                                   "e\r\n",
         20000, RichEdit::LineEnd::CrLf},
        {"no line end keeps the shown one's", "\xe2\x82\xac", 5000, RichEdit::LineEnd::Cr},
        {"nothing at all", "", 1, RichEdit::LineEnd::Cr},
        // A CR at a block's end and a LF at the next one's start are a pair.
        {"pairs cut between blocks", "\n\xc3\xa4x\r", 3000, RichEdit::LineEnd::Lf},
        {"a CR at the end of the first block", "ab\r", 3, RichEdit::LineEnd::Cr},
        {"a CR LF cut after the first block", "ab\r\ncd\r", 2, RichEdit::LineEnd::CrLf},
    };
    for (const Case& c : cases) {
        shown.setRawText("alt\rtext\r");
        QByteArray whole;
        for (int i = 0; i < c.blocks; ++i)
            whole += c.block;
        {
            const Repeating pass = repeating(c.block, c.blocks);
            encoding::PassWorker worker(pass.sizes, pass.pass, 1);
            encoding::ResultBuilder built(worker);
            while (!built.wait(5))
                QCoreApplication::processEvents();
            built.raiseFailure();
            EXPECT_EQ(worker.result(), encoding::PassResult::Done) << c.name;
            EXPECT_EQ(shown.rawText(), QByteArray("alt\rtext\r")) << c.name;
            built.adoptInto(shown);
        }
        EXPECT_EQ(shown.rawText(), whole) << c.name;
        EXPECT_EQ(shown.lineEnd(), c.lineEnd) << c.name;
        const QString text = QString::fromUtf8(whole);
        EXPECT_EQ(shown.Length(), text.size() + whole.count("\n") + whole.count("\r") - 2 * whole.count("\r\n"))
            << c.name;
        // A position near the end maps as a recount of the whole text does.
        if (text.size() > 10) {
            const qint64 byte = whole.size() - 5;
            QString before = QString::fromUtf8(whole.first(byte));
            before.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QChar('\r'), QChar('\n'))
                .replace(QChar('\n'), QStringLiteral("\r\n"));
            EXPECT_EQ(shown.codeFromByte(byte), before.size() - (whole[byte - 1] == '\r' && whole[byte] == '\n'))
                << c.name;
        }
        // The editor goes on as any other: typing adds to the text.
        shown.setSelStart(0);
        shown.setSelText(QStringLiteral("N"));
        EXPECT_EQ(shown.rawText(), "N" + whole) << c.name;
    }
}

// A result written in place by the workers, straight into the editor's
// room, reads as the pass made it, line ends and positions included.
TEST_F(ResultBuilderTest, ResultWrittenInPlaceReadsAsThePassMadeIt) {
    QByteArray plain;
    while (plain.size() < 3 * 256 * 1024)
        plain += "Gr\xc3\xbc\xc3\x9f"
                 "e\r\naus K\xc3\xb6ln \xe2\x82\xac\r\n";
    const QByteArray key = "Kennw\xf6r";
    QByteArray encoded;
    ASSERT_EQ(encoding::encodeText(plain, key, encoded, [] { return true; }), encoding::PassResult::Done);
    const QByteArrayView body = QByteArrayView(encoded).sliced(encoding::utf8Offset(encoded, encoding::writeHeader(key).size()));
    struct Case {
        const char* name;
        encoding::PassWorker::SharedSizes sizes;
        encoding::PassWorker::PlacedPass pass;
        QByteArray whole;
    };
    const Case cases[] = {
        {"encoded",
         [&](encoding::Share share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
             return encoding::encodedBlocks(plain, key, share, sized, goOn);
         },
         [&](encoding::Share share, const encoding::Place& place, const encoding::NumberedSink& sink) {
             return encoding::encodeText(plain, key, share, place, sink);
         },
         encoded},
        {"decoded",
         [&](encoding::Share share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
             return encoding::decodedBlocks(body, key, share, sized, goOn);
         },
         [&](encoding::Share share, const encoding::Place& place, const encoding::NumberedSink& sink) {
             return encoding::decodeBody(body, key, share, place, sink);
         },
         plain},
    };
    for (const Case& c : cases) {
        shown.setRawText("alt\rtext\r");
        {
            encoding::PassWorker worker(c.sizes, c.pass, 3);
            encoding::ResultBuilder built(worker);
            while (!built.wait(5))
                QCoreApplication::processEvents();
            built.raiseFailure();
            EXPECT_EQ(worker.result(), encoding::PassResult::Done) << c.name;
            built.adoptInto(shown);
        }
        EXPECT_TRUE(shown.rawText() == c.whole) << c.name;
        // The same as an editor given the whole text at once.
        RichEdit whole;
        whole.setRawText(c.whole);
        EXPECT_EQ(shown.lines(), whole.lines()) << c.name;
        EXPECT_EQ(shown.Length(), whole.Length()) << c.name;
        for (const qint64 byte : {qint64(1), c.whole.size() / 2, c.whole.size() - 7})
            EXPECT_EQ(shown.codeFromByte(byte), whole.codeFromByte(byte)) << c.name << " at " << byte;
    }
}

// A builder given up while it still reserves or loads (a Cancel) leaves the
// shown editor alone and stops the pass.
TEST_F(ResultBuilderTest, GivenUpLeavesTheShownEditorAlone) {
    shown.setRawText("bleibt");
    for (const int blocks : {1, 1000000}) {
        const Repeating pass = repeating("weg weg weg", blocks);
        encoding::PassWorker worker(pass.sizes, pass.pass, 1);
        {
            encoding::ResultBuilder built(worker);
        }
        EXPECT_EQ(shown.rawText(), QByteArray("bleibt"));
    }
}

// A Cancel gives the builder up at any moment of the pass, and the pass must
// stop before the result goes: a worker held at a chosen count or block sees
// the stop instead of going on to the pass's end, and no worker touches the
// result once the builder is gone. Rounds without a hold give it up after
// waits of every length, on one to four workers.
TEST_F(ResultBuilderTest, GivenUpAtAnyMomentStopsThePassBeforeTheResultGoes) {
    QByteArray plain;
    while (plain.size() < 4 * 1024 * 1024)
        plain += "Gr\xc3\xbc\xc3\x9f"
                 "e aus K\xc3\xb6ln \xe2\x82\xac\r\n";
    const QByteArray key = "Kennw\xf6r";
    using Clock = std::chrono::steady_clock;
    enum Moment { Counting, Writing, Anytime };
    const char* const names[] = {"counting", "writing", "anytime"};
    std::atomic<int> touchedAfterGone{0};
    for (int round = 0; round < 96; ++round) {
        const Moment moment = Moment(round % 3);
        const int workers = 1 + round / 3 % 4;
        const int at = round / 12;
        SCOPED_TRACE(QStringLiteral("round %1: %2 at %3 on %4 workers")
                         .arg(round)
                         .arg(QLatin1String(names[moment]))
                         .arg(at)
                         .arg(workers)
                         .toStdString());
        std::atomic<int> counts{0};
        std::atomic<bool> claimed{false}, held{false}, givenUp{false}, gone{false}, wentOn{false};
        std::atomic<Clock::rep> givenUpAt{0};
        // The worker at the chosen moment waits there until the stop reaches
        // it; one that the give-up leaves going is a failure.
        const auto holdWhile = [&](const std::function<bool()>& going) {
            held = true;
            while (going()) {
                // The time is read after the flag: set before it, it is then
                // the give-up's own, never the zero it held before.
                if (givenUp) {
                    const Clock::time_point since{Clock::duration(givenUpAt.load())};
                    if (Clock::now() - since > std::chrono::seconds(5)) {
                        wentOn = true;
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        };
        {
            encoding::PassWorker worker(
                [&](encoding::Share share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
                    return encoding::encodedBlocks(plain, key, share, sized, [&] {
                        if (moment == Counting && counts++ == at && !claimed.exchange(true))
                            holdWhile(goOn);
                        return goOn();
                    });
                },
                [&](encoding::Share share, const encoding::Place& place, const encoding::NumberedSink& sink) {
                    return encoding::encodeText(
                        plain, key, share,
                        [&](qsizetype number) {
                            if (gone)
                                ++touchedAfterGone;
                            return place(number);
                        },
                        [&](qsizetype number, QByteArrayView block) {
                            if (gone)
                                ++touchedAfterGone;
                            if (moment == Writing && number == at && !claimed.exchange(true)) {
                                bool handed = true;
                                holdWhile([&] { return handed = sink(number, block); });
                                return handed;
                            }
                            return sink(number, block);
                        });
                },
                workers);
            {
                encoding::ResultBuilder built(worker);
                if (moment == Anytime) {
                    std::this_thread::sleep_for(std::chrono::microseconds(round * 797 % 24000));
                } else {
                    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
                    while (!held && Clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                    ASSERT_TRUE(held);
                }
                givenUpAt = Clock::now().time_since_epoch().count();
                givenUp = true;
            }
            gone = true;
            EXPECT_FALSE(wentOn);
            if (moment != Anytime) {
                EXPECT_EQ(worker.result(), encoding::PassResult::Stopped);
            }
        }
        // A pass that does not stop costs seconds a round: one tells enough.
        if (HasFailure())
            break;
    }
    EXPECT_EQ(touchedAfterGone.load(), 0);
}
