"""What arrives while a load or a print waits on a share (hungmount.py):
a file opened from a share that serves its reads at a trickle (from the
command line, the open panel and the recent files), a load whose read never
returns and is given up, a PDF file printed onto a share whose writes are
held, the printer setup's looks at a home folder there. Meanwhile a person types, an assistive tool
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
from cases_hung import (ANSWERS_WITHIN, BOXES, LOCAL, NOT_READY, OLD, OPEN_FAILS, SAVE_FAILS, Sweep, alt_o,
                        box_shown, end_at_once, home_in_the_share, options_dialog, pdf_printer, print_there,
                        printed_whole, type_name)
from cases_hung_more import WHILE_A_SAVE_WAITS, StatusNotifierHost, open_recent, recent_there
from cases_hung_qt import ADD_CUSTOM, colours_on_the_share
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


# What can reach the program in any wait: the save's table, and the tray's
# Beenden, which needs a desktop that draws the tray (None until it runs).
EVERY_SOURCE = dict(WHILE_A_SAVE_WAITS, **{"the tray's Beenden": (None, None)})
KEY, CLOSE = "a key", "the window manager's close"


def at_hand(stack, fire):
    """A source's `fire`, with the desktop that draws the tray where the
    source needs one: (fire, its host or None)."""
    if fire is not None:
        return fire, None
    host = stack.enter_context(StatusNotifierHost())
    return the_trays_exit(host), host


def tray_there(host):
    if host is not None:
        wait_for("the tray's icon to register with the desktop", lambda: host.items() > 0)


def a_moment_later(s, shown, editor=None):
    """0.3 s after a source came into a wait bounded by the window's limit,
    what the X server and one node found before show (the tree answers
    slowly in a wait, and a program that ended keeps its process while a
    call of it waits on the share): the windows that came and went, and
    the editor's text."""
    time.sleep(0.3)
    now = set(s.p.windows())
    text = desktop.box_text(editor) if editor is not None and now == shown else None
    return now - shown, shown - now, text


def nothing_moved(moment, before):
    came, went, text = moment
    check(not went, "the program's windows went inside the wait")
    check(not came, "windows came inside the wait: %r" % [desktop.window_title(w) for w in came])
    check(text == before, "the editor went from %r to %r inside the wait" % (before, text))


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
        for what, (fire, after) in EVERY_SOURCE.items():
            label = "%s, %s" % (opening, what)
            s = with_big_file(program)
            with contextlib.ExitStack() as stack:
                fire, host = at_hand(stack, fire)
                stack.enter_context(slow_share(s))
                window = open_it(s)

                def under_way():
                    return not loaded(s) and s.p.editor() is not None
                wait_for("%s: the load to wait on the share" % label, under_way)
                if host is not None:
                    tray_there(host)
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



# -- a load given up: its read held past the window's bound

LIMIT = 2.0  # how long the window's thread waits for one call
# When the source is sent: early in the wait, or just as the load is given
# up (the box about it on its way).
EARLY, AT_THE_LIMIT = "early in the wait", "as the load is given up"


@case
@desktop.long_case
def hung_share_what_arrives_while_a_load_is_given_up(program):
    """The open panel on a file of the share whose read never returns, and
    one thing sent early in the wait or as it is given up: nothing ends and
    no box opens inside the wait; then the box says the file could not be
    opened and the old document comes back, an edit sent meanwhile
    refused, a key typed meanwhile in it; an end ends the program once the
    wait is over (the desktop's close once the box is answered), the files
    as they were."""
    for when in (EARLY, AT_THE_LIMIT):
        for what in EVERY_SOURCE:
            try:
                load_given_up(program, what, when)
            except desktop.Failed as failure:
                raise desktop.Failed("%s, %s: %s" % (what, when, failure))


# What a source does to the document when it acts on it: at the start,
# where the caret stands once a text is put back.
LANDED = {
    "an assistive tool's insert": lambda t: "FREMD" + t,
    "an assistive tool's delete": lambda t: t[3:],
    "a key": lambda t: "Q" + t,
}


def load_given_up(program, what, when):
    fire, after = EVERY_SOURCE[what]
    s = Sweep(program)
    local = as_shown(LOCAL)
    with contextlib.ExitStack() as stack:
        fire, host = at_hand(stack, fire)
        share = stack.enter_context(s.mounted())
        window = local_file_first(s)
        tray_there(host)
        # The wait is bounded: the editor is found before (the same editor
        # takes the file).
        s.editor = s.p.editor()
        alt_o(s)
        share.hold("read", "alt.txt")
        type_name(s.old)
        wait_for("the load to wait on the share", lambda: share.held() > 0)
        began = time.monotonic()
        before = desktop.box_text(s.editor)
        shown = set(s.p.windows())
        if when == AT_THE_LIMIT:
            time.sleep(max(0.0, began + LIMIT - time.monotonic()))
            s.maybe_after_the_wait = True
            fire(s, window)
        else:
            fire(s, window)
            nothing_moved(a_moment_later(s, shown, s.editor), before)
        ends = after is None
        if what == CLOSE and when == EARLY:
            # X holds the close with the input: a command, it acts once the
            # box the load ends in is answered.
            box, said = s.p.message_box(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(re.search(BOXES[OPEN_FAILS], said), "before the close the box says %r" % said)
            key("Return")
        if what == CLOSE and when == AT_THE_LIMIT:
            # A close that comes once the box shows meets a window the box
            # blocks, as any close does then.
            ends = wait_for("the end or the box", lambda: "end" if not s.p.windows() else
                            "box" if set(s.p.windows()) - shown else None,
                            timeout=desktop.TIMEOUT + ANSWERS_WITHIN) == "end"
        if ends:
            wait_for("the windows to leave the screen", lambda: not s.p.windows(),
                     timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            share.answer()
            s.p.wait_end()
        else:
            box, said = s.p.message_box(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(re.search(BOXES[OPEN_FAILS], said), "the box says %r" % said)
            key("Return")
            wait_for("the box to go", lambda: box_shown(s.p) is None)
            share.answer()
            s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")))
            # The old document is back, a key typed meanwhile at its start.
            # What comes as the load is given up may come after the wait:
            # then it acts on the document given back (or the box takes
            # the key).
            landed = LANDED.get(what, lambda t: t)(local)
            if when == EARLY:
                expected = {landed if what == KEY else local}
            else:
                expected = {local, landed}
            try:
                s.p.wait_editor_text(lambda t: t.replace("\r\n", "\n") in expected)
            except desktop.Failed:
                raise desktop.Failed("the editor holds %r, not one of %r" % (s.p.editor_text(), sorted(expected)))
            end_at_once(s.p, changed=(s.p.editor_text() or "").replace("\r\n", "\n") != local)
            s.p.wait_end()
        check(desktop.file_bytes(s.p.path("lokal.txt")) == LOCAL, "lokal.txt changed")
        check(s.share_files() == {"alt.txt": OLD}, "the share holds %r" % s.share_files())
    s.p.stop()


# -- the printer setup's waits, the home folder on the share: the look at
# the folder as the setup opens, the look at its file name as it is taken

OPTIONS = "Sound Effekte"        # a check box of the options dialog
MINIMISED = "Minimiert starten"  # another, Alt+M


def home_looked_at(s, share):
    """Ja to the setup's question, the look at the home folder held; the
    options dialog has the keys again."""
    share.hold("getattr", ".")
    key("Return")
    return s.options


def name_looked_at(s, share):
    """Ja, the setup shown, and Return, the look at its file name held; the
    setup has the keys."""
    key("Return")
    s.p.wait_text(match=desktop.PDF_PRINTER)
    s.name = setup_name(s)
    setup = desktop.active_window()
    share.hold("lookup", "print.pdf")
    key("Return")
    return setup


def setup_name(s):
    """The file name the shown printer setup holds."""
    setup = s.p.window_holding(match=desktop.PDF_PRINTER)
    box = wait_for("the file name's box", lambda: next(
        (n for n in desktop.walk(setup, shown_only=True) if desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT), None))
    return desktop.box_text(box)


# Each wait: how it begins, and the key a person types in it: Alt+M acts
# on the options dialog, which has the keys; a key after the setup's
# Return does not reach the name being looked at.
PRINTER_SETUP_WAITS = {
    "the look at the home folder": (home_looked_at, "alt+m"),
    "the look at the file name": (name_looked_at, "Q"),
}


@case
@desktop.long_case
def hung_share_what_arrives_while_the_printer_setup_waits(program):
    """The home folder on the share: each look of the printer setup held,
    and one thing sent meanwhile (the window manager closes the window that
    has the keys: the main window behind the options dialog takes no
    close). Nothing ends and no box or setup opens inside the look; once
    the share answers, an edit sent meanwhile is refused, a key typed
    meanwhile acts where it was typed, the closed window goes, an end ends
    the program, and the share is as it was."""
    for wait, (begin, typed) in PRINTER_SETUP_WAITS.items():
        for what in EVERY_SOURCE:
            try:
                printer_setup_while(program, begin, typed, what)
            except desktop.Failed as failure:
                raise desktop.Failed("%s, %s: %s" % (wait, what, failure))


def printer_setup_while(program, begin, typed, what):
    fire, after = EVERY_SOURCE[what]
    if what == KEY:
        fire = lambda s, window: key(typed)
    elif what == CLOSE:
        fire, after = (lambda s, window: desktop.run("wmctrl", "-i", "-c", str(s.has_keys))), (lambda t: t)
    s = Sweep(program)
    lokal = s.p.path("lokal.txt")
    home_in_the_share(s)
    home_wait = begin is home_looked_at
    with contextlib.ExitStack() as stack:
        fire, host = at_hand(stack, fire)
        share = stack.enter_context(s.mounted())
        before = s.share_files()
        s.p.start()
        window = s.p.main_window(r"Tolvendi.*")
        s.p.wait_editor_text(lambda t: t.startswith("lokal"))
        tray_there(host)
        options_dialog(s)
        # The look is bounded: what is read inside it is found before.
        s.options = desktop.active_window()
        s.editor = s.p.editor()
        minimised = s.p.find_node(MINIMISED)
        s.p.click_text("Druckereinstellungen...")
        s.p.message_box()
        s.has_keys = begin(s, share)
        wait_for("the setup to wait on the share", lambda: share.held() > 0)
        wait_for("the window that waits to have the keys", lambda: desktop.active_window() == s.has_keys)
        shown = set(s.p.windows())
        text = desktop.box_text(s.editor)
        fire(s, window)
        moment = a_moment_later(s, shown, s.editor)
        ticked_inside = what == KEY and home_wait and not moment[1] and desktop.is_checked(minimised)
        share.answer()
        nothing_moved(moment, text)
        check(not ticked_inside, "Alt+M acted inside the look")
        if after is None:
            s.p.wait_end(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
        else:
            if what == CLOSE and home_wait:
                # The close waits for the setup asked for: it shows over
                # the options dialog, which goes once it is answered.
                s.p.wait_text(match=desktop.PDF_PRINTER, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
                check(s.p.window_holding(OPTIONS) is not None, "the options dialog went before the setup")
                key("Escape")
                s.p.wait_no_window_holding(OPTIONS, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            elif home_wait:
                s.p.wait_text(match=desktop.PDF_PRINTER, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
                check(what != KEY or not desktop.is_checked(s.p.find_node(MINIMISED)),
                      "Alt+M acted before the setup was answered")
                key("Escape")
            s.p.wait_no_text(match=desktop.PDF_PRINTER, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(box_shown(s.p) is None, "a box after the look: %r" % box_shown(s.p))
            if what == KEY and home_wait:
                wait_for("Alt+M to tick %r" % MINIMISED, lambda: desktop.is_checked(s.p.find_node(MINIMISED)))
            elif what == KEY:
                # The setup again: it holds the name it took.
                s.p.click_text("Druckereinstellungen...")
                s.p.message_box()
                key("Return")
                s.p.wait_text(match=desktop.PDF_PRINTER)
                took = setup_name(s)
                check(took == s.name, "the setup took %r, not %r" % (took, s.name))
                key("Escape")
                s.p.wait_no_text(match=desktop.PDF_PRINTER)
            if s.p.window_holding(OPTIONS) is not None:
                key("Escape")
                s.p.wait_no_window_holding(OPTIONS)
            editor_holds(s, as_shown(LOCAL))
            s.p.type_at_caret("Q")
            end_at_once(s.p, changed=True)
            s.p.wait_end()
        check(desktop.file_bytes(lokal) == LOCAL, "lokal.txt changed")
        check(s.share_files() == before, "the share holds %r" % s.share_files())
    s.p.stop()


@case
def hung_share_a_key_while_the_colour_dialog_reads(program):
    """The configuration folder on the share, the read of Qt's custom
    colours held as the text colour's dialog first opens, and Alt+M typed
    meanwhile into the options dialog: nothing acts inside the read, nor
    while the dialog it opens stands; once that is answered, the key ticks
    the check box there."""
    s = colours_on_the_share(program)
    with s.mounted() as share:
        s.p.start()
        s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")))
        s.p.wait_editor_text(lambda t: t.startswith("lokal"))
        options_dialog(s)
        options = desktop.active_window()
        minimised = s.p.find_node(MINIMISED)
        share.hold("read", "QtProject*")
        s.p.click_node(s.p.wait_text(match=r"^Te.?xtfarbe"))
        wait_for("the dialog to wait on the share", lambda: share.held() > 0)
        check(desktop.active_window() == options, "the options dialog lost the keys")
        shown = set(s.p.windows())
        key("alt+m")
        moment = a_moment_later(s, shown)
        inside = not moment[1] and desktop.is_checked(minimised)
        share.answer()
        nothing_moved(moment, None)
        check(not inside, "Alt+M acted inside the read")
        s.p.wait_text(ADD_CUSTOM, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
        check(not desktop.is_checked(s.p.find_node(MINIMISED)), "Alt+M acted before the dialog was answered")
        key("Escape")
        s.p.wait_no_text(ADD_CUSTOM)
        wait_for("Alt+M to tick %r" % MINIMISED, lambda: desktop.is_checked(s.p.find_node(MINIMISED)))
        key("Escape")
        s.p.wait_no_window_holding(OPTIONS)
        end_at_once(s.p, changed=False)
        check(s.p.wait_end() == 0, "the program ended cleanly")
    s.p.stop()
