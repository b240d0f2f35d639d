#include "platform/desktop/SoundDevice.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vorbis/vorbisenc.h>

namespace sound = platform::sound;

namespace {

void appendPage(QByteArray& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// An Ogg Vorbis file holding a 440 Hz tone at half the full scale.
QByteArray vorbisTone(int channels, int rate, int frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    QByteArray out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        appendPage(out, page);

    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[c][i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440.0 * i / rate));
    vorbis_analysis_wrote(&dsp, frames);
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page))
                appendPage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page))
        appendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

int peak(const sound::WaveSound& s) {
    int highest = 0;
    for (qsizetype i = 0; i + 1 < s.samples.size(); i += 2)
        highest = std::max(highest, std::abs(int(qFromLittleEndian<qint16>(s.samples.constData() + i))));
    return highest;
}

TEST(OggSound, TonesDecodeToTheirLengthAndLevel) {
    struct Case {
        int channels, rate, frames;
        qint64 ms;
    };
    for (const Case& c : {Case{1, 8000, 4000, 500}, Case{2, 44100, 4410, 100}}) {
        const std::optional<sound::WaveSound> s = sound::readOggVorbis(vorbisTone(c.channels, c.rate, c.frames));
        ASSERT_TRUE(s.has_value()) << c.channels;
        EXPECT_EQ(s->type, sound::WaveSound::SampleType::Int16);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->sampleRate, c.rate);
        EXPECT_EQ(s->samples.size(), qsizetype(c.frames) * c.channels * 2);
        EXPECT_EQ(s->durationMs(), c.ms);
        // Half of full scale, in the machine's byte order and signed.
        EXPECT_NEAR(peak(*s), 16384, 2000) << c.channels;
    }
}

TEST(OggSound, DamagedAndForeignStreams) {
    const QByteArray tone = vorbisTone(1, 8000, 80000);  // several pages
    const std::optional<sound::WaveSound> cut = sound::readOggVorbis(tone.first(tone.size() * 3 / 4));
    ASSERT_TRUE(cut.has_value());  // plays what is there
    EXPECT_GT(cut->samples.size(), 0);
    EXPECT_LT(cut->samples.size(), 80000 * 2);

    struct Case {
        const char* what;
        QByteArray file;
    };
    const Case refused[] = {
        {"nothing", QByteArray()},
        {"page mark alone", QByteArray("OggS")},
        {"page mark and noise", QByteArray("OggS") + QByteArray(5000, '\x5a')},
        {"headers without audio", tone.first(200)},
        {"a wave file", QByteArray("RIFF\0\0\0\0WAVE", 12)},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(sound::readOggVorbis(c.file).has_value()) << c.what;
}

class OggSoundFile : public TolvendiTest {};

TEST_F(OggSoundFile, ThemeFilesAreReadByTheirContent) {
    const QString oga = scratchFile(QStringLiteral("bell.oga"));
    writeFile(oga, vorbisTone(2, 22050, 2205));
    const std::optional<sound::WaveSound> s = sound::readWaveFile(oga);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->durationMs(), 100);
    sound::playAsync(oga);
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("async:") + oga});
}

}  // namespace
