#include "services/Funktionen.h"

#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/files/TextFile.h"
#include "services/SettingsCatalogue.h"
#include "services/Switches.h"

void PlayEventSound(const QString& word) {
    if (!switches::soundsOn())
        return;
    const QString key = SoundKeyForWord(word);
    if (key.isEmpty())
        return;
    const QString path = GetSetting(settings::SoundsSection, key);
    if (path.isEmpty() || !platform::textfile::probe(path))
        return;
    platform::sound::sendCommand(QStringLiteral("Open ") + path + QStringLiteral(" Type Wave"));
    platform::sound::playAsync(path);
}
