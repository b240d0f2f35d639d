#pragma once

#include <cstdint>
#include <cstring>

// UTF-8 as the file layer, the code page and the editor read it. Two
// readings: the strict one tells well-formed text from other bytes (a file's
// encoding, the code page's characters); the lenient one follows the
// editor's counts, which give every byte of the buffer a place.
namespace platform::utf8 {

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether the eight bytes from p are all ASCII.
inline bool eightAscii(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// How long a well-formed sequence led by this byte is, or 0 for no lead byte.
inline int leadLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Length of the well-formed sequence led by p[0] >= 0x80, or 0. The second
// byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
inline int sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    const int length = leadLength(lead);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (length == 0 || end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
    }
    return length;
}

// Decodes the well-formed sequence led by p[0] >= 0x80 into *code; returns
// its length, or 0 (and leaves *code) when it is not well-formed.
inline int decode(const unsigned char* p, const unsigned char* end, char32_t* code) {
    const int length = sequenceLength(p, end);
    if (length == 0)
        return 0;
    char32_t value = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    *code = value;
    return length;
}

// The editor's reading of a byte: below 0xC0 (ASCII or a stray continuation
// byte) one byte of its own, else the length its lead byte announces.
inline int lenientLength(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// A character read the lenient way.
struct Lenient {
    char32_t code = 0;
    int bytes = 1;      // the bytes it takes: fewer than announced when cut short
    bool valid = true;  // false: cut short, or past U+10FFFF
};

// Reads the sequence whose lead byte (>= 0xC0) is at(i), of a text of `size`
// bytes. Continuation bytes are taken as far as the lead announces; encoded
// surrogates and overlong forms come through as the code they spell.
template <typename At, typename Index>
inline Lenient readLenient(At&& at, Index i, Index size) {
    const unsigned char lead = at(i);
    const int length = lenientLength(lead);
    char32_t code = lead & (0x7F >> length);
    int k = 1;
    for (; k < length && i + k < size; ++k) {
        const unsigned char b = at(i + k);
        if (!isContinuation(b))
            break;
        code = (code << 6) | (b & 0x3F);
    }
    return {code, k, k == length && code <= 0x10FFFF};
}

}  // namespace platform::utf8
