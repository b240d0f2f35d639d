#include "platform/editor/PositionIndex.h"

#include "platform/text/Utf8.h"

#include <QByteArray>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// What counting gathers before the UTF-16 units can be worked out.
struct Tally {
    ByteCounts counts;
    qint64 continuationBytes = 0;
    qint64 fourByteLeads = 0;
    bool afterCr = false;

    // One byte at a time: what the vector loop leaves, or all without one.
    void addBytes(const char* data, qint64 from, qint64 to) {
        for (qint64 i = from; i < to; ++i) {
            const unsigned char b = static_cast<unsigned char>(data[i]);
            continuationBytes += (b & 0xC0) == 0x80;
            fourByteLeads += b >= 0xF0;
            counts.cr += b == '\r';
            counts.lf += b == '\n';
            counts.pairs += afterCr && b == '\n';
            afterCr = b == '\r';
        }
    }

    ByteCounts total(qint64 size) {
        counts.units = size - continuationBytes + fourByteLeads;
        return counts;
    }
};

// Units of counted bytes in the CR LF text: a lone CR or LF reads as CR LF
// and counts twice, a CR or LF of a pair once. A pair may reach over the
// ends, to the bytes before and after.
qint64 codeUnits(const ByteCounts& c, char before, char first, char last, char after) {
    return c.units + c.cr + c.lf - 2 * c.pairs - (before == '\r' && first == '\n')
           - (last == '\r' && after == '\n');
}

// The units a CR counts with `next` after it, a LF with `previous` before it.
int crUnits(char next) { return next == '\n' ? 1 : 2; }
int lfUnits(char previous) { return previous == '\r' ? 1 : 2; }

bool isContinuation(char c) { return utf8::isContinuation(static_cast<unsigned char>(c)); }

// A stretch of the buffer: a pointer into it where it lies on one side of
// the gap, else a copy (the gap is never moved, so the next key typed costs
// nothing extra).
struct Piece {
    const char* data = nullptr;
    qint64 size = 0;
    QByteArray copy;
};

Piece piece(const BufferStretches& buffer, qint64 from, qint64 to) {
    Piece s;
    s.size = std::max<qint64>(0, to - from);
    if (s.size == 0)
        return s;
    const qint64 gap = qint64(buffer.before.size());
    if (to <= gap) {
        s.data = buffer.before.data() + from;
        return s;
    }
    if (from >= gap) {
        s.data = buffer.after.data() + (from - gap);
        return s;
    }
    s.copy.reserve(s.size);
    s.copy.append(buffer.before.data() + from, gap - from);
    s.copy.append(buffer.after.data(), to - gap);
    s.data = s.copy.constData();
    return s;
}

}  // namespace

char BufferStretches::at(qint64 position) const {
    const qint64 gap = qint64(before.size());
    if (position < 0 || position >= size())
        return 0;
    return position < gap ? before[size_t(position)] : after[size_t(position - gap)];
}

#if defined(__SSE2__)

// Counts sixteen bytes at a time with a counter per byte, summed up before
// it can overflow: a 100 MB text takes a few tens of milliseconds.
ByteCounts countBytes(const char* data, qint64 size) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i topTwo = _mm_set1_epi8(char(0xC0));
    const __m128i continuation = _mm_set1_epi8(char(0x80));
    const __m128i topFour = _mm_set1_epi8(char(0xF0));
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return qint64(_mm_cvtsi128_si64(halves)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    Tally tally;
    ByteCounts& counts = tally.counts;
    qint64 i = 0;
    while (i + 16 <= size) {
        __m128i continuationLanes = zero;
        __m128i fourByteLanes = zero;
        __m128i crLanes = zero;
        __m128i lfLanes = zero;
        __m128i pairLanes = zero;
        const qint64 stop = std::min(size, i + 255 * 16);
        for (; i + 16 <= stop; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i isCr = _mm_cmpeq_epi8(v, cr);
            const __m128i isLf = _mm_cmpeq_epi8(v, lf);
            // A match is -1 in its lane, so subtracting counts it.
            continuationLanes = _mm_sub_epi8(continuationLanes, _mm_cmpeq_epi8(_mm_and_si128(v, topTwo), continuation));
            fourByteLanes = _mm_sub_epi8(fourByteLanes, _mm_cmpeq_epi8(_mm_and_si128(v, topFour), topFour));
            crLanes = _mm_sub_epi8(crLanes, isCr);
            lfLanes = _mm_sub_epi8(lfLanes, isLf);
            pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(isCr, _mm_srli_si128(isLf, 1)));
            counts.pairs += tally.afterCr && data[i] == '\n';
            tally.afterCr = data[i + 15] == '\r';
        }
        tally.continuationBytes += sum(continuationLanes);
        tally.fourByteLeads += sum(fourByteLanes);
        counts.cr += sum(crLanes);
        counts.lf += sum(lfLanes);
        counts.pairs += sum(pairLanes);
    }
    tally.addBytes(data, i, size);
    return tally.total(size);
}

#else

ByteCounts countBytes(const char* data, qint64 size) {
    Tally tally;
    tally.addBytes(data, 0, size);
    return tally.total(size);
}

#endif

// A mapping costs a search among the marks and a count over a few kilobytes,
// whatever the size of the text and the length of its lines: a position is
// counted from the mark before it, and an edit moves the marks after it by
// what it adds or takes.

qint64 PositionIndex::codeOfBytes(const BufferStretches& buffer, qint64 from, qint64 to) const {
    if (to <= from)
        return 0;
    const Piece s = piece(buffer, from, to);
    return codeUnits(countBytes(s.data, s.size), buffer.at(from - 1), s.data[0], s.data[s.size - 1], buffer.at(to));
}

void PositionIndex::build(std::string_view text) {
    const char* data = text.data();
    const qint64 size = qint64(text.size());
    markByte_.assign(1, 0);
    markCode_.assign(1, 0);
    units_ = crs_ = lfs_ = 0;
    qint64 code = 0;
    for (qint64 from = 0; from < size;) {
        qint64 to = std::min(size, from + MarkSpacing);
        while (to < size && isContinuation(data[to]))
            ++to;
        const ByteCounts counts = countBytes(data + from, to - from);
        units_ += counts.units;
        crs_ += counts.cr;
        lfs_ += counts.lf;
        code += codeUnits(counts, from > 0 ? data[from - 1] : 0, data[from], data[to - 1], to < size ? data[to] : 0);
        if (to < size) {
            markByte_.push_back(to);
            markCode_.push_back(code);
        }
        from = to;
    }
}

PositionIndex::CountedPiece PositionIndex::count(std::string_view piece) {
    const char* data = piece.data();
    const qint64 size = qint64(piece.size());
    CountedPiece counted;
    counted.size = size;
    if (size == 0)
        return counted;
    counted.first = data[0];
    counted.last = data[size - 1];
    for (qint64 from = 0; from < size;) {
        qint64 to = std::min(size, from + MarkSpacing);
        while (to < size && isContinuation(data[to]))
            ++to;
        const ByteCounts counts = countBytes(data + from, to - from);
        counted.units += counts.units;
        counted.crs += counts.cr;
        counted.lfs += counts.lf;
        counted.ends.push_back(to);
        counted.codes.push_back(
            codeUnits(counts, from > 0 ? data[from - 1] : 0, data[from], data[to - 1], to < size ? data[to] : 0));
        from = to;
    }
    return counted;
}

void PositionIndex::append(const CountedPiece& piece) {
    if (piece.size == 0)
        return;
    // A CR that ended the text so far and a LF that starts the piece make a
    // pair: each counted as lone, both now count one unit less.
    const qint64 pair = appendedLast_ == '\r' && piece.first == '\n' ? 1 : 0;
    qint64 code = appendedCode_ - pair;
    if (appendedBytes_ > 0) {
        markByte_.push_back(appendedBytes_);
        markCode_.push_back(code);
    }
    for (size_t k = 0; k < piece.codes.size(); ++k) {
        code += piece.codes[k] - (k == 0 ? pair : 0);
        if (k + 1 < piece.codes.size()) {
            markByte_.push_back(appendedBytes_ + piece.ends[k]);
            markCode_.push_back(code);
        }
    }
    units_ += piece.units;
    crs_ += piece.crs;
    lfs_ += piece.lfs;
    appendedBytes_ += piece.size;
    appendedCode_ = code;
    appendedLast_ = piece.last;
}

// Adds marks inside the stretch that begins at mark k, once edits have made it
// much longer than the spacing.
void PositionIndex::splitLongStretch(const BufferStretches& buffer, size_t k) {
    const qint64 length = buffer.size();
    const qint64 end = k + 1 < markByte_.size() ? markByte_[k + 1] : length;
    if (end - markByte_[k] <= 4 * MarkSpacing)
        return;
    std::vector<qint64> bytes;
    std::vector<qint64> codes;
    qint64 code = markCode_[k];
    for (qint64 from = markByte_[k];;) {
        qint64 to = from + MarkSpacing;
        while (to < end && isContinuation(buffer.at(to)))
            ++to;
        if (to >= end - MarkSpacing / 2)
            break;
        code += codeOfBytes(buffer, from, to);
        bytes.push_back(to);
        codes.push_back(code);
        from = to;
    }
    markByte_.insert(markByte_.begin() + qsizetype(k) + 1, bytes.begin(), bytes.end());
    markCode_.insert(markCode_.begin() + qsizetype(k) + 1, codes.begin(), codes.end());
}

void PositionIndex::takeBytes(const BufferStretches& buffer, qint64 position, qint64 length) {
    const Piece added = piece(buffer, position, position + length);
    const ByteCounts counts = countBytes(added.data, added.size);
    units_ += counts.units;
    crs_ += counts.cr;
    lfs_ += counts.lf;

    const char before = buffer.at(position - 1);
    const char after = buffer.at(position + length);
    const char first = added.data[0];
    const char last = added.data[added.size - 1];
    // A CR before the text and a LF after it may have lost or found a partner.
    const qint64 beforeChange = before == '\r' ? crUnits(first) - crUnits(after) : 0;
    const qint64 afterChange = after == '\n' ? lfUnits(last) - lfUnits(before) : 0;
    const qint64 addedUnits = codeUnits(counts, before, first, last, after);

    auto moved = std::upper_bound(markByte_.begin(), markByte_.end(), position);
    const size_t k = size_t(moved - markByte_.begin());
    markCode_[k - 1] += markByte_[k - 1] == position ? beforeChange : 0;
    for (size_t j = k; j < markByte_.size(); ++j) {
        markByte_[j] += length;
        markCode_[j] += beforeChange + addedUnits + afterChange;
    }
    splitLongStretch(buffer, k - 1);
}

void PositionIndex::forgetBytes(const BufferStretches& buffer, qint64 position, qint64 length) {
    const qint64 end = position + length;
    const Piece gone = piece(buffer, position, end);
    const ByteCounts counts = countBytes(gone.data, gone.size);
    units_ -= counts.units;
    crs_ -= counts.cr;
    lfs_ -= counts.lf;

    const char before = buffer.at(position - 1);
    const char after = buffer.at(end);
    const char first = gone.data[0];
    const char last = gone.data[gone.size - 1];
    const qint64 beforeChange = before == '\r' ? crUnits(after) - crUnits(first) : 0;
    const qint64 afterChange = after == '\n' ? lfUnits(before) - lfUnits(last) : 0;
    const qint64 removed = codeUnits(counts, before, first, last, after);

    auto firstGone = std::upper_bound(markByte_.begin(), markByte_.end(), position);
    auto firstKept = std::upper_bound(firstGone, markByte_.end(), end);
    const size_t k = size_t(firstGone - markByte_.begin());
    markCode_[k - 1] += markByte_[k - 1] == position ? beforeChange : 0;
    const qsizetype dropped = firstKept - firstGone;
    markByte_.erase(firstGone, firstKept);
    markCode_.erase(markCode_.begin() + qsizetype(k), markCode_.begin() + qsizetype(k) + dropped);
    for (size_t j = k; j < markByte_.size(); ++j) {
        markByte_[j] -= length;
        markCode_[j] += beforeChange - removed + afterChange;
    }
}

qint64 PositionIndex::codeFromByte(const BufferStretches& buffer, qint64 byte) const {
    byte = std::clamp<qint64>(byte, 0, buffer.size());
    const size_t k = size_t(std::upper_bound(markByte_.begin(), markByte_.end(), byte) - markByte_.begin()) - 1;
    return markCode_[k] + codeOfBytes(buffer, markByte_[k], byte);
}

qint64 PositionIndex::byteFromCode(const BufferStretches& buffer, qint64 code, qint64 codeLength, Round round) const {
    if (code <= 0)
        return 0;
    const qint64 length = buffer.size();
    if (code >= codeLength)
        return length;
    const size_t k = size_t(std::upper_bound(markCode_.begin(), markCode_.end(), code) - markCode_.begin()) - 1;
    const qint64 from = markByte_[k];
    const qint64 to = k + 1 < markByte_.size() ? markByte_[k + 1] : length;
    const Piece stretch = piece(buffer, from, to);
    const char* p = stretch.data;
    const char before = buffer.at(from - 1);
    const char after = buffer.at(to);

    auto roundedInPair = [&](qint64 i) {
        return round == Round::Up ? from + i + 1 : from + i - 1;
    };
    qint64 units = markCode_[k];
    for (qint64 i = 0; i < stretch.size;) {
        const char c = p[i];
        if (units == code) {
            const char previous = i > 0 ? p[i - 1] : before;
            return c == '\n' && previous == '\r' ? roundedInPair(i) : from + i;
        }
        const int bytes = int(std::min<qint64>(utf8::lenientLength(static_cast<unsigned char>(c)), stretch.size - i));
        int width = bytes == 4 ? 2 : 1;
        if (c == '\r')
            width = crUnits(i + 1 < stretch.size ? p[i + 1] : after);
        else if (c == '\n')
            width = lfUnits(i > 0 ? p[i - 1] : before);
        if (units + width > code)
            return from + (round == Round::Up ? i + bytes : i);
        units += width;
        i += bytes;
    }
    return after == '\n' && stretch.size > 0 && p[stretch.size - 1] == '\r' ? roundedInPair(stretch.size) : to;
}

}  // namespace platform
