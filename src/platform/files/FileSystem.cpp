#include "platform/files/FileSystem.h"

#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "platform/files/WatchedCalls.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

constexpr int PathFileAccess = 75;

int numberFor(int code) {
    switch (code) {
    case ENOENT: return error::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return error::PermissionDenied;
    case ENOSPC:
    case EDQUOT: return error::DiskFull;
    case EIO: return error::DeviceIo;
    default: return PathFileAccess;
    }
}

[[noreturn]] void fail(int code) { raise(numberFor(code), describeErrno(code)); }

}  // namespace

QString describeErrno(int code) {
    switch (code) {
    case ENOENT: return QStringLiteral("Datei oder Pfad nicht gefunden");
    case ENOTDIR: return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EACCES:
    case EPERM: return QStringLiteral("Zugriff verweigert");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EEXIST: return QStringLiteral("Eine Datei oder ein Ordner dieses Namens existiert bereits");
    case EISDIR: return QStringLiteral("Der Name bezeichnet einen Ordner");
    case EBUSY: return QStringLiteral("Die Datei wird gerade verwendet");
    case ENAMETOOLONG: return QStringLiteral("Der Name ist zu lang");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Datenträger voll");
    case EIO: return QStringLiteral("Fehler beim Zugriff auf das Gerät");
    case ELOOP: return QStringLiteral("Zu viele symbolische Verknüpfungen im Pfad");
    default: return QStringLiteral("Fehler beim Zugriff auf Pfad/Datei");
    }
}

void removeFile(const QString& path) {
    if (path.isEmpty())
        fail(ENOENT);
    const QByteArray native = nativePath(path);
    // A share that does not answer within the limit fails as not ready.
    if (const int err = watched::call({native}, "unlink",
                                      [native] { return ::unlink(native.constData()) == 0 ? 0 : errno; }))
        fail(err);
}

void makeFolder(const QString& path) {
    if (path.isEmpty())
        fail(ENOENT);
    const QByteArray native = nativePath(path);
    if (const int err = watched::call({native}, "mkdir",
                                      [native] { return ::mkdir(native.constData(), 0777) == 0 ? 0 : errno; }))
        fail(err);
}

}  // namespace platform::files
