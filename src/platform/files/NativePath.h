#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// File names are bytes on Linux and need not be valid UTF-8. A path keeps its
// bytes through a QString: valid UTF-8 is decoded as usual, and every byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + (byte -
// 0x80), which no valid name can hold, and turns back into that byte.
namespace platform {

QString pathFromNative(const QByteArray& bytes);
QString pathFromNative(const char* bytes);
// The same text's UTF-16 units written to `out`, which has room for `size`
// units; returns how many. Costs no allocation: a walk over many names
// decodes them all and keeps few.
qsizetype pathFromNative(const char* bytes, qsizetype size, char16_t* out);
QByteArray nativePath(const QString& path);

// What the file at a path is, looked up by the path's bytes (QFileInfo would
// lose the bytes of a name that is not UTF-8).
struct PathFacts {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    qint64 size = 0;
    QDateTime modified;
    // The nine permission bits, owner first.
    unsigned permissions = 0;
    // The look did not come back within its limit: whether anything is
    // there is not known.
    bool notReady = false;
};
PathFacts factsOf(const QString& path);

// Whether anything has the name: a file, folder, device, or a link, even
// one to nothing.
bool nameTaken(const QString& path);

// Whether the name itself is a symbolic link.
bool isLink(const QString& path);

// The names a folder holds (without "." and ".."), read through a watched
// call: none when it cannot be read or does not answer within the limit.
QList<QByteArray> namesIn(const QByteArray& folder);

// The process's working folder, with its bytes kept.
QString currentFolder();

// The path made absolute against the working folder, with "." and ".."
// steps and doubled separators taken out as text.
QString absolutePath(const QString& path);

// An environment variable holding a path, with its bytes kept.
QString environmentPath(const char* name);

// The user's home folder.
QString homeFolder();

// The folder the running program file lies in.
QString programFolder();

// A path that came through Qt's own conversion (its file dialogs), where a
// byte that is not UTF-8 became U+FFFD: each part that names nothing is
// matched with the one name in its folder that Qt would show so. Parts that
// exist, or match no name or more than one, stay as they are.
QString pathFromQt(const QString& path);

// Makes the folder and any missing parents; true when it is there after.
bool makeFolders(const QString& path);

}  // namespace platform
