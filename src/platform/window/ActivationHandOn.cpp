#include "platform/window/ActivationHandOn.h"

#include "platform/window/Form.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// A window disabled behind another waits for it and never keeps the
// activation, though the desktop activates it all the same (a click on it,
// a restore through it, another program's window closing): kept, it leaves
// the keys with a window that takes none. It passes the activation on to the
// window it waits for, as Windows does for a modal dialog's owner: the window
// it owns on the desktop, down to the one in front, restored first where it
// is minimised (a desktop that minimises an owned window alone leaves it so).
// A window that closes with the keys hands them to the window behind it
// (its opener, else its owner) before it leaves the screen, as Windows
// activates a closing dialog's owner: the desktop gives the keys of a window
// that leaves to the window it had active last, which may be another
// program's (one it activated in between, or the one it fell back to while a
// dialog was made afresh), and a hand-over after the window has gone races
// that choice.
class ActivationHandOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QWidget*>(receiver); window && window->isWindow()) {
                if (event->type() == QEvent::WindowActivate)
                    windowActivated(window);
                else if (QWindow* handle = window->windowHandle())
                    // Sent before the native window maps, which Qt may have made afresh.
                    connect(handle, &QWindow::visibleChanged, this, &ActivationHandOn::visibleChanged,
                            Qt::UniqueConnection);
            }
        return false;
    }

private:
    // Emitted before the native window leaves the screen: the keys moved to
    // one of the program's own windows first never reach the desktop's choice.
    void visibleChanged(bool visible) {
        auto* closing = qobject_cast<QWindow*>(sender());
        if (visible || !closing || closing != QGuiApplication::focusWindow() || QCoreApplication::closingDown())
            return;
        QWidget* heir = heirOf(closing);
        if (!heir || !heir->isVisible() || !heir->isEnabled() || heir->isMinimized())
            return;
        if (auto* form = qobject_cast<Form*>(heir))
            form->SetFocus();
        else
            heir->activateWindow();
    }

    static QWidget* heirOf(const QWindow* closing) {
        QWidget* window = widgetOf(closing);
        if (auto* form = qobject_cast<Form*>(window))
            return form->keysGoBackTo();
        return window && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip
                   ? widgetOf(closing->transientParent())
                   : nullptr;
    }

    static QWidget* widgetOf(const QWindow* handle) {
        if (!handle)
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
        return nullptr;
    }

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
        return handle ? widgetOf(handle->transientParent()) : nullptr;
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
