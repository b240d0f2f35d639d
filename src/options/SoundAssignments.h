#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

// The rows of the sound-event dialog: what the list shows, the settings key
// in sections Sounds and SoundsBackup, the desktop's sound that the system
// fill takes (empty: none) and the key in a sound pack's list.
struct SoundEventRow {
    const char16_t* listText;
    const char16_t* key;
    const char16_t* systemEvent;
    const char16_t* packKey;
};
inline constexpr int SoundEventRows = 25;
const std::array<SoundEventRow, SoundEventRows>& SoundEventRowTable();

// The row whose list text is exactly `text`; -1 when none.
int SoundEventRowOf(const QString& text);

// The Windows sound-scheme events map to sound names of the desktop's sound
// theme: the default beep is "bell", the exclamation "dialog-warning", and so on.
QString DesktopSoundName(const QString& schemeEvent);

// The file of a desktop sound: looked up in the sound theme `theme` and the
// themes it inherits, down to "freedesktop", under the XDG data folders
// (XDG_DATA_HOME, then XDG_DATA_DIRS). Empty when there is none.
QString DesktopSoundFile(const QString& soundName, const QString& theme = QStringLiteral("freedesktop"));

// The desktop's sound theme as its settings name it, else "freedesktop".
QString DesktopSoundTheme();

// The system fill: the keys emptied (in their order), then the keys with a
// desktop sound and its file (in their order).
std::vector<std::pair<QString, QString>> SystemSoundFill(const QString& theme);

// The pack fill: each row's key and folder + "/" + the value its pack key
// has in section Dateien of folder/SPack.lst (at most 127 characters).
std::vector<std::pair<QString, QString>> SoundPackFill(const QString& folder);

// The name of a sound pack's list in its folder.
inline const QString SoundPackList = QStringLiteral("SPack.lst");
