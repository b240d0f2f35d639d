#include "platform/desktop/ProgramEnd.h"

#include "platform/settings/SettingsStore.h"
#include "platform/files/WatchedCalls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
std::function<void()> endHandler;

xcb_connection_t* displayConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// A thread stuck in the kernel (a read from a hung mount, which not even
// SIGKILL ends) keeps the process, and with it the display connection, alive
// after the end, its windows on the screen, frozen. So they are taken
// off first, without running any handler, and the display is waited for
// until it has done so.
void leaveScreen() {
    if (QCoreApplication::instance() == nullptr)
        return;
    xcb_connection_t* connection = displayConnection();
    if (connection == nullptr) {
        // Best effort: the program asks for X11 wherever it can have it.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            window->hide();
        return;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() != nullptr)
            xcb_unmap_window(connection, static_cast<xcb_window_t>(window->winId()));
    // A reply comes only after every request sent before it is done.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The window manager shows a window whose showing it had been asked for
// before leaveScreen() took it off, and the display keeps it shown for as
// long as a stuck thread keeps the process. A closed connection takes
// every window of the program with it. Only the display's own socket is
// shut: Qt's reader thread still waits on the connection.
void dropDisplay() {
    if (QCoreApplication::instance() == nullptr)
        return;
    if (xcb_connection_t* connection = displayConnection())
        ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t ownerOf(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// While the clipboard is handed over, Qt's own event handling answers the
// manager's requests for the text; no handler of the program may run.
class SwallowEvents : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override { return true; }
};

// As long as Qt waits when a program ends normally.
constexpr auto HandOverWait = std::chrono::seconds(5);

// What a normal end does and _Exit skips: text the program owns on the
// clipboard is given to the desktop's clipboard manager (SAVE_TARGETS on
// the CLIPBOARD_MANAGER selection), so that it can still be pasted.
void handOverClipboard() {
    xcb_connection_t* display = displayConnection();
    if (display == nullptr || !QGuiApplication::clipboard()->ownsClipboard())
        return;
    const xcb_atom_t manager = atomNamed(display, "CLIPBOARD_MANAGER");
    if (manager == XCB_ATOM_NONE || ownerOf(display, manager) == XCB_NONE)
        return;

    // The manager's answer goes to a window on a connection of our own: Qt
    // drops events for windows it does not know.
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(own) != 0) {
        xcb_disconnect(own);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    const xcb_window_t asker = xcb_generate_id(own);
    xcb_create_window(own, XCB_COPY_FROM_PARENT, asker, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(own, asker, manager, atomNamed(own, "SAVE_TARGETS"), atomNamed(own, "_TOLVENDI_SAVED"),
                          XCB_CURRENT_TIME);
    xcb_flush(own);

    SwallowEvents swallow;
    QCoreApplication::instance()->installEventFilter(&swallow);
    const auto deadline = std::chrono::steady_clock::now() + HandOverWait;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline && xcb_connection_has_error(own) == 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                        | QEventLoop::X11ExcludeTimers);
        pollfd ready{xcb_get_file_descriptor(own), POLLIN, 0};
        ::poll(&ready, 1, 5);
        while (xcb_generic_event_t* event = xcb_poll_for_event(own)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY)
                answered = true;
            std::free(event);
        }
        // A manager that went away answers no more.
        if (!answered && ownerOf(own, manager) == XCB_NONE)
            break;
    }
    xcb_disconnect(own);
}
}  // namespace

void endProgram(int code) {
    if (endHandler) {
        settings::flush();
        endHandler();
        throw ProgramEnded{};
    }
    leaveScreen();
    settings::flush();
    // A box the flush showed about a failed write.
    leaveScreen();
    handOverClipboard();
    std::fflush(nullptr);
    dropDisplay();
    // A save given up on a share that stops answering removes its
    // temporary file once the share answers; ending now would leave it.
    watched::awaitEnds();
    // No destructors, no joins: a worker may never come back.
    std::_Exit(code);
}

void setProgramEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

}  // namespace platform
