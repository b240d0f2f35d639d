#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The single-byte "ANSI" code page: Windows-1252, with its five unassigned
// bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to the control characters of the
// same code, so that every byte 0 to 255 round-trips.
namespace platform::codepage {

// The character with the given code (0 to 255).
QChar charFromCode(int code);

// The code of a character in the code page, or -1 when it has none.
int codeOf(QChar ch);

// The code as the system's conversion gives it: characters outside the code
// page become "?" (63).
int ansiCode(QChar ch);

QString toUnicode(const QByteArray& bytes);

// Characters outside the code page become "?"; *lossless tells whether all fit.
QByteArray fromUnicode(const QString& text, bool* lossless = nullptr);

// Byte-level conversions used by the editor layer, whose buffer holds UTF-8.
QByteArray toUtf8(const QByteArray& bytes);
// The same for a block, into `out` with room for three bytes a code; returns
// the bytes written.
qsizetype toUtf8(const char* bytes, qsizetype size, char* out);
// Returns false (and leaves *out empty) when a character cannot be held.
bool fromUtf8(const QByteArray& utf8, QByteArray* out);
// The same for a block that ends between characters, into `out` with room
// for `size` bytes: the bytes written, or -1 when a character cannot be held.
qsizetype fromUtf8(const char* utf8, qsizetype size, char* out);

}  // namespace platform::codepage
