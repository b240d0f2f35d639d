"""What the process meets from outside: a limit on the size of the files it
writes, a full file system, a mount whose reads never return."""

import contextlib
import glob
import os
import re
import signal
import subprocess
import sys
import threading
import time

import desktop
import hungmount
from desktop import Program, case, check, clipboard_owner, file_bytes, key, type_text, wait_for, with_file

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
def hung_mount(folder, writes=False, file=None, **share):
    """`folder` as a mount whose folder reads never return (hungmount.py),
    with `writes` one whose changes wait until the server is sent SIGUSR1,
    or with `file` one that lists that file, whose reads never return; or
    with `holds` and `slow` as `hungmount.Share` takes them. Yields the
    share. When the block ends, the server goes and every call still
    waiting fails."""
    if not os.path.exists("/dev/fuse"):
        raise desktop.Skipped("no /dev/fuse on this machine")
    # fusermount3 opens the device as the user who runs it.
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise desktop.Skipped("/dev/fuse is there, but this user may not open it")
    if not (writes or file or share):
        share["holds"] = [("listings", None)]
    try:
        server = hungmount.Share(folder, file=file, writes=writes, **share)
    except RuntimeError as failure:
        raise desktop.Failed(str(failure))
    try:
        yield server
    finally:
        # A server slow to go is the test's own; the case's checks speak
        # for the program, so it goes by force and its mount with it.
        server.end(desktop.TIMEOUT)


def reads_hanging(pid):
    """How many of the process's threads wait for the hung mount."""
    waiting = 0
    for wchan in glob.glob("/proc/%d/task/*/wchan" % pid):
        with contextlib.suppress(OSError), open(wchan) as handle:
            waiting += handle.read().strip() == "request_wait_answer"
    return waiting


# How the program is ended: by the exit key, or by the signals the desktop,
# the system, a closed terminal or Ctrl+C in it send.
ENDS = {
    "Alt+B": lambda p: key("alt+b"),
    "SIGTERM": lambda p: p.process.send_signal(signal.SIGTERM),
    "SIGHUP": lambda p: p.process.send_signal(signal.SIGHUP),
    "SIGINT": lambda p: p.process.send_signal(signal.SIGINT),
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
    `said` holds what it printed once the block has ended, `heard` when it
    printed each line (time.monotonic(), line)."""

    def __init__(self, *args):
        self.args = list(args)
        self.heard = []

    def __enter__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "clipmanager.py")] + self.args,
                                        stdout=subprocess.PIPE, text=True)
        check(self.process.stdout.readline().strip() == "ready", "the clipboard manager runs")
        self.listener = threading.Thread(target=self._listen, daemon=True)
        self.listener.start()
        return self

    def _listen(self):
        for line in self.process.stdout:
            self.heard.append((time.monotonic(), line.strip()))

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(desktop.TIMEOUT)
        self.listener.join(desktop.TIMEOUT)
        self.said = "\n".join(line for _, line in self.heard)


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


# As long as the program waits for the clipboard manager's answer.
HAND_OVER_WAIT = 5.0


@case
def a_clipboard_manager_that_does_not_answer_keeps_no_end_waiting(program):
    with ClipboardManager("silent") as manager:
        copy_all_and_end(program, ENDS["Alt+B"])
        ended = time.monotonic()
    asked = [at for at, line in manager.heard if line == "asked"]
    check(asked, "the program asked the clipboard manager to keep its text")
    # From the question to the process's end: the bound, and a margin for
    # a busy machine to end a process.
    waited = ended - asked[0]
    check(waited <= HAND_OVER_WAIT + 3.0, "the end waited %.1f s for the clipboard manager" % waited)


def open_from_the_panel(p, name):
    p.main_window("Tolvendi")
    key("alt+o")
    p.click_text(name)
    key("Return")


def open_from_the_command_line(p, name):
    p.args = [name]


@case
def a_file_whose_read_hangs_fails_with_the_open_box_and_the_end_works(program):
    for opening in (open_from_the_panel, open_from_the_command_line):
        # A panel standing still is clicked where its file is listed.
        p = Program(program, settings=STILL)
        share = os.path.join(p.folder, "freigabe")
        os.makedirs(share)
        p.cwd = share
        path = os.path.join(share, "daten.txt")
        with hung_mount(share, file="daten.txt"):
            try:
                if opening is open_from_the_command_line:
                    opening(p, "daten.txt")
                    p.start()
                else:
                    p.start()
                    opening(p, "daten.txt")
                wait_for("the file's read to hang", lambda: reads_hanging(p.pid))
                box, said = p.message_box()
                check(re.fullmatch(re.escape(path) + r"\s+Die Datei konnte nicht geöffnet werden\.\s+"
                                   r"Der Datenträger hat nicht geantwortet\.", said),
                      "the open failure's box: %r" % said)
                key("Return")
                p.main_window("Tolvendi")
                key("alt+b")
                wait_for("the windows to leave the screen", lambda: not p.windows())
            except desktop.Failed as failure:
                raise desktop.Failed("%s: %s" % (opening.__name__, failure))
        # The hung read ends with its server, and the process with it.
        check(p.wait_end() == 0, "the program ended cleanly")


OPTIONS = "Sound Effekte"  # a check box of the options dialog
OLD_PDF = b"%PDF-1.4\n% ein frueherer Ausdruck\n%%EOF\n"


@contextlib.contextmanager
def full_file_system(folder, size):
    """`folder` as a tmpfs of `size` bytes, where this user may mount one
    (else None)."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0777" % size, "tolvendi-voll", folder],
                          capture_output=True)
    if done.returncode != 0:
        yield None
        return
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", folder], capture_output=True)


def print_to_pdf_file(p):
    """Chooses the PDF file printer (print.pdf in the home folder) in the
    printer setup, as the options dialog offers it."""
    before = set(p.windows())
    desktop.click(120, 700, button=3)
    wait_for("the menu", lambda: set(p.windows()) - before)
    key("e")
    p.wait_window_holding(OPTIONS)
    desktop.choose_pdf_printer(p, OPTIONS)


def print_and_wait(p, letter, start):
    """Prints; a letter typed meanwhile arrives once the job is done, and
    the text then starts with `start`."""
    key("alt+p")
    box, said = p.message_box()
    check(said == "Dokument jetzt drucken?", "the question: %r" % said)
    key("Return")  # Ja
    type_text(letter)
    # Some 350 pages are laid out and drawn: far longer than a key takes on
    # a busy machine or under the sanitizers.
    wait_for("the letter typed during the print", lambda: (p.editor_text() or "").startswith(start),
             timeout=6 * desktop.TIMEOUT)


@case
def a_print_to_a_full_pdf_file_keeps_the_old_file_or_none(program):
    # Some 350 pages: far more PDF than the room.
    data = b"".join(b"Zeile %d alpha beta gamma delta epsilon zeta eta theta\r\n" % k for k in range(20000))
    room = 256 * 1024
    media = [("a full file system", None), ("the file-size limit", room)]
    for what, limit in media:
        p = Program(program, file_size_limit=limit)
        home = os.path.join(p.folder, "home")
        os.makedirs(home)
        p.env.update({"HOME": home, "XDG_CACHE_HOME": os.path.join(p.folder, "cache"),
                      "XDG_DATA_HOME": os.path.join(p.folder, "data")})
        p.write("lang.txt", data)
        p.args = [p.path("lang.txt")]
        pdf = os.path.join(home, "print.pdf")
        with full_file_system(home, room) if limit is None else contextlib.nullcontext(home) as full:
            if full is None:
                print("skipped: %s (this user may not mount a tmpfs)" % what)
                continue
            try:
                p.start()
                p.main_window(re.escape("Tolvendi - " + p.path("lang.txt")))
                p.wait_editor_text(lambda t: len(t) == len(data))
                print_to_pdf_file(p)
                # A printout of an earlier day.
                with open(pdf, "wb") as handle:
                    handle.write(OLD_PDF)
                key("ctrl+Home")
                print_and_wait(p, "x", "xZeile 0 ")
                check(file_bytes(pdf) == OLD_PDF, "the old PDF is as it was: %r" % (file_bytes(pdf) or b"")[-40:])
                check(os.listdir(home) == ["print.pdf"], "no temporary is left: %r" % os.listdir(home))
                os.remove(pdf)
                print_and_wait(p, "y", "xyZeile 0 ")
                check(os.listdir(home) == [], "no PDF is left: %r" % os.listdir(home))
                check(p.running(), "the program runs on")
            except desktop.Failed as failure:
                raise desktop.Failed("%s: %s" % (what, failure))
            finally:
                p.stop()
