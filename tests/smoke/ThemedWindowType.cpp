// A themed dialog is announced to the desktop as a dialog
// (_NET_WM_WINDOW_TYPE_DIALOG first) after every change of its flags, shown
// or hidden: a window manager that takes it for a palette passes over it
// when it gives the keys back after show desktop. Runs on X11 (run-smoke
// gives it a virtual X server of its own); the type is read from the server.
//   ThemedWindowType [folder]   the folder is not used

#include "platform/window/Form.h"
#include "services/DialogChrome.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

xcb_connection_t* connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

QByteArray atomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection(), xcb_get_atom_name(connection(), atom), nullptr);
    const QByteArray name = reply ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                                  : QByteArray("(none)");
    std::free(reply);
    return name;
}

// The first type the window announces, the one a window manager goes by.
std::string announcedType(const QWidget& window) {
    // The window the desktop shows, which Qt may have made afresh.
    const QWindow* shown = window.windowHandle();
    const auto id = static_cast<xcb_window_t>(shown && shown->handle() ? shown->winId() : 0);
    if (id == 0)
        return "(no native window)";
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 16),
        nullptr);
    QByteArray type("(none)");
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        type = atomName(*static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return type.toStdString();
}

class ThemedWindowType : public ::testing::Test {
protected:
    ThemedWindowType() : dialog(nullptr, DialogChrome::windowFlags()), chrome(&dialog, nullptr) {
        dialog.resize(300, 200);
    }

    void shown() {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30'000));
    }

    platform::Form dialog;
    DialogChrome chrome;
};

TEST_F(ThemedWindowType, EveryFlagChangeLeavesItADialog) {
    const std::string Dialog("_NET_WM_WINDOW_TYPE_DIALOG");
    chrome.setTopmost(true);
    shown();
    EXPECT_EQ(announcedType(dialog), Dialog) << "shown on top";

    std::string duringTheBox;
    const struct {
        const char* change;
        std::function<void()> step;
    } changes[] = {
        {"stepped down while shown", [&] { chrome.setTopmost(false); }},
        {"on top again while shown", [&] { chrome.setTopmost(true); }},
        {"on top once more while shown", [&] { chrome.setTopmost(true); }},
        {"a box beside it",
         [&] {
             chrome.besideTopmost([&] {
                 duringTheBox = announcedType(dialog);
                 return 0;
             });
         }},
        {"hidden and stepped down, shown again",
         [&] {
             dialog.hide();
             chrome.setTopmost(false);
             shown();
         }},
        {"hidden and on top, shown again",
         [&] {
             dialog.hide();
             chrome.setTopmost(true);
             shown();
         }},
        {"stepped down while shown, after the new window", [&] { chrome.setTopmost(false); }},
    };
    for (const auto& [change, step] : changes) {
        step();
        EXPECT_EQ(announcedType(dialog), Dialog) << change;
    }
    EXPECT_EQ(duringTheBox, Dialog) << "while the box is up";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!connection()) {
        std::fprintf(stderr, "no X11 display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
