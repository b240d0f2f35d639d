#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes on Linux and need not be valid UTF-8. A path keeps its
// bytes through a QString: valid UTF-8 is decoded as usual, and every byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + (byte -
// 0x80), which no valid name can hold, and turns back into that byte.
namespace platform {

QString pathFromNative(const QByteArray& bytes);
QString pathFromNative(const char* bytes);
QByteArray nativePath(const QString& path);

}  // namespace platform
