"""A minimal system tray for the desktop test, in the screen's bottom-right
corner as a panel keeps it: it owns the tray selection of the freedesktop
system tray protocol and takes in each icon window that asks to dock.
    trayhost.py        (runs until it is ended; prints "ready" once it owns the tray)
"""

import ctypes
import ctypes.util
import sys

X = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultScreen.argtypes = [ctypes.c_void_p]
X.XRootWindow.restype = ctypes.c_ulong
X.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XCreateSimpleWindow.restype = ctypes.c_ulong
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
X.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
X.XGetSelectionOwner.restype = ctypes.c_ulong
X.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XReparentWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
X.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint]
X.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

ICON = 24
CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY = 1 << 17
SUBSTRUCTURE_NOTIFY = 1 << 19
OVERRIDE_REDIRECT = 1 << 9
REQUEST_DOCK = 0


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


class SetAttributes(ctypes.Structure):
    # XSetWindowAttributes, up to override_redirect.
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


def main():
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    screen = X.XDefaultScreen(display)
    root = X.XRootWindow(display, screen)
    width, height = X.XDisplayWidth(display, screen), X.XDisplayHeight(display, screen)
    # A panel's corner: the window manager leaves it alone.
    tray = X.XCreateSimpleWindow(display, root, width - ICON, height - ICON, ICON, ICON, 0, 0, 0x404040)
    attributes = SetAttributes(override_redirect=1)
    X.XChangeWindowAttributes(display, tray, OVERRIDE_REDIRECT, ctypes.byref(attributes))
    X.XSelectInput(display, tray, SUBSTRUCTURE_NOTIFY | STRUCTURE_NOTIFY)
    X.XMapRaised(display, tray)

    selection = X.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % screen, 0)
    opcode = X.XInternAtom(display, b"_NET_SYSTEM_TRAY_OPCODE", 0)
    manager = X.XInternAtom(display, b"MANAGER", 0)
    X.XSetSelectionOwner(display, selection, tray, 0)
    if X.XGetSelectionOwner(display, selection) != tray:
        sys.exit("another tray owns the selection")
    announce = Event()
    announce.client = ClientMessage(type=CLIENT_MESSAGE, window=root, message_type=manager, format=32)
    announce.client.l[0], announce.client.l[1], announce.client.l[2] = 0, selection, tray
    X.XSendEvent(display, root, 0, STRUCTURE_NOTIFY, ctypes.byref(announce))
    X.XSync(display, 0)
    print("ready", flush=True)

    event = Event()
    while True:
        X.XNextEvent(display, ctypes.byref(event))
        if event.type != CLIENT_MESSAGE:
            continue
        message = event.client
        if message.message_type == opcode and message.l[1] == REQUEST_DOCK:
            icon = message.l[2] & 0xFFFFFFFF
            X.XReparentWindow(display, icon, tray, 0, 0)
            X.XMoveResizeWindow(display, icon, 0, 0, ICON, ICON)
            X.XMapRaised(display, icon)
            X.XFlush(display)


if __name__ == "__main__":
    main()
