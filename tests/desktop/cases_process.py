"""What the process meets from outside: a limit on the size of the files it
writes, a mount whose reads never return."""

import contextlib
import glob
import os
import re
import subprocess
import sys

import desktop
from desktop import Program, case, check, key, type_text, wait_for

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
def hung_mount(folder):
    """`folder` as a mount whose folder reads never return (hungmount.py);
    when the block ends, the mount's server goes and every read fails."""
    if not os.path.exists("/dev/fuse"):
        raise desktop.Skipped("no /dev/fuse on this machine")
    # fusermount3 opens the device as the user who runs it.
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise desktop.Skipped("/dev/fuse is there, but this user may not open it")
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "hungmount.py"), folder],
                              stdout=subprocess.PIPE, text=True)
    try:
        check(server.stdout.readline().strip() == "ready", "the hung mount is there")
        yield
    finally:
        server.terminate()
        server.wait(10)


def reads_hanging(pid):
    """How many of the process's threads wait for the hung mount."""
    waiting = 0
    for wchan in glob.glob("/proc/%d/task/*/wchan" % pid):
        with contextlib.suppress(OSError), open(wchan) as handle:
            waiting += handle.read().strip() == "request_wait_answer"
    return waiting


@case
def end_while_a_folder_read_hangs_leaves_the_screen(program):
    p = Program(program)
    folder = os.path.join(p.folder, "haengt")
    os.makedirs(folder)
    p.cwd = folder
    with hung_mount(folder):
        p.start()
        p.main_window("Tolvendi")
        # The open panel lists the working folder, whose read never returns.
        key("alt+o")
        wait_for("a folder read that hangs", lambda: reads_hanging(p.pid))
        p.wait_text("ABBRECHEN")

        # While the panel still moves in, the end is refused: pressed again,
        # as a person does, until the end has written its settings.
        for _ in range(5):
            key("alt+b")
            with contextlib.suppress(desktop.Failed):
                wait_for("the end's settings", lambda: p.setting("Optionen", "MinStart") is not None, timeout=3)
                break
        check(p.setting("Optionen", "MinStart") is not None, "the end wrote its settings")
        wait_for("the windows to leave the screen", lambda: not p.windows(), timeout=10)
    # The stuck read ends with its server, and the process with it.
    check(p.wait_end() == 0, "the program ended cleanly")
