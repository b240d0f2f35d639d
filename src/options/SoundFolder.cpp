#include "options/SoundFolder.h"

#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/EventPump.h"

short FontListLoading = 0;
QString LastSoundFolder;

void RememberSoundFolder(const platform::DirListBox& Dir1) { LastSoundFolder = Dir1.Path(); }

void RestoreSoundFolder(platform::DriveListBox& Drive1, platform::DirListBox& Dir1) {
    platform::runStep([&] { Drive1.setDrive(LastSoundFolder); });
    platform::runStep([&] { Dir1.setPath(LastSoundFolder); });
}

namespace {
// The command text joins its three parts with nothing between them.
void openWaveCommand(const QString& path) {
    platform::sound::sendCommand(QStringLiteral("Open") + path + QStringLiteral("Type Wave"));
}
}  // namespace

void PlaySoundPreview(const QString& TextFile) {
    openWaveCommand(TextFile);
    platform::sound::playAsync(TextFile);
}

void StopSoundPreview(const QString& Text1) {
    openWaveCommand(Text1);
    platform::sound::playAndWait(Text1);
    // The sound held the keys typed meanwhile; a box after it lets them act first.
    platform::events::noteInputHeld();
}
