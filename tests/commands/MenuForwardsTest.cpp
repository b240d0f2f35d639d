#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "commands/MenuChoice.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/TrayIcon.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

using platform::TrayIcon;

// Items of the tray menu, the window's menu and the recent files, chosen
// with the mouse: each runs the main window's command of its name.
class MenuForwards : public TolvendiTest {
protected:
    static MainScreen& loadedWithTray() {
        TrayIcon::fakeAvailability(true);
        TrayIcon::fakeDesktopMenus(false);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("FullScreen"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("MinStart"), QStringLiteral("0"));
        return platform::loaded<MainScreen>();
    }

    MainScreen& s = loadedWithTray();
    Form2& menus = platform::loaded<Form2>();

    MenuForwards() {
        resetDocument(s, scratch());
        s.setWindowState(Qt::WindowNoState);
        platform::taskbar::setShown(true);
        s.AddTrayIcon();
        s.show();
        QCoreApplication::processEvents();
        menus.MenüShow->setEnabled(true);
        menus.MenüEnde->setEnabled(true);
    }
    ~MenuForwards() override {
        platform::taskbar::setShown(true);
        TrayIcon::fakeAvailability(std::nullopt);
        TrayIcon::fakeDesktopMenus(std::nullopt);
    }

    QMenu* chooseInTrayMenu(QAction* item) {
        return chooseFromMenu(item, [&] { s.Tray->simulateActivation(QSystemTrayIcon::Context); });
    }
    QMenu* chooseInWindowMenu(QAction* item) {
        return chooseFromMenu(item, [&] { menus.MenüOptions->popup(s.mapToGlobal(QPoint(20, 20))); });
    }
};

TEST_F(MenuForwards, MinimiseFromTheWindowMenuAndShowFromTheTrayMenu) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TaskMini"), QStringLiteral("1"));
    EXPECT_EQ(chooseInWindowMenu(menus.MenüMini), menus.MenüOptions);
    EXPECT_TRUE(s.isHidden());
    EXPECT_EQ(s.HiddenInTray, 1);

    EXPECT_EQ(chooseInTrayMenu(menus.MenüShow), menus.MenüTask);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.HiddenInTray, 0);
}

TEST_F(MenuForwards, EndFromTheTrayMenuAsksAboutAChangedText) {
    s.LabelNew_Click();
    s.Text2->setText(QStringLiteral("ungesichert"));
    boxes.answer(platform::mb::Cancel);
    chooseInTrayMenu(menus.MenüEnde);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(QStringLiteral("Möchten Sie die Änderungen speichern?")));
    EXPECT_TRUE(s.isVisible()) << "Cancel keeps the program running";
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("ungesichert"));
}

TEST_F(MenuForwards, ARecentFileItemOpensItsFile) {
    const QString path = scratchFile(QStringLiteral("zuletzt.txt"));
    writeFile(path, "Wieder da");
    s.LabelOpen_Click();
    // As the OK button's right click fills the menu.
    menus.File2->setText(QStringLiteral("&2 ") + path);
    menus.File2->setVisible(true);
    menus.No->setVisible(false);
    chooseFromMenu(menus.File2, [&] { menus.SubFiles->popup(s.Command1->mapToGlobal(QPoint(5, 5))); });
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("Wieder da"));
    EXPECT_TRUE(s.windowTitle().endsWith(QStringLiteral("zuletzt.txt")));
}
