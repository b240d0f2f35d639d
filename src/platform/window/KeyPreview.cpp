#include "platform/window/KeyPreview.h"

#include "platform/window/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

// An application filter sees a key press once for every widget it is offered
// to: the focused control first, then each parent while the key stays unused.
// Only the first offer counts.
class KeyPreview : public QObject {
public:
    KeyPreview(QWidget* window, std::function<void(int&, int&)> keyDown)
        : QObject(window), window_(window), keyDown_(std::move(keyDown)) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            seen_ = nullptr;
            break;
        case QEvent::KeyPress:
            preview(receiver, static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
        return false;  // the focused control still gets the key
    }

private:
    void preview(QObject* receiver, QKeyEvent* event) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != window_)
            return;
        // A window disabled behind a dialog of its own takes no keys, even
        // when the desktop gives it the focus.
        if (!window_->isEnabled())
            return;
        if (event == seen_ && seenBy_ && widget->isAncestorOf(seenBy_))
            return;  // the same press, passed on to a parent
        seen_ = event;
        seenBy_ = widget;
        int keyCode = keys::keyCode(event);
        int shift = keys::shiftState(event);
        keyDown_(keyCode, shift);
        // A command may have handled other keys in a nested event loop.
        seen_ = event;
        seenBy_ = widget;
    }

    QWidget* window_;
    std::function<void(int&, int&)> keyDown_;
    const QEvent* seen_ = nullptr;
    QPointer<QWidget> seenBy_;
};

// Drops the character of an Alt system key before any control of the program
// can type it. Installed ahead of every preview, so it filters after them: the
// previews still see the key and run their commands. A real key is offered
// first to the window object (not a widget), which no preview watches: the
// key must pass that stage, or no Alt command ever runs on a desktop.
class AltKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!keys::isAltSystemKey(key))
            return false;
        const QString text = key->text();
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    }
};

void installAltKeyGuard() {
    static QPointer<AltKeyGuard> guard;
    if (!guard) {
        guard = new AltKeyGuard(qApp);
        qApp->installEventFilter(guard);
    }
}

}  // namespace

void installKeyPreview(QWidget* window, std::function<void(int&, int&)> keyDown) {
    installAltKeyGuard();
    qApp->installEventFilter(new KeyPreview(window, std::move(keyDown)));
}

}  // namespace platform
