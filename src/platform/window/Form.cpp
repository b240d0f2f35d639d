#include "platform/window/Form.h"

#include "platform/window/ActivationHandOn.h"
#include "platform/window/Fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {
namespace {
std::vector<Form*>& registry() {
    static std::vector<Form*> forms;
    return forms;
}

}  // namespace

// A hidden control never holds the keyboard. Qt leaves the focus on a
// control it hides when no other control of the window takes it, where
// keys would reach it unseen (typed into the hidden editor of the closed
// screen); and it lets a hidden control take the focus. The keys go to the
// window instead, where only its key preview acts, until a control is given
// the focus again.
// A disabled control loses the focus in Qt, and Qt gives it no focus back
// when it is enabled: the window remembers the control, which takes the keys
// again once enabled while no other control holds them (the editor enabled
// behind a closing dialog, or unlocked after a focus call of a command).
class KeyboardHome : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Hide && type != QEvent::FocusIn && type != QEvent::EnabledChange)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->isWindow())
            return false;
        QWidget* window = widget->window();
        if (type == QEvent::EnabledChange) {
            auto* form = qobject_cast<Form*>(window);
            if (form && form->keysHome_ == widget && widget->isEnabled() && widget->isVisible() && form->isVisible()
                && (!form->focusWidget() || form->focusWidget() == form))
                widget->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (type == QEvent::FocusIn && widget->isVisible() && window->focusWidget() == widget)
            Form::keysBelongTo(widget);
        // A minimised window's controls are hidden by the system, not the
        // screen: they keep the keys for the restore.
        if (event->spontaneous())
            return false;
        // A window going away takes its controls along; its focus stays for
        // its next showing.
        if (!window->isVisible() || window->isMinimized())
            return false;
        QWidget* focus = window->focusWidget();
        if (type == QEvent::Hide ? focus && (focus == widget || widget->isAncestorOf(focus))
                                 : focus == widget && !widget->isVisible())
            window->setFocus(Qt::OtherFocusReason);
        return false;
    }
};

namespace {
void installKeyboardHome() {
    static QPointer<KeyboardHome> home;
    if (!home) {
        home = new KeyboardHome(qApp);
        qApp->installEventFilter(home);
    }
}
}  // namespace

Form::Form(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    registry().push_back(this);
    installKeyboardHome();
    installActivationHandOn();
    setFont(fonts::windowDefault());
}

Form::~Form() { std::erase(registry(), this); }

void Form::ensureLoaded() {
    if (loaded_ || loading_)
        return;
    loading_ = true;
    loaded_ = true;
    ++loads_;
    Form_Load();
    loading_ = false;
}

bool Form::Unload() {
    if (!loaded_)
        return true;
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        return false;
    finishUnload();
    return true;
}

void Form::Show() {
    ensureLoaded();
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
        opener_ = active;
    show();
    raise();
    // A window that opens takes the keyboard: keys must not go on reaching
    // the window behind it.
    activateWindow();
}

void Form::SetFocus() {
    activateWindow();
    // The keys go to the window's last focus control while it is shown and
    // enabled, else to the window itself; one disabled behind a dialog gets
    // them back once it is enabled again (KeyboardHome).
    if (QWidget* control = focusWidget(); control && control != this && control->isVisibleTo(this)
                                          && control->isEnabled())
        control->setFocus();
    else
        setFocus();
}

void Form::setOwner(QWidget* owner) { owner_ = owner; }

bool Form::event(QEvent* event) {
    // A window disabled behind a dialog it waits for takes none of its own
    // input, the desktop's close request included: as a window a modal box
    // blocks, it stays as it is, and the dialog keeps the keys.
    if (event->type() == QEvent::Close && isWindow() && !isEnabled() && isVisible()) {
        event->ignore();
        return true;
    }
    // Sent before the window maps. Qt drops the owner whenever it makes the
    // window afresh (a changed window flag does), so it is given each time.
    // An owner not shown (the main window in the tray) owns nothing: the
    // dialog stands on its own, as it always did there.
    if (event->type() == QEvent::Show && !event->spontaneous() && isWindow() && owner_ && owner_ != this)
        if (QWindow* own = windowHandle())
            own->setTransientParent(owner_->isVisible() ? owner_->window()->windowHandle() : nullptr);
    return QWidget::event(event);
}

void Form::keysBelongTo(QWidget* control) {
    if (auto* form = qobject_cast<Form*>(control->window()); form && control != form)
        form->keysHome_ = control;
}

void Form::finishUnload() {
    // The keys go back to keysGoBackTo() as the window leaves the screen
    // (ActivationHandOn), where the desktop would hand them to whatever
    // window it likes.
    hide();
    opener_ = nullptr;
    loaded_ = false;
    resetToDesign();
}

void Form::unloadAll() {
    const std::vector<Form*> forms = registry();
    for (Form* f : forms)
        if (f->loaded_)
            f->finishUnload();
}

void Form::closeEvent(QCloseEvent* event) {
    // A close from the desktop is an unload request, which the window may refuse.
    event->ignore();
    Unload();
}

}  // namespace platform
