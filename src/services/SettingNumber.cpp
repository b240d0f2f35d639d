#include "services/Funktionen.h"

#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/settings/SettingsStore.h"

#include <cmath>

double SettingNumber(const QString& section, const QString& key, const QString& defaultValue) {
    return platform::numbers::convertedNumber(GetSetting(section, key, defaultValue));
}

// Range first, on the number: a cast of a value outside it is undefined.
quint32 ColourSetting(const QString& section, const QString& key, const QString& defaultValue) {
    const double number = std::nearbyint(SettingNumber(section, key, defaultValue));
    if (!(number >= -2147483648.0 && number <= 4294967295.0))
        platform::raise(platform::error::Overflow);
    return quint32(qint64(number) & 0xFFFFFF);
}
