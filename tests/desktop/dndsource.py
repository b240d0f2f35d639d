"""Another program's drag of a text dropped onto a window, as X11's drag and
drop protocol (XDND) hands it over: enter, a position, the window's status,
then the drop (or, refused, a leave), the text given through the
XdndSelection, the window's finish.
    dndsource.py WINDOW X Y TEXT
WINDOW the target's X window, X Y the drop point on the screen. Prints
"taken" when the window took the drop, "refused" when it said no, "silent"
when it did not answer within a few seconds."""

import ctypes
import sys
import time

from clipmanager import (ATOM, NONE, REPLACE, SELECTION_REQUEST, X, SelectionNotify, SelectionRequest, answer_request,
                         own_window)

CLIENT_MESSAGE = 33
ANSWER_WITHIN = 10.0

X.XPending.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("client", ClientMessage),
                ("pad", ctypes.c_long * 24)]


def main():
    target, x, y, text = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode()
    display, source, atom = own_window()
    selection, utf8, plain = atom(b"XdndSelection"), atom(b"UTF8_STRING"), atom(b"text/plain")
    copy, targets = atom(b"XdndActionCopy"), atom(b"TARGETS")
    X.XSetSelectionOwner(display, selection, source, 0)

    def send(name, *data):
        message = Event()
        message.client = ClientMessage(type=CLIENT_MESSAGE, window=target, message_type=atom(name), format=32,
                                       data=(ctypes.c_long * 5)(source, *data))
        X.XSendEvent(display, target, 0, 0, ctypes.byref(message))
        X.XFlush(display)

    def serve(request):
        if request.target == targets:
            offered = (ctypes.c_ulong * 3)(targets, utf8, plain)
            X.XChangeProperty(display, request.requestor, request.property, ATOM, 32, REPLACE, offered, 3)
            prop = request.property
        elif request.target in (utf8, plain):
            X.XChangeProperty(display, request.requestor, request.property, request.target, 8, REPLACE, text,
                              len(text))
            prop = request.property
        else:
            prop = NONE
        answer_request(display, request, prop)

    def await_message(name):
        """The window's message `name` (its data), answering the selection
        requests that come before it; None past the bound."""
        wanted = atom(name)
        deadline = time.monotonic() + ANSWER_WITHIN
        event = Event()
        while time.monotonic() < deadline:
            if not X.XPending(display):
                time.sleep(0.01)
                continue
            X.XNextEvent(display, ctypes.byref(event))
            if event.type == SELECTION_REQUEST:
                serve(SelectionRequest.from_buffer_copy(event.request))
            elif event.type == CLIENT_MESSAGE and event.client.message_type == wanted:
                return list(event.client.data)
        return None

    send(b"XdndEnter", 5 << 24, utf8, plain, 0)
    send(b"XdndPosition", 0, (x << 16) | y, 0, copy)
    status = await_message(b"XdndStatus")
    if status is None:
        print("silent", flush=True)
        return
    if not status[1] & 1:
        send(b"XdndLeave", 0, 0, 0, 0)
        print("refused", flush=True)
        return
    send(b"XdndDrop", 0, 0, 0, 0)
    finished = await_message(b"XdndFinished")
    if finished is None:
        print("silent", flush=True)
    else:
        print("taken" if finished[1] & 1 else "refused", flush=True)


if __name__ == "__main__":
    main()
