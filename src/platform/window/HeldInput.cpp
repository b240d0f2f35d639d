#include "platform/window/HeldInput.h"

#include "platform/window/EventPump.h"
#include "platform/window/Keys.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace platform::events::held {
namespace {

struct HeldEvent {
    QPointer<QObject> aimedAt;
    std::unique_ptr<QEvent> event;
};

struct HeldState {
    std::deque<HeldEvent> back;  // oldest first
    bool sorting = false;
    bool typingOnly = false;
    bool stopped = false;
    bool replaying = false;
    int boxesStanding = 0;
    ulong lastPress = 0;  // the time of the last press Qt handed over
    ulong mouseClockShift = 0;
    QElapsedTimer focusAwaited;  // since the keys held back first found no focus
};

constexpr int FocusAwaitedMs = 1000;
constexpr int FocusRetryMs = 20;

HeldState& heldState() {
    static HeldState state;
    return state;
}

// Keys and clicks are offered first to the window, as Qt got them; an input
// method's text goes to the focused control. A turn of the wheel only
// scrolls where it points: it goes through.
bool fromTheUser(const QObject* receiver, const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    // X holds the desktop's close of a window as input.
    case QEvent::Close:
        return receiver->isWindowType() && event->spontaneous();
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool modifierAlone(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// An editable text control types the key; Return only one of many lines
// (in a one-line box it is the dialog's OK).
bool takesText(QWidget* focus, bool lineBreak) {
    if (!focus || !focus->isEnabled())
        return false;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(focus->parentWidget()); area && area->viewport() == focus)
        focus = area;
    if (auto* edit = qobject_cast<QsciScintilla*>(focus))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return !lineBreak && !edit->isReadOnly();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(focus))
        return !lineBreak && !box->isReadOnly();
    return false;
}

// The window keys go to now: the one that has them, or, while the desktop
// has yet to give them back after a box, the one they were typed in.
QWindow* windowForKeys(QObject* aimedAt) {
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    return qobject_cast<QWindow*>(aimedAt);
}

QWidget* focusFor(QObject* aimedAt) {
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    const QWindow* window = windowForKeys(aimedAt);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (window && top->windowHandle() == window)
            return top->focusWidget();
    return nullptr;
}

// Which keys start commands lies with each window's key preview; what
// types is known: a key into a text control that takes it. Alt, Ctrl (not
// AltGr), the function keys and Esc are the windows' commands; Space or
// Return on a button clicks it. A click may land on any command.
bool startsCommand(const QEvent* event, QObject* aimedAt) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Close)
        return true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int code = key->key();
    if (modifierAlone(code))
        return false;
    if (keys::isAltSystemKey(key) || ((key->modifiers() & Qt::ControlModifier) && !keys::typedWithAltGr(key)))
        return true;
    if ((code >= Qt::Key_F1 && code <= Qt::Key_F35) || code == Qt::Key_Escape)
        return true;
    return !takesText(focusFor(aimedAt), code == Qt::Key_Return || code == Qt::Key_Enter);
}

// Installed with the application and kept: one added while an event goes
// through the application's filters would see that event twice.
class HeldInputSorter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        HeldState& s = heldState();
        if (event->type() == QEvent::MouseButtonPress && fromTheUser(receiver, event))
            s.lastPress = static_cast<const QMouseEvent*>(event)->timestamp();
        // Qt offers a key to the shortcuts (a mnemonic, a menu's key) before
        // the window gets it: one that is to wait is kept from them now, so
        // that it comes to the window and is held back with the rest.
        if (s.sorting && event->type() == QEvent::ShortcutOverride
            && (s.stopped || (s.typingOnly && startsCommand(event, receiver)))) {
            event->accept();
            return true;
        }
        if (!s.sorting || !fromTheUser(receiver, event))
            return false;
        if (!s.stopped && s.typingOnly && startsCommand(event, receiver))
            s.stopped = true;
        if (!s.stopped)
            return false;
        // Qt makes the double click again from the presses it is given.
        if (event->type() != QEvent::MouseButtonDblClick)
            s.back.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        // A close held back has not closed anything yet.
        if (event->type() == QEvent::Close)
            event->ignore();
        else
            event->accept();
        return true;
    }
};

void installHeldInputSorter() {
    static QPointer<HeldInputSorter> sorter;
    if (!sorter) {
        sorter = new HeldInputSorter;
        sorter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(sorter);
    }
}
Q_COREAPP_STARTUP_FUNCTION(installHeldInputSorter)

// Keys through Qt's own path, to the window for keys then (its shortcuts,
// the key previews, the focused control), as if typed then. Clicks through
// Qt's path to the window they were aimed at, later than they came (see
// planMouseClock).
void letAct(const HeldEvent& held) {
    QEvent* event = held.event.get();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        QWindow* window = windowForKeys(held.aimedAt);
        if (!window)
            break;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, key->timestamp(), key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
            static_cast<ushort>(key->count()));
        break;
    }
    case QEvent::Close:
        if (auto* window = qobject_cast<QWindow*>(held.aimedAt))
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
        break;
    case QEvent::InputMethod:
        if (QObject* focus = QGuiApplication::focusObject()) {
            const std::unique_ptr<QEvent> copy(event->clone());
            QCoreApplication::sendEvent(focus, copy.get());
        }
        break;
    default:
        if (auto* window = qobject_cast<QWindow*>(held.aimedAt)) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window, mouse->timestamp() + heldState().mouseClockShift,
                QHighDpi::toNativeLocalPosition(mouse->position(), window),
                QHighDpi::toNativeGlobalPosition(mouse->globalPosition(), window), mouse->buttons(), mouse->button(),
                mouse->type(), mouse->modifiers());
        }
        break;
    }
}

// Qt saw the held presses once already: given again at the time they
// came, the first would count as the second click of a double click with
// the last press Qt saw. All move on together past that press by a double
// click's time: a double click among them stays one, and none is made up.
void planMouseClock(const std::deque<HeldEvent>& events) {
    HeldState& s = heldState();
    s.mouseClockShift = 0;
    for (const HeldEvent& held : events) {
        if (held.event->type() != QEvent::MouseButtonPress)
            continue;
        const ulong first = static_cast<const QMouseEvent*>(held.event.get())->timestamp();
        s.mouseClockShift = (s.lastPress > first ? s.lastPress - first : 0)
                            + static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1;
        return;
    }
}

bool holdsKeys(const std::deque<HeldEvent>& events) {
    return std::any_of(events.begin(), events.end(), [](const HeldEvent& held) {
        return held.event->type() == QEvent::KeyPress || held.event->type() == QEvent::KeyRelease;
    });
}

void actHeldBack() {
    HeldState& s = heldState();
    if (s.replaying || s.back.empty())
        return;
    if (waiting()) {
        whenIdle(actHeldBack);
        return;
    }
    // A window's shortcuts (its mnemonics) take keys only while it is
    // active: once a box or dialog is gone, the keys wait a moment for the
    // desktop to give the window its focus back.
    if (holdsKeys(s.back) && !QGuiApplication::focusWindow()) {
        if (!s.focusAwaited.isValid())
            s.focusAwaited.start();
        if (s.focusAwaited.elapsed() < FocusAwaitedMs) {
            QTimer::singleShot(FocusRetryMs, QCoreApplication::instance(), actHeldBack);
            return;
        }
    }
    s.focusAwaited.invalidate();
    s.replaying = true;
    planMouseClock(s.back);
    while (!s.back.empty()) {
        const HeldEvent next = std::move(s.back.front());
        s.back.pop_front();
        letAct(next);
    }
    s.replaying = false;
}

// Qt delivers a deferred delete once control is back in the loop that ran
// the handler posting it: after the command that asks has returned, never
// in its box's loop or its own pumps. Before the program's loop runs (the
// start) there is no such loop, and a box's loop is the only one: then once
// the program's loop runs and no box stands.
class AfterTheCommand : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete)
            actHeldBack();
        return QObject::event(event);
    }
};

void actAfterTheCommand() {
    if (QThread::currentThread()->loopLevel() > 0) {
        (new AfterTheCommand)->deleteLater();
        return;
    }
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QThread::currentThread()->loopLevel() == 0 || heldState().boxesStanding > 0
            || QApplication::activeModalWidget() || waiting()) {
            timer->start(20);
            return;
        }
        timer->deleteLater();
        actHeldBack();
    });
    timer->start(0);
}

}  // namespace

BoxStands::BoxStands() { ++heldState().boxesStanding; }

BoxStands::~BoxStands() { --heldState().boxesStanding; }

bool olderToSort(bool typingOnly) {
    const HeldState& s = heldState();
    return typingOnly && s.replaying && !s.back.empty();
}

Sorting::Sorting(bool typingOnly)
    : wasSorting_(heldState().sorting), wasTypingOnly_(heldState().typingOnly), wasStopped_(heldState().stopped) {
    HeldState& s = heldState();
    s.sorting = true;
    s.typingOnly = typingOnly;
    s.stopped = false;
    if (s.back.empty())
        return;
    if (!olderToSort(typingOnly)) {
        // Input held back earlier waits for its command's end: what came
        // after it waits behind it.
        s.stopped = true;
        return;
    }
    // A box asked by a command that input held back started: the input
    // after that command goes first, sorted as it would have been.
    std::deque<HeldEvent> older = std::exchange(s.back, {});
    planMouseClock(older);
    for (HeldEvent& held : older) {
        if (!s.stopped && startsCommand(held.event.get(), held.aimedAt))
            s.stopped = true;
        if (s.stopped)
            s.back.push_back(std::move(held));
        else
            letAct(held);
    }
}

Sorting::~Sorting() {
    HeldState& s = heldState();
    s.sorting = wasSorting_;
    s.typingOnly = wasTypingOnly_;
    s.stopped = wasStopped_;
    if (!s.sorting && !s.back.empty() && !s.replaying)
        actAfterTheCommand();
}

}  // namespace platform::events::held
