"""The machinery of the benchmarks through the real window: a virtual X
server with a window manager, a screen watcher, programs started as their own
processes with fresh settings, input through the X server, and the table of
medians with the machine's load beside each row.

The end point of every measure is read from the screen: the grab after which
the screen stays unchanged (a blinking caret left out) while the process is
quiet. Times are CLOCK_MONOTONIC, the clock the watcher stamps its grabs with.
"""

import ctypes
import ctypes.util
import os
import queue
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 1920, 1080


# A round whose grabs near its end point came more than this late is void:
# its end point is not known to better than the gap.
LATE_LIMIT_MS = 100
LATE_BEFORE, LATE_AFTER = 0.25, 0.25


class Void(str):
    """A round that did not count, and why: it did not reach its end state,
    its check failed, or its end point was not seen in time."""


def counts(value):
    return value is not None and not isinstance(value, Void)


def monotonic():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def load():
    return os.getloadavg()[0]


# ---------------------------------------------------------------- processes

def stop(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            proc.kill()
    proc.wait()


def raise_priority(pid, niceness=-10):
    """Gives a process a higher priority than the programs measured, so that
    the screen it serves and watches keeps pace on a busy machine; only root
    may, and without it the run goes on at the normal priority."""
    try:
        os.setpriority(os.PRIO_PROCESS, pid, niceness)
        return True
    except (PermissionError, OSError):
        return False


def spawn(command, env, cwd=None):
    """A program as its own process (and process group, so a peer's helpers
    go with it)."""
    return subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def cpu_seconds(pid):
    """Processor time of the process and its threads so far."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError):
        return None


def wakeups(pid):
    """Context switches of all the process's threads so far: each sleep that
    ends is one."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            total += int(line.split()[1])
            except OSError:
                pass
    except OSError:
        return None
    return total


def memory_mib(pid, key="VmRSS"):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


# ---------------------------------------------------------------- display

def build_watcher(build_dir):
    source = os.path.join(HERE, "screenwatch.c")
    binary = os.path.join(build_dir, "screenwatch")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        os.makedirs(build_dir, exist_ok=True)
        subprocess.run(["cc", "-O2", "-o", binary, source, "-lX11", "-lXext", "-lXtst"], check=True)
    return binary


class Display:
    """Xvfb at 1920 x 1080 on a free display it picks itself, with openbox
    in a home of its own. The server's lock and socket go however the run
    ends: a guard process removes them should this one be killed."""

    def __init__(self, root):
        self.server = self.manager = self.guard = None
        self.number = None
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        end = monotonic() + 20
        while monotonic() < end and not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], 0.1)
            if ready:
                chunk = os.read(read, 32)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        if not number.strip().isdigit():
            stop(self.server)
            sys.exit("no virtual X server could be started")
        self.number = int(number)
        self.name = f":{self.number}"
        self.raised = raise_priority(self.server.pid)
        # Removes the lock and the socket once this process is gone, killed
        # or not; the server goes with it.
        self.guard = subprocess.Popen(
            ["sh", "-c", 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null; sleep 1; '
             'rm -f "/tmp/.X$3-lock" "/tmp/.X11-unix/X$3"', "guard", str(os.getpid()), str(self.server.pid),
             str(self.number)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:")
        for key in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_QPA_PLATFORMTHEME"):
            self.env.pop(key, None)
        # A key's press and release far apart on a busy machine would make
        # the server repeat the key.
        subprocess.run(["xset", "r", "off"], env=self.env, check=True)
        self.watch = None  # set once the watcher runs; it gives plain keys and clicks
        home = os.path.join(root, "home-openbox")
        os.makedirs(home, exist_ok=True)
        manager_env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local"))
        self.manager = None if os.environ.get("XBENCH_NO_WM") else subprocess.Popen(
            ["openbox"], env=manager_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if os.environ.get("XBENCH_LAYOUT"):
            subprocess.run(["setxkbmap", "de"], env=self.env, stderr=subprocess.DEVNULL)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode()

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def act(self, actions):
        """Input as a person gives it: "key:alt+o", "click:155,78",
        "type:some text", "drag:x1,y1,x2,y2". Returns when the X server had the first press, as
        far as the watcher gave it (plain keys and clicks), else None."""
        first = None
        for action in actions:
            kind, _, what = action.partition(":")
            sent = None
            if kind == "key" and self.watch:
                sent = self.watch.send(f"key {what}")
            elif kind in ("click", "rightclick") and self.watch:
                x, y = what.split(",")
                sent = self.watch.send(f"click {x} {y} {1 if kind == 'click' else 3}")
            elif kind == "key":
                self.key(what)
            elif kind in ("click", "rightclick"):
                x, y = what.split(",")
                self.xdotool("mousemove", "--sync", x, y, "click", "1" if kind == "click" else "3")
            elif kind == "type":
                self.type(what)
            elif kind == "drag":  # press at x1,y1, let go at x2,y2
                x1, y1, x2, y2 = what.split(",")
                self.xdotool("mousemove", "--sync", x1, y1, "mousedown", "1")
                self.xdotool("mousemove", "--sync", x2, y2, "mouseup", "1")
            else:
                raise ValueError(action)
            if first is None:
                first = sent if sent is not None else False
        return first or None

    def type(self, text):
        self.xdotool("type", "--delay", "5", text)

    def close(self):
        if self.manager:
            stop(self.manager)
        if self.server:
            # Asked to end, the server removes its lock itself; what a
            # harder end leaves goes here.
            if self.server.poll() is None:
                self.server.terminate()
                try:
                    self.server.wait(5)
                except subprocess.TimeoutExpired:
                    stop(self.server)
            for leftover in (f"/tmp/.X{self.number}-lock", f"/tmp/.X11-unix/X{self.number}"):
                try:
                    os.remove(leftover)
                except OSError:
                    pass
        if self.guard:
            stop(self.guard)


class Watch:
    """The screen watcher's changes, read on a thread of their own."""

    def __init__(self, binary, display):
        self.proc = subprocess.Popen([binary, "20"], env=display.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.raised = raise_priority(self.proc.pid)
        if self.proc.stdout.readline().strip() != "ready":
            sys.exit("the screen watcher did not start")
        self.sent = queue.Queue()
        self.changes = []  # (time, x, y, w, h)
        # Rectangles (x, y, w, h) whose changes count as none: a blinking
        # button would keep the screen from ever settling.
        self.ignored = []
        self.late = []  # (time, gap ms)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            parts = line.split()
            with self.lock:
                if parts[0] == "change":
                    change = (float(parts[1]), *map(int, parts[2:6]))
                    if not any(x <= change[1] and y <= change[2] and change[1] + change[3] <= x + w
                               and change[2] + change[4] <= y + h for x, y, w, h in self.ignored):
                        self.changes.append(change)
                elif parts[0] == "late":
                    self.late.append((float(parts[1]), float(parts[2])))
                elif parts[0] == "sent":
                    self.sent.put(float(parts[1]))

    def send(self, command):
        """Gives input through the watcher; the moment the server had it."""
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        sent = self.sent.get(timeout=10)
        return sent if sent > 0 else None

    def since(self, start, ignore=()):
        """Changes from `start` on, less those wholly inside a rectangle of
        `ignore` (x, y, w, h): a blinking button."""
        def inside(c, r):
            return c[1] >= r[0] and c[2] >= r[1] and c[1] + c[3] <= r[0] + r[2] and c[2] + c[4] <= r[1] + r[3]
        with self.lock:
            return [c for c in self.changes if c[0] >= start and not any(inside(c, r) for r in ignore)]

    def late_near(self, moment, before=LATE_BEFORE, after=LATE_AFTER):
        """The longest gap (ms) of the grabs stamped near `moment`: a grab
        that came late may have stamped the end point that much late."""
        with self.lock:
            gaps = [gap for stamp, gap in self.late if moment - before <= stamp <= moment + after]
        return max(gaps, default=0.0)

    def check_end(self, moment):
        """None when the grabs around an end point came in time, else why
        the round is void."""
        gap = self.late_near(moment)
        return Void(f"grabs near the end point {gap:.0f} ms late") if gap > LATE_LIMIT_MS else None

    def last_change(self):
        with self.lock:
            return self.changes[-1][0] if self.changes else 0.0

    def quiet(self, seconds=0.3, timeout=10):
        """Waits until the screen has not changed for `seconds`."""
        end = monotonic() + timeout
        while monotonic() < end:
            if monotonic() - self.last_change() >= seconds:
                return
            time.sleep(0.02)

    def settle(self, start, pid=None, quiet=1.0, timeout=120, busy=0.1, need_change=True, ignore=()):
        """The moment of the last change after `start` once the screen has not
        changed for `quiet` seconds and the process used less than `busy` of a
        core meanwhile. Returns (settled, changes) or (None, changes)."""
        end = start + timeout
        samples = []  # (time, cpu)
        while True:
            time.sleep(0.02)
            now = monotonic()
            if pid is not None:
                cpu = cpu_seconds(pid)
                if cpu is not None:
                    samples.append((now, cpu))
            changes = self.since(start, ignore)
            if now > end:
                return None, changes
            if need_change and not changes:
                continue
            last = changes[-1][0] if changes else start
            if now - last < quiet:
                continue
            self.samples = samples
            if pid is not None:
                window = [s for s in samples if s[0] >= now - quiet]
                if len(window) < 2 or now - window[0][0] < quiet * 0.8:
                    continue
                if (window[-1][1] - window[0][1]) / (window[-1][0] - window[0][0]) > busy:
                    continue
            return last, changes

    def cpu_at(self, moment):
        """The process's processor time at the first sample of the last
        settle taken at or after `moment`."""
        later = [cpu for stamp, cpu in getattr(self, "samples", []) if stamp >= moment]
        return later[0] if later else None

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
        except OSError:
            pass
        self.proc.wait(5)


def longest_still(changes, start, end):
    """The longest stretch between `start` and `end` with no change."""
    times = [start] + [c[0] for c in changes if start < c[0] < end] + [end]
    return max((b - a for a, b in zip(times, times[1:])), default=0.0)


# ---------------------------------------------------------------- what the screen shows

def screenshot(display, crop=None):
    """The screen (or a rectangle x, y, w, h of it) as PNG bytes."""
    args = ["import", "-window", "root"]
    if crop:
        args += ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1])]
    return subprocess.run(args + ["png:-"], env=display.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def screen_text(display, crop=None, scale=2, light_on_dark=False, single_line=False):
    """The text on the screen as tesseract reads it ("" without tesseract)."""
    if not shutil.which("tesseract"):
        return None
    image = screenshot(display, crop)
    prepare = ["convert", "png:-", "-colorspace", "Gray", "-resize", f"{scale * 100}%"]
    if light_on_dark:
        prepare += ["-negate"]
    image = subprocess.run(prepare + ["-normalize", "png:-"], input=image, stdout=subprocess.PIPE).stdout
    # One thread: the reading is no part of the measure and must not crowd it.
    return subprocess.run(["env", "OMP_THREAD_LIMIT=1", "tesseract", "stdin", "stdout", "-l", "deu", "--psm", "7" if single_line else "3"],
                          input=image, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(
                              errors="replace")


def screen_pixels(display, crop):
    """The rows of (r, g, b) of a rectangle x, y, w, h of the screen."""
    x, y, w, h = crop
    data = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                          env=display.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    if len(data) != w * h * 3:
        return None
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


# Words of the benchmark's text that no window's own texts hold: found on
# the screen, they show the file's text is there.
TEXT_MARKS = ("Zeilen", "schnell", "Preis", "vielen", "Größe", "0815", "lädt")


# The top of the screen, where every editor shows its first lines.
TOP = (0, 0, WIDTH, 450)


def text_shown(display, crop=TOP, need=3):
    """None when at least `need` of the text's marks are read on the screen,
    else why not."""
    text = screen_text(display, crop, scale=1)
    if text is None:
        return None  # no reader: the check is named as skipped at the start
    found = {mark for mark in TEXT_MARKS if mark in text}
    return None if len(found) >= need else Void(f"text not on screen ({len(found)} of its words read)")


# ---------------------------------------------------------------- subjects

class Subject:
    """A program under measure with a home of its own."""

    def __init__(self, name, command, env, cwd=None, fresh=None, settings=""):
        self.name, self.command, self.env, self.cwd, self.fresh = name, command, env, cwd, fresh
        self.settings = settings
        self.proc = None

    def start(self, *args):
        if self.fresh:
            self.fresh()
        self.proc = spawn(self.command + list(args), self.env, self.cwd)
        return self.proc

    def stop(self):
        if self.proc:
            stop(self.proc)
            self.proc = None


def tolvendi_settings(root, name, animations=True, extra=None):
    folder = os.path.join(root, name)
    os.makedirs(os.path.join(folder, "Tolvendi"), exist_ok=True)
    sections = {"FirstRun": {"FirstTime": "1"}}
    if not animations:
        sections["Optionen"] = {"GeneralAni": "0", "CloseAni": "0"}
    for section, values in (extra or {}).items():
        sections.setdefault(section, {}).update(values)
    with open(os.path.join(folder, "Tolvendi", "Tolvendi.ini"), "w") as f:
        for section, values in sections.items():
            f.write(f"[{section}]\n")
            for key, value in values.items():
                f.write(f"{key}={value}\n")
    return folder


def tolvendi(root, display, program, name="Tolvendi", animations=True, cwd=None, extra=None):
    """Tolvendi with a settings folder made afresh for every start (past the
    first run's greeting)."""
    folder = name.replace(" ", "-").replace(",", "")

    def fresh():
        shutil.rmtree(os.path.join(root, folder), ignore_errors=True)
        tolvendi_settings(root, folder, animations, extra)

    fresh()
    env = dict(display.env, XDG_CONFIG_HOME=os.path.join(root, folder))
    return Subject(name, [program], env, cwd, fresh, tolvendi_settings_text(animations, extra))


def tolvendi_settings_text(animations=True, extra=None):
    """The settings a row ran with, as the table names them."""
    changed = {} if animations else {"GeneralAni": "0", "CloseAni": "0"}
    for values in (extra or {}).values():
        changed.update(values)
    words = ["animations " + ("off" if changed.get("GeneralAni") == "0" else "on")]
    if changed.get("CloseAni") == "0":
        words.append("idle drawing off")
    others = [f"{k}={v}" for k, v in changed.items() if k not in ("GeneralAni", "CloseAni")]
    return ", ".join(words + others) + "; else defaults"


def peer(root, display, name, command):
    home = os.path.join(root, "home-" + name)
    env = dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"))
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return Subject(name, command, env, settings="its defaults, fresh home")


def peers(root, display):
    found = []
    if shutil.which("kate"):
        found.append(peer(root, display, "kate", ["kate", "-n"]))
    if shutil.which("featherpad"):
        found.append(peer(root, display, "featherpad", ["featherpad"]))
    return found


# ---------------------------------------------------------------- files

WORDS = ["Der", "Editor", "lädt", "eine", "Datei", "mit", "vielen", "Zeilen", "über",
         "Größe", "und", "Text", "schnell", "0815", "Preis", "5 €", "ohne", "Ende"]


def german_block():
    state, out, size = 4711, [], 0
    while size < 1024 * 1024:
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        count = 4 + (state >> 16) % 12
        words = []
        for _ in range(count):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            words.append(WORDS[(state >> 16) % len(WORDS)])
        line = (" ".join(words) + "\n").encode()
        out.append(line)
        size += len(line)
    return b"".join(out)


def write_file(path, megabytes, one_line=False):
    block = german_block()
    if one_line:
        block = block.replace(b"\n", b" ")
    total = int(megabytes * 1000 * 1000)
    with open(path, "wb") as f:
        written = 0
        while written < total:
            piece = block[: total - written]
            # A cut inside a character would make the file Windows-1252.
            while piece and piece[-1] & 0xC0 == 0x80:
                piece = piece[:-1]
            if piece and piece[-1] >= 0xC0:
                piece = piece[:-1]
            if not piece:
                piece = b" " * (total - written)
            f.write(piece)
            written += len(piece)
    return path


# ---------------------------------------------------------------- table

class Table:
    """Rows of figures: median, range, rounds counted and void, the load
    while they were taken, the settings they ran with, and the target. A
    round that is void (no end state, a failed check, late grabs) is an
    error of the row, never a figure."""

    def __init__(self, title):
        self.title = title
        self.rows = []

    def add(self, case, subject, values, unit, target="", loads=(), note="", settings=""):
        if hasattr(subject, "settings"):
            settings, subject = settings or subject.settings, subject.name
        good = [v for v in values if counts(v)]
        void = [v if isinstance(v, Void) else Void("no end state") for v in values if not counts(v)]
        if good:
            med = statistics.median(good)
            figure = f"{med:.2f} {unit}"
            spread = f"{min(good):.2f}–{max(good):.2f}"
        else:
            med, figure, spread = None, "no result", "–"
        runs = str(len(good))
        if void:
            reasons = sorted(set(void))
            runs += f" ({len(void)} void: {'; '.join(reasons)})"
        lo = f"{statistics.mean(loads):.1f}" if loads else "–"
        self.rows.append((case, subject, settings or "–", figure, spread, runs, lo, target, note))
        print(f"  {case} | {subject} | {settings} | {figure} | {spread} | n={runs} | load {lo} | {target} {note}",
              flush=True)
        return med

    def print(self):
        print()
        print(f"### {self.title}")
        print()
        print("| case | program | settings | median | range | rounds | load | target | note |")
        print("|---|---|---|---|---|---|---|---|---|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")
        print(flush=True)


class Bench:
    """One virtual display with its watcher and a scratch folder."""

    def __init__(self, program, build_dir):
        self.program = os.path.abspath(program)
        if not os.access(self.program, os.X_OK):
            sys.exit(f"program not found: {self.program}")
        self.root = tempfile.mkdtemp(prefix="tolvendi-window-bench-")
        self.display = Display(self.root)
        self.watch = Watch(build_watcher(build_dir), self.display)
        self.display.watch = self.watch
        self.raised = self.display.raised and self.watch.raised

    def close(self):
        try:
            self.watch.close()
        except Exception:  # noqa: BLE001 - the display goes all the same
            pass
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_ignore_x_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


class Pinger:
    """The window's silence: a window manager's ping (_NET_WM_PING) sent to
    `window` every `every` seconds on a thread of its own, each answer's
    time kept. A program answers from its event loop, so the longest time
    without an answer is the longest the window took no click, key or
    repaint."""

    _CLIENT_MESSAGE = 33
    # The program sends its answer to the root window for those watching
    # its structure.
    _STRUCTURE_NOTIFY = 1 << 17

    def __init__(self, display_name, window, every=0.1):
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
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window gone meanwhile (the splash) answers no more; it ends
        # nothing here.
        lib.XSetErrorHandler(_ignore_x_errors)
        self.lib = lib
        self.display = lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("the display does not open")
        self.root = lib.XDefaultRootWindow(self.display)
        lib.XSelectInput(self.display, self.root, self._STRUCTURE_NOTIFY)
        self.protocols = lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping = lib.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self.window = window
        self.every = every
        self.answers = []
        self.sent = {}
        self.stopping = threading.Event()
        self.begun = monotonic()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        stamp = 0
        while not self.stopping.is_set():
            stamp += 1
            event = _Event()
            event.client = _ClientMessage(type=self._CLIENT_MESSAGE, window=self.window,
                                          message_type=self.protocols, format=32)
            event.client.l[0], event.client.l[1], event.client.l[2] = self.ping, stamp, self.window
            self.sent[stamp] = monotonic()
            self.lib.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(event))
            self.lib.XFlush(self.display)
            until = monotonic() + self.every
            while monotonic() < until:
                while self.lib.XPending(self.display):
                    got = _Event()
                    self.lib.XNextEvent(self.display, ctypes.byref(got))
                    message = got.client
                    if got.type == self._CLIENT_MESSAGE and message.message_type == self.protocols \
                            and message.l[0] == self.ping:
                        self.answers.append(monotonic())
                time.sleep(0.01)

    def answered(self, timeout=60):
        """Waits until the window has answered a ping."""
        end = monotonic() + timeout
        while not self.answers and monotonic() < end:
            time.sleep(0.05)
        return bool(self.answers)

    def longest_silence(self, start=None, end=None):
        """The longest time between `start` (the pinging's start) and `end`
        (now) without an answer."""
        start = self.begun if start is None else start
        end = monotonic() if end is None else end
        times = [start] + [t for t in self.answers if start <= t <= end] + [end]
        return max(b - a for a, b in zip(times, times[1:]))

    def stop(self):
        self.stopping.set()
        self.thread.join(5)
        self.lib.XCloseDisplay(self.display)
