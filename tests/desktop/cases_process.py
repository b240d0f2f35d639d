"""What the process meets from outside: a limit on the size of the files it
writes, a mount whose reads never return."""

import contextlib
import ctypes
import ctypes.util
import glob
import os
import re
import signal
import subprocess
import sys

import desktop
from desktop import Program, case, check, key, type_text, wait_for, with_file

STILL = {"Optionen": {"GeneralAni": "0"}}

LIMIT = 100000


@case
def save_past_the_file_size_limit_tells_and_keeps_the_file(program):
    # Launched under `prlimit --fsize=100000`: the save runs past the limit.
    p = Program(program, file_size_limit=LIMIT)
    data = b"".join(b"Zeile %05d mit etwas Text\r\n" % n for n in range(6000))
    check(len(data) > LIMIT, "the file is larger than the limit")
    path = p.write("big.txt", data)
    p.args = ["big.txt"]
    p.start()
    p.main_window(re.escape("Tolvendi - " + path))
    p.wait_editor_text(lambda t: len(t) == len(data))
    key("ctrl+Home")
    type_text("x")
    p.wait_editor_text(lambda t: t.startswith("xZeile"))
    key("alt+s")
    box, said = p.message_box()
    check(box.name == "Fehler beim Speichern der Datei", "the box's title: %r" % box.name)
    check(re.fullmatch(r"Datenträger voll\.\s+Die Datei könnte schreibgeschützt sein\.", said),
          "the box tells the full disk: %r" % said)
    check(p.running(), "the program runs on")
    check(desktop.file_bytes(path) == data, "the file is as it was")
    check(os.listdir(p.cwd) == ["big.txt"], "no temporary is left: %r" % os.listdir(p.cwd))
    key("Return")
    p.wait_editor_text(lambda t: t.startswith("xZeile"))
    check(p.running(), "the program runs on after the box")


@contextlib.contextmanager
def hung_mount(folder, writes=False):
    """`folder` as a mount whose folder reads never return (hungmount.py),
    or with `writes` one whose changes wait until the server is sent
    SIGUSR1; yields the server. When the block ends, the server goes and
    every call still waiting fails."""
    if not os.path.exists("/dev/fuse"):
        raise desktop.Skipped("no /dev/fuse on this machine")
    # fusermount3 opens the device as the user who runs it.
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise desktop.Skipped("/dev/fuse is there, but this user may not open it")
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "hungmount.py")] + (["--writes"] if writes else [])
                              + [folder], stdout=subprocess.PIPE, text=True)
    try:
        check(server.stdout.readline().strip() == "ready", "the hung mount is there")
        yield server
    finally:
        server.terminate()
        server.wait(desktop.TIMEOUT)


def reads_hanging(pid):
    """How many of the process's threads wait for the hung mount."""
    waiting = 0
    for wchan in glob.glob("/proc/%d/task/*/wchan" % pid):
        with contextlib.suppress(OSError), open(wchan) as handle:
            waiting += handle.read().strip() == "request_wait_answer"
    return waiting


# How the program is ended: by the exit key, or by the signals the desktop,
# the system or a closed terminal send.
ENDS = {
    "Alt+B": lambda p: key("alt+b"),
    "SIGTERM": lambda p: p.process.send_signal(signal.SIGTERM),
    "SIGHUP": lambda p: p.process.send_signal(signal.SIGHUP),
}


@case
def end_while_a_folder_read_hangs_leaves_the_screen(program):
    for how, end in ENDS.items():
        p = Program(program, settings=STILL)
        folder = os.path.join(p.folder, "haengt")
        os.makedirs(folder)
        p.cwd = folder
        try:
            with hung_mount(folder):
                p.start()
                p.main_window("Tolvendi")
                # The open panel lists the working folder, whose read never returns.
                key("alt+o")
                wait_for("a folder read that hangs", lambda: reads_hanging(p.pid))
                p.wait_text("ABBRECHEN")
                end(p)
                wait_for("the windows to leave the screen", lambda: not p.windows())
                wait_for("the end's settings", lambda: p.setting("Optionen", "MinStart") is not None)
                check(p.running(), "the program waits for the read")
            # The stuck read ends with its server, and the process with it.
            check(p.wait_end() == 0, "the program ended cleanly")
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (how, failure))


@case
def end_with_settings_that_cannot_be_written_yet_leaves_the_screen_at_once(program):
    for how in ("Alt+B", "SIGTERM"):
        p = Program(program)
        try:
            with hung_mount(os.path.join(p.config, "Tolvendi"), writes=True) as server:
                p.start()
                p.main_window("Tolvendi")
                ENDS[how](p)
                wait_for("the windows to leave the screen", lambda: not p.windows())
                check(p.running(), "the program waits for its settings")
                server.send_signal(signal.SIGUSR1)
                check(p.wait_end() == 0, "the program ended cleanly once the settings were written")
                check(p.setting("Optionen", "MinStart") == "0", "the end wrote its settings: %r" % p.settings())
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (how, failure))


class ClipboardManager:
    """The test's own clipboard manager (clipmanager.py), for one block;
    `said` holds what it printed once the block has ended."""

    def __init__(self, *args):
        self.args = list(args)

    def __enter__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "clipmanager.py")] + self.args,
                                        stdout=subprocess.PIPE, text=True)
        check(self.process.stdout.readline().strip() == "ready", "the clipboard manager runs")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.said = self.process.communicate(timeout=desktop.TIMEOUT)[0]


_x11 = None


def clipboard_owner():
    """The window that owns the clipboard now (0: none)."""
    global _x11
    if _x11 is None:
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        display = lib.XOpenDisplay(None)
        check(display, "the display opens")
        _x11 = (lib, display, lib.XInternAtom(display, b"CLIPBOARD", 0))
    lib, display, clipboard = _x11
    return lib.XGetSelectionOwner(display, clipboard)


COPIED = "Kopiert: äöü ß €\nzweite Zeile\n".encode()


def copy_all_and_end(program, end):
    """A program on a file, its whole text copied, then ended; returns the
    text its editor showed."""
    p = with_file(program, "kopie.txt", COPIED)
    p.wait_editor_text(lambda t: t.startswith("Kopiert"))
    shown = p.editor_text()
    before = clipboard_owner()
    key("ctrl+a", "ctrl+c")
    # A signal may overtake the keys: it comes once the text is copied.
    wait_for("the program to own the clipboard", lambda: clipboard_owner() not in (0, before))
    end(p)
    wait_for("the windows to leave the screen", lambda: not p.windows())
    check(p.wait_end() == 0, "the program ended cleanly")
    return shown


@case
@desktop.long_case
def copied_text_outlives_the_program(program):
    with ClipboardManager():
        for how, end in dict(ENDS, **{"Alt+F4": lambda p: key("alt+F4")}).items():
            try:
                shown = copy_all_and_end(program, end)
                # Pasted into a new document of the next start.
                q = desktop.closed_screen(program)
                key("alt+n")
                q.main_window("Tolvendi - Unbenannt")
                key("ctrl+v")
                q.wait_editor_text(shown)
                q.stop()
            except desktop.Failed as failure:
                raise desktop.Failed("%s: %s" % (how, failure))


@case
def a_clipboard_manager_that_does_not_answer_keeps_no_end_waiting(program):
    # The program gives up within its own bounded wait, well before the
    # case's wait for its end runs out.
    with ClipboardManager("silent") as manager:
        copy_all_and_end(program, ENDS["Alt+B"])
    check("asked" in manager.said, "the program asked the clipboard manager to keep its text")
