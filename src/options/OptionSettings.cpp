#include "options/OptionSettings.h"

#include "platform/NumberText.h"
#include "platform/SettingsStore.h"

#include <cmath>

namespace options {

QString read(const OptionKey& key) { return GetSetting(Section, key.key(), key.fallback()); }

void write(const OptionKey& key, const QString& value) { SaveSetting(Section, key.key(), value); }

double number(const OptionKey& key) {
    return platform::numbers::settingNumber(read(key), platform::numbers::settingNumber(key.fallback(), 0));
}

bool isOne(const OptionKey& key) { return number(key) == 1; }

quint32 colour(const OptionKey& key) {
    double v = std::nearbyint(number(key));
    // Range first, on the number: a colour outside 32 bits is no colour, and
    // a cast of it would be undefined.
    if (!(v >= -2147483648.0 && v <= 4294967295.0))
        v = platform::numbers::settingNumber(key.fallback(), 0);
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

}  // namespace options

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
