#include "shell/Funktionen.h"

#include "options/Options.h"
#include "platform/Form.h"
#include "platform/NumberText.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"
#include "platform/TextFile.h"

void PlayEventSound(const QString& word) {
    // Both switches are read on every call, the setting first; reading the
    // check box loads the options window hidden.
    const double stored = platform::numbers::settingNumber(GetSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("0")), 0);
    const int ticked = platform::loaded<Options>().Check5->Value();
    if (stored != 1 && ticked != 1)
        return;
    const QString key = SoundKeyForWord(word);
    if (key.isEmpty())
        return;
    const QString path = GetSetting(QStringLiteral("Sounds"), key);
    if (path.isEmpty() || !platform::textfile::probe(path))
        return;
    platform::sound::sendCommand(QStringLiteral("Open ") + path + QStringLiteral(" Type Wave"));
    platform::sound::playAsync(path);
}
