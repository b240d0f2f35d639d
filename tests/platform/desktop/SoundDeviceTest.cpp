#include "platform/desktop/SoundDevice.h"

#include "platform/files/NativePath.h"

#include "support/SlowShare.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

class SoundDeviceTest : public TolvendiTest {
protected:
    QString wave() {
        const QString path = scratchFile(QStringLiteral("klick ä.wav"));
        writeFile(path, QByteArray("RIFF....WAVEfmt "));
        return path;
    }
};

TEST_F(SoundDeviceTest, RecordsWhatWouldSoundInOrder) {
    const QString path = wave();
    sound::playAsync(path);
    sound::playAndWait(path);   // returns at once while recording
    sound::playAsync(path);
    EXPECT_EQ(sounds.played(), (QStringList{"async:" + path, "wait:" + path, "async:" + path}));
    EXPECT_TRUE(sounds.refused().isEmpty());
}

TEST_F(SoundDeviceTest, PlaysAnyRegularFileAlsoThroughALink) {
    // The device does not judge the content; a link to a file is that file.
    const QString text = scratchFile(QStringLiteral("kein wave.txt"));
    writeFile(text, "Hallo");
    const QString link = scratchFile(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(text, link));
    sound::playAsync(text);
    sound::playAsync(link);
    EXPECT_EQ(sounds.played(), (QStringList{"async:" + text, "async:" + link}));
}

TEST_F(SoundDeviceTest, NothingButARegularFileSoundsAndNothingBlocks) {
    const QString fifo = scratchFile(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);   // no writer: opening it would hang
    const QString dangling = scratchFile(QStringLiteral("lost.wav"));
    ASSERT_TRUE(QFile::link(scratchFile(QStringLiteral("gone.wav")), dangling));
    const QStringList refused{
        QString(),                                   // the sounds dialog's Stop
        scratch(),                                   // a folder
        fifo,
        scratchFile(QStringLiteral("fehlt.wav")),
        dangling,
        QStringLiteral("/dev/null"),
    };
    QStringList expected;
    for (const QString& path : refused) {
        sound::playAsync(path);
        sound::playAndWait(path);
        expected << "async:" + path << "wait:" + path;
    }
    EXPECT_TRUE(sounds.played().isEmpty()) << sounds.played().join(u',').toStdString();
    EXPECT_EQ(sounds.refused(), expected);
}

TEST_F(SoundDeviceTest, CommandsAreRecordedVerbatimAndPlayNothing) {
    const QString path = wave();
    const QStringList commands{
        "Open " + path + " Type Wave",
        "Open" + path + "Type Wave",   // joined without blanks, as some callers do
        QStringLiteral("OpenType Wave"),
        QStringLiteral("Close Wave"),
        QStringLiteral("play wave wait"),
        QString(),
    };
    for (const QString& command : commands)
        sound::sendCommand(command);
    EXPECT_EQ(sounds.commands(), commands);
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_TRUE(sounds.refused().isEmpty());
}

TEST_F(SoundDeviceTest, RecordersNestAndTheNewestRecords) {
    const QString path = wave();
    sound::playAsync(path);
    {
        sound::Recorder inner;
        sound::playAndWait(path);
        sound::sendCommand(QStringLiteral("Close Wave"));
        EXPECT_EQ(inner.played(), QStringList{"wait:" + path});
        EXPECT_EQ(inner.commands(), QStringList{QStringLiteral("Close Wave")});
    }
    sound::sendCommand(QStringLiteral("Close Wave"));
    EXPECT_EQ(sounds.played(), QStringList{"async:" + path});
    EXPECT_EQ(sounds.commands(), QStringList{QStringLiteral("Close Wave")});

    sounds.clear();
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_TRUE(sounds.commands().isEmpty());
}

QByteArray le16(quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; }
QByteArray le32(quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; }

QByteArray chunk(const char* id, const QByteArray& body, quint32 declared = 0xFFFFFFFFu) {
    const quint32 size = declared == 0xFFFFFFFFu ? quint32(body.size()) : declared;
    QByteArray padded = body;
    if (body.size() % 2)
        padded += '\0';
    return QByteArray(id, 4) + le32(size) + padded;
}

QByteArray fmt(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    const quint16 align = quint16(channels * bits / 8);
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits));
}

QByteArray riff(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

TEST(ReadWave, ReadsTheSampleFormatsOfWaveFiles) {
    using Type = sound::WaveSound::SampleType;
    const QByteArray pcm16 = QByteArray::fromHex("0100ff7f0080fffe");
    const QByteArray extensible =
        le16(0xFFFE) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + le16(22) + le16(16) + le32(3) + le16(1)
        + QByteArray::fromHex("000000001000800000aa00389b71");
    const QByteArray float64 = [] {
        QByteArray b(16, 0);
        qToLittleEndian(0.5, b.data());
        qToLittleEndian(-1.0, b.data() + 8);
        return b;
    }();
    const struct {
        const char* what;
        QByteArray file;
        Type type;
        int channels;
        int rate;
        QByteArray samples;
    } cases[] = {
        {"16-bit mono", riff(fmt(1, 1, 8000, 16) + chunk("data", pcm16)), Type::Int16, 1, 8000, pcm16},
        {"8-bit stereo", riff(fmt(1, 2, 11025, 8) + chunk("data", "\x80\x7f\x00\xff")), Type::UInt8, 2, 11025, "\x80\x7f\x00\xff"},
        {"24-bit widened", riff(fmt(1, 1, 44100, 24) + chunk("data", QByteArray::fromHex("010203fffefd"))), Type::Int32, 1, 44100,
         QByteArray::fromHex("00010203 00fffefd")},
        {"32-bit integer", riff(fmt(1, 1, 48000, 32) + chunk("data", QByteArray::fromHex("01020304"))), Type::Int32, 1, 48000,
         QByteArray::fromHex("01020304")},
        {"64-bit float narrowed", riff(fmt(3, 2, 22050, 64) + chunk("data", float64)), Type::Float, 2, 22050, [] {
             QByteArray b(8, 0);
             const float v[2] = {0.5f, -1.0f};
             std::memcpy(b.data(), v, 8);
             return b;
         }()},
        {"extensible PCM", riff(chunk("fmt ", extensible) + chunk("data", pcm16)), Type::Int16, 1, 8000, pcm16},
        {"other chunks first, odd sizes padded", riff(chunk("LIST", "abc") + fmt(1, 1, 8000, 16) + chunk("fact", "x") + chunk("data", pcm16)),
         Type::Int16, 1, 8000, pcm16},
        {"data cut short plays whole frames", riff(fmt(1, 2, 8000, 16) + chunk("data", pcm16 + "\x01\x02", 1000)), Type::Int16, 2, 8000,
         pcm16},
    };
    for (const auto& c : cases) {
        const std::optional<sound::WaveSound> wave = sound::readWave(c.file);
        ASSERT_TRUE(wave.has_value()) << c.what;
        EXPECT_EQ(wave->type, c.type) << c.what;
        EXPECT_EQ(wave->channels, c.channels) << c.what;
        EXPECT_EQ(wave->sampleRate, c.rate) << c.what;
        EXPECT_EQ(wave->samples.toHex(), c.samples.toHex()) << c.what;
    }
}

TEST(ReadWave, DurationFollowsFramesAndRate) {
    const auto wave = sound::readWave(riff(fmt(1, 2, 8000, 16) + chunk("data", QByteArray(8000 * 4 * 3 / 2, '\0'))));
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->durationMs(), 1500);
}

TEST(ReadWave, RefusesWhatHoldsNoPlayableSound) {
    const QByteArray pcm16 = QByteArray::fromHex("01000200");
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("kein wave")},
        {"other RIFF form", "RIFF" + le32(4) + "AVI "},
        {"no format", riff(chunk("data", pcm16))},
        {"no data", riff(fmt(1, 1, 8000, 16))},
        {"empty data", riff(fmt(1, 1, 8000, 16) + chunk("data", {}))},
        {"less than one frame", riff(fmt(1, 2, 8000, 16) + chunk("data", "\x01\x02"))},
        {"compressed", riff(fmt(2, 1, 8000, 4) + chunk("data", pcm16))},
        {"12-bit", riff(fmt(1, 1, 8000, 12) + chunk("data", pcm16))},
        {"no channels", riff(fmt(1, 0, 8000, 16) + chunk("data", pcm16))},
        {"no rate", riff(fmt(1, 1, 0, 16) + chunk("data", pcm16))},
        {"short format", riff(chunk("fmt ", le16(1) + le16(1)) + chunk("data", pcm16))},
        // A chunk claiming nearly 4 GB must end the walk, not wrap around.
        {"huge chunk before format", riff(chunk("LIST", "ab", 0xFFFFFFF0u) + fmt(1, 1, 8000, 16) + chunk("data", pcm16))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(sound::readWave(c.file).has_value()) << c.what;
}

// A file that never ends or is far larger than a sound is refused quietly,
// having read no more than a sound's worth.
TEST_F(SoundDeviceTest, ReadsAWaveFileOnlyUpToTheSizeOfASound) {
    const QByteArray pcm16 = QByteArray::fromHex("01000200");
    const QString good = scratchFile(QStringLiteral("gut.wav"));
    writeFile(good, riff(fmt(1, 1, 8000, 16) + chunk("data", pcm16)));
    const QString sparse = scratchFile(QStringLiteral("riesig.wav"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(riff(fmt(1, 1, 8000, 16) + chunk("data", pcm16)));
        ASSERT_TRUE(file.resize(qint64(8) << 30));
    }
    EXPECT_TRUE(sound::readWaveFile(good).has_value());
    EXPECT_FALSE(sound::readWaveFile(sparse).has_value());
    EXPECT_FALSE(sound::readWaveFile(QStringLiteral("/proc/self/pagemap")).has_value());
    EXPECT_FALSE(sound::readWaveFile(scratchFile(QStringLiteral("fehlt.wav"))).has_value());
}

// A sound on a share that answers at a low but steady rate plays: each
// read asks for what comes back well within the limit, where one of 64 KiB
// would take longer than it.
TEST_F(SoundDeviceTest, ASoundOnASteadilySlowShareIsReadWhole) {
    const QByteArray pcm16(100'000, '\x01');
    const QString path = scratchFile(QStringLiteral("langsam.wav"));
    writeFile(path, riff(fmt(1, 1, 8000, 16) + chunk("data", pcm16)));
    ASSERT_GT(double(64 << 10) / slow::BytesPerSecond * 1000, 1.5 * slow::LimitMs);
    slow::readsArePaced();
    const auto restore = qScopeGuard([] { slow::reset(); });
    std::optional<sound::WaveSound> read;
    EXPECT_NO_THROW(read = platform::watched::onWorker(
                        [&](platform::watched::Watch* watch) { return sound::readWaveFile(path, watch); },
                        slow::LimitMs));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->samples, pcm16);
}

// A sound path keeps the bytes of a name that is not UTF-8; its U+FFFD
// twin beside it is another sound.
TEST_F(SoundDeviceTest, ASoundIsReadByTheBytesOfItsName) {
    const QByteArray pcm16 = QByteArray::fromHex("01000200");
    const QByteArray folder = nativePath(scratch());
    const auto make = [&](const QByteArray& name, quint32 rate) {
        const QByteArray bytes = riff(fmt(1, 1, rate, 16) + chunk("data", pcm16));
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    make("klick\xE4.wav", 8000);
    make("klick\xEF\xBF\xBD.wav", 11025);
    const std::optional<sound::WaveSound> read = sound::readWaveFile(pathFromNative(folder + "/klick\xE4.wav"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sampleRate, 8000);
}

}  // namespace
