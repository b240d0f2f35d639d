#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "platform/system/Threads.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

namespace settings = platform::settings;

namespace {

// With the address space or the thread limit spent no thread starts: the
// work that wanted one is done on the caller's thread, and nothing ends the
// program.
class NoThreadToBeHad : public TolvendiTest {
protected:
    NoThreadToBeHad() { platform::threads::failStarts(true); }
    ~NoThreadToBeHad() override { platform::threads::failStarts(false); }
};

TEST_F(NoThreadToBeHad, SettingsAreWrittenByTheWindowsThread) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("25"));
    QCoreApplication::processEvents();  // the idle write, from an event handler
    settings::flush();
    EXPECT_EQ(readFile(settings::filePath()), QByteArray("[Optionen]\nButAni=25\n\n"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TextAni"), QStringLiteral("5"));
    settings::flush();
    EXPECT_EQ(readFile(settings::filePath()), QByteArray("[Optionen]\nButAni=25\nTextAni=5\n\n"));
}

TEST_F(NoThreadToBeHad, TheEditorsTextIsLaidInAndIndexedHere) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "eins\r\nzwei \xC3\xBC\r\ndrei");
    const platform::textfile::Loaded loaded = platform::textfile::load(path);
    platform::RichEdit::Fill ready = platform::RichEdit::makeFill();
    ASSERT_TRUE(ready.fillWhole(loaded.utf8));
    platform::RichEdit editor;
    editor.LoadFile(path, loaded, std::move(ready));
    EXPECT_EQ(editor.Text(), QStringLiteral("eins\r\nzwei ü\r\ndrei"));
    editor.setSelStart(6);
    editor.setSelLength(6);
    EXPECT_EQ(editor.SelText(), QStringLiteral("zwei ü"));
}

}  // namespace
