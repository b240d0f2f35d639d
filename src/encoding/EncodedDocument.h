#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// An encoded document as code-page codes: the tag, the password's length in
// decimal digits (enciphered with LengthFieldKey), the password (enciphered
// with PasswordFieldKey) and the text (enciphered with the password). Each
// field starts the key afresh; the first code of a field uses the key's
// second code, and so on cyclically.
namespace encoding {

inline constexpr qsizetype MaxPasswordLength = 999999;

// Asked between blocks of a long pass; false stops it.
using GoOn = std::function<bool()>;

// The codes of a password typed to encode: none when a character has no code
// in the code page (it could never be typed back the same way).
std::optional<QByteArray> strictCodes(const QString& text);
// The codes of a password typed to decode: a character without a code
// becomes "?", as the system's conversion does.
QByteArray ansiCodes(const QString& text);

// Enciphers (adds the key) or deciphers (subtracts it) `size` codes in place;
// `done` codes of the same field came before them.
void encipher(char* codes, qsizetype size, QByteArrayView key, qsizetype done = 0);
void decipher(char* codes, qsizetype size, QByteArrayView key, qsizetype done = 0);
QByteArray encipherText(QByteArrayView text, QByteArrayView key);
QByteArray decipherText(QByteArrayView text, QByteArrayView key);

// The three header fields for a password of 1 to 999,999 codes.
QByteArray writeHeader(QByteArrayView password);

bool hasTag(QByteArrayView codes);

// What the header of a document says to a typed password. The length field
// is read with as many digits as the typed password's length has; when that
// gives no sound header but another width does, the document is sound and
// the password wrong.
struct HeaderRead {
    enum Outcome { NotEncoded, Damaged, WrongPassword, Matches };
    Outcome outcome = NotEncoded;
    qsizetype length = 0;  // of the header, when the password matches
};
HeaderRead readHeader(QByteArrayView codes, QByteArrayView password);

// The longest header a document can have, in codes.
inline constexpr qsizetype MaxHeaderLength = 27 + 6 + MaxPasswordLength;

// The codes of the first characters of a UTF-8 text, at most `count`, ending
// before the first character outside the code page.
QByteArray leadingCodes(QByteArrayView utf8, qsizetype count);
// The byte offset of character `count` in a UTF-8 text (every character of
// the code page is one UTF-16 unit).
qsizetype utf8Offset(QByteArrayView utf8, qsizetype count);

// The passes over the editor's UTF-8 bytes, block by block with `goOn`
// asked after each. Encoding writes the whole document, decoding the plain
// text of the body that follows a header.
enum class PassResult { Done, Stopped, NotInCodePage };
PassResult encodeText(QByteArrayView plainUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn);
PassResult decodeBody(QByteArrayView bodyUtf8, QByteArrayView password, QByteArray& out, const GoOn& goOn);

// A pass shared among workers: worker `index` of `workers` makes the blocks
// whose place in the text, counted from 0, leaves `index` over when divided
// by `workers`, and only counts the characters of the others to know where
// in the key its next block starts. The numbers of the whole pass's blocks
// run from 0 without a gap (the encoding's header is block 0, made by
// worker 0).
struct Share {
    int index = 0;
    int workers = 1;
};
// Each block of the share that the pass would make goes to `sized` with its
// number and bytes (the encoding's header included), counted without making
// it, so that every block's place in the whole result is known before any
// is made; `goOn` is asked after each block.
using BlockSized = std::function<void(qsizetype number, qint64 bytes)>;
PassResult encodedBlocks(QByteArrayView plainUtf8, QByteArrayView password, Share share, const BlockSized& sized,
                         const GoOn& goOn = {});
PassResult decodedBlocks(QByteArrayView bodyUtf8, QByteArrayView password, Share share, const BlockSized& sized,
                         const GoOn& goOn = {});
// The shared pass writing each block straight where `place` of its number
// says (room for the bytes counted), then handing it, in place, with its
// number to the sink, which may stop the pass by answering false.
using Place = std::function<char*(qsizetype number)>;
using NumberedSink = std::function<bool(qsizetype number, QByteArrayView utf8)>;
PassResult encodeText(QByteArrayView plainUtf8, QByteArrayView password, Share share, const Place& place,
                      const NumberedSink& sink);
PassResult decodeBody(QByteArrayView bodyUtf8, QByteArrayView password, Share share, const Place& place,
                      const NumberedSink& sink);

}  // namespace encoding
