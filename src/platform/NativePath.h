#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// File names are bytes on Linux and need not be valid UTF-8. A path keeps its
// bytes through a QString: valid UTF-8 is decoded as usual, and every byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + (byte -
// 0x80), which no valid name can hold, and turns back into that byte.
namespace platform {

QString pathFromNative(const QByteArray& bytes);
QString pathFromNative(const char* bytes);
QByteArray nativePath(const QString& path);

// What the file at a path is, looked up by the path's bytes (QFileInfo would
// lose the bytes of a name that is not UTF-8).
struct PathFacts {
    bool exists = false;
    bool regular = false;
    qint64 size = 0;
    QDateTime modified;
};
PathFacts factsOf(const QString& path);

// Whether anything has the name: a file, folder, device, or a link, even
// one to nothing.
bool nameTaken(const QString& path);

}  // namespace platform
