#pragma once

#include <QString>

// Reading INI files (sound packs, system.ini) with the rules of the desktop's
// profile-string reader: sections and keys without regard to case, blanks
// around keys and values dropped, one pair of enclosing quotes removed,
// lines starting with ";" ignored, the first matching section and key win.
namespace platform::ini {

// The value, or `defaultValue` when the file, section or key is missing.
// A bare file name (no folder) is looked up in the settings folder.
QString readValue(const QString& file, const QString& section, const QString& key,
                  const QString& defaultValue = {});

}  // namespace platform::ini
