#include "platform/files/NativePath.h"

#include "platform/system/Failure.h"
#include "platform/files/WatchedCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at `p` (1 to 4), or 0.
int validSequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, code = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and codes past Unicode are not valid.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

QString pathFromNative(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    // The common case costs one check.
    bool valid = true;
    for (const unsigned char* q = p; q < end;) {
        const int n = validSequence(q, end);
        if (n == 0) {
            valid = false;
            break;
        }
        q += n;
    }
    if (valid)
        return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    while (p < end) {
        const int n = validSequence(p, end);
        if (n == 0) {
            out += QChar(static_cast<char16_t>(EscapeBase + *p));
            ++p;
        } else {
            out += QString::fromUtf8(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

qsizetype pathFromNative(const char* bytes, qsizetype size, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;
    char16_t* q = out;
    while (p < end) {
        if (*p < 0x80) {
            *q++ = *p++;
            continue;
        }
        const int n = validSequence(p, end);
        if (n == 0) {
            *q++ = static_cast<char16_t>(EscapeBase + *p++);
            continue;
        }
        char32_t code = *p & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (int i = 1; i < n; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        p += n;
        if (code < 0x10000) {
            *q++ = static_cast<char16_t>(code);
        } else {
            *q++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            *q++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return q - out;
}

QString pathFromNative(const char* bytes) { return pathFromNative(QByteArray::fromRawData(bytes, qsizetype(std::strlen(bytes)))); }

QByteArray nativePath(const QString& path) {
    // A low surrogate that ends a pair is part of a real character.
    const auto escapeAt = [&path](qsizetype i) {
        const char16_t c = path[i].unicode();
        return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && (i == 0 || !path[i - 1].isHighSurrogate());
    };
    QByteArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!escapeAt(i))
            continue;
        out += QStringView(path).mid(start, i - start).toUtf8();
        out += static_cast<char>(path[i].unicode() - EscapeBase);
        start = i + 1;
    }
    if (start == 0)
        return path.toUtf8();
    out += QStringView(path).mid(start).toUtf8();
    return out;
}

namespace {

// One look at a path through a watched call: a share that does not answer
// reads as nothing there (and sets `notReady` where given).
bool lookAt(const QByteArray& native, bool follow, struct stat& st, bool* notReady = nullptr) {
    if (native.isEmpty())
        return false;
    try {
        const auto looked = watched::call({native}, "stat", [native, follow] {
            struct stat out {};
            const bool there = (follow ? ::stat(native.constData(), &out) : ::lstat(native.constData(), &out)) == 0;
            return std::make_pair(there, out);
        });
        st = looked.second;
        return looked.first;
    } catch (const Failure& failure) {
        if (notReady)
            *notReady = failure.Number() == error::DiskNotReady;
        return false;
    }
}

}  // namespace

PathFacts factsOf(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat st;
    PathFacts none;
    if (!lookAt(native, true, st, &none.notReady))
        return none;
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return {true, S_ISREG(st.st_mode), S_ISDIR(st.st_mode), qint64(st.st_size), QDateTime::fromMSecsSinceEpoch(ms),
            unsigned(st.st_mode & 0777)};
}

QList<QByteArray> namesIn(const QByteArray& folder) {
    if (folder.isEmpty())
        return {};
    try {
        return watched::call({folder}, "list", [folder] {
            QList<QByteArray> names;
            if (DIR* dir = ::opendir(folder.constData())) {
                while (const dirent* entry = ::readdir(dir)) {
                    const QByteArray name(entry->d_name);
                    if (name != "." && name != "..")
                        names.append(name);
                }
                ::closedir(dir);
            }
            return names;
        });
    } catch (const Failure&) {
        return {};
    }
}

bool nameTaken(const QString& path) {
    struct stat st;
    return lookAt(nativePath(path), false, st);
}

bool isLink(const QString& path) {
    struct stat st;
    return lookAt(nativePath(path), false, st) && S_ISLNK(st.st_mode);
}

QString currentFolder() {
    QByteArray folder(4096, '\0');
    while (::getcwd(folder.data(), size_t(folder.size())) == nullptr) {
        if (errno != ERANGE)
            return QStringLiteral("/");
        folder.resize(folder.size() * 2);
    }
    return pathFromNative(folder.constData());
}

QString absolutePath(const QString& path) {
    // cleanPath works on the text alone, so the stand-ins pass through it.
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(currentFolder() + u'/' + path);
}

QString environmentPath(const char* name) { return pathFromNative(qgetenv(name)); }

QString homeFolder() {
    QString home = environmentPath("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pathFromNative(pw->pw_dir);
    }
    return home.isEmpty() ? QStringLiteral("/") : home;
}

QString programFolder() {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return QCoreApplication::applicationDirPath();
    target.truncate(n);
    const QString program = pathFromNative(target);
    const qsizetype slash = program.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : program.left(slash);
}

QString pathFromQt(const QString& path) {
    if (!path.startsWith(u'/') || !path.contains(QChar::ReplacementCharacter) || nameTaken(path))
        return path;
    QString resolved;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString next = resolved + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter) && !nameTaken(next)) {
            const QByteArray folder = resolved.isEmpty() ? QByteArray("/") : nativePath(resolved);
            QByteArray match;
            int matches = 0;
            for (const QByteArray& name : namesIn(folder)) {
                if (QFile::decodeName(name) == part) {
                    match = name;
                    ++matches;
                }
            }
            if (matches == 1)
                next = resolved + u'/' + pathFromNative(match);
        }
        resolved = next;
    }
    return resolved.isEmpty() ? path : resolved;
}

bool makeFolders(const QString& path) {
    const QByteArray native = nativePath(absolutePath(path));
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray step = slash < 0 ? native : native.left(slash);
        // A folder that is there may still refuse mkdir (a read-only mount).
        struct stat st;
        if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST
            && !(::stat(step.constData(), &st) == 0 && S_ISDIR(st.st_mode)))
            return false;
        if (slash < 0)
            break;
    }
    struct stat st;
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
