#include "platform/text/CodePage.h"

#include "platform/text/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::codepage {

namespace {

using utf8::eightAscii;

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1. The five bytes
// Windows-1252 leaves unassigned map to the control character of their own
// code so that every byte survives a round trip.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr int Unmapped = -1;
constexpr char Replacement = '?';

char16_t unicodeOfCode(int code) {
    return code >= 0x80 && code < 0xA0 ? HighControls[code - 0x80] : char16_t(code);
}

struct Utf8Sequence {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
};

struct Tables {
    // Every UTF-16 unit to its code, so that lookups cost one index.
    std::array<std::int16_t, 0x10000> codeOfUnit{};
    std::array<Utf8Sequence, 256> utf8OfCode{};

    Tables() {
        codeOfUnit.fill(Unmapped);
        for (int code = 0; code < 256; ++code) {
            const char16_t u = unicodeOfCode(code);
            codeOfUnit[u] = static_cast<std::int16_t>(code);
            Utf8Sequence& s = utf8OfCode[code];
            if (u < 0x80) {
                s.bytes = {char(u), 0, 0};
                s.length = 1;
            } else if (u < 0x800) {
                s.bytes = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F)), 0};
                s.length = 2;
            } else {
                s.bytes = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)),
                           char(0x80 | (u & 0x3F))};
                s.length = 3;
            }
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

QChar charFromCode(int code) {
    // Codes come from the cipher and are 0 to 255; anything else has no character.
    if (code < 0 || code > 255)
        return QChar();
    return QChar(unicodeOfCode(code));
}

int codeOf(QChar ch) { return tables().codeOfUnit[ch.unicode()]; }

int ansiCode(QChar ch) {
    const int code = codeOf(ch);
    return code == Unmapped ? Replacement : code;
}

QString toUnicode(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(unicodeOfCode(static_cast<unsigned char>(b)));
    return text;
}

QByteArray fromUnicode(const QString& text, bool* lossless) {
    const Tables& t = tables();
    QByteArray bytes;
    bytes.reserve(text.size());
    bool allFit = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const int code = t.codeOfUnit[ch.unicode()];
        if (code != Unmapped) {
            bytes.append(char(code));
            continue;
        }
        allFit = false;
        bytes.append(Replacement);
        // A character beyond the 16-bit plane is one character, one "?".
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    if (lossless)
        *lossless = allFit;
    return bytes;
}

QByteArray toUtf8(const QByteArray& bytes) {
    const Tables& t = tables();
    const char* const begin = bytes.constData();
    const qsizetype n = bytes.size();

    // First pass sizes the result so that it is allocated once.
    qsizetype extra = 0;
    qsizetype i = 0;
    while (i < n) {
        if (i + 8 <= n && eightAscii(begin + i)) {
            i += 8;
            continue;
        }
        extra += t.utf8OfCode[static_cast<unsigned char>(begin[i])].length - 1;
        ++i;
    }
    if (extra == 0)
        return bytes;  // plain ASCII is the same in both; share, don't copy

    // Room for the block form's four-byte stores past the last character.
    QByteArray utf8(n + extra + 2, Qt::Uninitialized);
    utf8.truncate(toUtf8(begin, n, utf8.data()));
    return utf8;
}

qsizetype toUtf8(const char* bytes, qsizetype size, char* out) {
    const Tables& t = tables();
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        if (i + 8 <= size && eightAscii(bytes + i)) {
            std::memcpy(out, bytes + i, 8);
            out += 8;
            i += 8;
            continue;
        }
        const Utf8Sequence& s = t.utf8OfCode[static_cast<unsigned char>(bytes[i])];
        // One four-byte store and no branch on the length: the byte past the
        // sequence is written over by the next character.
        if (i + 1 < size) {
            static_assert(sizeof(Utf8Sequence) == 4);
            std::memcpy(out, &s, 4);
            out += s.length;
            ++i;
            continue;
        }
        out[0] = s.bytes[0];
        if (s.length > 1)
            out[1] = s.bytes[1];
        if (s.length > 2)
            out[2] = s.bytes[2];
        out += s.length;
        ++i;
    }
    return out - start;
}

qsizetype fromUtf8(const char* utf8, qsizetype size, char* out) {
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* const end = p + size;
    char* o = out;
    while (p < end) {
        if (end - p >= 8 && eightAscii(reinterpret_cast<const char*>(p))) {
            std::memcpy(o, p, 8);
            o += 8;
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            *o++ = char(*p++);
            continue;
        }
        char32_t cp = 0;
        const int length = utf8::decode(p, end, &cp);
        const int code = length > 0 && cp < 0x10000 ? t.codeOfUnit[cp] : Unmapped;
        if (code == Unmapped)
            return -1;
        *o++ = char(code);
        p += length;
    }
    return o - out;
}

bool fromUtf8(const QByteArray& utf8, QByteArray* out) {
    // Every character takes at least one byte, so the input size is enough.
    QByteArray bytes(utf8.size(), Qt::Uninitialized);
    const qsizetype made = fromUtf8(utf8.constData(), utf8.size(), bytes.data());
    if (made < 0) {
        out->clear();
        return false;
    }
    bytes.truncate(made);
    *out = bytes;
    return true;
}

}  // namespace platform::codepage
