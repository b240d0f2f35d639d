"""What arrives while a load or a print waits on a share (hungmount.py):
a file opened from a share that serves its reads at a trickle (from the
command line, the open panel and the recent files), a PDF file printed onto
a share whose writes are held. Meanwhile a person types, an assistive tool
edits, the system sends an end signal, the window manager closes the
window, the desktop's tray says Beenden. Nothing changes the document in
the middle of the wait, nothing ends inside it and no box opens there: the
file shows whole, a key lands once the wait is over, an end follows the
wait's end, and a box that must show comes after it and closes as every
box closes."""

import contextlib
import os
import re
import time

import desktop
import hungmount
from cases_hung import (ANSWERS_WITHIN, BOXES, LOCAL, NOT_READY, SAVE_FAILS, Sweep, alt_o, box_shown, end_at_once,
                        home_in_the_share, pdf_printer, print_there, printed_whole, type_name)
from cases_hung_more import WHILE_A_SAVE_WAITS, StatusNotifierHost, open_recent, recent_there
from desktop import check, key, wait_for

case = desktop.case

NAME = "gross.txt"
RATE = 60000
# Some 480 KB: 8 s at the share's rate, far longer than what is sent
# during the load takes to arrive.
CONTENT = b"".join(b"Zeile %05d auf der langsamen Freigabe\r\n" % k for k in range(12000))
LOAD_TAKES = len(CONTENT) / RATE


def as_shown(data):
    return data.decode("cp1252").replace("\r\n", "\n")


def editor_holds(s, text):
    """The editor holds `text` (its line ends as the tree gives them)."""
    try:
        s.p.wait_editor_text(lambda t: t.replace("\r\n", "\n") == text)
    except desktop.Failed:
        shown = (s.p.editor_text() or "").replace("\r\n", "\n")
        raise desktop.Failed("the editor holds %r, not %r" % (shown[:60], text[:60]))


@contextlib.contextmanager
def slow_share(s, rate=RATE):
    """The sweep's share, its big file served at `rate` bytes a second."""
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise desktop.Skipped("no /dev/fuse this user may open")
    try:
        share = hungmount.Share(s.folder, slow={NAME: rate})
    except RuntimeError as failure:
        raise desktop.Failed(str(failure))
    s.share = share
    try:
        yield share
    finally:
        share.end(desktop.TIMEOUT)


def with_big_file(program, content=CONTENT):
    s = Sweep(program)
    s.big = os.path.join(s.folder, NAME)
    with open(s.big, "wb") as handle:
        handle.write(content)
    return s


def loaded(s):
    return "Tolvendi - " + s.big in s.p.titles()


# -- the ways a file is opened: each starts the program and the load

def from_the_command_line(s):
    s.p.args = [s.big]
    s.p.start()
    return s.p.main_window(r"Tolvendi.*", timeout=desktop.TIMEOUT + LOAD_TAKES)


def local_file_first(s):
    s.p.args = [s.p.path("lokal.txt")]
    s.p.start()
    window = s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")))
    s.p.wait_editor_text(lambda t: t.startswith("lokal"))
    return window


def from_the_open_panel(s):
    window = local_file_first(s)
    alt_o(s)
    type_name(s.big)
    return window


def from_the_recent_files(s):
    # The recent files' entry names the big file.
    s.old = s.big
    recent_there(s)
    window = local_file_first(s)
    open_recent(s, None)
    return window


OPENINGS = {
    "the command line": from_the_command_line,
    "the open panel": from_the_open_panel,
    "the recent files": from_the_recent_files,
}


def the_trays_exit(host):
    def fire(s, window):
        check(host.click("Beenden") == "clicked", "the tray's menu has no Beenden")
    return fire


def came_inside(s, what, under_way, editor=None, before=None):
    """`what` was sent while the load waited: the program still runs, the
    editor (when given) still holds `before`, the load is not done yet, and
    no box shows. The tree answers slowly while the window's thread waits:
    the editor is read through the node found before."""
    time.sleep(0.3)
    check(s.p.running(), "%s: the program ended inside the load" % what)
    during = desktop.box_text(editor) if editor is not None else None
    check(under_way(), "%s: the load was done before it came" % what)
    check(during == before, "%s: the editor went from %r to %r during the load"
          % (what, (before or "")[:40], (during or "")[:40]))
    asked = box_shown(s.p)
    check(asked is None, "%s: a box inside the load: %r" % (what, asked))


@case
@desktop.long_case
def hung_share_what_arrives_while_a_load_waits(program):
    """Each way of opening a file × each thing sent while its slow read
    waits: the editor stays as it was during the load; once the read is
    through, the file shows whole (an edit sent meanwhile refused, a key
    typed meanwhile at the start of the loaded text), and an end or a close
    ends the program only after the load, as BEENDEN does (the loaded file
    unchanged: without a question)."""
    content = as_shown(CONTENT)
    for opening, open_it in OPENINGS.items():
        sources = dict(WHILE_A_SAVE_WAITS)
        sources["the tray's Beenden"] = (None, None)
        for what, (fire, after) in sources.items():
            label = "%s, %s" % (opening, what)
            s = with_big_file(program)
            with contextlib.ExitStack() as stack:
                host = stack.enter_context(StatusNotifierHost()) if fire is None else None
                if host is not None:
                    fire = the_trays_exit(host)
                stack.enter_context(slow_share(s))
                window = open_it(s)

                def under_way():
                    return not loaded(s) and s.p.editor() is not None
                wait_for("%s: the load to wait on the share" % label, under_way)
                if host is not None:
                    wait_for("the tray's icon to register with the desktop", lambda: host.items() > 0)
                    check(under_way(), "%s: the load was done before the tray's icon came" % label)
                # What a screen reader reads in the editor meanwhile.
                editor = s.p.editor() if after is not None else None
                before = desktop.box_text(editor) if editor is not None else None
                fire(s, window)
                came_inside(s, label, lambda: not loaded(s), editor, before)
                if after is None:
                    s.p.wait_end(timeout=desktop.TIMEOUT + LOAD_TAKES)
                    # Each load that is through names its file first.
                    check(s.p.setting("Dateien", "#1") == s.big,
                          "%s: the program ended before the load was through" % label)
                    continue
                wait_for("%s: the load's end" % label, lambda: loaded(s), timeout=desktop.TIMEOUT + LOAD_TAKES)
                check(box_shown(s.p) is None, "%s: a box after the load: %r" % (label, box_shown(s.p)))
                expected = content if after(content) == content else "Q" + content
                editor_holds(s, expected)
                end_at_once(s.p, changed=expected != content)
                check(s.p.wait_end() == 0, "%s: the program ended cleanly" % label)
            s.p.stop()


@case
def hung_share_a_settings_write_failure_during_a_slow_load(program):
    """The settings cannot be written (the file-size limit leaves no room)
    and a file comes from the command line at 60 KB/s: the box that says so
    shows once the load is through, never in its middle, and closes with
    Return and with a click on OK; the file shows whole."""
    told = r"\nDie Einstellungen können nicht gespeichert werden, denn auf dem Datenträger ist kein Platz mehr\."
    # Some 1 MB: 16 s at the share's rate.
    content = CONTENT * 2
    takes = len(content) / RATE
    for close_with in ("Return", "OK"):
        s = with_big_file(program, content)
        s.p.file_size_limit = 0
        with slow_share(s):
            s.p.args = [s.big]
            s.p.start()
            came = time.monotonic()

            def through():
                said = box_shown(s.p)
                check(said is None or loaded(s), "a box in the middle of the load: %r" % said)
                return said is not None
            wait_for("the box about the settings", through, timeout=desktop.TIMEOUT + takes)
            check(time.monotonic() - came >= takes / 2, "the load was not slow")
            box, said = s.p.message_box()
            check(re.search(told, said), "the box says %r" % said)
            if close_with == "Return":
                key("Return")
            else:
                s.p.click_text("OK")
            wait_for("%s: the box to go" % close_with, lambda: box_shown(s.p) is None)
            s.p.main_window(re.escape("Tolvendi - " + s.big))
            editor_holds(s, as_shown(content))
            end_at_once(s.p, changed=False)
            check(s.p.wait_end() == 0, "%s: the program ended cleanly" % close_with)
        s.p.stop()


# What can reach the program while a print waits on its share.
WHILE_A_PRINT_WAITS = ("an assistive tool's insert", "a key", "SIGTERM", "SIGHUP", "SIGINT",
                       "the window manager's close")


@case
def hung_share_what_arrives_while_a_print_waits(program):
    """Printing to a PDF file in a home folder on the share, its write held,
    and one thing sent meanwhile: nothing ends inside the print and no box
    opens there; once the share answers, an insert sent meanwhile is
    refused, a key typed meanwhile lands at the caret, an end ends the
    program after the print, and the PDF file is whole or not there."""
    for what in WHILE_A_PRINT_WAITS:
        try:
            print_while(program, what)
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (what, failure))


def print_while(program, what):
    fire, after = WHILE_A_SAVE_WAITS[what]
    s = Sweep(program)
    home_in_the_share(s)
    with s.mounted() as share:
        s.p.start()
        window = s.p.main_window(r"Tolvendi.*")
        s.p.wait_editor_text(lambda t: t.startswith("lokal"))
        pdf_printer(s)
        s.p.main_window(r"Tolvendi.*")
        key("ctrl+Home")
        share.hold("write")
        print_there(s, what)
        wait_for("the print to wait on the share", lambda: share.held() > 0)
        fire(s, window)
        # The share answers at once: the tree is read slowly while the
        # window's thread waits, and an end waits for the held write.
        time.sleep(0.3)
        inside = not s.p.running()
        share.answer()
        check(not inside, "the program ended inside the print")
        if after is None:
            s.p.wait_end(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
        else:
            failed = []

            # The limit may pass first on a busy machine: the print's box,
            # which may take the key typed meanwhile.
            def printed():
                said = box_shown(s.p)
                if said is not None:
                    check(re.search(BOXES[SAVE_FAILS], said) or re.search(BOXES[NOT_READY], said),
                          "after the print: %r" % said)
                    failed.append(said)
                    key("Return")
                    return False
                return len(s.p.windows()) == 1 and s.p.editor_text() is not None
            wait_for("the print's end", printed, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            local = as_shown(LOCAL)
            typed = after(local) != local
            if typed and failed and (s.p.editor_text() or "").replace("\r\n", "\n") == local:
                typed = False
            editor_holds(s, "Q" + local if typed else local)
            end_at_once(s.p, changed=typed)
            s.p.wait_end()
        printed_whole(s, what, None)
    s.p.stop()

