#include "buttons/MainButtonHandling.h"

#include "commands/Form2.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"

#include <QCursor>

namespace {

// The items keep their captions and visibility from one popup to the next;
// only the entries stored now are shown.
void fillRecentFiles(Form2& menus) {
    const auto items = menus.recentFileItems();
    bool any = false;
    for (int k = 1; k <= RecentFileCount; ++k) {
        QAction* item = items.at(static_cast<size_t>(k - 1));
        const QString path = GetSetting(settings::RecentFilesSection, RecentFileKey(k), QString());
        if (path.isEmpty()) {
            item->setVisible(false);
            continue;
        }
        item->setText(QStringLiteral("&%1 ").arg(k) + path);
        item->setVisible(true);
        any = true;
    }
    menus.No->setVisible(!any);
}

}  // namespace

// The right button never presses the OK button: it shows the recent files,
// and a chosen entry opens before the popup's call returns.
void MainScreen::Command1_MouseDown(int Button, int, double, double) {
    ButtonHandling& h = *buttonHandling_;
    if (Button == 2) {
        Form2& menus = platform::loaded<Form2>();
        fillRecentFiles(menus);
        menus.SubFiles->exec(QCursor::pos());
    } else {
        h.looks.press(Command1);
    }
    h.looks.reset(h.command1Press);
}
