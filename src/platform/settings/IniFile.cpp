#include "platform/settings/IniFile.h"

#include "platform/system/Failure.h"
#include "platform/files/NameCase.h"
#include "platform/files/NativePath.h"
#include "platform/settings/SettingsStore.h"
#include "platform/text/TextCase.h"
#include "platform/files/TextFile.h"
#include "platform/files/WatchedCalls.h"

#include <optional>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform::ini {
namespace {

// Found whatever the case of its names, as the desktop's reader finds it.
QString resolve(const QString& file) {
    if (file.contains(u'/'))
        return withFoundCase(file);
    // The settings file's own folder, cut from its path as text: its bytes
    // need not be UTF-8.
    const QString settingsFile = settings::filePath();
    return withFoundCase(settingsFile.left(settingsFile.lastIndexOf(u'/')) + u'/' + file);
}

QString unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// The file's bytes when it is a regular file within the limit; a path that
// is anything else is never read past the limit (nor opened, when stat
// already tells).
std::optional<QByteArray> readWhole(const QByteArray& path);

// On a worker: a file on a share that does not answer within the limit
// reads as no file.
std::optional<QByteArray> readBounded(const QString& file, bool* notAnswered = nullptr) {
    const QByteArray path = nativePath(resolve(file));
    if (path.isEmpty())
        return std::nullopt;
    try {
        return watched::call({path}, "read", [path] { return readWhole(path); });
    } catch (const Failure&) {
        if (notAnswered)
            *notAnswered = true;
        return std::nullopt;
    }
}

std::optional<QByteArray> readWhole(const QByteArray& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileBytes)
        return std::nullopt;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct statfs fs {};
    const bool systemFile = ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !systemFile) {
        QByteArray bytes(MaxFileBytes + 1, Qt::Uninitialized);
        qsizetype size = 0;
        ssize_t got = 0;
        while (size < bytes.size()
               && ((got = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size))) > 0
                   || (got < 0 && errno == EINTR)))
            size += std::max<ssize_t>(got, 0);
        if (got >= 0 && size <= MaxFileBytes) {
            bytes.truncate(size);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

// Walks the section's lines in the file's order; `take` returns false to stop.
template <typename Take>
void walkSection(const QString& file, const QString& section, Take take) {
    const std::optional<QByteArray> bytes = readBounded(file);
    if (!bytes)
        return;
    const QString text = QString::fromUtf8(textfile::decode(*bytes).utf8);
    const QString wantedSection = upperCase(section.trimmed());
    bool inSection = false;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView raw : lines) {
        const QString line = raw.toString().remove(u'\r').trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = upperCase(name) == wantedSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (!take(upperCase(line.left(eq).trimmed()), line.mid(eq + 1).trimmed()))
            return;
    }
}

}  // namespace

QString readValue(const QString& file, const QString& section, const QString& key,
                  const QString& defaultValue) {
    const QString wantedKey = upperCase(key.trimmed());
    std::optional<QString> found;
    walkSection(file, section, [&](const QString& name, const QString& value) {
        if (name != wantedKey)
            return true;
        found = unquote(value);
        return false;
    });
    return found.value_or(defaultValue);
}

QHash<QString, QString> readSection(const QString& file, const QString& section) {
    QHash<QString, QString> values;
    walkSection(file, section, [&](const QString& name, const QString& value) {
        if (!values.contains(name))
            values.insert(name, unquote(value));
        return true;
    });
    return values;
}

bool readable(const QString& file) { return readability(file) == Readable::Yes; }

Readable readability(const QString& file) {
    bool notAnswered = false;
    if (readBounded(file, &notAnswered))
        return Readable::Yes;
    return notAnswered ? Readable::NotAnswered : Readable::No;
}

}  // namespace platform::ini
