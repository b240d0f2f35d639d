#include "options/Options.h"
#include "options/EditFont.h"
#include "options/Sounds.h"
#include "options/SoundsBrowser.h"
#include "platform/settings/SettingsStore.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"
#include "sysinfo/Info.h"
#include "sysinfo/frmCallDlls.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace {

// The options dialog with the sound dialog opened from it. Keys go to the
// window that has the focus, as the desktop delivers them.
class DialogFocus : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();
    Options& options = platform::instanceOf<Options>();
    Sounds& sounds = platform::instanceOf<Sounds>();

    DialogFocus() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        screen.show();
        options.OpenDialog(Options::RevealOrder::Window);
        QTest::mouseClick(options.Command6, Qt::LeftButton);
    }
    ~DialogFocus() override {
        if (sounds.isLoaded())
            sounds.Unload();
        options.setEnabled(true);
        if (options.isLoaded())
            options.LabelCancel_Click();
    }

    static bool focusOn(QWidget* window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, WaitMs);
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key(key), modifiers);
    }
};

TEST_F(DialogFocus, TheDialogInFrontTakesTheKeysAndTheDisabledOneBehindNone) {
    ASSERT_TRUE(sounds.isVisible());
    ASSERT_FALSE(options.isEnabled());

    // Keys the desktop delivers to the options dialog behind do nothing
    // while its dialog is open.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers{}},
                                         std::pair{Qt::Key_A, Qt::KeyboardModifiers{Qt::AltModifier}},
                                         std::pair{Qt::Key_K, Qt::KeyboardModifiers{Qt::AltModifier}}}) {
        QTest::keyClick(options.windowHandle(), key, modifiers);
        EXPECT_TRUE(options.isVisible()) << key;
        EXPECT_TRUE(sounds.isVisible()) << key;
    }

    // A click on it passes the activation on to the sound dialog, where Esc
    // cancels that one alone.
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == sounds.windowHandle(); }, WaitMs));
    press(Qt::Key_Escape);
    EXPECT_FALSE(sounds.isLoaded());
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(options.isEnabled());
}

// Each dialog is owned on the desktop by the window it blocks, so that the
// desktop hides and shows them together; the system windows block none and
// stand on their own.
TEST_F(DialogFocus, EachDialogIsOwnedOnTheDesktopByTheWindowItBlocks) {
    const auto ownerOf = [](const QWidget& w) -> const QWindow* {
        return w.windowHandle() ? w.windowHandle()->transientParent() : nullptr;
    };
    SoundsBrowser& browser = platform::instanceOf<SoundsBrowser>();
    sounds.Command1_Click();
    ASSERT_TRUE(browser.isVisible());
    EXPECT_EQ(ownerOf(options), screen.windowHandle());
    EXPECT_EQ(ownerOf(sounds), options.windowHandle());
    EXPECT_EQ(ownerOf(browser), sounds.windowHandle());
    browser.LabelCancel_Click();
    sounds.LabelCancel_Click();
    ASSERT_TRUE(options.isEnabled());

    EditFont& font = platform::instanceOf<EditFont>();
    EditFont::setFamiliesForTests({QStringLiteral("Arial")});
    QTest::mouseClick(options.Command4, Qt::LeftButton);
    ASSERT_TRUE(font.isVisible());
    EXPECT_EQ(ownerOf(font), options.windowHandle());
    font.LabelCancel_Click();
    EditFont::setFamiliesForTests({});

    for (platform::Form* system : {static_cast<platform::Form*>(&platform::instanceOf<frmCallDlls>()),
                                   static_cast<platform::Form*>(&platform::instanceOf<Info>())}) {
        system->Show();
        EXPECT_EQ(ownerOf(*system), nullptr);
        system->Unload();
    }
}

// A window that closes hands the keys back to the window it was opened
// from, not to whatever window the desktop picks.
TEST(WindowFocus, TheKeysGoBackToTheWindowThatOpened) {
    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;
    MainScreen& screen = platform::loaded<MainScreen>();
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == screen.windowHandle(); }, WaitMs));
    frmCallDlls& system = platform::instanceOf<frmCallDlls>();
    Info& about = platform::instanceOf<Info>();

    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Y, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == system.windowHandle(); }, WaitMs));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == about.windowHandle(); }, WaitMs));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == system.windowHandle(); }, WaitMs));
    system.Unload();
    screen.hide();
}

}  // namespace
