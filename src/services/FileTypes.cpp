#include "services/Funktionen.h"

#include "platform/text/TextCase.h"

const std::array<FileTypeFilter, FileTypeFilterCount>& FileTypeFilters() {
    static const std::array<FileTypeFilter, FileTypeFilterCount> table{{
        {u"Alle Dateien (*.*)", u"*.*", u""},
        {u"Batchdateien (*.bat)", u"*.bat", u".bat"},
        {u"HTML-Dateien (*.htm;*.html)", u"*.htm;*.html", u".html"},
        {u"INI-Dateien (*.ini)", u"*.ini", u".ini"},
        {u"LOG-Dateien (*.log)", u"*.log", u".log"},
        {u"Setup-Informationen (*.inf)", u"*.inf", u".inf"},
        {u"Textdateien (*.txt)", u"*.txt", u".txt"},
    }};
    return table;
}

namespace {
const FileTypeFilter* findFilter(const QString& text) {
    for (const FileTypeFilter& f : FileTypeFilters())
        if (text == QStringView(f.text))
            return &f;
    return nullptr;
}
}  // namespace

QString PatternForFilter(const QString& filterText) {
    const FileTypeFilter* f = findFilter(filterText);
    return f ? QString::fromUtf16(f->pattern) : filterText;
}

QString ExtensionForFilter(const QString& filterText) {
    const FileTypeFilter* f = findFilter(filterText);
    return f ? QString::fromUtf16(f->extension) : QString();
}

QString FilterForExtension(const QString& extension) {
    static const struct {
        const char16_t* extension;
        const char16_t* filter;
    } selectors[] = {
        {u"TXT", u"Textdateien (*.txt)"},
        {u"HTM", u"HTML-Dateien (*.htm;*.html)"},
        {u"HTML", u"HTML-Dateien (*.htm;*.html)"},
        {u"INF", u"Setup-Informationen (*.inf)"},
        {u"LOG", u"LOG-Dateien (*.log)"},
        {u"INI", u"INI-Dateien (*.ini)"},
        {u"BAT", u"Batchdateien (*.bat)"},
    };
    const QString upper = platform::upperCase(extension);
    for (const auto& s : selectors)
        if (upper == QStringView(s.extension))
            return QString::fromUtf16(s.filter);
    return QStringLiteral("*.") + extension;
}

QString GetExtension(const QString& path) {
    // Only the file name counts: a dot in a folder's name is no extension.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot + 1);
}

QString PathInFolder(const QString& name, const QString& folder) {
    if (name.contains(u'/'))
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}
