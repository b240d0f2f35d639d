#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs `open` (a person's click that brings a popup menu up) and, once the
// menu is on screen, runs `whileShown` on it, then closes it if it is still
// up. Works for menus that wait in their own loop and for those that return
// at once. Returns the menu that opened, or nullptr when none did.
inline QMenu* withMenu(const std::function<void()>& open, const std::function<void(QMenu*)>& whileShown) {
    QMenu* seen = nullptr;
    const auto act = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (seen || !menu)
            return;
        seen = menu;
        whileShown(menu);
        if (menu->isVisible())
            menu->close();
    };
    QTimer waiting;
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, act);
    waiting.start(0);
    open();
    act();
    return seen;
}

// Clicks `item` in the menu that `open` brings up, as the person would.
inline QMenu* chooseFromMenu(QAction* item, const std::function<void()>& open) {
    return withMenu(open, [item](QMenu* menu) {
        const QRect place = menu->actionGeometry(item);
        if (!place.isEmpty())
            QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
    });
}
