#include "encoding/EncodedDocument.h"

#include "encoding/EncodedTag.h"
#include "platform/text/CodePage.h"
#include "platform/editor/HugePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codepage = platform::codepage;

namespace encoding {

namespace {

// Codes per block of a pass: a few milliseconds of work between two looks
// at the window's events.
constexpr qsizetype PassBlock = 256 * 1024;

int digitCount(qsizetype n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Codes ciphered at a time against the key written out repeatedly, so that
// the inner loop adds two arrays and the compiler can vectorise it.
constexpr qsizetype KeyRun = 16384;

template <int Sign>
void cipher(char* codes, qsizetype size, QByteArrayView key, qsizetype done) {
    const qsizetype m = key.size();
    if (m == 0)
        return;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    auto* c = reinterpret_cast<unsigned char*>(codes);
    qsizetype at = (done + 1) % m;
    if (size >= KeyRun && m <= KeyRun) {
        std::vector<unsigned char> stream(size_t(KeyRun + m));
        for (size_t i = 0; i < stream.size(); ++i)
            stream[i] = k[i % size_t(m)];
        while (size > 0) {
            const qsizetype n = std::min(size, KeyRun);
            const unsigned char* s = stream.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                c[i] = static_cast<unsigned char>(c[i] + Sign * s[i]);
            c += n;
            size -= n;
            at = (at + n) % m;
        }
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        c[i] = static_cast<unsigned char>(c[i] + Sign * k[at]);
        if (++at == m)
            at = 0;
    }
}

// The stored length for a length field of `width` digits, when those digits
// and the header they announce fit the document. `strict` also refuses a
// leading zero, which the encoder never writes.
std::optional<qsizetype> storedLength(QByteArrayView codes, int width, bool strict) {
    if (codes.size() < EncodedTagLength + width)
        return std::nullopt;
    const QByteArray digits = decipherText(codes.sliced(EncodedTagLength, width), LengthFieldKey);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (strict && digits.front() == '0')
        return std::nullopt;
    const qsizetype length = digits.toLongLong();
    if (EncodedTagLength + width + length > codes.size())
        return std::nullopt;
    return length;
}

// Per code: its UTF-8 form in the low bytes and its length in the top byte,
// so that one four-byte store writes it (the bytes past its length are
// written over by the next character). Per UTF-16 unit: its code, or -1.
// Per first byte of a UTF-8 character: its length (0 when no character of
// the code page starts so); per length, the least unit not overlong.
struct PassTables {
    std::array<std::uint32_t, 256> utf8{};
    std::array<std::int16_t, 0x10000> code{};
    std::array<std::uint8_t, 256> length{};
    std::array<std::uint32_t, 4> least{0, 0, 0x80, 0x800};
    // Per length: which bits of the first three bytes make the unit, and
    // where they go; the unit is put together without a branch.
    struct Shape {
        std::uint32_t first, firstShift, second, secondShift, third;
    };
    std::array<Shape, 4> shapes{{{0x0F, 12, 0x3F, 6, 0x3F}, {0x7F, 0, 0, 0, 0}, {0x1F, 6, 0x3F, 0, 0},
                                 {0x0F, 12, 0x3F, 6, 0x3F}}};
    PassTables() {
        code.fill(-1);
        for (int c = 0; c < 256; ++c) {
            const QChar ch = codepage::charFromCode(c);
            code[ch.unicode()] = static_cast<std::int16_t>(c);
            const QByteArray form = QString(ch).toUtf8();
            std::uint32_t packed = std::uint32_t(form.size()) << 24;
            for (qsizetype i = 0; i < form.size(); ++i)
                packed |= std::uint32_t(static_cast<unsigned char>(form[i])) << (8 * i);
            utf8[size_t(c)] = packed;
            length[size_t(c)] = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : 0;
        }
    }
};

const PassTables& passTables() {
    static const PassTables tables;
    return tables;
}

// Bytes looked at together, one bit each in a mask: where characters start
// (every byte but a continuation byte) and which bytes lie above 127.
constexpr qsizetype Window = 64;

struct WindowMasks {
    std::uint64_t starts;
    std::uint64_t high;
};

// Reads exactly `Window` bytes.
WindowMasks masksOf(const unsigned char* p) {
#if defined(__SSE2__)
    std::uint64_t continuation = 0;
    std::uint64_t high = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        high |= std::uint64_t(unsigned(_mm_movemask_epi8(v))) << (16 * k);
        // 0x80 to 0xBF are the signed bytes below -64.
        const __m128i follows = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
        continuation |= std::uint64_t(unsigned(_mm_movemask_epi8(follows))) << (16 * k);
    }
    return {~continuation, high};
#else
    WindowMasks m{0, 0};
    for (int k = 0; k < Window; ++k) {
        m.starts |= std::uint64_t((p[k] & 0xC0) != 0x80) << k;
        m.high |= std::uint64_t(p[k] >> 7) << k;
    }
    return m;
#endif
}

// Characters starting in `size` bytes: the bytes that are no continuation
// byte. Without a popcount instruction in the baseline, the continuation
// bytes are counted per byte lane and the lanes summed now and then.
qsizetype characterCount(const unsigned char* p, qsizetype size) {
    qsizetype count = size;
    qsizetype i = 0;
#if defined(__SSE2__)
    while (size - i >= 16) {
        __m128i lanes = _mm_setzero_si128();
        // A lane holds at most 255.
        const qsizetype rounds = std::min<qsizetype>((size - i) / 16, 255);
        for (qsizetype r = 0; r < rounds; ++r, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, _mm_set1_epi8(-64)));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count -= _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < size; ++i)
        count -= (p[i] & 0xC0) == 0x80;
    return count;
}

// Where a pass puts its blocks. Counting (`sized` given) goes through the
// same steps without writing a block and hands each block's bytes to
// `sized`; the sink, if any, is then asked after each block only whether to
// go on. Otherwise each block is written at `place` of its number when given
// (room for the bytes counted), else into a buffer of the pass's own, and
// handed to the sink.
struct Output {
    const BlockSized* sized = nullptr;
    const Place* place = nullptr;
    const NumberedSink* sink = nullptr;
};

// One pass: each character's code, the key added (or subtracted, through a
// negated key stream) and the result's UTF-8 form, in one loop over the
// bytes. The characters are found through a window's mask of starting bytes
// rather than through each one's length, so that no character waits for the
// one before it. Blocks of the other workers' share are only counted; the
// first block has number `first`.
template <int Sign>
PassResult pass(QByteArrayView utf8, QByteArrayView key, Share share, qsizetype first, const Output& output) {
    const PassTables& t = passTables();
    const qsizetype m = key.size();
    if (m == 0)
        return PassResult::Done;
    // The key written out for a whole block from any starting point.
    std::vector<unsigned char> stream(size_t(PassBlock + m));
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<unsigned char>(Sign * static_cast<unsigned char>(key[qsizetype(i % size_t(m))]));
    const bool counting = output.sized != nullptr;
    const bool placing = !counting && output.place != nullptr;
    QByteArray own(counting || placing ? 0 : 3 * PassBlock + 4, Qt::Uninitialized);
    // While counting, each character's form goes to the same four bytes.
    unsigned char scratch[4];
    // Written in place, a block's last two windows go here first: each
    // character is stored as four bytes, which past the block's end would
    // reach into the next block, another worker's, perhaps written already.
    unsigned char last[2 * 3 * Window + 4];
    // The last window and the four bytes a character is read with, from a
    // copy padded with zeros.
    unsigned char tail[Window + 4];

    const auto* const data = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype at = 1 % m;
    qsizetype from = 0;
    for (qsizetype number = 0; from < size; ++number) {
        qsizetype to = std::min(from + PassBlock, size);
        while (to < size && to > from + 1 && (data[to] & 0xC0) == 0x80)
            --to;
        if (number % share.workers != share.index) {
            // A broken block counts wrongly here, but its own worker refuses it.
            at = (at + characterCount(data + from, to - from)) % m;
            from = to;
            continue;
        }
        const unsigned char* s = stream.data() + at;
        unsigned char* const start = counting ? scratch
                                     : placing ? reinterpret_cast<unsigned char*>((*output.place)(first + number))
                                               : reinterpret_cast<unsigned char*>(own.data());
        unsigned char* o = start;
        // Where the block's last windows belong, once they go to `last`.
        unsigned char* parked = nullptr;
        qint64 total = 0;
        const auto put = [&](std::uint32_t form) {
            std::memcpy(o, &form, 4);
            if (counting)
                total += form >> 24;
            else
                o += form >> 24;
        };
        bool sound = true;
        for (qsizetype i = from; i < to && sound;) {
            if (placing && !parked && to - i <= 2 * Window) {
                parked = o;
                o = last;
            }
            const qsizetype n = std::min(Window, to - i);
            const unsigned char* w = data + i;
            if (i + Window + 4 > size) {
                std::memset(tail, 0, sizeof tail);
                std::memcpy(tail, w, size_t(size - i));
                w = tail;
            }
            const WindowMasks masks = masksOf(w);
            const std::uint64_t inside = n == Window ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
            if ((masks.high & inside) == 0) {
                for (qsizetype k = 0; k < n; ++k)
                    put(t.utf8[static_cast<unsigned char>(w[k] + s[k])]);
                s += n;
                i += n;
                continue;
            }
            const std::uint64_t starts = masks.starts & inside;
            // A window always begins with a character.
            sound = (starts & 1) != 0;
            const auto character = [&](qsizetype pos, qsizetype bytes) {
                std::uint32_t word;
                std::memcpy(&word, w + pos, 4);
                const std::uint32_t b0 = word & 0xFF;
                const std::uint32_t b1 = (word >> 8) & 0x3F;
                const std::uint32_t b2 = (word >> 16) & 0x3F;
                const unsigned length = t.length[b0];
                const PassTables::Shape& shape = t.shapes[length];
                const std::uint32_t unit =
                    ((b0 & shape.first) << shape.firstShift) | ((b1 & shape.second) << shape.secondShift) | (b2 & shape.third);
                const int code = t.code[unit];
                // The bytes up to the next start are continuation bytes, so a
                // character is sound when its first byte announces that many.
                sound &= length == bytes && unit >= t.least[length] && code >= 0;
                put(t.utf8[static_cast<unsigned char>(code + *s++)]);
            };
            qsizetype pos = 0;
            for (std::uint64_t rest = starts & (starts - 1); rest != 0; rest &= rest - 1) {
                const qsizetype next = std::countr_zero(rest);
                character(pos, next - pos);
                pos = next;
            }
            // The window's last character is complete only at the block's
            // end; otherwise the next window begins with it.
            if (i + n == to) {
                character(pos, n - pos);
                pos = n;
            } else if (pos == 0) {
                sound = false;
            }
            i += pos;
        }
        if (!sound)
            return PassResult::NotInCodePage;
        const qsizetype chars = s - (stream.data() + at);
        at = (at + chars) % m;
        from = to;
        if (counting) {
            (*output.sized)(first + number, total);
            if (output.sink && *output.sink && !(*output.sink)(first + number, {}))
                return PassResult::Stopped;
            continue;
        }
        if (parked) {
            std::memcpy(parked, last, size_t(o - last));
            o = parked + (o - last);
        }
        if (!(*output.sink)(first + number, QByteArrayView(reinterpret_cast<char*>(start), o - start)))
            return PassResult::Stopped;
    }
    return PassResult::Done;
}

void reserveFor(QByteArray& out, qsizetype bytes) {
    out.clear();
    out.reserve(bytes + 64);
    platform::hugepages::advise(out.data(), size_t(out.capacity()));
}

}  // namespace

std::optional<QByteArray> strictCodes(const QString& text) {
    QByteArray codes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = codepage::codeOf(text[i]);
        if (code < 0)
            return std::nullopt;
        codes[i] = static_cast<char>(code);
    }
    return codes;
}

QByteArray ansiCodes(const QString& text) {
    QByteArray codes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        codes[i] = static_cast<char>(codepage::ansiCode(text[i]));
    return codes;
}

void encipher(char* codes, qsizetype size, QByteArrayView key, qsizetype done) { cipher<1>(codes, size, key, done); }

void decipher(char* codes, qsizetype size, QByteArrayView key, qsizetype done) { cipher<-1>(codes, size, key, done); }

QByteArray encipherText(QByteArrayView text, QByteArrayView key) {
    QByteArray codes = text.toByteArray();
    encipher(codes.data(), codes.size(), key);
    return codes;
}

QByteArray decipherText(QByteArrayView text, QByteArrayView key) {
    QByteArray codes = text.toByteArray();
    decipher(codes.data(), codes.size(), key);
    return codes;
}

QByteArray writeHeader(QByteArrayView password) {
    return encodedTagBytes() + encipherText(QByteArray::number(password.size()), LengthFieldKey)
           + encipherText(password, PasswordFieldKey);
}

bool hasTag(QByteArrayView codes) { return codes.startsWith(encodedTagBytes()); }

HeaderRead readHeader(QByteArrayView codes, QByteArrayView password) {
    if (!hasTag(codes))
        return {HeaderRead::NotEncoded};
    const int width = digitCount(password.size());
    if (const auto length = storedLength(codes, width, false)) {
        const qsizetype header = EncodedTagLength + width + *length;
        const QByteArray stored = decipherText(codes.sliced(EncodedTagLength + width, *length), PasswordFieldKey);
        if (stored == password)
            return {HeaderRead::Matches, header};
        return {HeaderRead::WrongPassword};
    }
    for (int other = 1; other <= digitCount(MaxPasswordLength); ++other) {
        if (other != width && storedLength(codes, other, true))
            return {HeaderRead::WrongPassword};
    }
    return {HeaderRead::Damaged};
}

QByteArray leadingCodes(QByteArrayView utf8, qsizetype count) {
    qsizetype cut = std::min(utf8.size(), 3 * count);
    while (cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    const QString text = QString::fromUtf8(utf8.first(cut));
    QByteArray codes;
    codes.reserve(std::min(text.size(), count));
    for (qsizetype i = 0; i < text.size() && i < count; ++i) {
        const int code = codepage::codeOf(text[i]);
        if (code < 0)
            break;
        codes.append(static_cast<char>(code));
    }
    return codes;
}

qsizetype utf8Offset(QByteArrayView utf8, qsizetype count) {
    qsizetype seen = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue;
        if (seen == count)
            return i;
        ++seen;
    }
    return utf8.size();
}

namespace {

// The header's UTF-8 form; `out` has room for three bytes a code and four more.
qsizetype headerForm(QByteArrayView password, char* out) {
    const QByteArray header = writeHeader(password);
    return codepage::toUtf8(header.constData(), header.size(), out);
}

PassResult encodeWith(QByteArrayView plainUtf8, QByteArrayView password, Share share, const Output& output) {
    if (share.index == 0) {
        QByteArray first(3 * (MaxHeaderLength - MaxPasswordLength + password.size()) + 4, Qt::Uninitialized);
        first.truncate(headerForm(password, first.data()));
        if (output.sized) {
            (*output.sized)(0, first.size());
        } else {
            char* const at = output.place ? (*output.place)(0) : first.data();
            if (at != first.data())
                std::memcpy(at, first.constData(), size_t(first.size()));
            if (!(*output.sink)(0, QByteArrayView(at, first.size())))
                return PassResult::Stopped;
        }
    }
    return pass<1>(plainUtf8, password, share, 1, output);
}

NumberedSink appending(QByteArray& out, const GoOn& goOn) {
    return [&out, &goOn](qsizetype, QByteArrayView block) {
        out.append(block);
        return goOn();
    };
}

NumberedSink asking(const GoOn& goOn) {
    if (!goOn)
        return {};
    return [&goOn](qsizetype, QByteArrayView) { return goOn(); };
}

}  // namespace

PassResult encodeText(QByteArrayView plainUtf8, QByteArrayView password, Share share, const Place& place,
                      const NumberedSink& sink) {
    return encodeWith(plainUtf8, password, share, {nullptr, &place, &sink});
}

PassResult decodeBody(QByteArrayView bodyUtf8, QByteArrayView password, Share share, const Place& place,
                      const NumberedSink& sink) {
    return pass<-1>(bodyUtf8, password, share, 0, {nullptr, &place, &sink});
}

PassResult encodedBlocks(QByteArrayView plainUtf8, QByteArrayView password, Share share, const BlockSized& sized,
                         const GoOn& goOn) {
    const NumberedSink asked = asking(goOn);
    return encodeWith(plainUtf8, password, share, {&sized, nullptr, &asked});
}

PassResult decodedBlocks(QByteArrayView bodyUtf8, QByteArrayView password, Share share, const BlockSized& sized,
                         const GoOn& goOn) {
    const NumberedSink asked = asking(goOn);
    return pass<-1>(bodyUtf8, password, share, 0, {&sized, nullptr, &asked});
}

PassResult encodeText(QByteArrayView plainUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn) {
    // Enciphered codes lie above 127 for about half: two bytes on average.
    reserveFor(out, 2 * plainUtf8.size());
    const NumberedSink append = appending(out, goOn);
    return encodeWith(plainUtf8, password, {}, {nullptr, nullptr, &append});
}

PassResult decodeBody(QByteArrayView bodyUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn) {
    reserveFor(out, bodyUtf8.size());
    const NumberedSink append = appending(out, goOn);
    return pass<-1>(bodyUtf8, password, {}, 0, {nullptr, nullptr, &append});
}

}  // namespace encoding
