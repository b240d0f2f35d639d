"""A minimal clipboard manager for the desktop test, as a desktop runs one:
it owns the CLIPBOARD_MANAGER selection, and when a program that ends asks
it to SAVE_TARGETS, it takes the clipboard's text and from then on owns the
clipboard itself, so that the text can still be pasted.
    clipmanager.py          (prints "ready" once it owns the selection)
    clipmanager.py silent   (owns the selection but never answers)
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
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XCreateSimpleWindow.restype = ctypes.c_ulong
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
X.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
X.XGetSelectionOwner.restype = ctypes.c_ulong
X.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_ulong]
X.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
X.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
X.XFree.argtypes = [ctypes.c_void_p]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XFlush.argtypes = [ctypes.c_void_p]

SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY = 29, 30, 31
ATOM, NONE, REPLACE = 4, 0, 0


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("pad", ctypes.c_long * 24)]


def answer_request(display, request, prop):
    """Tells the requestor its selection request is answered in `prop` (NONE:
    refused)."""
    reply = Event()
    reply.notify = SelectionNotify(type=SELECTION_NOTIFY, requestor=request.requestor,
                                   selection=request.selection, target=request.target, property=prop,
                                   time=request.time)
    X.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
    X.XFlush(display)


def own_window():
    """The display, a window of this program's own (never shown) and a way
    to name atoms."""
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    root = X.XRootWindow(display, X.XDefaultScreen(display))
    window = X.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)

    def atom(name):
        return X.XInternAtom(display, name, 0)
    return display, window, atom


def main():
    silent = sys.argv[1:] == ["silent"]
    display, window, atom = own_window()
    manager, save_targets, clipboard = atom(b"CLIPBOARD_MANAGER"), atom(b"SAVE_TARGETS"), atom(b"CLIPBOARD")
    targets, utf8, plain, kept_property = atom(b"TARGETS"), atom(b"UTF8_STRING"), atom(b"text/plain;charset=utf-8"), \
        atom(b"KEPT")
    X.XSetSelectionOwner(display, manager, window, 0)
    if X.XGetSelectionOwner(display, manager) != window:
        sys.exit("another clipboard manager runs")
    X.XSync(display, 0)
    print("ready", flush=True)

    def answer(request, prop):
        answer_request(display, request, prop)

    saving = None  # the SAVE_TARGETS request being carried out
    kept = None    # the text taken over, once the clipboard is ours
    event = Event()
    while True:
        X.XNextEvent(display, ctypes.byref(event))
        if event.type == SELECTION_REQUEST:
            request = SelectionRequest.from_buffer_copy(event.request)
            if request.selection == manager and request.target == save_targets:
                if silent:
                    print("asked", flush=True)
                if silent or saving is not None:
                    continue
                saving = request
                X.XConvertSelection(display, clipboard, utf8, kept_property, window, 0)
                X.XFlush(display)
            elif request.selection == clipboard and kept is not None and request.target == targets:
                offered = (ctypes.c_ulong * 3)(targets, utf8, plain)
                X.XChangeProperty(display, request.requestor, request.property, ATOM, 32, REPLACE, offered, 3)
                answer(request, request.property)
            elif request.selection == clipboard and kept is not None and request.target in (utf8, plain):
                X.XChangeProperty(display, request.requestor, request.property, request.target, 8, REPLACE,
                                  kept, len(kept))
                answer(request, request.property)
            else:
                answer(request, NONE)
        elif event.type == SELECTION_NOTIFY and saving is not None:
            done = SelectionNotify.from_buffer_copy(event.notify)
            if done.property == kept_property:
                kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
                data = ctypes.c_void_p()
                X.XGetWindowProperty(display, window, kept_property, 0, 1 << 24, 1, 0, ctypes.byref(kind),
                                     ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data))
                if kind.value == utf8 and size.value == 8:
                    kept = ctypes.string_at(data, count.value)
                    X.XSetSelectionOwner(display, clipboard, window, 0)
                    print("kept %d bytes" % len(kept), flush=True)
                if data:
                    X.XFree(data)
            answer(saving, saving.property if kept is not None else NONE)
            saving = None
        elif event.type == SELECTION_CLEAR:
            kept = None


if __name__ == "__main__":
    main()
