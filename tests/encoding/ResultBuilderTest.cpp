#include "encoding/ResultBuilder.h"

#include "platform/RichEdit.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

using platform::RichEdit;

class ResultBuilderTest : public TolvendiTest {
protected:
    RichEdit shown;
};

// Blocks that come before the worker has reserved the room wait and arrive
// in order; the shown editor keeps its text until the result is adopted,
// which then reads exactly as the blocks did, line end included.
TEST_F(ResultBuilderTest, ResultArrivesWholeOnlyWhenAdopted) {
    struct Case {
        const char* name;
        QByteArray block;
        int blocks;
        RichEdit::LineEnd lineEnd;
        // Room reserved at the start; by default exactly the result's size.
        qint64 room = -1;
    };
    const Case cases[] = {
        {"many blocks with CR LF", "Gr\xc3\xbc\xc3\x9f"
                                   "e\r\n",
         20000, RichEdit::LineEnd::CrLf},
        {"no line end keeps the shown one's", "\xe2\x82\xac", 5000, RichEdit::LineEnd::Cr},
        {"nothing at all", "", 1, RichEdit::LineEnd::Cr},
        // More than one look copies, so the queue is handed on in parts that
        // must not cut a character.
        {"parts cut between characters", "\xe2\x82\xac\xc3\xa4x", 1000000, RichEdit::LineEnd::Cr},
        // A result larger than its room gets more, however small the start.
        {"outgrowing the room", "Zeile \xe2\x82\xac\n", 400000, RichEdit::LineEnd::Lf, 16},
    };
    for (const Case& c : cases) {
        shown.setRawText("alt\rtext\r");
        QByteArray whole;
        {
            encoding::ResultBuilder built(shown, c.room >= 0 ? c.room : qint64(c.block.size()) * c.blocks);
            for (int i = 0; i < c.blocks; ++i) {
                built.take(c.block);
                whole += c.block;
            }
            EXPECT_EQ(shown.rawText(), QByteArray("alt\rtext\r")) << c.name;
            while (!built.finish())
                QCoreApplication::processEvents();
            EXPECT_EQ(shown.rawText(), QByteArray("alt\rtext\r")) << c.name;
            built.adoptInto(shown);
        }
        EXPECT_EQ(shown.rawText(), whole) << c.name;
        EXPECT_EQ(shown.lineEnd(), c.lineEnd) << c.name;
        EXPECT_EQ(shown.Length(), QString::fromUtf8(whole).size() + whole.count("\n") - whole.count("\r\n")) << c.name;
    }
}

// A builder given up while its worker still reserves (a Cancel) leaves the
// shown editor alone and its hidden editor to the worker's end.
TEST_F(ResultBuilderTest, GivenUpBeforeTheRoomIsReserved) {
    shown.setRawText("bleibt");
    for (int i = 0; i < 3; ++i) {
        encoding::ResultBuilder built(shown, 64 * 1024 * 1024);
        built.take("weg");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown.rawText(), QByteArray("bleibt"));
}
