"""Drives the program from outside, as a person and a screen reader do.

Keys and clicks go through the X server's test extension (xdotool), so they
arrive exactly as a physical keyboard's do. What a case checks is what a
person sees: window titles, which window is active and in front, the
accessibility tree (texts, labels, message boxes), pixels of the screen and
the bytes of files on disk. Every wait is for a visible end state, with a
time limit, so the cases hold on a loaded machine.
"""

import ctypes
import ctypes.util
import itertools
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

# Generous: the machine running the cases may be busy building.
TIMEOUT = float(os.environ.get("TOLVENDI_DESKTOP_TIMEOUT", "20"))
# Set to show how long each wait took.
DEBUG = bool(os.environ.get("TOLVENDI_DESKTOP_DEBUG"))

# The accessibility library gives a program 0.8 s to answer a question, and
# a busy machine outran that: a running program answers within the cases'
# own deadline.
pyatspi.setTimeout(int(TIMEOUT * 1000), int(TIMEOUT * 1000))


def long_case(function):
    """Marks a case that runs far longer than most (a loop of launches or of
    screens): the desktops side by side start such cases first, so that
    none is left running alone at the end."""
    function.long = True
    return function


class Failed(Exception):
    """A case's check did not hold."""


class Skipped(Exception):
    """A case that cannot run on this machine (it says why); the summary
    counts it as skipped, and a run with skipped cases still passes."""


def check(condition, why):
    if not condition:
        raise Failed(why)


def wait_for(what, probe, timeout=TIMEOUT, step=0.05):
    """Returns the first true value of `probe`, or fails naming `what`."""
    begun = time.monotonic()
    end = begun + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                if DEBUG:
                    print("  waited %.1f s for %s" % (time.monotonic() - begun, what), flush=True)
                return value
        except Exception as error:  # the accessibility tree changes under us
            last_error = error
        if time.monotonic() > end:
            raise Failed("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(step)
        step = min(step * 1.5, 0.25)


def run(*args, check_status=True):
    begun = time.monotonic()
    done = subprocess.run(list(args), capture_output=True, text=True, timeout=30)
    if DEBUG and time.monotonic() - begun > 0.5:
        print("  %s took %.1f s" % (" ".join(args), time.monotonic() - begun), flush=True)
    if check_status and done.returncode != 0:
        raise subprocess.CalledProcessError(done.returncode, args, done.stdout, done.stderr)
    return done.stdout


# ---------------------------------------------------------------- keyboard, mouse

def key(*names, delay_ms=30):
    """Presses keys by their X names: "alt+s", "Return", "ISO_Level3_Shift+q"."""
    run("xdotool", "key", "--delay", str(delay_ms), *names)


def altgr(*names):
    """Keys pressed while AltGr (the right Alt of a German keyboard) is held."""
    args = ["xdotool", "keydown", "ISO_Level3_Shift"]
    for name in names:
        args += ["key", name]
    run(*(args + ["keyup", "ISO_Level3_Shift"]))


def type_text(text, delay_ms=20):
    """Types text as keys: the layout's keys for its characters (xdotool
    reads the text in the locale's encoding), a key bound for good for each
    character the layout lacks."""
    for own, run_of in itertools.groupby(text, lambda c: bound_key(c) is not None):
        letters = "".join(run_of)
        if own:
            for letter in letters:
                press_keycode(bound_key(letter))
                time.sleep(delay_ms / 1000)
        else:
            run("env", "LC_ALL=C.UTF-8", "xdotool", "type", "--delay", str(delay_ms), "--", letters)


def mouse_location():
    out = run("xdotool", "getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def move_mouse(x, y):
    # A synchronous move to where the pointer already is waits for a motion
    # that never comes.
    if mouse_location() != (int(x), int(y)):
        run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))


def click(x, y, button=1):
    move_mouse(x, y)
    run("xdotool", "click", str(button))


# ---------------------------------------------------------------- windows

def window_title(window):
    return run("xdotool", "getwindowname", str(window), check_status=False).strip()


def active_window():
    out = run("xdotool", "getactivewindow", check_status=False).strip()
    return int(out) if out else None


def stacking():
    """The managed windows, bottom first (the window manager's stacking order)."""
    out = run("xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


def window_geometry(window):
    """(x, y, width, height) on the screen."""
    out = run("xdotool", "getwindowgeometry", "--shell", str(window))
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def is_viewable(window):
    out = run("xwininfo", "-id", str(window), check_status=False)
    return "IsViewable" in out


def window_type(window):
    """The first type the window announces (_NET_WM_WINDOW_TYPE), which is
    the one a window manager goes by, without its prefix; None when it
    announces none."""
    out = run("xprop", "-id", str(window), "-notype", "_NET_WM_WINDOW_TYPE", check_status=False)
    found = re.search(r"= _NET_WM_WINDOW_TYPE_(\w+)", out)
    return found.group(1) if found else None


# ---------------------------------------------------------------- the program's turn

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _FocusChange(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("mode", ctypes.c_int),
                ("detail", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("focus", _FocusChange),
                ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE, _STRUCTURE_NOTIFY = 33, 1 << 17
_x = None
_pings = itertools.count(1)
# A window gone meanwhile is no reason to end the case.
_ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def _xlib():
    """The case's own display connection, watching the root window."""
    global _x
    if _x is None:
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler(_ignore_errors)
        display = lib.XOpenDisplay(None)
        check(display, "the display opens")
        lib.XSelectInput(display, lib.XDefaultRootWindow(display), _STRUCTURE_NOTIFY)
        _x = (lib, display, lib.XDefaultRootWindow(display), lib.XInternAtom(display, b"WM_PROTOCOLS", 0),
              lib.XInternAtom(display, b"_NET_WM_PING", 0))
    return _x


def _keysyms(character):
    """The keysyms that give `character`: its Latin-1 or currency code, or
    its Unicode keysym."""
    code = ord(character)
    return {code, 0x1000000 + code} if code < 0x100 or 0x20a0 <= code <= 0x20ac else {0x1000000 + code}


def _keyboard():
    """The keyboard's mapping: the lowest keycode, and each keycode's keysyms."""
    lib, display = _xlib()[:2]
    lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    lib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    lib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    lib.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    symbols = lib.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    keys = [set(symbols[i * per.value:(i + 1) * per.value]) - {0} for i in range(count)]
    lib.XFree(symbols)
    return low.value, keys


def bound_key(character):
    """The keycode of a key that gives `character` alone, for a character
    the layout lacks (None for the layout's own and control characters): a
    key of no character, bound to it for the rest of the desktop's life.
    xdotool types such a character by binding a key and taking the binding
    back at once; a busy program reads the keyboard's mapping anew when the
    binding comes and may read it only after it went, and loses the letter."""
    if ord(character) < 0x20 or ord(character) == 0x7F:
        return None
    wanted = _keysyms(character)
    low, keys = _keyboard()
    for i, symbols in enumerate(keys):
        if symbols & wanted:
            return low + i if len(symbols) == 1 and symbols <= wanted else None
    unused = [low + i for i, symbols in enumerate(keys) if not symbols]
    check(unused, "the keyboard has a key without a character")
    lib, display = _xlib()[:2]
    lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    lib.XChangeKeyboardMapping(display, unused[-1], 1, (ctypes.c_ulong * 1)(min(wanted)), 1)
    lib.XSync(display, 0)
    return unused[-1]


def press_keycode(keycode):
    lib, display = _xlib()[:2]
    xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
    xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
    lib.XSync(display, 0)


def clipboard_owner():
    """The window that owns the clipboard now (0: none)."""
    lib, display = _xlib()[:2]
    return lib.XGetSelectionOwner(display, lib.XInternAtom(display, b"CLIPBOARD", 0))


def handled(program, window, timeout=TIMEOUT):
    """Waits until the program has taken in every key and click sent to it
    before: it answers the window manager's ping (_NET_WM_PING to `window`)
    from its event loop, in turn with the input that came before it, and a
    second ping is answered only once the first one's turn is over. A
    program that is ending answers no more, and is not waited for."""
    lib, display, root, protocols, ping = _xlib()
    for _ in range(2):
        stamp = next(_pings)
        event = _Event()
        event.client = _ClientMessage(type=_CLIENT_MESSAGE, window=window, message_type=protocols, format=32)
        event.client.l[0], event.client.l[1], event.client.l[2] = ping, stamp, window
        lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        lib.XFlush(display)
        answered = []

        def back():
            while lib.XPending(display):
                got = _Event()
                lib.XNextEvent(display, ctypes.byref(got))
                message = got.client
                if got.type == _CLIENT_MESSAGE and message.window == root and message.message_type == protocols \
                        and message.l[0] == ping and message.l[1] == stamp:
                    answered.append(True)
            return answered or not program.running()
        wait_for("the program to take in its input", back, timeout)


class KeysWatch:
    """Tells whether a window took the keyboard focus since the last look.
    The server queues every focus change of the window for the watch, so
    none is missed however briefly it had the keys (the active-window
    property only shows where they are when it is read)."""

    _FOCUS_IN, _FOCUS_CHANGE = 9, 1 << 21
    # The focus on the window itself or a window inside it, not one the
    # pointer merely stands over.
    _HELD = (0, 1, 2, 3, 4)
    _GRABBED = (1, 2)

    def __init__(self, window):
        self.lib = _xlib()[0]
        self.display = self.lib.XOpenDisplay(None)
        check(self.display, "the display opens")
        self.lib.XSelectInput(self.display, window, self._FOCUS_CHANGE)
        self.lib.XSync(self.display, 0)

    def took_keys(self):
        # A round trip: every focus change before it has reached the queue.
        self.lib.XSync(self.display, 0)
        took = False
        while self.lib.XPending(self.display):
            event = _Event()
            self.lib.XNextEvent(self.display, ctypes.byref(event))
            focus = event.focus
            if event.type == self._FOCUS_IN and focus.mode not in self._GRABBED and focus.detail in self._HELD:
                took = True
        return took

    def close(self):
        self.lib.XCloseDisplay(self.display)


# ---------------------------------------------------------------- screen

def screen_bytes(x, y, width, height):
    """The screen's pixels of a rectangle as bytes, r g b for each, row by row."""
    data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                           "-depth", "8", "rgb:-"], capture_output=True, timeout=30, check=True).stdout
    check(len(data) == width * height * 3, "the screenshot has %d bytes" % len(data))
    return data


def screen_pixels(x, y, width, height):
    """The screen's pixels of a rectangle, rows of (r, g, b)."""
    data = screen_bytes(x, y, width, height)
    return [[tuple(data[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


def pixel(x, y):
    return screen_pixels(x, y, 1, 1)[0][0]


# ---------------------------------------------------------------- files

def file_bytes(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def wait_for_bytes(path, expected, timeout=TIMEOUT):
    try:
        wait_for("%s to hold %r" % (os.path.basename(path), expected), lambda: file_bytes(path) == expected, timeout)
    except Failed:
        raise Failed("%s holds %r, not %r" % (os.path.basename(path), file_bytes(path), expected))


# The encoded-document format as it is written down: the tag XOR 0xA5, the
# password's length in digits and the password, each enciphered with its
# fixed key, then the text enciphered with the password. The first code of
# a field takes the key's second code, and so on round the key.
TAG = bytes(c ^ 0xA5 for c in b"Encoded with Tolvendi by QV")
LENGTH_KEY = b"TolvLenFeldQ40713"
PASSWORD_KEY = b"DorviPassWrt81526"


def encipher(codes, key_codes):
    return bytes((c + key_codes[(i + 1) % len(key_codes)]) & 0xFF for i, c in enumerate(codes))


def encoded_document(plain, password):
    return (TAG + encipher(str(len(password)).encode(), LENGTH_KEY) + encipher(password, PASSWORD_KEY)
            + encipher(plain, password))


# ---------------------------------------------------------------- accessibility

def walk(node, depth=0, limit=40, shown_only=False):
    """The node and its descendants; with `shown_only`, only those whose
    ancestors all show too (a hidden list's items still call themselves showing)."""
    if node is None or depth > limit:
        return
    if shown_only and depth > 0 and not _showing(node):
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit, shown_only)


def _showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def node_text(node):
    """What a screen reader reads out for a node: its name, else its text."""
    try:
        name = node.name or ""
    except Exception:
        name = ""
    if name:
        return name
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def box_text(node):
    """The text a text box holds (its name is its label's)."""
    text = node.queryText()
    return text.getText(0, text.characterCount)


def _multi_line(node):
    try:
        return node.getState().contains(pyatspi.STATE_MULTI_LINE)
    except Exception:
        return False


def is_enabled(node):
    try:
        return node.getState().contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def is_checked(node):
    try:
        return node.getState().contains(pyatspi.STATE_CHECKED)
    except Exception:
        return False


def node_centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def role_of(node):
    try:
        return node.getRole()
    except Exception:
        return None


def pyatspi_name_matches(node, pattern):
    try:
        return re.fullmatch(pattern, node.name or "") is not None
    except Exception:
        return False


class Program:
    """The program started as a process of its own, with a settings folder,
    a working folder and an accessibility tree of its own."""

    def __init__(self, executable, args=(), cwd=None, settings=None, env=None, file_size_limit=None):
        self.executable = executable
        # As `prlimit --fsize` starts it: writes past so many bytes fail.
        self.file_size_limit = file_size_limit
        self.folder = tempfile.mkdtemp(prefix="case-", dir=os.environ.get("TOLVENDI_DESKTOP_WORK"))
        self.cwd = cwd or os.path.join(self.folder, "files")
        os.makedirs(self.cwd, exist_ok=True)
        self.config = os.path.join(self.folder, "config")
        os.makedirs(os.path.join(self.config, "Tolvendi"), exist_ok=True)
        if settings is None:
            settings = {}
        settings = {section: dict(values) for section, values in settings.items()}
        # The first start greets with a question; most cases start past it.
        settings.setdefault("FirstRun", {}).setdefault("FirstTime", "1")
        with open(os.path.join(self.config, "Tolvendi", "Tolvendi.ini"), "w", encoding="utf-8") as ini:
            for section, values in settings.items():
                ini.write("[%s]\n" % section)
                for name, value in values.items():
                    ini.write("%s=%s\n" % (name, value))
        self.args = list(args)
        self.env = dict(os.environ)
        self.env.update({
            "XDG_CONFIG_HOME": self.config,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_LOGGING_RULES": "qt.multimedia*=false",
        })
        self.env.update(env or {})
        self.log = os.path.join(self.folder, "program.log")
        self.process = None

    def settings(self):
        """The settings store as the program left it: {section: {key: value}},
        names in lower case (the store ignores their case)."""
        out, section = {}, None
        data = file_bytes(os.path.join(self.config, "Tolvendi", "Tolvendi.ini")) or b""
        for line in data.decode("utf-8", "replace").splitlines():
            if line.startswith("[") and line.endswith("]"):
                section = out.setdefault(line[1:-1].lower(), {})
            elif "=" in line and section is not None:
                name, value = line.split("=", 1)
                section[name.lower()] = value
        return out

    def setting(self, section, name):
        return self.settings().get(section.lower(), {}).get(name.lower())

    def path(self, name):
        return os.path.join(self.cwd, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as handle:
            handle.write(data)
        return self.path(name)

    started = []  # every program a case started, ended after the case

    def start(self):
        Program.started.append(self)
        limit = self.file_size_limit
        # The program meets SIGXFSZ at its default: Popen restores it.
        at_start = None if limit is None else (
            lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([self.executable] + self.args, cwd=self.cwd, env=self.env,
                                            stdout=log, stderr=subprocess.STDOUT, preexec_fn=at_start)
        return self

    def output(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as handle:
                return handle.read()
        except FileNotFoundError:
            return ""

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_end(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("the program did not end")

    def handled(self, timeout=TIMEOUT):
        """Waits until the program has taken in the keys and clicks sent so far."""
        own = self.windows()
        if own:
            handled(self, own[-1], timeout)

    def stop(self):
        if self.running():
            # It ends as on the desktop's request: windows off, settings
            # written, the clipboard handed over.
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(TIMEOUT)

    # -- windows

    def windows(self):
        """The program's shown top-level windows, bottom of the stack first."""
        out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name", "",
                  check_status=False)
        own = {int(w) for w in out.split()}
        ordered = [w for w in stacking() if w in own]
        return ordered + sorted(own - set(ordered))

    def titles(self):
        return [window_title(w) for w in self.windows()]

    def window(self, title, timeout=TIMEOUT):
        """The shown window whose title matches `title` (a regular expression, whole title)."""
        pattern = re.compile(title)

        def find():
            check(self.running(), "the program ended:\n" + self.output()[-2000:])
            for w in reversed(self.windows()):
                if pattern.fullmatch(window_title(w)):
                    return w
            return None
        return wait_for("a window titled %r (shown: %r)" % (title, self.titles()), find, timeout)

    def main_window(self, title=r"Tolvendi.*", timeout=TIMEOUT):
        """The main window once it has the keyboard (the splash carries the same title)."""
        def ready():
            for top in self.toplevels():
                if pyatspi_name_matches(top, title) and any(
                        role_of(n) == pyatspi.ROLE_TEXT for n in walk(top, limit=4)):
                    w = self.x_window(top)
                    return w if w is not None and w == active_window() else None
            return None
        return wait_for("the main window titled %r to take the keys" % title, ready, timeout)

    def wait_title(self, title, timeout=TIMEOUT):
        """Waits until some shown window has exactly this title."""
        return self.window(re.escape(title), timeout)

    def wait_active(self, title, timeout=TIMEOUT):
        """Waits until the window with the keyboard focus has a title matching `title`."""
        pattern = re.compile(title)

        def active():
            w = active_window()
            return w if w and w in self.windows() and pattern.fullmatch(window_title(w)) else None
        try:
            return wait_for("the active window to be %r" % title, active, timeout)
        except Failed:
            w = active_window()
            raise Failed("the active window is %r, not %r" % (window_title(w) if w else None, title))

    def wait_gone(self, title, timeout=TIMEOUT):
        pattern = re.compile(title)
        wait_for("no window titled %r (shown: %r)" % (title, self.titles()),
                 lambda: not any(pattern.fullmatch(t) for t in self.titles()), timeout)

    def front_window(self):
        """The program's top-most shown window."""
        ws = self.windows()
        return ws[-1] if ws else None

    # -- accessibility

    def application(self, timeout=TIMEOUT):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        return app
                except Exception:
                    continue
            return None
        return wait_for("the program in the accessibility tree", find, timeout)

    def toplevels(self):
        """The shown top-level windows in the accessibility tree."""
        pyatspi.clearCache()
        app = self.application()
        return [app.getChildAtIndex(i) for i in range(app.childCount) if _showing(app.getChildAtIndex(i))]

    def window_holding(self, text=None, match=None):
        """The shown top-level accessibility node that shows this text, or None."""
        for top in self.toplevels():
            for node in walk(top, shown_only=True):
                if node is not top:
                    value = node_text(node)
                    if (text is not None and value == text) or (match is not None and re.search(match, value)):
                        return top
        return None

    def wait_window_holding(self, text=None, match=None, timeout=TIMEOUT):
        """Waits for a shown window that shows this text (dialogs carry no title)."""
        return wait_for("a window showing %r" % (text if text is not None else match),
                        lambda: self.window_holding(text, match), timeout)

    def wait_no_window_holding(self, text=None, match=None, timeout=TIMEOUT):
        """Waits until the window that shows this text is gone from the screen
        (its controls may hide before the window does)."""
        top = self.window_holding(text, match)
        window = self.x_window(top) if top is not None else None
        wait_for("no window showing %r" % (text if text is not None else match),
                 lambda: self.window_holding(text, match) is None and window not in self.windows(), timeout)

    def x_window(self, top):
        """The X window of a top-level accessibility node (by its place on the screen)."""
        extents = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for w in self.windows():
            if window_geometry(w) == (extents.x, extents.y, extents.width, extents.height):
                return w
        return None

    def activate(self, text=None, match=None):
        """Clicks a label of a shown window, as a person does to give that
        window the keyboard, and waits until it has it. Returns the window's node."""
        node = self.wait_text(text, match=match)
        top = self.window_holding(text, match)
        self.click_node(node)
        try:
            wait_for("the window showing %r to take the keys" % (text or match), lambda: self.is_active(top))
        except Failed as failure:
            w = active_window()
            raise Failed("%s; the keys are with %s at %s, the window is %s at %s" % (
                failure, w, window_geometry(w) if w else None, self.x_window(top),
                top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))
        return top

    def is_active(self, top):
        """Whether the top-level node's window has the keyboard focus."""
        return self.x_window(top) == active_window()

    def is_in_front(self, top, of):
        """Whether `top`'s window stands above `of`'s in the stacking order."""
        order = stacking()
        a, b = self.x_window(top), self.x_window(of)
        check(a in order and b in order, "both windows are managed")
        return order.index(a) > order.index(b)

    def nodes(self, showing=True):
        pyatspi.clearCache()
        app = self.application()
        for i in range(app.childCount):
            top = app.getChildAtIndex(i)
            if showing and not _showing(top):
                continue
            yield from walk(top, shown_only=showing)

    def texts(self):
        """Every text the shown windows carry, as a screen reader finds them."""
        return [t for t in (node_text(n) for n in self.nodes()) if t]

    def find_node(self, text=None, role=None, match=None):
        for node in self.nodes():
            if role is not None:
                try:
                    if node.getRole() != role:
                        continue
                except Exception:
                    continue
            value = node_text(node)
            if text is not None and value != text:
                continue
            if match is not None and not re.search(match, value or ""):
                continue
            return node
        return None

    def wait_text(self, text=None, role=None, match=None, timeout=TIMEOUT):
        """Waits for a shown node with this text (or matching `match`)."""
        what = "the text %r" % (text if text is not None else match)
        return wait_for(what, lambda: self.find_node(text, role, match), timeout)

    def wait_no_text(self, text=None, match=None, timeout=TIMEOUT):
        what = "the text %r to go" % (text if text is not None else match)
        wait_for(what, lambda: self.find_node(text, None, match) is None, timeout)

    def message_box(self, timeout=TIMEOUT):
        """The shown message box: (its window, the text it shows)."""
        def find():
            for node in self.nodes():
                try:
                    role = node.getRole()
                except Exception:
                    continue
                if role in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                    labels = [node_text(n) for n in walk(node)
                              if n is not node and n.getRole() == pyatspi.ROLE_LABEL and node_text(n)]
                    if labels:
                        return node, max(labels, key=len)
            return None
        return wait_for("a message box", find, timeout)

    def click_node(self, node):
        x, y = node_centre(node)
        click(x, y)

    def click_text(self, text, timeout=TIMEOUT):
        """Clicks the shown control with this text once it is enabled."""
        def enabled():
            node = self.find_node(text)
            return node if node is not None and is_enabled(node) else None
        self.click_node(wait_for("%r to be shown and enabled" % text, enabled, timeout))

    def editor(self):
        """The shown editor (the one multi-line text box), or None."""
        for node in self.nodes():
            if role_of(node) == pyatspi.ROLE_TEXT and _multi_line(node):
                return node
        return None

    def focused(self):
        """The shown node with the keyboard focus, or None."""
        for node in self.nodes():
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node
            except Exception:
                continue
        return None

    def type_at_caret(self, letters):
        """Types letters as a person does once the caret blinks in a text box:
        the tree must name that box focused, and the letters must land at its
        caret (in place of its selection). Returns the box's new text."""
        def holder():
            node = self.focused()
            return node if node is not None and role_of(node) == pyatspi.ROLE_TEXT else None
        try:
            node = wait_for("a text box with the keyboard", holder)
        except Failed:
            node = self.focused()
            raise Failed("no text box has the keyboard (the focus is on %s)"
                         % ("nothing" if node is None else "%s %r" % (node.getRoleName(), node_text(node))))
        text = node.queryText()
        before = text.getText(0, text.characterCount)
        start = end = text.caretOffset
        if text.getNSelections():
            start, end = sorted(text.getSelection(0))
        after = before[:start] + letters + before[end:]
        type_text(letters)
        try:
            wait_for("the letters at the caret", lambda: box_text(node) == after)
        except Failed:
            raise Failed("typing %r at the caret left %r, not %r" % (letters, box_text(node), after))
        return after

    def selection(self):
        """The editor's selection as (start, end) in characters, or None."""
        node = self.editor()
        if node is None:
            return None
        text = node.queryText()
        if text.getNSelections() == 0:
            return None
        start, end = text.getSelection(0)
        return (start, end) if start != end else None

    def click_editor(self):
        """Clicks into the editor's first line, as a person does before typing."""
        node = wait_for("the editor", self.editor)
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        click(extents.x + 4, extents.y + 4)

    def wait_editor_text(self, expected, timeout=TIMEOUT):
        """Waits until the editor holds `expected` (a string, or a function of the text)."""
        test = expected if callable(expected) else (lambda t: t == expected)
        try:
            wait_for("the editor's text", lambda: test(self.editor_text() or ""), timeout)
        except Failed:
            raise Failed("the editor holds %r, not %r" % (self.editor_text(), expected))

    def editor_text(self):
        """The editor's text as the accessibility tree gives it; None while hidden."""
        node = self.editor()
        return box_text(node) if node else None


class Tray:
    """The test's own tray in the screen's bottom-right corner, for one case."""

    def __enter__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "trayhost.py")], stdout=subprocess.PIPE,
                                        text=True)
        check(self.process.stdout.readline().strip() == "ready", "the tray host owns the tray")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(TIMEOUT)


# Qt's own printer dialog speaks the locale's language.
PDF_PRINTER = r"^(Print to File \(PDF\)|In PDF-Datei drucken)$"


def choose_pdf_printer(p, options):
    """In the open options dialog (which shows the text `options`), chooses
    the PDF file printer in the printer setup (no printer on this desktop:
    it prints to print.pdf in the home folder) and closes the dialog."""
    p.click_text("Druckereinstellungen...")
    p.message_box()
    key("Return")  # Ja
    p.wait_text(match=PDF_PRINTER)
    key("Return")
    p.wait_no_text(match=PDF_PRINTER)
    key("Escape")
    p.wait_no_window_holding(options)


def closed_screen(program, **kw):
    """The program started without a file, on its closed screen."""
    p = Program(program, **kw).start()
    p.main_window("Tolvendi")
    return p


def with_file(program, name, data, timeout=TIMEOUT, **kw):
    """The program started with a file of its own on the command line, its
    window with the file there within `timeout`."""
    p = Program(program, **kw)
    p.write(name, data)
    p.args = [name]
    p.start()
    p.main_window(re.escape("Tolvendi - " + p.path(name)), timeout)
    return p
