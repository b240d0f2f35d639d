#include "platform/editor/PositionIndex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using platform::BufferStretches;
using platform::PositionIndex;

namespace {

constexpr qint64 Spacing = PositionIndex::MarkSpacing;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code position of every byte (and of the end), counted from scratch.
std::vector<qint64> recount(const std::string& text) {
    const size_t n = text.size();
    std::vector<qint64> codes(n + 1);
    qint64 code = 0;
    for (size_t i = 0; i < n; ++i) {
        codes[i] = code;
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\r')
            code += i + 1 < n && text[i + 1] == '\n' ? 1 : 2;
        else if (b == '\n')
            code += i > 0 && text[i - 1] == '\r' ? 1 : 2;
        else if (b >= 0xF0)
            code += 2;
        else if (!isContinuation(char(b)))
            code += 1;
    }
    codes[n] = code;
    return codes;
}

// Where a code position may land: a character's start or the end, never
// between the CR and the LF of a pair.
bool isStop(const std::string& text, size_t i) {
    if (i == text.size())
        return true;
    return !isContinuation(text[i]) && !(text[i] == '\n' && i > 0 && text[i - 1] == '\r');
}

enum class Gap { AtEdit, AtMiddle };

// The buffer as the editor holds it: two separate blocks either side of a
// gap, so a read that runs over the gap as if it were not there shows.
struct Buffer {
    std::string before;
    std::string after;

    void place(const std::string& text, qint64 gap) {
        gap = std::clamp<qint64>(gap, 0, qint64(text.size()));
        before = text.substr(0, size_t(gap));
        after = text.substr(size_t(gap));
    }
    BufferStretches view() const { return {before, after}; }
};

struct Edit {
    qint64 position;  // negative: from the end
    qint64 removed;
    std::string inserted;
};

struct Case {
    const char* name;
    std::string text;
    std::vector<Edit> edits;
};

std::string repeated(const std::string& part, qint64 bytes) {
    std::string out;
    while (qint64(out.size()) < bytes)
        out += part;
    return out;
}

// Mixed text: ASCII, two-, three- and four-byte characters, CR LF pairs,
// lone CRs and LFs, and an LF CR that is no pair.
const std::string Mixed = "ab ä€😀\r\nxy\rz\n\n\rq";

qint64 charStart(const std::string& text, qint64 position) {
    position = std::clamp<qint64>(position, 0, qint64(text.size()));
    while (position > 0 && position < qint64(text.size()) && isContinuation(text[size_t(position)]))
        --position;
    return position;
}

std::vector<Case> cases() {
    const std::string longMixed = repeated(Mixed, 5 * Spacing);
    return {
        {"typing into an empty text", "", {{0, 0, "a"}, {-1, 0, "ä"}, {-1, 0, "€"}, {-1, 0, "😀"}, {-1, 0, "\r"}, {-1, 0, "\n"}, {-1, 0, "\n"}}},
        {"insert at start, middle and end", "ab\r\ncd", {{0, 0, "X"}, {3, 0, "Y€"}, {-1, 0, "Z\r"}}},
        {"insert between CR and LF splits the pair", "a\r\nb", {{2, 0, "x"}, {2, 1, ""}}},
        {"insert LF after a lone CR makes a pair", "\r", {{1, 0, "\n"}, {0, 0, "\r"}, {1, 0, "\n"}}},
        {"insert CR before a lone LF makes a pair", "a\nb", {{1, 0, "\r"}, {0, 0, "\n"}}},
        {"delete the CR of a pair", "a\r\nb", {{1, 1, ""}}},
        {"delete the LF of a pair", "a\r\nb", {{2, 1, ""}}},
        {"delete between a CR and a LF joins them", "\rxy\n", {{1, 2, ""}}},
        {"delete a whole pair", "a\r\n\r\nb", {{1, 2, ""}, {1, 2, ""}}},
        {"replace across multi-byte characters", "xä€😀y", {{1, 9, "😀ä"}, {0, 1, ""}, {-1, 0, "€"}}},
        {"delete everything", Mixed, {{0, qint64(Mixed.size()), ""}}},
        {"edits at and around marks", longMixed,
         {{Spacing, 0, "\r"}, {Spacing - 1, 3, ""}, {2 * Spacing, 0, "\n"}, {-1, 0, "\r"}, {3 * Spacing + 5, Spacing, "ä"}}},
        {"a long insertion gets marks of its own", "ab\r\ncd",
         {{3, 0, repeated(Mixed, 6 * Spacing)}, {Spacing, 0, "€"}, {5 * Spacing, 1, ""}}},
        {"a long deletion drops the marks inside it", longMixed, {{100, 4 * Spacing, ""}, {50, 0, "\n"}}},
    };
}

void expectMatches(const PositionIndex& index, const Buffer& buffer, const std::string& text, qint64 edited) {
    const std::vector<qint64> codes = recount(text);
    const qint64 n = qint64(text.size());

    qint64 units = 0;
    qint64 crs = 0;
    qint64 lfs = 0;
    for (char c : text) {
        units += !isContinuation(c) + (static_cast<unsigned char>(c) >= 0xF0);
        crs += c == '\r';
        lfs += c == '\n';
    }
    EXPECT_EQ(index.units(), units);
    EXPECT_EQ(index.crs(), crs);
    EXPECT_EQ(index.lfs(), lfs);

    // Every byte of a short text; of a long one the ends, the edit's
    // neighbourhood, the places around marks and a spread in between.
    std::set<qint64> bytes;
    auto addAround = [&](qint64 centre, qint64 reach) {
        for (qint64 b = centre - reach; b <= centre + reach; ++b) {
            if (b >= 0 && b <= n)
                bytes.insert(b);
        }
    };
    if (n <= 512) {
        addAround(0, n);
    } else {
        addAround(0, 64);
        addAround(n, 64);
        addAround(edited, 64);
        for (qint64 mark = Spacing; mark < n; mark += Spacing)
            addAround(mark, 4);
        for (qint64 b = 0; b < n; b += 509)
            bytes.insert(b);
    }

    const BufferStretches view = buffer.view();
    const qint64 codeLength = codes[size_t(n)];
    for (qint64 b : bytes) {
        const qint64 code = codes[size_t(b)];
        ASSERT_EQ(index.codeFromByte(view, b), code) << "byte " << b;
        // Each code position and the one after it (inside a pair or a
        // two-unit character) rounds to the nearest stops either way.
        for (qint64 c : {code, code + 1}) {
            if (c > codeLength)
                continue;
            qint64 down = b;
            while (!isStop(text, size_t(down)))
                --down;
            for (qint64 j = b + 1; j <= n && codes[size_t(j)] <= c; ++j) {
                if (isStop(text, size_t(j)))
                    down = j;
            }
            qint64 up = down;
            while (!(isStop(text, size_t(up)) && codes[size_t(up)] >= c))
                ++up;
            ASSERT_EQ(index.byteFromCode(view, c, codeLength, PositionIndex::Round::Down), down) << "code " << c;
            ASSERT_EQ(index.byteFromCode(view, c, codeLength, PositionIndex::Round::Up), up) << "code " << c;
        }
    }
}

TEST(PositionIndexTest, AgreesWithARecountAfterEveryEdit) {
    for (const Case& test : cases()) {
        for (Gap gap : {Gap::AtEdit, Gap::AtMiddle}) {
            SCOPED_TRACE(std::string(test.name) + (gap == Gap::AtEdit ? ", gap at the edit" : ", gap in the middle"));
            std::string text = test.text;
            Buffer buffer;
            buffer.place(text, qint64(text.size()) / 2);
            PositionIndex index;
            index.build(text);
            expectMatches(index, buffer, text, 0);
            if (HasFatalFailure())
                return;

            for (const Edit& edit : test.edits) {
                const qint64 position = charStart(text, edit.position < 0 ? qint64(text.size()) + 1 + edit.position : edit.position);
                const qint64 end = charStart(text, position + edit.removed);
                auto placeGap = [&](qint64 atEdit) {
                    buffer.place(text, gap == Gap::AtEdit ? atEdit : qint64(text.size()) / 2);
                };
                if (end > position) {
                    placeGap(end);
                    index.forgetBytes(buffer.view(), position, end - position);
                    text.erase(size_t(position), size_t(end - position));
                }
                if (!edit.inserted.empty()) {
                    text.insert(size_t(position), edit.inserted);
                    placeGap(position + qint64(edit.inserted.size()));
                    index.takeBytes(buffer.view(), position, qint64(edit.inserted.size()));
                }
                placeGap(position);
                expectMatches(index, buffer, text, position);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// A text indexed piece by piece, as a result comes in blocks, answers as a
// recount of the whole does: pieces cut between the CR and the LF of a
// pair, single characters, pieces longer than the mark spacing.
TEST(PositionIndexTest, AppendedPiecesAgreeWithARecount) {
    const std::string longMixed = repeated(Mixed, 3 * Spacing + 7);
    struct Cut {
        const char* name;
        std::string text;
        std::vector<qint64> sizes;  // repeated until the text ends
    };
    const Cut cuts[] = {
        {"one piece", Mixed, {1000}},
        {"between CR and LF", "a\r\nb\r\r\n", {2, 1, 3, 1}},
        {"every character alone", Mixed, {1}},
        {"a lone CR at a piece's end", "x\r", {2}},
        {"long pieces over several marks", longMixed, {2 * Spacing + 3, 5, Spacing - 1}},
        {"short pieces over a long text", longMixed, {997, 13}},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        PositionIndex index;
        qint64 from = 0;
        for (size_t k = 0; from < qint64(cut.text.size()); ++k) {
            qint64 to = charStart(cut.text, from + cut.sizes[k % cut.sizes.size()]);
            if (to == from)
                to = charStart(cut.text, to + 4);
            index.append(PositionIndex::count(std::string_view(cut.text).substr(size_t(from), size_t(to - from))));
            from = to;
        }
        Buffer buffer;
        buffer.place(cut.text, qint64(cut.text.size()) / 2);
        expectMatches(index, buffer, cut.text, 0);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
