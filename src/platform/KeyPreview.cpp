#include "platform/KeyPreview.h"

#include "platform/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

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

}  // namespace

void installKeyPreview(QWidget* window, std::function<void(int&, int&)> keyDown) {
    qApp->installEventFilter(new KeyPreview(window, std::move(keyDown)));
}

}  // namespace platform
