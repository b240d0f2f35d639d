#include "options/OptionSettings.h"

#include "platform/settings/SettingsStore.h"

namespace {
void copySounds(const QString& from, const QString& to) {
    for (const char16_t* name : options::SoundKeyOrder) {
        const QString key = QString::fromUtf16(name);
        SaveSetting(to, key, GetSetting(from, key, QString()));
    }
}
}  // namespace

void CommitSoundAssignments() { copySounds(options::SoundsBackupSection, options::SoundsSection); }

void RevertSoundAssignments() { copySounds(options::SoundsSection, options::SoundsBackupSection); }
