#include "services/Funktionen.h"

#include "platform/settings/IniFile.h"

QString ReadIni(const QString& file, const QString& section, const QString& key) {
    // The Windows version reads into a buffer of 128 characters with its terminating zero.
    return platform::ini::readValue(file, section, key).left(127);
}
