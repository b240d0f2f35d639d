#include "shell/PreRead.h"

#include "platform/system/Threads.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <thread>

namespace preread = shell::preread;

namespace {

void waitForRead() {
    while (!preread::ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class PreRead : public TolvendiTest {
protected:
    ~PreRead() override { preread::drop(); }
};

// What happens between the read ahead and the load decides whether the read
// is handed over: only the same, unchanged file may skip the second read.
TEST_F(PreRead, HandsOverOnlyAnUnchangedReadOfTheSamePath) {
    const struct {
        const char* what;
        std::function<void(const QString& path, const QString& other)> between;
        bool otherPath;
        bool handedOver;
    } cases[] = {
        {"unchanged", [](const QString&, const QString&) {}, false, true},
        {"another path asked for", [](const QString&, const QString&) {}, true, false},
        {"rewritten longer", [](const QString& path, const QString&) { writeFile(path, "neuer Text\n"); }, false, false},
        {"replaced by another file",
         [](const QString& path, const QString& other) {
             writeFile(other, "Text\n");
             QFile::remove(path);
             QFile::rename(other, path);
         },
         false, false},
        {"removed", [](const QString& path, const QString&) { QFile::remove(path); }, false, false},
        {"dropped", [](const QString&, const QString&) { preread::drop(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratchFile(QStringLiteral("datei.txt"));
        const QString other = scratchFile(QStringLiteral("andere.txt"));
        writeFile(path, "Text\n");
        preread::start(path);
        waitForRead();
        c.between(path, other);
        const auto taken = preread::take(c.otherPath ? other : path);
        ASSERT_EQ(taken.has_value(), c.handedOver);
        if (taken) {
            EXPECT_EQ(taken->loaded.utf8, QByteArray("Text\n"));
        }
        // The read is used up either way.
        EXPECT_FALSE(preread::take(path).has_value());
        QFile::remove(path);
        QFile::remove(other);
    }
}

TEST_F(PreRead, DecodesAsTheLoadDoes) {
    const QString path = scratchFile(QStringLiteral("ansi.txt"));
    writeFile(path, QByteArray("Gr\xF6\xDF" "e\r\n"));
    preread::start(path);
    const auto taken = preread::take(path);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->loaded.utf8, QByteArray("Größe\r\n"));
    EXPECT_EQ(taken->loaded.format.encoding, platform::textfile::Encoding::Windows1252);
    EXPECT_TRUE(taken->loaded.identity.known);
}

// The preparation gets what the window's thread made, whether the event
// loop made it or the take did; a read dropped before either never waits
// for the window's thread.
TEST_F(PreRead, APreparationTravelsWithTheText) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "Text\n");
    const std::thread::id window = std::this_thread::get_id();
    const auto make = [window]() -> std::any {
        EXPECT_EQ(std::this_thread::get_id(), window);
        return 40;
    };
    const auto prepare = [](const platform::textfile::Loaded& loaded, std::any made) -> std::any {
        return std::any_cast<int>(made) + int(loaded.utf8.size());
    };
    for (const bool eventLoopFirst : {true, false}) {
        SCOPED_TRACE(eventLoopFirst ? "made by the event loop" : "made at the take");
        preread::start(path, {}, prepare, make);
        if (eventLoopFirst) {
            while (!preread::ended())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const auto taken = preread::take(path);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(std::any_cast<int>(taken->prepared), 45);
    }
    preread::start(path, {}, prepare, make);
    preread::drop();
    preread::start(path, {}, prepare, make);
    preread::start(scratchFile(QStringLiteral("andere.txt")));
    EXPECT_FALSE(preread::take(path).has_value());
    QCoreApplication::processEvents();
}

// With no thread to be had there is no read ahead: the load reads the file
// itself, and the start goes on.
TEST_F(PreRead, NoThreadMeansNoReadAhead) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "Text\n");
    platform::threads::failStarts(true);
    const auto restore = qScopeGuard([] { platform::threads::failStarts(false); });
    preread::start(path, {}, [](const platform::textfile::Loaded&, std::any) -> std::any { return 1; },
                   []() -> std::any { return 2; });
    EXPECT_TRUE(preread::ended());
    QCoreApplication::processEvents();
    EXPECT_FALSE(preread::take(path).has_value());
}

// The window's thread looks at the file again before it takes the read: a
// file that stops answering then is not handed over, within the limit.
TEST_F(PreRead, AFileThatStopsAnsweringBeforeTheHandOverIsNotHandedOver) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "Text\n");
    preread::start(path);
    waitForRead();
    stuck::stopAt("stat");
    const auto restore = qScopeGuard([] { stuck::reset(); });
    EXPECT_FALSE(preread::take(path).has_value());
    EXPECT_EQ(stuck::entered(), 1);
}

TEST_F(PreRead, AFailedReadIsNotHandedOver) {
    preread::start(scratch());
    EXPECT_FALSE(preread::take(scratch()).has_value());
    preread::start(QString());
    EXPECT_FALSE(preread::take(QString()).has_value());
}

}  // namespace
