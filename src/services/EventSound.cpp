#include "services/Funktionen.h"

#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/files/TextFile.h"
#include "platform/window/EventPump.h"
#include "services/SettingsCatalogue.h"
#include "services/Switches.h"

void PlayEventSound(const QString& word) {
    if (!switches::soundsOn())
        return;
    const QString key = SoundKeyForWord(word);
    if (key.isEmpty())
        return;
    const QString path = GetSetting(settings::SoundsSection, key);
    if (path.isEmpty())
        return;
    // Asked for by a handler a wait's paint step delivers (the restore's
    // resize): the sound's file is looked at once the wait is over, as a
    // wait of its own inside it would add its bound to the outer one's.
    if (platform::events::waiting()) {
        platform::events::whenIdle([word] { PlayEventSound(word); });
        return;
    }
    if (!platform::textfile::probe(path))
        return;
    platform::sound::sendCommand(QStringLiteral("Open ") + path + QStringLiteral(" Type Wave"));
    platform::sound::playAsync(path);
}
