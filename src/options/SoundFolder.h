#pragma once

#include <QString>

namespace platform {
class DirListBox;
class DriveListBox;
}  // namespace platform

// Services of the sound dialogs: the folder the wave-file chooser was last
// left in, and the preview of a wave file.

// True (-1) while the editor-font dialog may go on filling its font list.
extern short FontListLoading;

// The chooser's folder when it was last closed; kept for this run only.
extern QString LastSoundFolder;

void RememberSoundFolder(const platform::DirListBox& Dir1);
// Drive first, then folder: the drive list's change handler puts the folder
// list at the drive's root, so the folder set afterwards is the one shown.
// Either step that fails is passed over.
void RestoreSoundFolder(platform::DriveListBox& Drive1, platform::DirListBox& Dir1);

// Plays the wave file shown for the selected event without waiting, whatever
// the sound switches say.
void PlaySoundPreview(const QString& TextFile);
// Ends a preview that is still playing: a request for `Text1`, the sound
// dialog's hidden and always empty box, replaces it and is waited for.
void StopSoundPreview(const QString& Text1);
