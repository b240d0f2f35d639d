#include "platform/files/TextFile.h"

#include "encoding/EncodedTag.h"
#include "platform/text/CodePage.h"
#include "support/FailureNumber.h"
#include "support/LogicTest.h"
#include "support/StuckCall.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace textfile = platform::textfile;
using textfile::Encoding;
using textfile::Format;

namespace {

class TextFileTest : public LogicTest {
protected:
    ~TextFileTest() override {
        textfile::setReadCall(nullptr);
        textfile::setWriteCall(nullptr);
        textfile::injectWriteFailure(-1);
        textfile::injectReadBound(-1);
        stuck::reset();
    }

    QStringList scratchEntries() const {
        return QDir(scratch()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot);
    }
};

// The failure number a call ends with, or 0 when it ends normally.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

const QByteArray Bom("\xEF\xBB\xBF");
const Format Utf8{Encoding::Utf8, false};
const Format Utf8Bom{Encoding::Utf8, true};
const Format Ansi{Encoding::Windows1252, false};

QByteArray tagged(const QByteArray& rest) { return encoding::encodedTagBytes() + rest; }
// What the editor hands the file layer for its documents.
const textfile::Options Tagged{encoding::encodedTagBytes()};

struct CorpusCase {
    const char* name;
    QByteArray bytes;
    Format format;
};

std::vector<CorpusCase> corpus() {
    QByteArray high;
    for (int code = 0x80; code < 0x100; ++code)
        high.append(char(code));
    return {
        {"utf8", "Grüße, Welt → ok\n", Utf8},
        {"utf8 with bom", Bom + "Äpfel\r\nBirnen\r\n", Utf8Bom},
        {"bom only", Bom, Utf8Bom},
        {"bom before invalid utf8", Bom + "Gr\xFC\xDF" "e", Ansi},
        {"windows-1252 high half", "x" + high + "\r\n", Ansi},
        {"windows-1252 euro", "5 \x80 f\xFCr " "\x84" "Anf\xFChrung" "\x93", Ansi},
        {"windows-1252 after a long ascii run", QByteArray(42, 'a') + "\xFC\r\n", Ansi},
        {"crlf", "eins\r\nzwei\r\n", Utf8},
        {"lf", "eins\nzwei\n", Utf8},
        {"mixed line ends", "a\r\nb\nc\rd\n\r", Utf8},
        {"lone cr", "a\rb\r", Utf8},
        {"nul bytes", QByteArray("a\0b\0\0c\n", 7), Utf8},
        {"nul bytes in windows-1252", QByteArray("\xE4\0\xF6", 3), Ansi},
        {"empty", "", Utf8},
        {"no final line end", "letzte Zeile", Utf8},
        {"overlong two bytes is not utf8", "\xC0\xAF", Ansi},
        {"overlong three bytes is not utf8", "\xE0\x80\xAF", Ansi},
        {"overlong four bytes is not utf8", "\xF0\x80\x80\xAF", Ansi},
        {"surrogate is not utf8", "\xED\xA0\x80", Ansi},
        {"four-byte utf8", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", Utf8},
        {"past U+10FFFF is not utf8", "\xF4\x90\x80\x80", Ansi},
        {"tag", tagged("\x01\xFE\r\n\x80"), Ansi},
        {"tag followed by valid utf8", tagged("\xC3\xA4"), Ansi},
    };
}

TEST_F(TextFileTest, UnchangedDocumentSavesByteForByte) {
    for (const CorpusCase& c : corpus()) {
        SCOPED_TRACE(c.name);
        const QString path = scratchFile(QStringLiteral("doc.txt"));
        writeFile(path, c.bytes);

        const textfile::Loaded loaded = textfile::load(path, Tagged);
        EXPECT_EQ(loaded.format.encoding, c.format.encoding);
        EXPECT_EQ(loaded.format.bom, c.format.bom);
        if (c.format.encoding == Encoding::Windows1252)
            EXPECT_EQ(loaded.utf8, platform::codepage::toUtf8(c.bytes));
        else
            EXPECT_EQ((c.format.bom ? Bom : QByteArray()) + loaded.utf8, c.bytes);

        Format written;
        EXPECT_EQ(textfile::encode(loaded.utf8, loaded.format, &written, Tagged), c.bytes);
        EXPECT_EQ(written.encoding, c.format.encoding);

        textfile::save(path, loaded.utf8, loaded.format, nullptr, Tagged);
        EXPECT_EQ(readFile(path), c.bytes);
    }
}

TEST_F(TextFileTest, ValidUtf8IsHandedOnWithoutCopy) {
    const QByteArray bytes("plain text, no change\n");
    EXPECT_EQ(textfile::decode(bytes).utf8.constData(), bytes.constData());
}

TEST_F(TextFileTest, EditedDocumentKeepsItsForm) {
    const struct {
        const char* name;
        QByteArray original;
        QByteArray addedUtf8;
        QByteArray expected;
        Format written;
    } cases[] = {
        {"windows-1252 crlf", "Gr\xFC\xDF" "e\r\n", "\xC3\x84pfel \xE2\x82\xAC\r\n",
         "Gr\xFC\xDF" "e\r\n\xC4pfel \x80\r\n", Ansi},
        {"utf8 bom lf", Bom + "eins\n", "zw\xC3\xB6lf\n", Bom + "eins\nzw\xC3\xB6lf\n", Utf8Bom},
        {"utf8 lone cr", "a\rb", "\rc", "a\rb\rc", Utf8},
        // "→" has no byte in the code page: the text is kept as UTF-8.
        {"windows-1252 gains an arrow", "Gr\xFC\xDF" "e\r\n", "\xE2\x86\x92\r\n",
         "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x86\x92\r\n", Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = scratchFile(QStringLiteral("edit.txt"));
        writeFile(path, c.original);
        const textfile::Loaded loaded = textfile::load(path);
        const QByteArray edited = loaded.utf8 + c.addedUtf8;

        Format written{Encoding::Windows1252, true};
        textfile::save(path, edited, loaded.format, &written);
        EXPECT_EQ(readFile(path), c.expected);
        EXPECT_EQ(written.encoding, c.written.encoding);
        EXPECT_EQ(written.bom, c.written.bom);
        EXPECT_EQ(textfile::load(path).utf8, edited);
    }
}

// Code-page bytes that form valid UTF-8 would come back as other characters.
TEST_F(TextFileTest, CodePageTextThatWouldReadBackAsUtf8IsSavedAsUtf8) {
    const QByteArray texts[] = {
        "\xC3\x83\xC2\xA4",                 // "Ã¤", as bytes C3 A4 it reads "ä"
        "\xC3\xAF\xC2\xBB\xC2\xBF" "abc",  // "ï»¿abc", as bytes a BOM
    };
    for (const QByteArray& text : texts) {
        const QString path = scratchFile(QStringLiteral("mojibake.txt"));
        Format written;
        textfile::save(path, text, Ansi, &written);
        EXPECT_EQ(written.encoding, Encoding::Utf8);
        EXPECT_EQ(textfile::load(path).utf8, text);
    }
    // Plain ASCII reads the same either way and keeps the code page.
    Format written;
    EXPECT_EQ(textfile::encode("abc\r\n", Ansi, &written), QByteArray("abc\r\n"));
    EXPECT_EQ(written.encoding, Encoding::Windows1252);
}

// A large text is converted a block at a time: characters and their code-page
// bytes that fall across a block's end must come out as in a small text.
TEST_F(TextFileTest, LargeCodePageTextIsTheSameAcrossBlockEnds) {
    const qsizetype block = qsizetype(1) << 20;
    struct Case {
        qsizetype fill;
        QByteArray tail;
        QByteArray expectedTail;
        Encoding written;
    } cases[] = {
        // "ä" (C3 A4) cut by the first block's end
        {block - 1, "\xC3\xA4 ende", "\xE4 ende", Encoding::Windows1252},
        // "€" (E2 82 AC) cut after its first and after its second byte
        {block - 1, "\xE2\x82\xAC", "\x80", Encoding::Windows1252},
        {block - 2, "\xE2\x82\xAC", "\x80", Encoding::Windows1252},
        // "Ã¤": the code-page bytes C3 | A4 form "ä" only across the two blocks
        {block - 2, "\xC3\x83\xC2\xA4", {}, Encoding::Utf8},
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray(c.fill, 'a') + c.tail;
        Format written;
        const QByteArray bytes = textfile::encode(text, Ansi, &written);
        EXPECT_EQ(written.encoding, c.written) << c.fill;
        EXPECT_EQ(bytes, c.written == Encoding::Utf8 ? text : QByteArray(c.fill, 'a') + c.expectedTail) << c.fill;
    }
}

// Only a Windows-1252 document (loaded so, or marked so by the encoding run)
// goes out in the code page; a UTF-8 text spelling the tag stays UTF-8.
TEST_F(TextFileTest, TaggedTextIsWrittenInTheCodePageOnlyForACodePageDocument) {
    const QByteArray tagUtf8 = platform::codepage::toUtf8(encoding::encodedTagBytes());
    const QByteArray body = tagUtf8 + "\xC3\xA4\xE2\x82\xAC";  // tag, "ä€"
    const struct {
        Format format;
        QByteArray bytes;
    } cases[] = {
        {Ansi, tagged("\xE4\x80")},
        {Utf8, body},
        {Utf8Bom, Bom + body},
    };
    for (const auto& c : cases) {
        Format written;
        EXPECT_EQ(textfile::encode(body, c.format, &written, Tagged), c.bytes);
        EXPECT_EQ(written.encoding, c.format.encoding);
        EXPECT_EQ(written.bom, c.format.bom);
    }
    // A UTF-8 file spelling the tag loads as UTF-8 and saves unchanged.
    const QString utf8File = scratchFile(QStringLiteral("utf8-tag.txt"));
    writeFile(utf8File, body);
    const textfile::Loaded loaded = textfile::load(utf8File, Tagged);
    EXPECT_EQ(loaded.format.encoding, Encoding::Utf8);
    textfile::save(utf8File, loaded.utf8, loaded.format, nullptr, Tagged);
    EXPECT_EQ(readFile(utf8File), body);

    // A tagged text the code page cannot hold is still not lost.
    const QByteArray arrow = tagUtf8 + "\xE2\x86\x92";
    const QString path = scratchFile(QStringLiteral("tagged.txt"));
    Format written;
    textfile::save(path, arrow, Ansi, &written, Tagged);
    EXPECT_EQ(written.encoding, Encoding::Utf8);
    EXPECT_EQ(textfile::load(path, Tagged).utf8, arrow);
}

// The tag comes from the caller: with a tag that is valid UTF-8 itself, only
// a caller naming it gets the code page.
TEST_F(TextFileTest, CodePageTagIsTheCallersOwn) {
    const textfile::Options plainTag{QByteArray("TAG:")};
    const QByteArray bytes("TAG:\xC3\xA4");
    const struct {
        const char* name;
        textfile::Options options;
        Encoding encoding;
    } cases[] = {
        {"no tag given", {}, Encoding::Utf8},
        {"the file's tag", plainTag, Encoding::Windows1252},
        {"another tag", {QByteArray("GAT:")}, Encoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const textfile::Loaded loaded = textfile::decode(bytes, c.options);
        EXPECT_EQ(loaded.format.encoding, c.encoding);
        EXPECT_EQ(textfile::encode(loaded.utf8, loaded.format, nullptr, c.options), bytes);
    }
}

TEST_F(TextFileTest, NewFileIsUtf8WithTheUsualPermissions) {
    const mode_t oldMask = ::umask(022);
    const QString path = scratchFile(QStringLiteral("neu.txt"));
    textfile::save(path, "eins\nzwei\n", Format{});
    ::umask(oldMask);
    EXPECT_EQ(readFile(path), QByteArray("eins\nzwei\n"));
    EXPECT_EQ(modeOf(path) & 07777, mode_t(0644));
    EXPECT_EQ(scratchEntries(), QStringList{QStringLiteral("neu.txt")});
}

TEST_F(TextFileTest, FailedWriteLeavesTheOldFileAsItWas) {
    const QString path = scratchFile(QStringLiteral("alt.txt"));
    const QByteArray old("der alte Inhalt\r\n");
    const QByteArray text(100000, 'x');
    for (const qint64 after : {qint64(0), qint64(3), qint64(65536), qint64(1000000)}) {
        SCOPED_TRACE(after);
        writeFile(path, old);
        textfile::injectWriteFailure(after);
        EXPECT_EQ(failureNumber([&] { textfile::save(path, text, Utf8Bom); }),
                  platform::error::DiskFull);
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(scratchEntries(), QStringList{QStringLiteral("alt.txt")});
    }
    // The hook served one save only.
    textfile::save(path, text, Utf8);
    EXPECT_EQ(readFile(path), text);
}

TEST_F(TextFileTest, SaveKeepsPermissions) {
    const QString path = scratchFile(QStringLiteral("privat.txt"));
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0755), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        writeFile(path, "alt");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        textfile::save(path, "neu", Utf8);
        EXPECT_EQ(modeOf(path) & 07777, mode);
        EXPECT_EQ(readFile(path), QByteArray("neu"));
    }
}

TEST_F(TextFileTest, SaveWritesThroughSymbolicLinks) {
    QDir(scratch()).mkdir(QStringLiteral("sub"));
    const QString target = scratchFile(QStringLiteral("sub/ziel.txt"));
    const QString link = scratchFile(QStringLiteral("link.txt"));
    const QString chained = scratchFile(QStringLiteral("kette.txt"));
    writeFile(target, "alt\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/ziel.txt"), link));  // relative
    ASSERT_TRUE(QFile::link(link, chained));                          // absolute, to a link

    for (const QString& path : {link, chained}) {
        const QByteArray text = "neu über " + QFile::encodeName(path) + "\n";
        textfile::save(path, text, Utf8);
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        EXPECT_TRUE(S_ISLNK(modeOf(chained)));
        EXPECT_EQ(readFile(target), text);
    }
    EXPECT_EQ(QDir(scratch() + QStringLiteral("/sub")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ziel.txt")});

    // A dangling link: the save creates the file it names.
    const QString dangling = scratchFile(QStringLiteral("offen.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/neu.txt"), dangling));
    textfile::save(dangling, "da", Utf8);
    EXPECT_TRUE(S_ISLNK(modeOf(dangling)));
    EXPECT_EQ(readFile(scratchFile(QStringLiteral("sub/neu.txt"))), QByteArray("da"));
}

TEST_F(TextFileTest, OnlyRegularFilesAreRead) {
    const QString folder = scratchFile(QStringLiteral("ordner"));
    const QString fifo = scratchFile(QStringLiteral("fifo"));
    const QString dangling = scratchFile(QStringLiteral("dangling"));
    const QString regular = scratchFile(QStringLiteral("echt.txt"));
    const QString link = scratchFile(QStringLiteral("verweis"));
    QDir(scratch()).mkdir(QStringLiteral("ordner"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);  // no writer: must not block
    ASSERT_TRUE(QFile::link(scratchFile(QStringLiteral("weg")), dangling));
    writeFile(regular, "Inhalt");
    ASSERT_TRUE(QFile::link(regular, link));

    const struct {
        QString path;
        int failure;
    } cases[] = {
        {folder, platform::error::FileNotFound},
        {fifo, platform::error::FileNotFound},
        {QStringLiteral("/dev/zero"), platform::error::FileNotFound},
        {scratchFile(QStringLiteral("fehlt.txt")), platform::error::FileNotFound},
        {scratchFile(QStringLiteral("echt.txt/unter")), platform::error::FileNotFound},
        {dangling, platform::error::FileNotFound},
        {QString(), platform::error::FileNotFound},
        {link, 0},
        {regular, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(failureNumber([&] { textfile::load(c.path); }), c.failure);
        EXPECT_EQ(textfile::probe(c.path), c.failure == 0);
    }
    EXPECT_EQ(textfile::load(link).utf8, QByteArray("Inhalt"));
}

TEST_F(TextFileTest, UnreadableFileIsDenied) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = scratchFile(QStringLiteral("geheim.txt"));
    writeFile(path, "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_EQ(failureNumber([&] { textfile::load(path); }), platform::error::PermissionDenied);
    EXPECT_FALSE(textfile::probe(path));
}

// The kernel reports size 0 for these; the read goes on to the real end.
TEST_F(TextFileTest, ReadsPastTheSizeTheFileReported) {
    EXPECT_TRUE(textfile::load(QStringLiteral("/proc/self/status")).utf8.contains("Name:"));
}

// Sparse files: sizes that take neither disk nor memory. From 2 GB on the
// editor cannot hold the text; beyond the spare memory nothing is read.
TEST_F(TextFileTest, FilesTooLargeFailBeforeReading) {
    for (const qint64 size : {textfile::MaxTextBytes + 1, qint64(1) << 31, qint64(INT_MAX), qint64(1) << 42}) {
        SCOPED_TRACE(size);
        const QString path = scratchFile(QStringLiteral("riesig.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(size))
            GTEST_SKIP() << "the file system holds no file this large";
        file.close();
        try {
            textfile::load(path);
            FAIL() << "loaded " << size << " bytes";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.Number(), platform::error::OutOfMemory);
            EXPECT_TRUE(textfile::isTooLarge(failure)
                        || failure.Description() == QStringLiteral("Nicht genügend Speicher"));
        }
        textfile::injectReadBound(qint64(1) << 50);  // memory enough: the editor's limit speaks
        try {
            textfile::load(path);
            FAIL() << "loaded " << size << " bytes";
        } catch (const platform::Failure& failure) {
            EXPECT_TRUE(textfile::isTooLarge(failure));
            EXPECT_TRUE(failure.Description().startsWith(QStringLiteral("Die Datei ist zu groß")));
        }
        textfile::injectReadBound(-1);
    }
}

// The bound holds while reading: a file that reports no size (under /proc)
// or grows past what it reported stops at the memory that can be spared.
TEST_F(TextFileTest, AReadStopsAtTheMemoryBound) {
    const QString path = scratchFile(QStringLiteral("klein.txt"));
    writeFile(path, QByteArray(100, 'x'));
    textfile::injectReadBound(100);
    EXPECT_EQ(textfile::load(path).utf8.size(), 100);
    textfile::injectReadBound(99);
    EXPECT_EQ(failureNumber([&] { textfile::load(path); }), platform::error::OutOfMemory);
    textfile::injectReadBound(64);
    EXPECT_EQ(failureNumber([&] { textfile::load(QStringLiteral("/proc/self/status")); }),
              platform::error::OutOfMemory);
}

TEST_F(TextFileTest, TargetsThatAreNotWritableFilesAreLeftAlone) {
    const QString folder = scratchFile(QStringLiteral("ordner"));
    const QString fifo = scratchFile(QStringLiteral("fifo"));
    const QString readOnly = scratchFile(QStringLiteral("nurlesen.txt"));
    const QString readOnlyLink = scratchFile(QStringLiteral("verweis"));
    QDir(scratch()).mkdir(QStringLiteral("ordner"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    writeFile(readOnly, "bleibt");
    // Refused for root too: a file without its owner's write bit is read-only by choice.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(readOnly, readOnlyLink));
    const QStringList before = scratchEntries();

    const struct {
        QString path;
        int failure;
    } cases[] = {
        {folder, platform::error::PermissionDenied},
        {fifo, platform::error::PermissionDenied},
        {readOnly, platform::error::PermissionDenied},
        {readOnlyLink, platform::error::PermissionDenied},
        {scratchFile(QStringLiteral("fehlt/neu.txt")), platform::error::PathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(failureNumber([&] { textfile::save(c.path, "neu", Utf8); }), c.failure);
    }
    EXPECT_EQ(scratchEntries(), before);
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_EQ(modeOf(readOnly) & 07777, mode_t(0444));
    EXPECT_EQ(readFile(readOnly), QByteArray("bleibt"));
}

// A process number that was in use and is free again.
pid_t deadProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void ageFile(const QString& path, time_t seconds) {
    const struct timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// What a save killed mid-way left beside the document goes with the next
// save there; nothing that is not ours, or whose writer may still be at it.
TEST_F(TextFileTest, ASaveRemovesTemporariesLeftByAKilledSave) {
    const QByteArray dead = QByteArray::number(deadProcess());
    const QByteArray alive = QByteArray::number(::getppid());
    const QString other = scratchFile(QStringLiteral("fremd.txt"));
    writeFile(other, "nicht unseres");
    struct Case {
        QByteArray name;
        time_t age;
        bool link;
        bool removed;
    };
    const Case cases[] = {
        {".tolvendi-" + dead + "-1f2e.tmp", 120, false, true},
        {".tolvendi-" + dead + "-1f2f.tmp", 5, false, false},          // its writer may have just ended
        {".tolvendi-" + alive + "-1f30.tmp", 3 * 24 * 3600, false, true},  // abandoned long ago
        {".tolvendi-" + alive + "-1f31.tmp", 120, false, false},      // its writer lives
        {".tolvendi-9c0ffee1.tmp", 2 * 24 * 3600, false, true},        // the earlier name form
        {".tolvendi-9c0ffee2.tmp", 120, false, false},
        {".tolvendi-" + dead + "-1f32.tmp", 120, true, false},          // a link is not our file
        {".tolvendi-" + dead + "-zz.tmp", 120, false, false},           // not our name
        {".tolvendi-" + dead + "-1f33.bak", 120, false, false},
        {"tolvendi-" + dead + "-1f34.tmp", 120, false, false},
    };
    for (const Case& c : cases) {
        const QString path = scratchFile(QString::fromLatin1(c.name));
        if (c.link)
            ASSERT_TRUE(QFile::link(other, path));
        else
            writeFile(path, QByteArray(4096, 'x'));
        ageFile(path, c.age);
    }
    const QString document = scratchFile(QStringLiteral("dokument.txt"));
    writeFile(document, "alt");
    textfile::save(document, "neu", Utf8);

    EXPECT_EQ(readFile(document), QByteArray("neu"));
    EXPECT_EQ(readFile(other), QByteArray("nicht unseres"));
    const QStringList left = scratchEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.constData());
        EXPECT_EQ(left.contains(QString::fromLatin1(c.name)), !c.removed);
    }
}

// A share that stopped answering: reads wait until the test lets them go.
std::mutex shareGate;
std::condition_variable shareAnswers;
bool shareBack = false;
std::atomic<int> readCalls{0};

// The wait has a deadline of its own, so that a load without its limit
// fails the test instead of hanging it until CTest's.
constexpr auto ShareDeadline = std::chrono::seconds(30);

ssize_t hangingRead(int fd, void* buffer, size_t size) {
    ++readCalls;
    std::unique_lock lock(shareGate);
    shareAnswers.wait_for(lock, ShareDeadline, [] { return shareBack; });
    return ::read(fd, buffer, size);
}

void shareAnswersAgain() {
    {
        std::lock_guard lock(shareGate);
        shareBack = true;
    }
    shareAnswers.notify_all();
}

// Reads that answer the first calls and then stop answering.
std::atomic<int> answeredReads{0};
ssize_t readThenHang(int fd, void* buffer, size_t size) {
    if (answeredReads-- > 0)
        return ::read(fd, buffer, size);
    return hangingRead(fd, buffer, size);
}

// A share that answers steadily at a low rate: each call takes as long as
// its bytes need at that rate (the server answers a request whole).
constexpr int PacedLimitMs = 400;
constexpr double PacedBytesPerSecond = 160'000;
ssize_t pacedRead(int fd, void* buffer, size_t size) {
    ++readCalls;
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(double(size) * 1e6 / PacedBytesPerSecond)));
    return ::read(fd, buffer, size);
}

// A share that is slow but answers every call well within the limit.
// The limit leaves a loaded machine room to be late with each call.
constexpr int SlowLimitMs = 1000;
ssize_t slowRead(int fd, void* buffer, size_t size) {
    ++readCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(SlowLimitMs / 10));
    return ::read(fd, buffer, size);
}

TEST_F(TextFileTest, AReadThatHangsFailsTheLoadInTimeAndHoldsOneThreadPerFile) {
    const QString path = scratchFile(QStringLiteral("freigabe.txt"));
    writeFile(path, "Inhalt\r\n");
    readCalls = 0;
    shareBack = false;
    textfile::setReadCall(&hangingRead);
    int looks = 0;
    EXPECT_EQ(failureNumber([&] { textfile::loadWithin(path, {}, 100, [&] { ++looks; }); }), 71);
    EXPECT_GT(looks, 0) << "the waiting thread went on with its own work";
    // The file still hangs: answered at once, no second read left hanging.
    EXPECT_EQ(failureNumber([&] { textfile::loadWithin(path, {}, 100); }), 71);
    int why = 0;
    EXPECT_FALSE(textfile::probeWithin(path, 100, {}, &why));
    EXPECT_EQ(why, 71);
    EXPECT_FALSE(textfile::probeWithin(scratchFile(QStringLiteral("fehlt.txt")), 100, {}, &why));
    EXPECT_EQ(why, 53);
    EXPECT_EQ(readCalls.load(), 1);

    // The share answers again: its hung read ends, and the file loads.
    shareAnswersAgain();
    const auto deadline = std::chrono::steady_clock::now() + ShareDeadline;
    QByteArray text;
    while (text.isEmpty() && std::chrono::steady_clock::now() < deadline) {
        try {
            text = textfile::loadWithin(path, {}, 100).utf8;
        } catch (const platform::Failure&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(text, QByteArray("Inhalt\r\n"));
}

TEST_F(TextFileTest, ASlowReadThatAnswersIsNotCutOff) {
    // Many calls, each well within the limit, the whole load far beyond it.
    QByteArray bytes;
    for (int k = 0; bytes.size() < 16 * textfile::WatchedReadBytes; ++k)
        bytes += "Zeile " + QByteArray::number(k) + "\r\n";
    const QString path = scratchFile(QStringLiteral("langsam.txt"));
    writeFile(path, bytes);
    readCalls = 0;
    textfile::setReadCall(&slowRead);
    EXPECT_EQ(textfile::loadWithin(path, {}, SlowLimitMs).utf8, bytes);
    EXPECT_GT(readCalls.load(), 16);
}

// A file on a share that answers at a low but steady rate opens whole:
// each read asks for what comes back well within the limit, where one of
// 256 KiB would take several times the limit.
TEST_F(TextFileTest, AFileOnASteadilySlowShareOpensWhole) {
    ASSERT_GT(double(textfile::WatchedReadBytes) / PacedBytesPerSecond * 1000, 2 * PacedLimitMs);
    QByteArray bytes;
    for (int k = 0; bytes.size() < 150'000; ++k)
        bytes += "Zeile " + QByteArray::number(k) + "\n";
    const QString path = scratchFile(QStringLiteral("mobil.txt"));
    writeFile(path, bytes);
    readCalls = 0;
    textfile::setReadCall(&pacedRead);
    EXPECT_EQ(textfile::loadWithin(path, {}, PacedLimitMs).utf8, bytes);
}

// A share that takes writes at a low but steady rate: each call takes as
// long as its bytes need at that rate.
constexpr int PacedSaveLimitMs = 1000;
constexpr double PacedWriteBytesPerSecond = 400'000;
ssize_t pacedWrite(int fd, const void* buffer, size_t size) {
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(double(size) * 1e6 / PacedWriteBytesPerSecond)));
    return ::write(fd, buffer, size);
}

// A file saved onto a share that takes writes at a low but steady rate is
// written whole: each write hands over what goes out well within the
// limit, where the whole text in one call would take longer than it.
TEST_F(TextFileTest, AFileOnASteadilySlowShareSavesWhole) {
    QByteArray bytes;
    for (int k = 0; bytes.size() < 640'000; ++k)
        bytes += "Zeile " + QByteArray::number(k) + "\r\n";
    ASSERT_GT(double(bytes.size()) / PacedWriteBytesPerSecond * 1000, 1.5 * PacedSaveLimitMs);
    const QString path = scratchFile(QStringLiteral("uplink.txt"));
    writeFile(path, "alt");
    platform::watched::setLimit(PacedSaveLimitMs);
    textfile::setWriteCall(&pacedWrite);
    EXPECT_EQ(failureNumber([&] { textfile::save(path, bytes, Utf8); }), 0);
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(scratchEntries(), QStringList{QStringLiteral("uplink.txt")});
}

// A load given up while a read hangs lets go at once of what it read; only
// the hung call's thread and its own block stay.
TEST_F(TextFileTest, ALoadGivenUpHoldsNothingOfWhatItRead) {
    const QString path = scratchFile(QStringLiteral("halb.txt"));
    writeFile(path, QByteArray(8 << 20, 'x'));
    shareBack = false;
    readCalls = 0;
    answeredReads = 4;
    textfile::setReadCall(&readThenHang);
    EXPECT_EQ(textfile::bytesHeldByLoads(), 0);
    qint64 heldWhileWaiting = 0;
    EXPECT_EQ(failureNumber([&] {
                  textfile::loadWithin(path, {}, 100,
                                       [&] { heldWhileWaiting = std::max(heldWhileWaiting, textfile::bytesHeldByLoads()); });
              }),
              71);
    EXPECT_GE(heldWhileWaiting, qint64(8 << 20));
    EXPECT_EQ(textfile::bytesHeldByLoads(), 0);
    EXPECT_EQ(readCalls.load(), 1) << "the read still hangs";
    shareAnswersAgain();
}

// A save onto a share that stops answering in any of its calls ends within
// the limit; the old file stays, and once the share answers the file is
// old or new and whole, and no temporary file is left. A call that hangs
// after the file is in place (the folder's sync, the listing of the
// clean-up) costs the limit, not the save.
TEST_F(TextFileTest, ASaveOntoAShareThatStopsAnsweringEndsInTime) {
    const struct Case {
        const char* call;
        bool saved;
    } cases[] = {
        {"look", false},  {"create", false}, {"write", false},       {"fsync", false},
        {"close", false}, {"rename", false}, {"sync folder", true}, {"list", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const QString folder = scratchFile(QString::fromLatin1(c.call));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/freigabe.txt");
        writeFile(path, "alt");
        stuck::stopAt(c.call);
        const QByteArray text(3 << 20, 'n');

        const int failure = failureNumber([&] { textfile::save(path, text, Utf8); });
        EXPECT_EQ(stuck::entered(), 1);
        EXPECT_EQ(failure, c.saved ? 0 : 71);
        if (!c.saved) {
            EXPECT_EQ(readFile(path), QByteArray("alt"));
            // While the call hangs, the next save there is answered at once.
            EXPECT_EQ(failureNumber([&] { textfile::save(path, "anders", Utf8); }), 71);
            EXPECT_EQ(stuck::entered(), 1);
        }

        stuck::answer();
        const QByteArray native = QFile::encodeName(path);
        EXPECT_TRUE(stuck::eventually([&] {
            return !platform::watched::hanging(native)
                && QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("freigabe.txt")};
        })) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        const QByteArray now = readFile(path);
        EXPECT_TRUE(now == "alt" || now == text) << now.left(20).constData();
        if (c.saved) {
            EXPECT_EQ(now, text);
        }
    }
}

}  // namespace
