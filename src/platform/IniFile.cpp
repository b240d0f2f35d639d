#include "platform/IniFile.h"

#include "platform/Failure.h"
#include "platform/SettingsStore.h"
#include "platform/TextCase.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace platform::ini {
namespace {

// The desktop's reader finds a file whatever the case of its name (the
// system information asks for "System.ini" and "system.ini"). Where the
// path as written names nothing, each part that is missing is looked for
// among its folder's entries without regard to case, the first in name
// order winning; the path is kept as written where no such entry exists.
QString withFoundCase(const QString& path) {
    const QFileInfo asWritten(path);
    if (asWritten.exists() || asWritten.isSymLink())
        return path;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString found = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    const auto within = [&found](const QString& name) {
        return found.isEmpty() || found.endsWith(u'/') ? found + name : found + u'/' + name;
    };
    for (const QString& part : parts) {
        QString next = within(part);
        const QFileInfo entry(next);
        if (!entry.exists() && !entry.isSymLink()) {
            const QDir folder(found.isEmpty() ? QStringLiteral(".") : found);
            const QString wanted = upperCase(part);
            QString match;
            for (const QString& name :
                 folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
                if (upperCase(name) == wanted) {
                    match = name;
                    break;
                }
            }
            if (match.isEmpty())
                return path;
            next = within(match);
        }
        found = next;
    }
    return found;
}

QString resolve(const QString& file) {
    if (file.contains(u'/'))
        return withFoundCase(file);
    return withFoundCase(QFileInfo(settings::filePath()).absolutePath() + u'/' + file);
}

QString unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

QString readValue(const QString& file, const QString& section, const QString& key,
                  const QString& defaultValue) {
    QString text;
    try {
        const textfile::Loaded loaded = textfile::load(resolve(file));
        text = QString::fromUtf8(loaded.utf8);
    } catch (const Failure&) {
        return defaultValue;
    }
    const QString wantedSection = upperCase(section.trimmed());
    const QString wantedKey = upperCase(key.trimmed());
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
        if (upperCase(line.left(eq).trimmed()) == wantedKey)
            return unquote(line.mid(eq + 1).trimmed());
    }
    return defaultValue;
}

}  // namespace platform::ini
