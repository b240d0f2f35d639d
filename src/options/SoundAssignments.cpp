#include "options/SoundAssignments.h"

#include "platform/settings/IniFile.h"
#include "platform/files/NativePath.h"
#include "platform/text/TextCase.h"
#include "services/Funktionen.h"

#include <QSet>

const std::array<SoundEventRow, SoundEventRows>& SoundEventRowTable() {
    static const std::array<SoundEventRow, SoundEventRows> table{{
        {u"Datei öffnen", u"FileOpen", u"MenuPopup", u"FileOpen"},
        {u"Datei schließen", u"FileClose", u"MenuCommand", u"FileClose"},
        {u"Datei speichern", u"FileSave", u"Open", u"FileSave"},
        {u"Neue Datei", u"FileNew", u"MenuPopup", u"NewFile"},
        {u"Drucken", u"Print", u"SystemExclamation", u"Print"},
        {u"Datei suchen", u"SearchFile", u"", u"FileSearch"},
        {u"Datei suchen: Suche starten", u"SearchFileSButton", u"", u"FileSearchStart"},
        {u"Datei suchen: Suche abgeschlossen", u"SearchFileComplete", u"", u"FileSearchComplete"},
        {u"System Info", u"SysInfo", u"open", u"SysInfo"},
        {u"System Info: Details", u"SysInfoDetails", u"", u"SysInfoDetails"},
        {u"Suchen", u"Search", u"SystemExclamation", u"Search"},
        {u"Suchen: Nicht gefunden", u"SearchNotFound", u"", u"SearchNotFound"},
        {u"Kodieren", u"EEncode", u"", u"Encode"},
        {u"Editorfeld: Eingabe Sound 1", u"EditorEnter", u"", u"EditChange1"},
        {u"Editorfeld: Eingabe Sound 2", u"EditorEnter1", u"", u"EditChange2"},
        {u"Editorfeld: Enter Taste", u"EditEnter", u"", u"EditEnter"},
        {u"Hilfe", u"Help", u"open", u"Help"},
        {u"Info", u"Info", u".Default", u"About"},
        {u"Optionen", u"Optionen", u"SystemAsterisk", u"Options"},
        {u"Minimieren", u"Minimize", u"Minimize", u"Minimize"},
        {u"Wiederherstellen", u"Restore", u"RestoreUp", u"Restore"},
        {u"OK-Button", u"OkButton", u"MenuPopup", u"OKButton"},
        {u"Abbrechen-Button", u"CancelButton", u"MenuCommand", u"CancelButton"},
        {u"Deaktivierter Button", u"DisabledButton", u"", u"ButtonOff"},
        {u"Programm beenden", u"ProgEnd", u"", u"ProgEnd"},
    }};
    return table;
}

int SoundEventRowOf(const QString& text) {
    const auto& table = SoundEventRowTable();
    for (int i = 0; i < SoundEventRows; ++i)
        if (text == QStringView(table[size_t(i)].listText))
            return i;
    return -1;
}

QString DesktopSoundName(const QString& schemeEvent) {
    // Scheme names compare without regard to case, as the registry's keys do.
    static const std::pair<const char*, const char*> names[] = {
        {".default", "bell"},
        {"systemexclamation", "dialog-warning"},
        {"systemasterisk", "dialog-information"},
        {"minimize", "window-minimized"},
        {"restoreup", "window-unminimized"},
        {"menupopup", "menu-popup"},
        {"menucommand", "menu-click"},
        {"open", "window-new"},
    };
    const QByteArray wanted = schemeEvent.toLower().toUtf8();
    for (const auto& [event, name] : names)
        if (wanted == event)
            return QString::fromLatin1(name);
    return {};
}

namespace {

QStringList dataFolders() {
    QStringList folders;
    const QString home = platform::environmentPath("XDG_DATA_HOME");
    folders << (home.isEmpty() ? platform::homeFolder() + QStringLiteral("/.local/share") : home);
    QString dirs = platform::environmentPath("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(u':', Qt::SkipEmptyParts);
    return folders;
}

// The themes a theme inherits, from its index.theme in the first data folder that has one.
QStringList inheritedThemes(const QString& theme) {
    for (const QString& folder : dataFolders()) {
        const QString index = folder + QStringLiteral("/sounds/") + theme + QStringLiteral("/index.theme");
        if (!platform::factsOf(index).regular)
            continue;
        const QString inherits = platform::ini::readValue(index, QStringLiteral("Sound Theme"), QStringLiteral("Inherits"));
        return inherits.split(u',', Qt::SkipEmptyParts);
    }
    return {};
}

QString soundInTheme(const QString& theme, const QString& name) {
    static const char* const kinds[] = {"stereo", ""};
    static const char* const endings[] = {".wav", ".oga", ".ogg"};
    for (const QString& folder : dataFolders()) {
        const QString base = folder + QStringLiteral("/sounds/") + theme;
        for (const char* kind : kinds)
            for (const char* ending : endings) {
                const QString path = base + (*kind ? u'/' + QString::fromLatin1(kind) : QString()) + u'/' + name +
                                     QString::fromLatin1(ending);
                if (platform::factsOf(path).regular)
                    return path;
            }
    }
    return {};
}

}  // namespace

QString DesktopSoundFile(const QString& soundName, const QString& theme) {
    if (soundName.isEmpty())
        return {};
    // Breadth first along the inheritance, each theme once, freedesktop last.
    QStringList queue{theme};
    QSet<QString> seen;
    while (!queue.isEmpty()) {
        const QString current = queue.takeFirst().trimmed();
        if (current.isEmpty() || seen.contains(current))
            continue;
        seen.insert(current);
        const QString file = soundInTheme(current, soundName);
        if (!file.isEmpty())
            return file;
        queue << inheritedThemes(current);
    }
    return seen.contains(QStringLiteral("freedesktop")) ? QString()
                                                        : soundInTheme(QStringLiteral("freedesktop"), soundName);
}

QString DesktopSoundTheme() {
    // The XSettings of GTK desktops keep it in their settings file.
    const QString configHome = platform::environmentPath("XDG_CONFIG_HOME");
    const QString config = configHome.isEmpty() ? platform::homeFolder() + QStringLiteral("/.config") : configHome;
    for (const char* file : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) {
        const QString theme = platform::ini::readValue(config + QString::fromLatin1(file), QStringLiteral("Settings"),
                                                       QStringLiteral("gtk-sound-theme-name"));
        if (!theme.isEmpty())
            return theme;
    }
    return QStringLiteral("freedesktop");
}

std::vector<std::pair<QString, QString>> SystemSoundFill(const QString& theme) {
    std::vector<std::pair<QString, QString>> writes;
    for (const char* key : {"CancelButton", "ProgEnd", "FileOpen", "FileClose", "FileSave", "Print", "Help",
                            "Minimize", "FileNew", "OkButton", "Restore", "Info", "Optionen", "ProgEnde", "Search",
                            "SearchFile", "SearchFileSButton", "SysInfo", "SysInfoDetails", "SearchFileComplete",
                            "DisabledButton", "EditorEnter", "EditorEnter1", "SearchNotFound", "EEncode", "EditEnter"})
        writes.emplace_back(QString::fromLatin1(key), QString());
    const std::pair<const char*, const char*> sounds[] = {
        {"FileSave", "Open"},       {"FileOpen", "MenuPopup"},     {"FileNew", "MenuPopup"},
        {"FileClose", "MenuCommand"}, {"OKButton", "MenuPopup"},   {"CancelButton", "MenuCommand"},
        {"Help", "open"},           {"Info", ".Default"},          {"SysInfo", "open"},
        {"Optionen", "SystemAsterisk"}, {"Search", "SystemExclamation"}, {"Print", "SystemExclamation"},
        {"Restore", "RestoreUp"},   {"Minimize", "Minimize"},
    };
    for (const auto& [key, event] : sounds)
        writes.emplace_back(QString::fromLatin1(key), DesktopSoundFile(DesktopSoundName(QString::fromLatin1(event)), theme));
    return writes;
}

std::vector<std::pair<QString, QString>> SoundPackFill(const QString& folder) {
    // One read of the list for all rows. As ReadIni: at most 127 characters.
    const QHash<QString, QString> values = platform::ini::readSection(folder + u'/' + SoundPackList, QStringLiteral("Dateien"));
    std::vector<std::pair<QString, QString>> writes;
    for (const SoundEventRow& row : SoundEventRowTable()) {
        const QString value = values.value(platform::upperCase(QString::fromUtf16(row.packKey).trimmed())).left(127);
        writes.emplace_back(QString::fromUtf16(row.key), folder + u'/' + value);
    }
    return writes;
}
