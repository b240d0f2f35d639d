"""The machinery of the benchmarks through the real window: a virtual X
server with a window manager, a screen watcher, programs started as their own
processes with fresh settings, input through the X server, and the table of
medians with the machine's load beside each row.

The end point of every measure is read from the screen: the grab after which
the screen stays unchanged (a blinking caret left out) while the process is
quiet. Times are CLOCK_MONOTONIC, the clock the watcher stamps its grabs with.
"""

import os
import queue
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


def display_taken(number):
    """A display whose lock names a running process. A killed server leaves
    its lock and socket behind; Xvfb takes such a display over itself."""
    try:
        with open(f"/tmp/.X{number}-lock") as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock")
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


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
    """Xvfb at 1920 x 1080 with openbox."""

    def __init__(self):
        self.server = self.manager = None
        for number in range(91, 140):
            if display_taken(number):
                continue
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten",
                                       "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    break
                time.sleep(0.05)
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                self.server, self.name = server, f":{number}"
                break
            stop(server)
        if not self.server:
            sys.exit("no virtual X server could be started")
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:")
        for key in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_QPA_PLATFORMTHEME"):
            self.env.pop(key, None)
        self.watch = None  # set once the watcher runs; it gives plain keys and clicks
        self.manager = None if os.environ.get("XBENCH_NO_WM") else subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if os.environ.get("XBENCH_LAYOUT"): subprocess.run(["setxkbmap", "de"], env=self.env, stderr=subprocess.DEVNULL)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode()

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def act(self, actions):
        """Input as a person gives it: "key:alt+o", "click:155,78",
        "type:some text". Returns when the X server had the first press, as
        far as the watcher gave it (plain keys and clicks), else None."""
        first = None
        for action in actions:
            kind, _, what = action.partition(":")
            sent = None
            if kind == "key" and "+" not in what and self.watch:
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
            else:
                raise ValueError(action)
            if first is None:
                first = sent if sent is not None else False
        return first or None

    def type(self, text):
        self.xdotool("type", "--delay", "5", text)

    def close(self):
        for proc in (self.manager, self.server):
            if proc:
                stop(proc)


class Watch:
    """The screen watcher's changes, read on a thread of their own."""

    def __init__(self, binary, display):
        self.proc = subprocess.Popen([binary, "20"], env=display.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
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
            if pid is not None:
                window = [s for s in samples if s[0] >= now - quiet]
                if len(window) < 2 or now - window[0][0] < quiet * 0.8:
                    continue
                if (window[-1][1] - window[0][1]) / (window[-1][0] - window[0][0]) > busy:
                    continue
            return last, changes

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


# ---------------------------------------------------------------- subjects

class Subject:
    """A program under measure with a home of its own."""

    def __init__(self, name, command, env, cwd=None, fresh=None):
        self.name, self.command, self.env, self.cwd, self.fresh = name, command, env, cwd, fresh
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
    return Subject(name, [program], env, cwd, fresh)


def peer(root, display, name, command):
    home = os.path.join(root, "home-" + name)
    env = dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"))
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return Subject(name, command, env)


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
    """Rows of figures: median, range, runs, the load while they were taken,
    and the target."""

    def __init__(self, title):
        self.title = title
        self.rows = []

    def add(self, case, subject, values, unit, target="", loads=(), note=""):
        values = [v for v in values if v is not None]
        if values:
            med = statistics.median(values)
            figure = f"{med:.2f} {unit}"
            spread = f"{min(values):.2f}–{max(values):.2f}"
        else:
            med, figure, spread = None, "no result", "–"
        lo = f"{statistics.mean(loads):.1f}" if loads else "–"
        self.rows.append((case, subject, figure, spread, str(len(values)), lo, target, note))
        print(f"  {case} | {subject} | {figure} | {spread} | n={len(values)} | load {lo} | {target} {note}",
              flush=True)
        return med

    def print(self):
        print()
        print(f"### {self.title}")
        print()
        print("| case | program | median | range | runs | load | target | note |")
        print("|---|---|---|---|---|---|---|---|")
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
        self.display = Display()
        self.watch = Watch(build_watcher(build_dir), self.display)
        self.display.watch = self.watch

    def close(self):
        self.watch.close()
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)
