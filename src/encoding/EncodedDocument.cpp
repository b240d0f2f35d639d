#include "encoding/EncodedDocument.h"

#include "encoding/EncodedTag.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <vector>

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

// One pass: UTF-8 to codes, the cipher, codes to UTF-8, block by block.
template <int Sign>
PassResult pass(QByteArrayView utf8, QByteArrayView key, QByteArray& out, const GoOn& goOn) {
    QByteArray block(PassBlock, Qt::Uninitialized);
    qsizetype done = 0;
    qsizetype at = 0;
    const qsizetype size = utf8.size();
    const char* const data = utf8.data();
    while (at < size) {
        qsizetype end = std::min(at + PassBlock, size);
        while (end < size && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
            --end;
        const qsizetype codes = codepage::fromUtf8(data + at, end - at, block.data());
        if (codes < 0)
            return PassResult::NotInCodePage;
        cipher<Sign>(block.data(), codes, key, done);
        done += codes;
        const qsizetype before = out.size();
        out.resize(before + 3 * codes);
        out.resize(before + codepage::toUtf8(block.constData(), codes, out.data() + before));
        at = end;
        if (!goOn())
            return PassResult::Stopped;
    }
    return PassResult::Done;
}

void reserveFor(QByteArray& out, qsizetype bytes) {
    out.clear();
    out.reserve(bytes + 64);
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

PassResult encodeText(QByteArrayView plainUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn) {
    // Enciphered codes lie above 127 for about half: two bytes on average.
    reserveFor(out, 2 * plainUtf8.size());
    const QByteArray header = writeHeader(password);
    out.resize(3 * header.size());
    out.resize(codepage::toUtf8(header.constData(), header.size(), out.data()));
    if (!goOn())
        return PassResult::Stopped;
    return pass<1>(plainUtf8, password, out, goOn);
}

PassResult decodeBody(QByteArrayView bodyUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn) {
    reserveFor(out, bodyUtf8.size());
    return pass<-1>(bodyUtf8, password, out, goOn);
}

}  // namespace encoding
