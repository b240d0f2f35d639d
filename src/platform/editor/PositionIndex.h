#pragma once

#include <QtGlobal>

#include <string_view>
#include <vector>

// Where a byte of the editor's UTF-8 buffer lies in the text as the windows
// see it (UTF-16 units, every line end read as CR LF), and back. The index
// keeps marks about every MarkSpacing bytes and the buffer's counts, and is
// told of every insertion and deletion; it reads the bytes themselves
// through the buffer's two stretches, so it needs no widget.
//
// The code position of a byte is the sum of the units of the bytes before it:
// a continuation byte 0, a four-byte lead 2 (a surrogate pair), a lone CR or
// LF 2 (it reads as CR LF), a CR or LF of a pair 1, any other byte 1.
namespace platform {

// A buffer's bytes in place, as the two stretches on either side of its gap.
struct BufferStretches {
    std::string_view before;
    std::string_view after;

    qint64 size() const { return qint64(before.size() + after.size()); }
    // The byte at `position`; outside the buffer, 0.
    char at(qint64 position) const;
};

struct ByteCounts {
    qint64 units = 0;  // UTF-16 units the bytes decode to
    qint64 cr = 0;
    qint64 lf = 0;
    qint64 pairs = 0;  // CR LF pairs
};

ByteCounts countBytes(const char* data, qint64 size);

class PositionIndex {
public:
    enum class Round { Down, Up };

    // A position is never counted from further away than a few of these.
    static constexpr qint64 MarkSpacing = 16 * 1024;

    // Counts and marks for a whole new text.
    void build(std::string_view text);

    // A piece of a text, whole characters, counted on any thread; `append`
    // puts it after the pieces appended so far, so that a text arriving
    // piece by piece is indexed without a second look at its bytes. The
    // ends of a piece count as the ends of a text until the next one comes.
    struct CountedPiece {
        qint64 size = 0;
        char first = 0;
        char last = 0;
        qint64 units = 0;
        qint64 crs = 0;
        qint64 lfs = 0;
        // Where the piece's stretches end (the last one at its end), and the
        // code units of each.
        std::vector<qint64> ends;
        std::vector<qint64> codes;
    };
    static CountedPiece count(std::string_view piece);
    // Only on an index that appending alone has filled.
    void append(const CountedPiece& piece);
    // After the buffer took `length` bytes at `position`.
    void takeBytes(const BufferStretches& buffer, qint64 position, qint64 length);
    // Before the buffer lets go of `length` bytes at `position`.
    void forgetBytes(const BufferStretches& buffer, qint64 position, qint64 length);

    // Between the CR and the LF of a pair both give the same code position.
    qint64 codeFromByte(const BufferStretches& buffer, qint64 byte) const;
    // A code position inside a character's units (a surrogate pair, the
    // CR LF a lone line end reads as, a real CR LF) goes to its start or end.
    // `codeLength` is the length of the whole code text.
    qint64 byteFromCode(const BufferStretches& buffer, qint64 code, qint64 codeLength, Round round) const;

    // UTF-16 units, CR bytes and LF bytes of the buffer.
    qint64 units() const { return units_; }
    qint64 crs() const { return crs_; }
    qint64 lfs() const { return lfs_; }

private:
    qint64 codeOfBytes(const BufferStretches& buffer, qint64 from, qint64 to) const;
    void splitLongStretch(const BufferStretches& buffer, size_t k);

    qint64 units_ = 0;
    qint64 crs_ = 0;
    qint64 lfs_ = 0;
    // The appended text's bytes, its code length and its last byte.
    qint64 appendedBytes_ = 0;
    qint64 appendedCode_ = 0;
    char appendedLast_ = 0;
    // Byte positions and their code positions; the first mark is byte 0.
    std::vector<qint64> markByte_{0};
    std::vector<qint64> markCode_{0};
};

}  // namespace platform
