#include "shell/MainScreen.h"

#include "commands/Form2.h"

#include <QCursor>

void MainScreen::setEndMenuEnabled(bool enabled) { platform::instanceOf<Form2>().MenüEnde->setEnabled(enabled); }

void MainScreen::setShowMenuEnabled(bool enabled) { platform::instanceOf<Form2>().MenüShow->setEnabled(enabled); }

void MainScreen::enableTrayMenuEntries() {
    Form2& menus = platform::loaded<Form2>();
    menus.MenüEnde->setEnabled(true);
    menus.MenüShow->setEnabled(true);
}

void MainScreen::showAndHideMenus() {
    Form2& menus = platform::instanceOf<Form2>();
    menus.show();
    menus.hide();
}

void MainScreen::giveTrayItsMenu() { Tray->setMenu(platform::instanceOf<Form2>().MenüTask); }

void MainScreen::showTrayMenu() { platform::loaded<Form2>().MenüTask->exec(QCursor::pos()); }
