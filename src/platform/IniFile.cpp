#include "platform/IniFile.h"

#include "platform/Failure.h"
#include "platform/NameCase.h"
#include "platform/SettingsStore.h"
#include "platform/TextCase.h"
#include "platform/TextFile.h"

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
