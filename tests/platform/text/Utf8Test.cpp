#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace utf8 = platform::utf8;

namespace {

struct Case {
    const char* name;
    std::string_view bytes;
    // The strict reading: the well-formed length (0: not UTF-8) and its code.
    int strictLength;
    char32_t strictCode;
    // The editor's lenient reading: bytes taken, code, whether whole.
    int lenientBytes;
    char32_t lenientCode;
    bool lenientValid;
};

// Each case starts with a byte of 0x80 or more, as both readings expect.
const Case Cases[] = {
    {"two bytes", "\xC3\xA4", 2, U'ä', 2, U'ä', true},
    {"three bytes", "\xE2\x82\xAC", 3, U'€', 3, U'€', true},
    {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600', 4, U'\U0001F600', true},
    {"highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', 4, U'\U0010FFFF', true},
    {"two bytes cut by the end", "\xC3", 0, 0, 1, 0x03, false},
    {"four bytes cut by the end", "\xF0\x9F\x98", 0, 0, 3, 0x7D8, false},
    {"cut by ASCII", "\xE2\x82" "a", 0, 0, 2, 0x82, false},
    {"overlong two bytes", "\xC0\xAF", 0, 0, 2, 0x2F, true},
    {"overlong three bytes", "\xE0\x80\xAF", 0, 0, 3, 0x2F, true},
    {"lone high surrogate", "\xED\xA0\x80", 0, 0, 3, 0xD800, true},
    {"lone low surrogate", "\xED\xBF\xBF", 0, 0, 3, 0xDFFF, true},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 4, 0x110000, false},
    {"lead byte F5", "\xF5\x80\x80\x80", 0, 0, 4, 0x140000, false},
};

TEST(Utf8Test, StrictAndLenientReadingsOfOneSequence) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const auto* end = p + c.bytes.size();
        char32_t code = 0;
        EXPECT_EQ(utf8::sequenceLength(p, end), c.strictLength);
        EXPECT_EQ(utf8::decode(p, end, &code), c.strictLength);
        EXPECT_EQ(code, c.strictCode);

        const utf8::Lenient read = utf8::readLenient([&](size_t i) { return p[i]; }, size_t(0), c.bytes.size());
        EXPECT_EQ(read.bytes, c.lenientBytes);
        EXPECT_EQ(read.valid, c.lenientValid);
        EXPECT_EQ(read.code, c.lenientCode);
    }
}

TEST(Utf8Test, LengthsAByteAnnounces) {
    const struct {
        unsigned char byte;
        int strict;
        int lenient;
    } cases[] = {
        {0x41, 0, 1}, {0x80, 0, 1}, {0xBF, 0, 1}, {0xC0, 0, 2}, {0xC1, 0, 2}, {0xC2, 2, 2}, {0xDF, 2, 2},
        {0xE0, 3, 3}, {0xEF, 3, 3}, {0xF0, 4, 4}, {0xF4, 4, 4}, {0xF5, 0, 4}, {0xFF, 0, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::leadLength(c.byte), c.strict) << int(c.byte);
        EXPECT_EQ(utf8::lenientLength(c.byte), c.lenient) << int(c.byte);
        EXPECT_EQ(utf8::isContinuation(c.byte), c.byte >= 0x80 && c.byte < 0xC0) << int(c.byte);
    }
}

TEST(Utf8Test, EightAsciiLooksAtExactlyEightBytes) {
    const struct {
        std::string_view bytes;
        bool ascii;
    } cases[] = {
        {"abcdefgh", true},
        {"abcdefg\x80", false},
        {"\xC3\xA4" "bcdefg", false},
        {"abcdefgh\xFF", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8::eightAscii(c.bytes.data()), c.ascii) << c.bytes;
}

}  // namespace
