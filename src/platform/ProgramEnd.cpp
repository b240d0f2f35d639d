#include "platform/ProgramEnd.h"

#include "platform/SettingsStore.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::function<void()> endHandler;

// A thread stuck in the kernel (a read from a hung mount, which not even
// SIGKILL ends) keeps the process, and with it the display connection, alive
// after the end: its windows stayed on the screen, frozen. So they are taken
// off first, without running any handler, and the display is waited for
// until it has done so.
void leaveScreen() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        // Best effort: the program asks for X11 wherever it can have it.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            window->hide();
        return;
    }
    xcb_connection_t* connection = x11->connection();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() != nullptr)
            xcb_unmap_window(connection, static_cast<xcb_window_t>(window->winId()));
    // A reply comes only after every request sent before it is done.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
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
    std::fflush(nullptr);
    // No destructors, no joins: a worker may never come back.
    std::_Exit(code);
}

void setProgramEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

}  // namespace platform
