#include "platform/window/Keys.h"

#include <QKeyEvent>

namespace platform::keys {

int keyCode(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;  // Qt's letter keys already carry the capitals' codes
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Return;
    case Qt::Key_Shift: return Shift;
    case Qt::Key_Control: return Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return Menu;
    case Qt::Key_Escape: return Escape;
    case Qt::Key_Space: return Space;
    case Qt::Key_PageUp: return PageUp;
    case Qt::Key_PageDown: return PageDown;
    case Qt::Key_End: return End;
    case Qt::Key_Home: return Home;
    case Qt::Key_Left: return Left;
    case Qt::Key_Up: return Up;
    case Qt::Key_Right: return Right;
    case Qt::Key_Down: return Down;
    case Qt::Key_Insert: return Insert;
    case Qt::Key_Delete: return Delete;
    default: return 0;
    }
}

int keyCode(const QKeyEvent* event) {
    const int code = keyCode(event->key());
    if (code != 0)
        return code;
    // Keys of other layouts: their letter, where it is one of A to Z.
    const QString text = event->text().toUpper();
    if (text.size() == 1 && text[0] >= u'A' && text[0] <= u'Z')
        return text[0].unicode();
    return 0;
}

int shiftState(Qt::KeyboardModifiers m) {
    int state = 0;
    if (m & Qt::ShiftModifier)
        state |= ShiftMask;
    if (m & Qt::ControlModifier)
        state |= CtrlMask;
    if (m & Qt::AltModifier)
        state |= AltMask;
    return state;
}

int shiftState(const QKeyEvent* event) {
    const int state = shiftState(event->modifiers());
    return typedWithAltGr(event) && (state & AltMask) ? state | CtrlMask : state;
}

bool typedWithAltGr(const QKeyEvent* event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::GroupSwitchModifier)
        return true;
    if ((m & Qt::AltModifier) && (m & Qt::ControlModifier))
        return true;
    if (!(m & Qt::AltModifier))
        return false;
    // Plain Alt leaves the key's own character (Alt+Q gives "q"); AltGr+Q
    // reported as Alt gives "@" on the key Q.
    const QString text = event->text();
    const int key = event->key();
    if (text.size() != 1 || !text[0].isPrint() || key <= 0 || key > 0xFFFF)
        return false;
    const QChar own(key);
    return text[0] != own && text[0] != own.toLower();
}

bool isAltSystemKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    return (m & Qt::AltModifier) && !(m & Qt::ControlModifier) && !typedWithAltGr(event);
}

int mouseButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int mouseButtons(Qt::MouseButtons buttons) {
    int out = 0;
    if (buttons & Qt::LeftButton)
        out |= 1;
    if (buttons & Qt::RightButton)
        out |= 2;
    if (buttons & Qt::MiddleButton)
        out |= 4;
    return out;
}

}  // namespace platform::keys
