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
    const double v = std::nearbyint(number(key));
    // Taken modulo 2^32 as the 32-bit colour it was written from.
    const double wrapped = std::fmod(v, 4294967296.0);
    const auto bits = static_cast<quint32>(static_cast<qint64>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    return bits & 0xFFFFFFu;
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
