#pragma once

#include <QHash>
#include <QString>

// Reading INI files (sound packs, system.ini) with the rules of the desktop's
// profile-string reader: sections and keys without regard to case, blanks
// around keys and values dropped, one pair of enclosing quotes removed,
// lines starting with ";" ignored, the first matching section and key win.
// Only a regular file of at most MaxFileBytes is read (never one of /proc
// or /sys), so a runaway or endless file costs no more than that; anything
// else reads as a missing file.
namespace platform::ini {

inline constexpr qint64 MaxFileBytes = 1024 * 1024;

// The value, or `defaultValue` when the file, section or key is missing.
// A bare file name (no folder) is looked up in the settings folder.
QString readValue(const QString& file, const QString& section, const QString& key,
                  const QString& defaultValue = {});

// The keys of a section with their values, from one read of the file; the
// keys upper-cased (platform::upperCase), the first of each kept.
QHash<QString, QString> readSection(const QString& file, const QString& section);

// Whether the file is one that would be read: regular and within the limit.
bool readable(const QString& file);

// readable(), telling a file that is not from one on a share that did not
// answer within the limit (whether it is one is not known).
enum class Readable { Yes, No, NotAnswered };
Readable readability(const QString& file);

}  // namespace platform::ini
