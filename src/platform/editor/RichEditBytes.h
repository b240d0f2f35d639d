#pragma once

#include "platform/editor/RichEdit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What the editor's own files share about its buffer's bytes: the room left
// to type in, line ends, and what a text asks of memory.
namespace platform::richedit {

// Room left after a loaded text, so that the first keys typed do not make
// Scintilla move the whole buffer to a larger block.
inline constexpr qint64 MinimumSlack = 64 * 1024;
inline qint64 roomFor(qint64 size) { return std::max<qint64>(MinimumSlack, size / 64); }

// What Scintilla holds per byte of the longest line while it lays the line
// out (the characters, their styles and positions; measured about 6 with a
// 50 MB line), and per line for its line starts.
inline constexpr qint64 LayoutBytesPerByte = 8;
inline constexpr qint64 BytesPerLine = 16;

#if defined(__SSE2__)

// The first CR or LF from `p` on, or `end`.
inline const char* findLineEnd(const char* p, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits != 0)
            return p + __builtin_ctz(unsigned(hits));
    }
    return std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
}

#else

inline const char* findLineEnd(const char* p, const char* end) {
    return std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
}

#endif

inline std::optional<RichEdit::LineEnd> firstLineEnd(const char* data, qint64 size) {
    const char* end = data + size;
    const char* hit = findLineEnd(data, end);
    if (hit == end)
        return std::nullopt;
    if (*hit == '\n')
        return RichEdit::LineEnd::Lf;
    if (hit + 1 < end && hit[1] == '\n')
        return RichEdit::LineEnd::CrLf;
    return RichEdit::LineEnd::Cr;
}

inline int scintillaEolMode(RichEdit::LineEnd lineEnd) {
    switch (lineEnd) {
    case RichEdit::LineEnd::CrLf: return QsciScintillaBase::SC_EOL_CRLF;
    case RichEdit::LineEnd::Lf: return QsciScintillaBase::SC_EOL_LF;
    case RichEdit::LineEnd::Cr: return QsciScintillaBase::SC_EOL_CR;
    }
    return QsciScintillaBase::SC_EOL_LF;
}

// The longest line (CR, LF and CR LF end one) and the number of lines.
inline std::pair<qint64, qint64> lineExtent(const QByteArray& utf8) {
    // Long stretches between LFs are searched for CRs too; short ones cannot
    // hold a long line anyway.
    constexpr qint64 ShortEnough = 64 * 1024;
    const char* const begin = utf8.constData();
    const char* const end = begin + utf8.size();
    qint64 longest = 0;
    qint64 lines = 1;
    for (const char* from = begin; from < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
        const char* stop = lf ? lf : end;
        if (stop - from <= ShortEnough) {
            longest = std::max<qint64>(longest, stop - from);
        } else {
            for (const char* piece = from; piece < stop;) {
                const auto* cr = static_cast<const char*>(std::memchr(piece, '\r', std::size_t(stop - piece)));
                const char* pieceEnd = cr ? cr : stop;
                longest = std::max<qint64>(longest, pieceEnd - piece);
                if (!cr)
                    break;
                ++lines;
                piece = cr + 1;
            }
        }
        if (!lf)
            break;
        ++lines;
        from = lf + 1;
    }
    return {longest, lines};
}

// What the editor needs for a text: its buffer with room to type, its
// line starts and the layout of its longest line.
inline qint64 memoryNeed(qint64 size, qint64 longest, qint64 lines) {
    return size + roomFor(size) + longest * LayoutBytesPerByte + lines * BytesPerLine;
}

}  // namespace platform::richedit
