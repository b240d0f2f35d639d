#include "encoding/EncodedDocument.h"
#include "encoding/EncodedTag.h"
#include "platform/text/CodePage.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace encoding;
namespace codepage = platform::codepage;

namespace {

QByteArray codes(std::initializer_list<int> list) {
    QByteArray out;
    for (int c : list)
        out.append(static_cast<char>(c));
    return out;
}

QByteArray document(const QByteArray& plain, const QByteArray& password) {
    return writeHeader(password) + encipherText(plain, password);
}

const GoOn always = [] { return true; };

// What a count of a whole pass gives for its blocks together; -1 when it
// refuses the text.
qint64 encodedBytes(QByteArrayView plain, QByteArrayView password) {
    qint64 bytes = 0;
    const PassResult result = encodedBlocks(plain, password, {}, [&](qsizetype, qint64 block) { bytes += block; });
    return result == PassResult::Done ? bytes : -1;
}
qint64 decodedBytes(QByteArrayView body, QByteArrayView password) {
    qint64 bytes = 0;
    const PassResult result = decodedBlocks(body, password, {}, [&](qsizetype, qint64 block) { bytes += block; });
    return result == PassResult::Done ? bytes : -1;
}

}  // namespace

TEST(EncodedDocument, KeysHaveTheirFixedForm) {
    for (QByteArrayView key : {QByteArrayView(LengthFieldKey), QByteArrayView(PasswordFieldKey)}) {
        ASSERT_EQ(key.size(), 17);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key[i]))) << key.data();
        for (int i = 12; i < 17; ++i)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(key[i]))) << key.data();
    }
    EXPECT_NE(QByteArrayView(LengthFieldKey), QByteArrayView(PasswordFieldKey));
    for (char c : encodedTagBytes())
        EXPECT_TRUE(c != 0 && c != 10 && c != 13);
}

TEST(EncodedDocument, KeyPositionsRunFromTheSecondCodeAndWrapAround) {
    // Zeros enciphered give the key codes used at each place.
    const QByteArray key = LengthFieldKey;
    const QByteArray used = encipherText(QByteArray(18, '\0'), key);
    EXPECT_EQ(used[0], key[1]);
    EXPECT_EQ(used[15], key[16]);
    EXPECT_EQ(used[16], key[0]);
    EXPECT_EQ(used[17], key[1]);
    EXPECT_EQ(encipherText(QByteArray(3, '\0'), "k"), QByteArray("kkk"));

    // Sums and differences wrap modulo 256.
    EXPECT_EQ(encipherText(codes({200}), codes({7, 100})), codes({44}));
    EXPECT_EQ(decipherText(codes({44}), codes({7, 100})), codes({200}));
    EXPECT_EQ(decipherText(codes({10, 10}), codes({100, 66})), codes({200, 166}));
    EXPECT_EQ(encipherText("", "key"), QByteArray());
    EXPECT_EQ(encipherText("abc", ""), QByteArray("abc"));

    // A block cut anywhere continues the key where the first one stopped.
    QByteArray whole(100, 'x');
    QByteArray split = whole;
    encipher(whole.data(), 100, "Schluessel");
    encipher(split.data(), 37, "Schluessel");
    encipher(split.data() + 37, 63, "Schluessel", 37);
    EXPECT_EQ(whole, split);
}

TEST(EncodedDocument, HeaderLengthFollowsThePasswordsDigits) {
    struct Case {
        qsizetype password;
        qsizetype header;
    };
    for (const Case c : {Case{1, 29}, Case{9, 37}, Case{10, 39}, Case{12, 41}, Case{100000, 100033},
                         Case{999999, 1000032}}) {
        const QByteArray password(c.password, 'p');
        const QByteArray header = writeHeader(password);
        EXPECT_EQ(header.size(), c.header);
        const HeaderRead read = readHeader(header + "body", password);
        EXPECT_EQ(read.outcome, HeaderRead::Matches) << c.password;
        EXPECT_EQ(read.length, c.header);
    }
}

TEST(EncodedDocument, ReaderTellsWrongPasswordsFromDamagedDocuments) {
    const QByteArray doc = document("Inhalt", "geheim");
    const QByteArray tag = encodedTagBytes();
    struct Case {
        const char* what;
        QByteArray codes;
        QByteArray password;
        HeaderRead::Outcome outcome;
    };
    const Case cases[] = {
        {"right", doc, "geheim", HeaderRead::Matches},
        {"case counts", doc, "Geheim", HeaderRead::WrongPassword},
        {"same digit count", doc, "anders", HeaderRead::WrongPassword},
        {"more digits", doc, "ein viel zu langes Wort", HeaderRead::WrongPassword},
        {"plain text", "Encoded with Tolvendi by QV...", "geheim", HeaderRead::NotEncoded},
        {"tag alone", tag, "geheim", HeaderRead::Damaged},
        {"no digit", tag + encipherText("x", LengthFieldKey) + "abcdef", "geheim", HeaderRead::Damaged},
        {"past the end", tag + encipherText("9", LengthFieldKey) + "abc", "geheim", HeaderRead::Damaged},
        {"negative", tag + encipherText("-1", LengthFieldKey) + "abc", "geheimes Wort", HeaderRead::Damaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readHeader(c.codes, c.password).outcome, c.outcome) << c.what;

    // A password longer than 16-bit counts can hold still opens its document.
    const QByteArray longPassword(40000, 'L');
    EXPECT_EQ(readHeader(document("x", longPassword), longPassword).outcome, HeaderRead::Matches);
}

// Every document opens with its own password, whatever its length, and a
// wrong one is refused. A wrong password that the format lets through is
// one whose own document has the very same bytes: a one-code password reads
// the first digit "1" of a longer length field, and "-" (the digit "0" under
// the length key is the code "-" makes under the password key) opens every
// document whose password length begins "10". Re-encoding what it shows
// gives the document back byte for byte, so no check of the document can
// refuse it without refusing that password's own document.
TEST(EncodedDocument, OwnPasswordsOpenAndWrongOnesAreRefused) {
    const QByteArray plain = "Brief\r\nmit \xe4\xf6\xfc und \x80 \x00 Ende";
    const QByteArray wrong[] = {"-", "x", "zu", "neun Wort", "zehn Worte", "elf Zeichen!", QByteArray(100, 'w'),
                                QByteArray(32736, 'w'), QByteArray(999999, 'w')};
    std::vector<qsizetype> openedByDash;
    for (const qsizetype length : {1, 2, 9, 10, 11, 19, 99, 100, 999, 1000, 32735, 32736, 100000, 999999}) {
        QByteArray password(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            password[i] = static_cast<char>(33 + (i * 7 + length) % 94);
        const QByteArray doc = document(plain, password);
        const HeaderRead right = readHeader(doc, password);
        ASSERT_EQ(right.outcome, HeaderRead::Matches) << length;
        EXPECT_EQ(decipherText(QByteArrayView(doc).sliced(right.length), password), plain) << length;
        for (const QByteArray& typed : wrong) {
            const HeaderRead read = readHeader(doc, typed);
            if (read.outcome == HeaderRead::Matches) {
                const QByteArray shown = decipherText(QByteArrayView(doc).sliced(read.length), typed);
                EXPECT_TRUE(document(shown, typed) == doc) << length;
                if (typed == "-")
                    openedByDash.push_back(length);
                continue;
            }
            EXPECT_EQ(read.outcome, HeaderRead::WrongPassword) << length << " " << typed.size();
        }
    }
    EXPECT_EQ(openedByDash, (std::vector<qsizetype>{10, 100, 1000, 100000}));
}

TEST(EncodedDocument, PasswordsAreTakenInTheCodePage) {
    EXPECT_EQ(strictCodes(QStringLiteral("Paßwort€")), QByteArray("Pa\xdfwort\x80"));
    EXPECT_FALSE(strictCodes(QStringLiteral("Schlüssel日")).has_value());
    EXPECT_EQ(ansiCodes(QStringLiteral("ab日")), QByteArray("ab?"));
}

TEST(EncodedDocument, PassesRoundTripEveryCodeAcrossBlocks) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // Long enough for several blocks, with multi-byte characters on the cuts.
    QByteArray plainCodes;
    while (plainCodes.size() < 700000)
        plainCodes += all + "\xe4\x80\x80\x80";
    const QByteArray plain = codepage::toUtf8(plainCodes);
    const QByteArray password = "s\xfc\xdf";

    QByteArray encoded;
    int looks = 0;
    ASSERT_EQ(encodeText(plain, password, encoded, [&] { return ++looks > 0; }), PassResult::Done);
    EXPECT_GT(looks, 2);
    QByteArray encodedCodes;
    ASSERT_TRUE(codepage::fromUtf8(encoded, &encodedCodes));
    EXPECT_EQ(encodedCodes, document(plainCodes, password));
    // The size counted beforehand is the size made, to the byte: the room
    // for the result is taken once from it.
    EXPECT_EQ(encodedBytes(plain, password), encoded.size());

    const HeaderRead header = readHeader(leadingCodes(encoded, MaxHeaderLength), password);
    ASSERT_EQ(header.outcome, HeaderRead::Matches);
    QByteArray decoded;
    ASSERT_EQ(decodeBody(QByteArrayView(encoded).sliced(utf8Offset(encoded, header.length)), password, decoded,
                         always),
              PassResult::Done);
    EXPECT_EQ(decoded, plain);
    EXPECT_EQ(decodedBytes(QByteArrayView(encoded).sliced(utf8Offset(encoded, header.length)), password),
              decoded.size());
}

namespace {

// A shared pass written in place by each share in turn, the last share
// first, into a room of exactly the size the blocks were counted at, with
// guard bytes after it; empty when a share did not end well.
struct InPlace {
    QByteArray made;
    bool guardKept = true;
};
InPlace writtenInPlace(int workers,
                       const std::function<PassResult(Share, const BlockSized&)>& sizes,
                       const std::function<PassResult(Share, const Place&, const NumberedSink&)>& write) {
    std::vector<qint64> at;
    for (int index = 0; index < workers; ++index) {
        const PassResult counted = sizes({index, workers}, [&](qsizetype number, qint64 bytes) {
            if (size_t(number) >= at.size())
                at.resize(size_t(number) + 1, 0);
            at[size_t(number)] = bytes;
        });
        if (counted != PassResult::Done)
            return {};
    }
    qint64 total = 0;
    for (qint64& block : at)
        total += std::exchange(block, total);
    constexpr qsizetype Guard = 16;
    QByteArray room(total + Guard, '\x5a');
    for (int index = workers - 1; index >= 0; --index) {
        const PassResult made = write(
            {index, workers}, [&](qsizetype number) { return room.data() + at[size_t(number)]; },
            [&](qsizetype number, QByteArrayView block) {
                EXPECT_EQ(block.data(), room.constData() + at[size_t(number)]);
                return true;
            });
        if (made != PassResult::Done)
            return {};
    }
    return {room.first(total), room.sliced(total) == QByteArray(Guard, '\x5a')};
}

}  // namespace

// Blocks written straight into one room make what one pass makes, whichever
// worker writes first: no block's last character reaches into the next
// block (another worker's, perhaps written already) or past the room.
TEST(EncodedDocument, BlocksWrittenInPlaceInAnyOrderMakeTheWhole) {
    constexpr qsizetype Block = 256 * 1024;
    const char* const pieces[] = {"a", "\xc3\xa4", "\xe2\x82\xac", "\r\n", "Z", "\xc2\xa0"};
    std::mt19937 random(11);
    QByteArray mixed;
    while (mixed.size() < 5 * Block / 2)
        mixed += pieces[random() % std::size(pieces)];
    const struct {
        const char* name;
        QByteArray plain;
    } texts[] = {
        {"many blocks of mixed characters", mixed},
        {"plain letters", QByteArray(3 * Block + 5, 'e')},
        {"a block ending in a three-byte character",
         QByteArray(Block - 2, 'a') + "\xe2\x82\xac" + QByteArray("\xc3\xa4\xe2\x82\xac").repeated(Block / 5)},
        {"shorter than a window", "ab"},
        {"empty", QByteArray()},
    };
    const QByteArray key = "Kennw\xf6r";
    for (const auto& t : texts) {
        QByteArray encoded;
        ASSERT_EQ(encodeText(t.plain, key, encoded, always), PassResult::Done) << t.name;
        const QByteArrayView body = QByteArrayView(encoded).sliced(utf8Offset(encoded, writeHeader(key).size()));
        for (const int workers : {1, 2, 3}) {
            const InPlace encodedInPlace = writtenInPlace(
                workers, [&](Share share, const BlockSized& sized) { return encodedBlocks(t.plain, key, share, sized); },
                [&](Share share, const Place& place, const NumberedSink& sink) {
                    return encodeText(t.plain, key, share, place, sink);
                });
            EXPECT_TRUE(encodedInPlace.made == encoded) << t.name << ", " << workers;
            EXPECT_TRUE(encodedInPlace.guardKept) << t.name << ", " << workers;
            const InPlace decodedInPlace = writtenInPlace(
                workers, [&](Share share, const BlockSized& sized) { return decodedBlocks(body, key, share, sized); },
                [&](Share share, const Place& place, const NumberedSink& sink) {
                    return decodeBody(body, key, share, place, sink);
                });
            EXPECT_TRUE(decodedInPlace.made == t.plain) << t.name << ", " << workers;
            EXPECT_TRUE(decodedInPlace.guardKept) << t.name << ", " << workers;
        }
    }
    // A text the pass refuses is refused by the count, before any room.
    EXPECT_EQ(encodedBlocks(mixed + "\xe6\x97\xa5", key, {}, [](qsizetype, qint64) {}), PassResult::NotInCodePage);
}

TEST(EncodedDocument, PassesStopWhenAskedAndRefuseForeignCharacters) {
    const QByteArray plain(1 << 20, 'a');
    QByteArray out;
    int looks = 0;
    EXPECT_EQ(encodeText(plain, "pw", out, [&] { return ++looks < 2; }), PassResult::Stopped);
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(decodeBody(plain, "pw", out, [] { return false; }), PassResult::Stopped);
    EXPECT_EQ(encodeText(QStringLiteral("Grüße 日本").toUtf8(), "pw", out, always), PassResult::NotInCodePage);
}

// Bytes that are no character of the code page are refused wherever they
// stand: at the start, on either side of a 64-byte window's edge, at the end
// of the text and where a character is cut short by it; the same places
// take a sound character.
TEST(EncodedDocument, PassesRefuseBrokenBytesWhereverTheyStand) {
    const struct {
        const char* name;
        QByteArray bytes;
    } broken[] = {
        {"lone continuation byte", "\x80"},
        {"two-byte character cut short", "\xc3"},
        {"three-byte character cut short", "\xe2\x82"},
        {"overlong two bytes", "\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"surrogate", "\xed\xa0\x80"},
        {"four bytes", "\xf0\x9f\x98\x80"},
        {"outside the code page", "\xe6\x97\xa5"},
        {"first byte that starts nothing", "\xff"},
    };
    const QByteArray sound = "\xc3\xa4\xe2\x82\xac";
    for (const qsizetype at : {0, 1, 62, 63, 64, 65, 200}) {
        const QByteArray before(at, 'a');
        for (const QByteArray& after : {QByteArray(100, 'b'), QByteArray()}) {
            for (const auto& b : broken) {
                const QByteArray text = before + b.bytes + after;
                QByteArray out;
                EXPECT_EQ(encodeText(text, "pw", out, always), PassResult::NotInCodePage) << b.name << " at " << at;
                EXPECT_EQ(decodeBody(text, "pw", out, always), PassResult::NotInCodePage) << b.name << " at " << at;
                EXPECT_EQ(encodedBytes(text, "pw"), -1) << b.name << " at " << at;
                EXPECT_EQ(decodedBytes(text, "pw"), -1) << b.name << " at " << at;
            }
            const QByteArray text = before + sound + after;
            QByteArray encoded;
            ASSERT_EQ(encodeText(text, "pw", encoded, always), PassResult::Done) << at;
            const HeaderRead header = readHeader(leadingCodes(encoded, MaxHeaderLength), "pw");
            ASSERT_EQ(header.outcome, HeaderRead::Matches) << at;
            QByteArray back;
            ASSERT_EQ(decodeBody(QByteArrayView(encoded).sliced(utf8Offset(encoded, header.length)), "pw", back,
                                 always),
                      PassResult::Done)
                << at;
            EXPECT_EQ(back, text) << at;
        }
    }
}

TEST(EncodedDocument, PositionsInUtf8) {
    const QByteArray utf8 = QStringLiteral("aü€b").toUtf8();
    EXPECT_EQ(utf8Offset(utf8, 0), 0);
    EXPECT_EQ(utf8Offset(utf8, 2), 3);
    EXPECT_EQ(utf8Offset(utf8, 3), 6);
    EXPECT_EQ(utf8Offset(utf8, 9), utf8.size());
    EXPECT_EQ(leadingCodes(utf8, 3), QByteArray("a\xfc\x80"));
    EXPECT_EQ(leadingCodes(QStringLiteral("ab日c").toUtf8(), 10), QByteArray("ab"));
}

// Random documents, damaged and sound, with random passwords: the reader
// never runs past its input, a header opens only for the password it holds,
// and the right password gives the text back. It runs for a bounded time
// (TOLVENDI_FUZZ_SECONDS, default 2) from a seed that is printed, so a
// failure can be repeated with TOLVENDI_FUZZ_SEED.
TEST(EncodedDocumentFuzz, ReaderHoldsOnRandomInput) {
    bool ok = false;
    const quint32 given = qEnvironmentVariableIntValue("TOLVENDI_FUZZ_SEED", &ok);
    const quint32 seed = ok ? given : QRandomGenerator::system()->generate();
    const int seconds = qEnvironmentVariableIntValue("TOLVENDI_FUZZ_SECONDS", &ok);
    const qint64 budgetMs = qint64(ok && seconds > 0 ? seconds : 2) * 1000;
    SCOPED_TRACE(testing::Message() << "TOLVENDI_FUZZ_SEED=" << seed);
    std::mt19937 random(seed);
    const auto number = [&](int below) { return static_cast<int>(random() % unsigned(below)); };
    const auto bytes = [&](int size) {
        QByteArray b(size, Qt::Uninitialized);
        for (char& c : b)
            c = static_cast<char>(number(256));
        return b;
    };
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    for (; clock.elapsed() < budgetMs && !testing::Test::HasFailure(); ++round) {
        const QByteArray password = bytes(1 + number(round % 10 == 0 ? 200 : 12));
        const QByteArray plain = bytes(number(64));
        QByteArray doc = document(plain, password);
        switch (number(4)) {
        case 0:  // a few codes changed anywhere
            for (int k = 1 + number(3); k > 0; --k)
                doc[number(int(doc.size()))] = static_cast<char>(number(256));
            break;
        case 1:  // cut short
            doc.truncate(number(int(doc.size()) + 1));
            break;
        case 2:  // the tag and noise
            doc = encodedTagBytes() + bytes(number(40));
            break;
        default:
            break;
        }
        const QByteArray typed = number(3) == 0 ? password : bytes(1 + number(12));
        const HeaderRead read = readHeader(doc, typed);
        ASSERT_LE(read.length, doc.size());
        if (read.outcome != HeaderRead::Matches)
            continue;
        // Only the stored password opens it, and the body comes back.
        const QByteArray stored = decipherText(QByteArrayView(doc).sliced(read.length - typed.size(), typed.size()),
                                               PasswordFieldKey);
        ASSERT_EQ(stored, typed);
        const QByteArray utf8 = codepage::toUtf8(doc);
        QByteArray decoded;
        ASSERT_EQ(decodeBody(QByteArrayView(utf8).sliced(utf8Offset(utf8, read.length)), typed, decoded, always),
                  PassResult::Done);
        // The format reads the length field with the typed password's digit
        // count, so a short wrong password may pass on a document whose
        // length field begins with its length: only the right one must
        // give the text back.
        if (doc == document(plain, password) && typed == password) {
            ASSERT_EQ(decoded, codepage::toUtf8(plain));
        }
    }
    std::printf("%d rounds, seed %u\n", round, seed);
}
