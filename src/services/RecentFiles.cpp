#include "services/Funktionen.h"

#include "platform/settings/SettingsStore.h"
#include "services/SettingsCatalogue.h"
#include "platform/files/TextFile.h"

namespace {
const QString& Section = settings::RecentFilesSection;
}

QString RecentFileKey(int position) { return u'#' + QString::number(position); }

void RemoveLeftoversBesideLastFile() {
    const QString last = GetSetting(Section, RecentFileKey(1));
    const qsizetype slash = last.lastIndexOf(u'/');
    if (slash >= 0)
        platform::textfile::removeLeftoverTemporaries(slash == 0 ? QStringLiteral("/") : last.left(slash));
}

void AddRecentFile(const QString& path) {
    // Linux file names are case-sensitive: only the same path is the same file.
    for (int i = 1; i <= RecentFileCount; ++i) {
        const QString entry = GetSetting(Section, RecentFileKey(i));
        if (entry == path) {
            MoveRecentFileToFront(i, entry);
            return;
        }
    }
    for (int i = RecentFileCount; i >= 2; --i)
        SaveSetting(Section, RecentFileKey(i), GetSetting(Section, RecentFileKey(i - 1)));
    SaveSetting(Section, RecentFileKey(1), path);
}

void MoveRecentFileToFront(int position, const QString& text) {
    if (position < 1 || position > RecentFileCount)
        return;
    for (int p = position; p >= 2; --p)
        SaveSetting(Section, RecentFileKey(p), GetSetting(Section, RecentFileKey(p - 1)));
    SaveSetting(Section, RecentFileKey(1), text);
}
