#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs `open` (a person's click that brings a popup menu up) and, once the
// menu is on screen, clicks `item` in it as the person would. Works for
// menus that wait in their own loop and for those that return at once.
// Returns the menu that opened, or nullptr when none did.
inline QMenu* chooseFromMenu(QAction* item, const std::function<void()>& open) {
    QMenu* seen = nullptr;
    const auto pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (seen || !menu)
            return;
        seen = menu;
        const QRect place = menu->actionGeometry(item);
        if (!item || place.isEmpty()) {
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
        if (menu->isVisible())
            menu->close();
    };
    QTimer waiting;
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, pick);
    waiting.start(0);
    open();
    pick();
    return seen;
}

// The menu that `open` brings up, closed again without a choice; `look`
// runs while it is shown.
inline QMenu* lookAtMenu(const std::function<void()>& open, const std::function<void(QMenu*)>& look) {
    QMenu* seen = nullptr;
    const auto peek = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (seen || !menu)
            return;
        seen = menu;
        look(menu);
        menu->close();
    };
    QTimer waiting;
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, peek);
    waiting.start(0);
    open();
    peek();
    return seen;
}
