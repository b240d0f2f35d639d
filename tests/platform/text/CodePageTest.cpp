#include "platform/text/CodePage.h"

#include "support/LogicTest.h"

#include <QByteArray>
#include <QString>

namespace codepage = platform::codepage;

namespace {

class CodePageTest : public LogicTest {};

QByteArray allBytes() {
    QByteArray bytes;
    for (int code = 0; code < 256; ++code)
        bytes.append(char(code));
    return bytes;
}

TEST_F(CodePageTest, EveryByteRoundTripsThroughBothConversions) {
    for (int code = 0; code < 256; ++code) {
        const QChar ch = codepage::charFromCode(code);
        EXPECT_EQ(codepage::codeOf(ch), code) << code;
        EXPECT_EQ(codepage::ansiCode(ch), code) << code;
    }

    const QByteArray bytes = allBytes();
    const QString text = codepage::toUnicode(bytes);
    ASSERT_EQ(text.size(), 256);
    bool lossless = false;
    EXPECT_EQ(codepage::fromUnicode(text, &lossless), bytes);
    EXPECT_TRUE(lossless);

    // The byte-level path agrees with the character path.
    const QByteArray utf8 = codepage::toUtf8(bytes);
    EXPECT_EQ(utf8, text.toUtf8());
    QByteArray back;
    ASSERT_TRUE(codepage::fromUtf8(utf8, &back));
    EXPECT_EQ(back, bytes);
}

TEST_F(CodePageTest, KnownCharactersHaveTheirCodes) {
    const struct {
        char16_t unicode;
        int code;
    } cases[] = {
        {u'€', 0x80}, {u'‚', 0x82}, {u'…', 0x85}, {u'Š', 0x8A}, {u'“', 0x93},
        {u'”', 0x94}, {u'–', 0x96}, {u'™', 0x99}, {u'Ÿ', 0x9F}, {u'ä', 0xE4},
        {u'Ä', 0xC4}, {u'ß', 0xDF}, {u'ÿ', 0xFF}, {u'A', 0x41}, {0x00A0, 0xA0},
        // The five bytes Windows-1252 leaves free keep their own control characters.
        {0x0081, 0x81}, {0x008D, 0x8D}, {0x008F, 0x8F}, {0x0090, 0x90}, {0x009D, 0x9D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codepage::codeOf(QChar(c.unicode)), c.code) << c.code;
        EXPECT_EQ(codepage::charFromCode(c.code), QChar(c.unicode)) << c.code;
    }
    EXPECT_EQ(codepage::fromUnicode(QStringLiteral("Grüße 5 €")), QByteArray("Gr\xFC\xDF" "e 5 \x80"));
}

TEST_F(CodePageTest, CharactersOutsideBecomeQuestionMarks) {
    // U+0080 is not in the code page: byte 0x80 is the euro sign.
    const char16_t outside[] = {0x2192, 0x0080, 0x009F, 0x0100, 0x4E2D, 0xFFFD};
    for (const char16_t u : outside) {
        EXPECT_EQ(codepage::codeOf(QChar(u)), -1) << int(u);
        EXPECT_EQ(codepage::ansiCode(QChar(u)), 63) << int(u);
    }

    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("a→b"), "a?b"},
        {QStringLiteral("x😀y"), "x?y"},  // one character, one "?"
        {QStringLiteral("\u0080"), "?"},
    };
    for (const auto& c : cases) {
        bool lossless = true;
        EXPECT_EQ(codepage::fromUnicode(c.text, &lossless), c.bytes) << c.text.toStdString();
        EXPECT_FALSE(lossless);

        QByteArray out("stale");
        EXPECT_FALSE(codepage::fromUtf8(c.text.toUtf8(), &out)) << c.text.toStdString();
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST_F(CodePageTest, MalformedUtf8IsRefused) {
    const QByteArray cases[] = {
        "a\xC3",             // cut short
        "\xC0\xAE",          // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\x80",              // lone continuation
    };
    for (const QByteArray& bytes : cases) {
        QByteArray out;
        EXPECT_FALSE(codepage::fromUtf8(bytes, &out)) << bytes.toHex().toStdString();
    }
}

TEST_F(CodePageTest, OutOfRangeCodesHaveNoCharacter) {
    EXPECT_TRUE(codepage::charFromCode(-1).isNull());
    EXPECT_TRUE(codepage::charFromCode(256).isNull());
}

}  // namespace
