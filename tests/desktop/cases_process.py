"""What the process meets from outside: a limit on the size of the files it
writes."""

import os
import re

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
    _, said = p.message_box()
    check("Datenträger voll" in said, "the box tells the full disk: %r" % said)
    check(p.running(), "the program runs on")
    check(desktop.file_bytes(path) == data, "the file is as it was")
    check(os.listdir(p.cwd) == ["big.txt"], "no temporary is left: %r" % os.listdir(p.cwd))
    key("Return")
    p.wait_editor_text(lambda t: t.startswith("xZeile"))
    check(p.running(), "the program runs on after the box")
