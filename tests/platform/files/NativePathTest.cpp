#include "platform/files/NativePath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(NativePath, EveryByteSequenceComesBackUnchanged) {
    const QByteArray cases[] = {
        "/home/anna/Brief.txt",
        "/tmp/caf\xc3\xa9.txt",             // valid UTF-8
        "/tmp/caf\xe9.txt",                 // Latin-1, not UTF-8
        "/tmp/\xff\xfe\x80",                // bytes that never start UTF-8
        "/tmp/\xc3",                        // a sequence cut short
        "/tmp/\xed\xb2\x80",                // an encoded surrogate
        "/tmp/\xf0\x90\x82\x80.txt",        // U+10080, whose pair ends in DC80
        "/tmp/\xf0\x90\x82\x80\xe9",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(nativePath(pathFromNative(bytes)), bytes);
        // Decoded into a buffer, the same text as the allocating form.
        std::vector<char16_t> units(size_t(bytes.size()) + 1, u'#');
        const qsizetype count = pathFromNative(bytes.constData(), bytes.size(), units.data());
        EXPECT_EQ(QString(reinterpret_cast<const QChar*>(units.data()), count), pathFromNative(bytes));
        EXPECT_EQ(units[size_t(bytes.size())], u'#');  // nothing written past the room given
    }
}

TEST(NativePath, ValidNamesReadAsText) {
    EXPECT_EQ(pathFromNative(QByteArray("/tmp/caf\xc3\xa9.txt")), QStringLiteral("/tmp/café.txt"));
    EXPECT_EQ(nativePath(QStringLiteral("/tmp/café.txt")), QByteArray("/tmp/caf\xc3\xa9.txt"));
    // An invalid byte shows as a stand-in, never as another valid letter.
    const QString odd = pathFromNative(QByteArray("caf\xe9"));
    EXPECT_EQ(odd.size(), 4);
    EXPECT_TRUE(odd[3].isLowSurrogate());
}
