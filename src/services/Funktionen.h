#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

// The shared services module: the free functions and module-level state that
// every window calls.

// Animation pace.
// The pause after every animation step, in seconds; 0 until start-up sets it.
extern double AnimationDelay;
// The speed level as last taken (the stored text, or the dialog's value).
extern QString AniWaitSetting;
// Program-wide copies of MinStart and FullScreen, stored when the program ends.
extern short MinStartOption;
extern short FullScreenOption;

void SetAnimationDelay(const QString& level);
void SetAnimationDelay(int level);
void PauseAnimation(double delay);

// A stored number read as Windows converts it; a text that is no
// number fails with 13 (the caller's handling decides what that means).
double SettingNumber(const QString& section, const QString& key, const QString& defaultValue);
// A stored colour: a number outside a 32-bit integer (signed or not) fails
// with 6 (overflow); within it, the low 24 bits (red, green, blue) count.
quint32 ColourSetting(const QString& section, const QString& key, const QString& defaultValue);

// The stored animation switch GeneralAni: 1 is on; a text that is no number
// counts as on (its test holds).
bool GeneralAniSettingOn();
// A step size read from the settings, kept within the range the options
// dialog offers; a text that is not a number gives the default. Unclamped,
// a zero or negative step would make an animation loop endless.
double ButAniStep(const QString& text);   // 5 to 50, default 10
double TextAniStep(const QString& text);  // 10 to 200, default 100

// UI sound events.
struct SoundEvent {
    const char16_t* comparedWord;  // upper case, as compared
    const char16_t* key;           // key in section Sounds
};
inline constexpr int SoundEventCount = 25;
const std::array<SoundEvent, SoundEventCount>& SoundEventTable();
// The Sounds key of an event word, or the empty text when none matches.
QString SoundKeyForWord(const QString& word);

void PlayEventSound(const QString& word);

// File types and recent files.
struct FileTypeFilter {
    const char16_t* text;       // as the type list shows it
    const char16_t* pattern;    // pattern of the file list
    const char16_t* extension;  // added to a name without a dot; empty: none
};
inline constexpr int FileTypeFilterCount = 7;
const std::array<FileTypeFilter, FileTypeFilterCount>& FileTypeFilters();
inline const QString DefaultFileTypeFilter = QStringLiteral("Textdateien (*.txt)");
// The pattern for a filter text: the listed one, else the text itself.
QString PatternForFilter(const QString& filterText);
// The extension (with its dot) added to a name typed without one, or empty.
QString ExtensionForFilter(const QString& filterText);
// The filter text that an extension selects ("*." and the extension when none).
QString FilterForExtension(const QString& extension);

QString GetExtension(const QString& path);
// The path of a name typed in the name box: a name with a folder in it as it
// stands (relative to the working folder), else joined to `folder`.
QString PathInFolder(const QString& name, const QString& folder);

inline constexpr int RecentFileCount = 6;
QString RecentFileKey(int position);  // "#1" to "#6"
void AddRecentFile(const QString& path);
// A save killed mid-way left its temporary file beside the document, most
// likely the last one worked on: the start clears that folder of them.
void RemoveLeftoversBesideLastFile();
void MoveRecentFileToFront(int position, const QString& text);

// File-info text.
QString FormatSizeText(qint64 count);
QString FileInfoText(const QString& name, const QString& size, const QString& date);

// Editor-text stash, INI reader, properties sheet.
namespace platform { class RichEdit; }
// The editor whose text the stash keeps: the main window's registers it.
void SetStashEditor(platform::RichEdit* editor);
// Puts the editor's document aside (the editor is left empty) until the
// restore gives it back, the same document with no copy made.
void BackupEditorText();
// Notes the text the editor goes on showing, for a restore that finds it
// unchanged; nothing is copied.
void KeepEditorTextInView();
// Empties the editor; a text kept in view and still unchanged is parked
// rather than dropped, so a failed load can give it back.
void ClearEditorKeepingStash();
void RestoreEditorText();
void DropEditorStash();

QString ReadIni(const QString& file, const QString& section, const QString& key);

class QWidget;
int ShowFileProperties(const QString& path, QWidget* owner);

// Date stamps.
// The local date and time that the stamps read; a test puts a fixed clock in
// place, and an empty one goes back to the real clock.
QDateTime CurrentDateTime();
void SetClock(std::function<QDateTime()> clock);
// The locale's short date, a blank and its long time (four-digit year, no
// time zone); exactly midnight gives the date alone.
QString GeneralDateText(const QDateTime& when);
// Last digit of the year, month, day, ".", hour, minute: "01202.1405".
QString MakeStarDate();
QString MakeStarDate(const QDateTime& when);
