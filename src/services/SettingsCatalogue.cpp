#include "services/SettingsCatalogue.h"

#include "platform/text/NumberText.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"

#include <cmath>

namespace settings {

QString read(const Entry& entry) { return GetSetting(entry.section(), entry.key(), entry.fallback()); }

void write(const Entry& entry, const QString& value) { SaveSetting(entry.section(), entry.key(), value); }

double number(const Entry& entry) {
    return platform::numbers::settingNumber(read(entry), platform::numbers::settingNumber(entry.fallback(), 0));
}

bool isOne(const Entry& entry) { return number(entry) == 1; }

quint32 colour(const Entry& entry) {
    double v = std::nearbyint(number(entry));
    // Range first, on the number: a colour outside 32 bits is no colour, and
    // a cast of it would be undefined.
    if (!(v >= -2147483648.0 && v <= 4294967295.0))
        v = platform::numbers::settingNumber(entry.fallback(), 0);
    return quint32(qint64(v) & 0xFFFFFF);
}

double fontSizeFromText(const QString& text) {
    QString t = text;
    // Written under one locale, read under another: both separators count.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = platform::numbers::leadingNumber(t, &ok);
    if (!ok || !(v > 0))
        return fontSizeFromText(EditorFontSize.fallback());
    return v;
}

double fontSize() { return fontSizeFromText(read(EditorFontSize)); }

QString fontSizeText(double points) {
    return platform::numbers::decimalText(std::round(points * 10000.0) / 10000.0);
}

}  // namespace settings

double SettingNumber(const settings::Entry& entry) { return SettingNumber(entry.section(), entry.key(), entry.fallback()); }

quint32 ColourSetting(const settings::Entry& entry) { return ColourSetting(entry.section(), entry.key(), entry.fallback()); }
