// Random input for the readers of what users and other programs hand us: the
// text-file decoder, the INI reader and the settings store. Each runs for a
// bounded time (TOLVENDI_FUZZ_SECONDS, default 2) from a seed that is printed,
// so a failure can be repeated with TOLVENDI_FUZZ_SEED.

#include "encoding/EncodedTag.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "support/LogicTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>

namespace textfile = platform::textfile;

namespace {

class InputFuzz : public LogicTest {
protected:
    InputFuzz() {
        bool ok = false;
        const quint32 seed = qEnvironmentVariableIntValue("TOLVENDI_FUZZ_SEED", &ok);
        seed_ = ok ? seed : QRandomGenerator::system()->generate();
        random_.seed(seed_);
        const int seconds = qEnvironmentVariableIntValue("TOLVENDI_FUZZ_SECONDS", &ok);
        budgetMs_ = (ok && seconds > 0 ? seconds : 2) * 1000;
    }

    // Runs a check on fresh input until the time is spent.
    void run(const std::function<void(const QByteArray&)>& check) {
        SCOPED_TRACE(testing::Message() << "TOLVENDI_FUZZ_SEED=" << seed_);
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        while (clock.elapsed() < budgetMs_ && !HasFailure()) {
            check(input());
            ++runs;
        }
        std::printf("%d runs, seed %u\n", runs, seed_);
    }

    // Bytes built from pieces the readers treat specially, and noise.
    QByteArray input() {
        static const QByteArray pieces[] = {
            "[", "]", "=", "\n", "\r", "\r\n", "\\", "\\n", "\\0", ";", "\"", " ", "\t",
            "\xEF\xBB\xBF", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80",
            "\xC0\xAF", "\xF4\x90\x80\x80", "\x80", "\x81", "\xFF", QByteArray(1, '\0'), "Optionen", "OPTIONEN",
            "ButAni", "butani", "Sounds", "key", "Wert",
            encoding::encodedTagBytes(), encoding::encodedTagBytes().left(5),
        };
        QByteArray bytes;
        const int count = int(random_.bounded(64));
        for (int i = 0; i < count; ++i) {
            if (random_.bounded(4) == 0) {
                bytes += char(random_.bounded(256));
            } else {
                bytes += pieces[random_.bounded(int(std::size(pieces)))];
            }
        }
        return bytes;
    }

    quint32 seed_ = 0;
    int budgetMs_ = 0;
    QRandomGenerator random_;
};

// Whatever the bytes, the text decodes and saves back to the same bytes.
TEST_F(InputFuzz, DecodedTextEncodesBackToTheSameBytes) {
    run([](const QByteArray& bytes) {
        const textfile::Loaded loaded = textfile::decode(bytes);
        textfile::Format written;
        const QByteArray again = textfile::encode(loaded.utf8, loaded.format, &written);
        ASSERT_EQ(again.toHex(), bytes.toHex());
        ASSERT_EQ(written.encoding, loaded.format.encoding);
        ASSERT_EQ(written.bom, loaded.format.bom);
    });
}

// Any INI file reads without harm; a value found is the one the reader's
// rules give for a file that holds the key once.
TEST_F(InputFuzz, IniFilesOfAnyShapeRead) {
    const QString path = scratchFile(QStringLiteral("pack.ini"));
    run([&](const QByteArray& bytes) {
        writeFile(path, bytes);
        for (const char* section : {"Optionen", "Sounds", ""})
            for (const char* key : {"ButAni", "key", ""})
                platform::ini::readValue(path, QString::fromLatin1(section), QString::fromLatin1(key),
                                         QStringLiteral("vorgabe"));
        writeFile(path, "[Fest]\nSchluessel=" + QByteArray::number(bytes.size()) + '\n' + bytes);
        ASSERT_EQ(platform::ini::readValue(path, QStringLiteral("fest"), QStringLiteral("SCHLUESSEL")),
                  QString::number(bytes.size()));
    });
}

// Any settings file loads; what is then stored reads back the same after a
// fresh start, values with line breaks and NULs included.
TEST_F(InputFuzz, SettingsFilesOfAnyShapeLoadAndStoreFaithfully) {
    const QString folder = scratchFile(QStringLiteral("einstellungen"));
    QDir().mkpath(folder);
    const QString ini = folder + QStringLiteral("/Tolvendi.ini");
    run([&](const QByteArray& bytes) {
        writeFile(ini, bytes);
        platform::settings::useFolder(folder);
        const QStringList before = platform::settings::keys(QStringLiteral("Optionen"));
        const QString value = QString::fromUtf8(bytes);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Zufall"), value);
        QStringList values;
        for (const QString& key : platform::settings::keys(QStringLiteral("Optionen")))
            values << GetSetting(QStringLiteral("Optionen"), key);
        platform::settings::useFolder(folder);
        EXPECT_EQ(GetSetting(QStringLiteral("optionen"), QStringLiteral("ZUFALL")), value);
        QStringList again;
        for (const QString& key : platform::settings::keys(QStringLiteral("Optionen")))
            again << GetSetting(QStringLiteral("Optionen"), key);
        ASSERT_EQ(again, values);
    });
}

}  // namespace
