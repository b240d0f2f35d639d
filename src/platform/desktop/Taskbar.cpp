#include "platform/desktop/Taskbar.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace platform::taskbar {
namespace {

bool shown_ = true;

// The windows this switch made tool windows; genuine tool windows (the
// splash, the popup-menu window) are never turned into plain ones.
QList<QPointer<QWidget>>& switched() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void giveType(QWidget* window, Qt::WindowType type) {
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | type);
}

}  // namespace

void setShown(bool shown) {
    shown_ = shown;
    if (!shown) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowType() == Qt::Window && w->isHidden()) {
                giveType(w, Qt::Tool);
                switched().append(w);
            }
        }
        return;
    }
    const QList<QPointer<QWidget>> windows = std::exchange(switched(), {});
    for (const QPointer<QWidget>& w : windows) {
        if (!w || w->windowType() != Qt::Tool)
            continue;
        // A new type unmaps the window; one shown meanwhile comes back.
        const bool visible = !w->isHidden();
        giveType(w, Qt::Window);
        if (visible)
            w->show();
    }
}

bool isShown() { return shown_; }

}  // namespace platform::taskbar
