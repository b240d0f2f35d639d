#include "shell/Funktionen.h"

#include "platform/NumberText.h"
#include "platform/SettingsStore.h"

double SettingNumber(const QString& section, const QString& key, const QString& defaultValue) {
    return platform::numbers::convertedNumber(GetSetting(section, key, defaultValue));
}
