#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTextStream>

#include <optional>
#include <vector>

namespace platform::settings {
namespace {

struct Entry {
    QString key;
    QString value;
};

struct Section {
    QString name;
    std::vector<Entry> entries;
};

struct Store {
    QString folder;
    bool loaded = false;
    std::vector<Section> sections;
};

Store& store() {
    static Store s;
    return s;
}

// Sections and keys compare without regard to case, as the registry does.
bool sameName(const QString& a, const QString& b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString defaultFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Tolvendi");
}

QString escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == QChar(0))
            out += QStringLiteral("\\0");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        QChar n = text[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'0')
            out += QChar(0);
        else
            out += n;
    }
    return out;
}

Section* findSection(const QString& name) {
    for (Section& s : store().sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

Entry* findEntry(Section& section, const QString& key) {
    for (Entry& e : section.entries)
        if (sameName(e.key, key))
            return &e;
    return nullptr;
}

void load() {
    Store& s = store();
    if (s.loaded)
        return;
    s.loaded = true;
    s.sections.clear();
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    Section* current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            current = findSection(name);
            if (!current) {
                s.sections.push_back({name, {}});
                current = &s.sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = unescape(line.mid(eq + 1));
        if (Entry* e = findEntry(*current, key))
            e->value = value;
        else
            current->entries.push_back({key, value});
    }
}

void write() {
    Store& s = store();
    QDir().mkpath(s.folder);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Tolvendi: settings cannot be written to %s", qPrintable(filePath()));
        return;
    }
    QByteArray out;
    for (const Section& section : s.sections) {
        if (section.entries.empty())
            continue;
        out += '[' + section.name.toUtf8() + "]\n";
        for (const Entry& e : section.entries)
            out += e.key.toUtf8() + '=' + escape(e.value).toUtf8() + '\n';
        out += '\n';
    }
    file.write(out);
    if (!file.commit())
        qWarning("Tolvendi: settings cannot be written to %s", qPrintable(filePath()));
}

}  // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    load();
    if (Section* s = findSection(section))
        if (Entry* e = findEntry(*s, key))
            return e->value;
    return defaultValue;
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    load();
    Section* s = findSection(section);
    if (!s) {
        store().sections.push_back({section, {}});
        s = &store().sections.back();
    }
    if (Entry* e = findEntry(*s, key)) {
        if (e->value == value)
            return;
        e->value = value;
    } else {
        s->entries.push_back({key, value});
    }
    write();
}

void DeleteSetting(const QString& section, const QString& key) {
    load();
    Section* s = findSection(section);
    if (!s)
        return;
    const auto before = s->entries.size();
    std::erase_if(s->entries, [&](const Entry& e) { return sameName(e.key, key); });
    if (s->entries.size() != before)
        write();
}

QStringList keys(const QString& section) {
    load();
    QStringList out;
    if (Section* s = findSection(section))
        for (const Entry& e : s->entries)
            out << e.key;
    return out;
}

QString filePath() {
    Store& s = store();
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    return s.folder + QStringLiteral("/Tolvendi.ini");
}

void useFolder(const QString& folder) {
    Store& s = store();
    s.folder = folder;
    s.loaded = false;
    s.sections.clear();
}

void flush() {
    // Every write already went to disk; nothing is held back.
}

}  // namespace platform::settings
