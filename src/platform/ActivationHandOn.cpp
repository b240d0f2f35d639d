#include "platform/ActivationHandOn.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// A window disabled behind another waits for it and never keeps the
// activation: the desktop activates it all the same (a click on it, a
// restore through it, another program's window closing), and the keys went
// nowhere until the user clicked into the dialog. It passes the activation
// on to the window it waits for, as Windows does for a modal dialog's owner:
// the window it owns on the desktop, down to the one in front, restored
// first where it is minimised (a desktop that minimises an owned window
// alone leaves it so).
class ActivationHandOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            if (auto* window = qobject_cast<QWidget*>(receiver); window && window->isWindow())
                windowActivated(window);
        return false;
    }

private:
    void windowActivated(QWidget* window) {
        if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            return;
        std::erase_if(active_, [&](const QPointer<QWidget>& w) { return !w || w == window; });
        if (window->isEnabled()) {
            active_.insert(active_.begin(), window);
            return;
        }
        const std::vector<QWidget*> chain = ownedChain(window);
        if (!chain.empty() && chain.back()->isEnabled()) {
            for (QWidget* w : chain)
                if (w->isMinimized())
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            handTo(chain.back());
            return;
        }
        // A window that owns none of the shown ones on the desktop waits for
        // the last one active that can take the activation.
        for (const QPointer<QWidget>& w : active_)
            if (w->isVisible() && w->isEnabled() && !w->isMinimized()) {
                handTo(w);
                return;
            }
    }

    static void handTo(QWidget* window) {
        window->raise();
        window->activateWindow();
    }

    // The windows `window` owns on the desktop, each the front one of those
    // the one before owns (the last active among them).
    std::vector<QWidget*> ownedChain(QWidget* window) const {
        std::vector<QWidget*> chain;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* owner = window; owner && chain.size() < size_t(windows.size());) {
            QWidget* front = nullptr;
            for (QWidget* w : windows)
                if (w != owner && w->isVisible() && ownerOf(w) == owner && ranksBefore(w, front))
                    front = w;
            if (front)
                chain.push_back(front);
            owner = front;
        }
        return chain;
    }

    static QWidget* ownerOf(const QWidget* window) {
        const QWindow* handle = window->windowHandle();
        const QWindow* owner = handle ? handle->transientParent() : nullptr;
        if (!owner)
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == owner)
                return w;
        return nullptr;
    }

    bool ranksBefore(const QWidget* a, const QWidget* b) const {
        if (!b)
            return true;
        const auto rank = [&](const QWidget* w) {
            return std::find(active_.begin(), active_.end(), w) - active_.begin();
        };
        return rank(a) < rank(b);
    }

    std::vector<QPointer<QWidget>> active_;  // the windows by their last activation, latest first
};

}  // namespace

void installActivationHandOn() {
    static QPointer<ActivationHandOn> handOn;
    if (!handOn) {
        handOn = new ActivationHandOn(qApp);
        qApp->installEventFilter(handOn);
    }
}

}  // namespace platform
