#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform::watched {
class Watch;
}

// Sound output in place of the Windows wave player and multimedia
// command strings. One sound at a time: a new sound stops the one playing.
namespace platform::sound {

// Plays a sound file (wave or Ogg Vorbis) without waiting (the Windows SND_ASYNC).
// Only regular files are played; no audio device, or a file that holds no
// sound the device can play: nothing happens, nothing is reported.
void playAsync(const QString& path);

// Plays a wave file and waits until it has ended, at most about ten seconds,
// handling no input meanwhile.
void playAndWait(const QString& path);

// The multimedia command-string interface: commands are recorded and
// interpreted harmlessly; none stops a sound or runs anything.
void sendCommand(const QString& command);

// Calls `notice` after each play request (either kind), for as long as
// `owner` lives.
void addPlayNotice(QObject* owner, std::function<void()> notice);

// A wave file's samples in a form the audio output takes, interleaved.
// 24-bit files are widened to 32 bits, 64-bit float ones narrowed to 32.
struct WaveSound {
    enum class SampleType { UInt8, Int16, Int32, Float };
    SampleType type = SampleType::Int16;
    int channels = 0;
    int sampleRate = 0;
    QByteArray samples;
    int bytesPerFrame() const;
    qint64 durationMs() const;
};

// Reads a RIFF wave file of PCM or float samples; nullopt for anything else
// and for a file without samples. A data chunk cut short plays what is there.
std::optional<WaveSound> readWave(const QByteArray& file);
// Decodes an Ogg Vorbis file (the desktop sound themes' .oga and .ogg) to
// 16-bit samples; nullopt for anything else and for a stream without
// samples. A stream cut short plays what was decoded; decoding stops at the
// size bound of a sound file.
std::optional<WaveSound> readOggVorbis(const QByteArray& file);
// A wave or Ogg Vorbis file read from disk; nothing for a file larger than a
// sound the device would play, or one that does not end. With a watch its
// calls are marked there (read on a worker).
std::optional<WaveSound> readWaveFile(const QString& path, watched::Watch* watch = nullptr);

// What the device did, as a test sees it.
struct Recording {
    // Requests that named a regular file: "async:<path>" or "wait:<path>",
    // exactly what would have sounded.
    QStringList played;
    // Requests that named no regular file (empty, missing, folder, pipe):
    // nothing sounds, but like every request they end the sound playing.
    QStringList refused;
    QStringList commands;   // command strings as sent
    void clear() { played.clear(); refused.clear(); commands.clear(); }
};

// While a recorder exists nothing is played: every sound and command is
// listed. Recorders nest; the newest one records.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    Recording& recording() { return recording_; }
    const QStringList& played() const { return recording_.played; }
    const QStringList& refused() const { return recording_.refused; }
    const QStringList& commands() const { return recording_.commands; }
    void clear() { recording_.clear(); }

private:
    Recording recording_;
    Recorder* previous_ = nullptr;
};

}  // namespace platform::sound
