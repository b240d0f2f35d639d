#include "platform/desktop/SoundDevice.h"

#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "platform/files/WatchedCalls.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

namespace platform::sound {
namespace {

Recorder* activeRecorder = nullptr;

// The exit sound must not hold the program forever.
constexpr int longestWaitMs = 10000;
// A sound file is read whole, on the spot, as Windows' player did;
// anything larger is no sound effect.
constexpr qint64 largestSoundFile = 64LL * 1024 * 1024;
// What the output may still hold when it has taken the last sample.
constexpr int drainMarginMs = 100;

enum class Mode { Async, Wait };

QString requestText(Mode mode, const QString& path) {
    return (mode == Mode::Async ? QStringLiteral("async:") : QStringLiteral("wait:")) + path;
}

// stat, never open: opening a pipe without a writer would block.
bool isRegularFile(const QString& path) { return !path.isEmpty() && factsOf(path).regular; }

struct WaveFormat {
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bits = 0;
};

constexpr quint16 pcmTag = 1;
constexpr quint16 floatTag = 3;
constexpr quint16 extensibleTag = 0xFFFE;

WaveFormat readFormatChunk(const uchar* body, qint64 size) {
    WaveFormat format;
    format.tag = qFromLittleEndian<quint16>(body);
    format.channels = qFromLittleEndian<quint16>(body + 2);
    format.sampleRate = qFromLittleEndian<quint32>(body + 4);
    format.bits = qFromLittleEndian<quint16>(body + 14);
    // The extensible form names the real format at the start of its sub-format.
    if (format.tag == extensibleTag && size >= 26)
        format.tag = qFromLittleEndian<quint16>(body + 24);
    return format;
}

// Samples as they come, except 24-bit (widened) and 64-bit float (narrowed).
// The output takes samples in the machine's order, which on the desktops
// this runs on is the file's little-endian order.
QByteArray convertSamples(QByteArrayView data, int bytesIn, int bytesOut, qint64 samples) {
    if (bytesIn == bytesOut)
        return data.first(samples * bytesIn).toByteArray();
    QByteArray out(samples * bytesOut, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uchar*>(data.data());
    for (qint64 i = 0; i < samples; ++i) {
        if (bytesIn == 3) {
            const qint32 value = qint32(quint32(in[i * 3]) << 8 | quint32(in[i * 3 + 1]) << 16 | quint32(in[i * 3 + 2]) << 24);
            std::memcpy(out.data() + i * 4, &value, 4);
        } else {
            const float value = float(qFromLittleEndian<double>(in + i * 8));
            std::memcpy(out.data() + i * 4, &value, 4);
        }
    }
    return out;
}

QAudioFormat::SampleFormat sampleFormatOf(WaveSound::SampleType type) {
    switch (type) {
    case WaveSound::SampleType::UInt8: return QAudioFormat::UInt8;
    case WaveSound::SampleType::Int16: return QAudioFormat::Int16;
    case WaveSound::SampleType::Int32: return QAudioFormat::Int32;
    case WaveSound::SampleType::Float: return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

// One sound on its way to the speakers. It ends once: when the output has
// played it, when the output fails, or when it is stopped; then it goes.
class Playback : public QObject {
public:
    Playback(const QAudioDevice& device, const QAudioFormat& format, WaveSound sound, QObject* parent)
        : QObject(parent), sink_(new QAudioSink(device, format, this)), durationMs_(sound.durationMs()) {
        buffer_.setData(std::move(sound.samples));
        buffer_.open(QIODevice::ReadOnly);
        connect(sink_, &QAudioSink::stateChanged, this, &Playback::onState);
        tail_.setSingleShot(true);
        connect(&tail_, &QTimer::timeout, this, &Playback::finish);
    }

    // The sink goes first: it reads from the buffer until it is stopped.
    ~Playback() override { delete sink_; }

    bool start() {
        clock_.start();
        sink_->start(&buffer_);
        if (sink_->error() != QAudio::NoError) {
            finish();
            return false;
        }
        return true;
    }

    bool hasEnded() const { return ended_; }

    void finish() {
        if (ended_)
            return;
        ended_ = true;
        tail_.stop();
        sink_->stop();
        if (onEnd)
            onEnd();
        deleteLater();  // may be inside one of the sink's own signals
    }

    std::function<void()> onEnd;

private:
    void onState(QAudio::State state) {
        if (ended_)
            return;
        if (state == QAudio::IdleState) {
            // The output has taken the last sample but still holds some:
            // let the rest sound before it is stopped.
            const qint64 left = std::max<qint64>(0, durationMs_ - clock_.elapsed());
            tail_.start(int(std::min<qint64>(left, longestWaitMs)) + drainMarginMs);
        } else if (state == QAudio::StoppedState) {
            finish();
        }
    }

    QAudioSink* sink_;
    QBuffer buffer_;
    QTimer tail_;
    QElapsedTimer clock_;
    qint64 durationMs_;
    bool ended_ = false;
};

// Holds the one sound that may play. Created on first use as a child of the
// application, so it goes before the multimedia back end does.
class Player : public QObject {
public:
    using QObject::QObject;

    static Player* instance() {
        static QPointer<Player> player;
        if (!player && QCoreApplication::instance())
            player = new Player(QCoreApplication::instance());
        return player;
    }

    void stop() {
        if (current_)
            current_->finish();
        current_ = nullptr;
    }

    // Starts the file; nullptr when there is no audio output or the file
    // holds no sound the output can play.
    Playback* start(const QString& path) {
        if (QMediaDevices::audioOutputs().isEmpty())
            return nullptr;
        const std::optional<WaveSound> sound = load(path);
        if (!sound)
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(sound->sampleRate);
        format.setChannelCount(sound->channels);
        format.setSampleFormat(sampleFormatOf(sound->type));
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return nullptr;
        auto* playback = new Playback(device, format, *sound, this);
        if (!playback->start())
            return nullptr;
        current_ = playback;
        return playback;
    }

    // Handles no user input meanwhile; timers and other events go on.
    void waitForEnd(Playback* started) {
        QPointer<Playback> playback(started);
        QEventLoop loop;
        playback->onEnd = [&loop] { loop.quit(); };
        QTimer::singleShot(longestWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!playback)
            return;
        playback->onEnd = nullptr;
        // A sound still going after the limit ends with the wait.
        if (!playback->hasEnded() && playback == current_)
            stop();
    }

private:
    // On a worker, each call bounded: a sound on a share that does not
    // answer plays nothing.
    static std::optional<WaveSound> load(const QString& path) {
        try {
            return watched::onWorker([path](watched::Watch* watch) { return readWaveFile(path, watch); },
                                     watched::limit());
        } catch (const platform::Failure&) {
            return std::nullopt;
        }
    }

    QPointer<Playback> current_;
};

}  // namespace

// Reads at most one byte past the largest sound: files under /proc report
// no size and some never end.
std::optional<WaveSound> readWaveFile(const QString& path, watched::Watch* watch) {
    const QByteArray native = nativePath(path);
    // Each call marked on the watch, when there is one.
    const auto call = [watch](auto work) {
        if (!watch)
            return work();
        watch->callBegins("read");
        auto result = work();
        watch->callEnds();
        return result;
    };
    if (watch)
        watch->begin({native});
    // Opened by the name's bytes; never waiting for a pipe's writer.
    const int fd = call([&] { return ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (call([&] { return file.size(); }) > largestSoundFile)
        return std::nullopt;
    const std::optional<QByteArray> bytes = watched::readToEnd(file.handle(), watch, largestSoundFile);
    if (!bytes)
        return std::nullopt;
    return bytes->startsWith("OggS") ? readOggVorbis(*bytes) : readWave(*bytes);
}

namespace {

struct PlayNotice {
    QPointer<QObject> owner;
    std::function<void()> call;
};

std::vector<PlayNotice>& playNotices() {
    static std::vector<PlayNotice> notices;
    return notices;
}

void tellPlay() {
    auto& notices = playNotices();
    std::erase_if(notices, [](const PlayNotice& n) { return n.owner.isNull(); });
    for (const PlayNotice& n : std::vector<PlayNotice>(notices))
        if (n.owner)
            n.call();
}

void request(const QString& path, Mode mode) {
    tellPlay();
    const bool regular = isRegularFile(path);
    if (activeRecorder) {
        Recording& recording = activeRecorder->recording();
        (regular ? recording.played : recording.refused).append(requestText(mode, path));
        return;
    }
    Player* player = Player::instance();
    if (!player)
        return;
    // Every request ends the sound playing, even one that plays nothing:
    // the sounds dialog's Stop relies on that.
    player->stop();
    if (!regular)
        return;
    Playback* playback = player->start(path);
    if (playback && mode == Mode::Wait)
        player->waitForEnd(playback);
}

}  // namespace

int WaveSound::bytesPerFrame() const {
    const int bytes = type == SampleType::UInt8 ? 1 : type == SampleType::Int16 ? 2 : 4;
    return bytes * channels;
}

qint64 WaveSound::durationMs() const {
    if (sampleRate <= 0 || channels <= 0)
        return 0;
    return samples.size() / bytesPerFrame() * 1000 / sampleRate;
}

std::optional<WaveSound> readWave(const QByteArray& file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || QByteArrayView(file).sliced(8, 4) != "WAVE")
        return std::nullopt;

    std::optional<WaveFormat> format;
    std::optional<QByteArrayView> data;
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    // 64-bit positions: a chunk size near 4 GB must not wrap around.
    qint64 position = 12;
    while (position + 8 <= file.size()) {
        const QByteArrayView id(file.constData() + position, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes + position + 4);
        const qint64 body = position + 8;
        const qint64 present = std::min(size, file.size() - body);
        if (id == "fmt " && !format && present >= 16)
            format = readFormatChunk(bytes + body, present);
        else if (id == "data" && !data)
            data = QByteArrayView(file.constData() + body, present);
        position = body + size + (size & 1);
    }
    if (!format || !data || format->channels < 1 || format->channels > 16
        || format->sampleRate < 1 || format->sampleRate > 768000)
        return std::nullopt;

    WaveSound sound;
    int bytesIn = 0;
    if (format->tag == pcmTag && format->bits == 8) {
        sound.type = WaveSound::SampleType::UInt8;
        bytesIn = 1;
    } else if (format->tag == pcmTag && format->bits == 16) {
        sound.type = WaveSound::SampleType::Int16;
        bytesIn = 2;
    } else if (format->tag == pcmTag && (format->bits == 24 || format->bits == 32)) {
        sound.type = WaveSound::SampleType::Int32;
        bytesIn = format->bits / 8;
    } else if (format->tag == floatTag && (format->bits == 32 || format->bits == 64)) {
        sound.type = WaveSound::SampleType::Float;
        bytesIn = format->bits / 8;
    } else {
        return std::nullopt;
    }
    sound.channels = format->channels;
    sound.sampleRate = int(format->sampleRate);

    const qint64 frames = data->size() / (bytesIn * sound.channels);
    if (frames == 0)
        return std::nullopt;
    const int bytesOut = sound.type == WaveSound::SampleType::UInt8 ? 1 : sound.type == WaveSound::SampleType::Int16 ? 2 : 4;
    sound.samples = convertSamples(*data, bytesIn, bytesOut, frames * sound.channels);
    return sound;
}

namespace {

// The decoder reads the file's bytes in memory from start to end, without
// seeking: a stream cut short then plays up to its cut.
struct MemoryStream {
    const QByteArray* bytes;
    qint64 position = 0;
};

size_t readStream(void* into, size_t size, size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    const qint64 wanted = qint64(size) * qint64(count);
    const qint64 got = std::min(wanted, stream->bytes->size() - stream->position);
    if (got <= 0 || size == 0)
        return 0;
    std::memcpy(into, stream->bytes->constData() + stream->position, size_t(got));
    stream->position += got;
    return size_t(got) / size;
}

}  // namespace

std::optional<WaveSound> readOggVorbis(const QByteArray& file) {
    if (!file.startsWith("OggS"))
        return std::nullopt;
    MemoryStream stream{&file};
    OggVorbis_File vorbis;
    const ov_callbacks callbacks{readStream, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&stream, &vorbis, nullptr, 0, callbacks) != 0)
        return std::nullopt;
    const vorbis_info* info = ov_info(&vorbis, -1);
    WaveSound sound;
    sound.type = WaveSound::SampleType::Int16;
    sound.channels = info ? info->channels : 0;
    sound.sampleRate = info ? int(info->rate) : 0;
    if (sound.channels >= 1 && sound.channels <= 16 && sound.sampleRate >= 1 && sound.sampleRate <= 768000) {
        char block[16 * 1024];
        int section = 0;
        // A chained stream that changes its layout midway ends there.
        while (sound.samples.size() < largestSoundFile) {
            const long got = ov_read(&vorbis, block, sizeof block, 0, 2, 1, &section);
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            const vorbis_info* now = ov_info(&vorbis, section);
            if (!now || now->channels != sound.channels || now->rate != sound.sampleRate)
                break;
            sound.samples.append(block, qsizetype(std::min<qint64>(got, largestSoundFile - sound.samples.size())));
        }
    }
    ov_clear(&vorbis);
    sound.samples.truncate(sound.samples.size() - sound.samples.size() % std::max(1, sound.bytesPerFrame()));
    if (sound.channels < 1 || sound.samples.isEmpty())
        return std::nullopt;
    return sound;
}

void playAsync(const QString& path) { request(path, Mode::Async); }

void playAndWait(const QString& path) { request(path, Mode::Wait); }

void addPlayNotice(QObject* owner, std::function<void()> notice) {
    playNotices().push_back({owner, std::move(notice)});
}

void sendCommand(const QString& command) {
    if (activeRecorder)
        activeRecorder->recording().commands.append(command);
    // Deliberately without effect ("Open ... Type Wave", "Close Wave" and
    // anything else): the audible sound comes from the play calls alone, and
    // the timers' "Close Wave" twice a second must never cut a sound short.
}

Recorder::Recorder() : previous_(activeRecorder) { activeRecorder = this; }

Recorder::~Recorder() { activeRecorder = previous_; }

}  // namespace platform::sound
