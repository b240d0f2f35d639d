"""Every command that touches the file system, over a share that stops
answering one call (hungmount.py): a lookup, an attribute read, an open, a
read, a listing, a create, a write, a sync, a rename, a removal, a new
folder or the free space never returns. After each command the window
answers within a few seconds, a key typed reaches the control with the
keyboard, and once the share answers again nothing the user had is lost
(the file old or new and whole, no temporary beside it, the typed text
saved or still in the editor). Each command ends with every call held at
once and BEENDEN, which takes the windows off the screen at once.

PAIRS lists each command with the calls whose stop it survives and what
the user sees then. A command runs with one start for all its calls where
it can (the start itself and the settings folder: a start for each)."""

import contextlib
import os
import re
import time

import desktop
import hungmount
from desktop import Program, check, key, type_text, wait_for

case = desktop.case

STILL = {"Optionen": {"GeneralAni": "0", "CloseAni": "0"}}
CALLS = ["lookup", "getattr", "open", "read", "readdir", "create", "write", "fsync", "rename", "unlink", "mkdir",
         "statfs"]
# The window's thread waits 2 s for a call at most; what it takes beyond
# that on a busy machine grows with the cases' own deadline.
ANSWERS_WITHIN = 3 * desktop.TIMEOUT / 20
# A panel shows once its folder is read or given up.
PANEL_WITHIN = 2 * ANSWERS_WITHIN

OLD = b"auf der Freigabe\r\n"    # the file on the share
LOCAL = b"lokal\r\n"             # the file beside the program

# What the user sees
OPENS = "the file opens"
OPEN_FAILS = "the open failure's box"
NOT_READY = "the not-ready box"
SAVED = "the file is saved"
SAVE_FAILS = "the save failure's box; the text stays in the editor"
STARTS = "the window comes with the local file"
LISTED = "the panel lists the share"
MADE = "the new folder is listed"
DELETED = "the file leaves the list"
SEARCHED = "the search ends"
PROPERTIES = "the properties show"
PROPERTIES_NOT_READY = "the properties show the name and \"Datenträger nicht bereit\""
PRINTED = "no box; the PDF file is written (once the share answers)"


class Sweep:
    """A program, a local file and a share beside it (`share`, a folder
    holding alt.txt) for one command."""

    def __init__(self, program, settings=None):
        self.p = Program(program, settings=settings or STILL)
        # Beside the local file: the open panel shows it among its folders.
        self.folder = self.p.path("freigabe")
        os.makedirs(self.folder)
        self.old = os.path.join(self.folder, "alt.txt")
        with open(self.old, "wb") as handle:
            handle.write(OLD)
        self.p.write("lokal.txt", LOCAL)
        self.share = None

    @contextlib.contextmanager
    def mounted(self):
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            raise desktop.Skipped("no /dev/fuse this user may open")
        try:
            self.share = hungmount.Share(self.folder)
        except RuntimeError as failure:
            raise desktop.Failed(str(failure))
        try:
            yield self.share
        finally:
            self.share.end(desktop.TIMEOUT)

    def answers(self):
        """The window takes in what was sent within the bound."""
        begun = time.monotonic()
        try:
            self.p.handled(ANSWERS_WITHIN)
        except desktop.Failed:
            raise desktop.Failed("the window did not answer within %.0f s" % ANSWERS_WITHIN)
        took = time.monotonic() - begun
        check(took <= ANSWERS_WITHIN, "the window answered only after %.1f s" % took)

    def share_files(self):
        """The share's files once it answers: {name: bytes}."""
        return {name: desktop.file_bytes(os.path.join(self.folder, name)) for name in sorted(os.listdir(self.folder))
                if os.path.isfile(os.path.join(self.folder, name))}

    def whole(self, name, *allowed):
        """The share's file `name` is one of `allowed`, and no temporary lies
        beside it."""
        files = self.share_files()
        now = files.get(name)
        check(now in allowed, "%s is %r, not one of %r" % (name, now, allowed))
        extra = sorted(set(files) - {"alt.txt", name})
        check(not extra, "left on the share: %s" % extra)


def settled(look):
    """`look` (which checks) holds within the cases' deadline."""
    last = []

    def holds():
        try:
            look()
            return True
        except desktop.Failed as failure:
            last[:] = [failure]
            return False
    try:
        wait_for("the share's files to settle", holds)
    except desktop.Failed:
        raise last[0] if last else desktop.Failed("the share's files did not settle")


def box_shown(p):
    """The message box shown now: its text, or None."""
    for node in p.nodes():
        if desktop.role_of(node) != desktop.pyatspi.ROLE_ALERT:
            continue
        labels = [desktop.node_text(n) for n in desktop.walk(node)
                  if n is not node and desktop.role_of(n) == desktop.pyatspi.ROLE_LABEL and desktop.node_text(n)]
        if labels:
            return max(labels, key=len)
    return None


def seen(p, done, texts):
    """Waits for the command's end: a message box, or `done()` (what the
    user sees then). Returns the name of what shows, from `texts`
    {name: pattern of the box's text}, or None while neither shows."""
    def look():
        said = box_shown(p)
        if said is not None:
            for name, pattern in texts.items():
                if re.search(pattern, said):
                    return name
            return "a box: %r" % said
        return done()
    return wait_for("the command's end", look, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)


BOXES = {
    OPEN_FAILS: r"Die Datei konnte nicht geöffnet werden",
    SAVE_FAILS: r"Fehler beim Speichern",
    NOT_READY: r"nicht bereit",
}


def outcome_is(sweep, call, command, got):
    expected = PAIRS[command].get(call)
    check(got == expected, "%s: the user sees %r, not %r" % (call, got, expected))


def end_at_once(p, changed):
    key("alt+b")
    if changed:
        box, said = p.message_box()
        check("geändert" in said, "the exit asks about the change: %r" % said)
        p.click_text("Nein")
    wait_for("the windows to leave the screen", lambda: not p.windows(), timeout=ANSWERS_WITHIN)


def pairs_of(command):
    """The calls this run takes for `command`: those of the table, or all
    with TOLVENDI_HUNG_PAIRS=all (to see which hold)."""
    chosen = os.environ.get("TOLVENDI_HUNG_PAIRS")
    if chosen:
        return CALLS if chosen == "all" else [call for call in CALLS if call in chosen.split(",")]
    return [call for call in CALLS if call in PAIRS[command]]


def each_call(command, step, restart=None):
    """Runs `step` for each call of the table; with TOLVENDI_HUNG_PAIRS=all
    for every call, going on past a failure (from a fresh start, through
    `restart`) and naming all failures at the end."""
    failures = []
    for call in pairs_of(command):
        try:
            step(call)
        except desktop.Failed as failure:
            failures.append("%s × %s: %s" % (command, call, failure))
            print("  " + failures[-1], flush=True)
            if not os.environ.get("TOLVENDI_HUNG_PAIRS") or restart is None:
                break
            restart()
    if failures:
        raise desktop.Failed("; ".join(failures))


# -- the start: each call a start of its own

def came(p, title):
    """Waits for the main window to take the keys, or to stand shown with a
    box in front of it that took them: a box about the start may come as
    soon as the window does."""
    def main_shown():
        return any(desktop.pyatspi_name_matches(top, title)
                   and any(desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT for n in desktop.walk(top, limit=4))
                   for top in p.toplevels())
    wait_for("the main window titled %r to take the keys, or a box in front of it" % title,
             lambda: box_shown(p) is not None and main_shown() or p.main_window(title, timeout=0),
             timeout=desktop.TIMEOUT + ANSWERS_WITHIN)


def start_over(program, command, prepare, expect_title, opened=None, settings_there=False):
    """Starts the program once for each call, with the call held from the
    start; the window must come and take keys, and BEENDEN must end it."""
    def step(call):
        s = Sweep(program)
        prepare(s)
        if settings_there:
            # The settings folder itself is the share.
            s.folder = os.path.join(s.p.config, "Tolvendi")
        with s.mounted() as share:
            before = s.share_files()
            share.hold(call)
            s.p.start()
            came(s.p, expect_title(s))
            s.answers()
            got = seen(s.p, lambda: (opened or (lambda s: STARTS if s.p.editor_text() is not None else None))(s),
                       BOXES)
            outcome_is(s, call, command, got)
            back_to_a_document(s.p)
            s.p.type_at_caret("Q")
            end_at_once(s.p, changed=True)
            share.answer()
            check(s.p.wait_end() == 0, "the program ended cleanly once the share answered")
            if settings_there:
                check(s.p.setting("FirstRun", "FirstTime") == "1", "the settings are whole: %r" % s.p.settings())
                check(s.p.setting("Optionen", "MinStart") is not None, "the end wrote its settings")
            else:
                check(s.share_files() == before, "the share is as it was: %r" % s.share_files())
    each_call(command, step, restart=lambda: None)


@case
@desktop.long_case
def hung_share_start_with_the_last_document_there(program):
    def prepare(s):
        with open(os.path.join(s.p.config, "Tolvendi", "Tolvendi.ini"), "a", encoding="utf-8") as ini:
            ini.write("[Dateien]\n#1=%s\n" % s.old)
        s.p.args = ["lokal.txt"]
    start_over(program, "start with the last document there", prepare,
               lambda s: re.escape("Tolvendi - " + s.p.path("lokal.txt")))



@case
@desktop.long_case
def hung_share_a_file_there_on_the_command_line(program):
    def prepare(s):
        s.p.args = [s.old]
    start_over(program, "a file there on the command line", prepare, lambda s: r"Tolvendi.*",
               opened=lambda s: OPENS if (s.p.editor_text() or "").startswith("auf der Freigabe") else None)


@case
@desktop.long_case
def hung_share_settings_there_at_start_and_end(program):
    def prepare(s):
        s.p.args = [s.p.path("lokal.txt")]
    start_over(program, "the settings folder there at start and at end", prepare,
               lambda s: re.escape("Tolvendi - " + s.p.path("lokal.txt")), settings_there=True)


@case
@desktop.long_case
def hung_share_start_in_a_working_folder_there(program):
    def prepare(s):
        in_the_share(s)
    start_over(program, "start in a working folder there", prepare, lambda s: re.escape("Tolvendi - " + s.p.args[0]))


# -- the commands of a running program: one start for all calls

def menu_on_the_file_list(p, name, letter):
    """A right click on `name` in the panel's file list, then the menu's
    item with the access key `letter`."""
    item = p.wait_text(name, role=desktop.pyatspi.ROLE_LIST_ITEM)
    p.click_node(item)
    x, y = desktop.node_centre(item)
    before = set(p.windows())
    desktop.click(x, y, button=3)
    wait_for("the file list's menu", lambda: set(p.windows()) - before)
    key(letter)


def listed(p, name):
    return any(desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM and desktop.node_text(n) == name
               for n in p.nodes())


def back_to_a_document(p):
    """Whatever the command left: its boxes answered with Enter (No where
    it asks), its panels and dialogs closed with Esc, until an editor shows
    (a new document if none was open)."""
    for _ in range(6):
        said = box_shown(p)
        if said is not None and "?" in said:
            p.click_text("Nein")
        elif said is not None:
            key("Return")
        elif p.editor_text() is None:
            key("Escape")
        else:
            return
        p.handled()
    if p.editor_text() is None:
        key("alt+n")
    p.wait_editor_text(lambda t: True)


def within_one_start(program, command, prepare, act, done, whole=None, before=None, started=None,
                     fresh_each=False, after=None):
    """One start: for each call, the call held, the command, what the user
    sees, a key, the share answering again, nothing lost; then every call
    held, the command and BEENDEN. (With TOLVENDI_HUNG_PAIRS=all a failed
    call leaves a fresh start to the next; with `fresh_each` every call
    has a start of its own; `after` closes what the command leaves over
    the main window.)"""
    every = bool(os.environ.get("TOLVENDI_HUNG_PAIRS"))
    calls = list(pairs_of(command))
    failures = []
    s = None
    while True:
        if s is not None:
            s.p.stop()
        s = Sweep(program)
        prepare(s)
        with s.mounted() as share:
            s.p.start()
            s.p.main_window(r"Tolvendi.*")
            s.p.wait_editor_text(lambda t: True)
            if started:
                started(s)
            while calls:
                call = calls.pop(0)
                try:
                    if before:
                        before(s, call)
                    share.hold(call)
                    act(s, call)
                    s.answers()
                    got = seen(s.p, lambda: done(s, call), BOXES)
                    outcome_is(s, call, command, got)
                    if after:
                        after(s)
                    back_to_a_document(s.p)
                    s.p.type_at_caret("Q")
                    share.answer()
                    # The calls that waited end now, and what follows them.
                    settled(lambda: whole(s, call, got) if whole else s.whole("alt.txt", OLD))
                    if fresh_each:
                        break
                except desktop.Failed as failure:
                    failures.append("%s × %s: %s" % (command, call, failure))
                    print("  " + failures[-1], flush=True)
                    if not every:
                        raise
                    break
            if calls:
                # A fresh start, once the share has gone and freed what
                # waited on it.
                continue
            if not failures:
                # Every call of the table held at once, and BEENDEN once the
                # command is through.
                try:
                    if before:
                        before(s, "alle")
                    for call in PAIRS[command]:
                        share.hold(call)
                    act(s, "alle")
                    s.answers()
                    seen(s.p, lambda: done(s, "alle"), BOXES)
                    if after:
                        after(s)
                    back_to_a_document(s.p)
                    end_at_once(s.p, changed=True)
                    share.answer()
                    check(s.p.wait_end() == 0, "the program ended cleanly once the share answered")
                except desktop.Failed as failure:
                    failures.append("%s × every call and BEENDEN: %s" % (command, failure))
                    if not every:
                        raise
                break
        s.p.stop()
    if failures:
        raise desktop.Failed("; ".join(failures))


def in_the_share(s):
    """The program on the local file, its working folder the share."""
    s.p.args = [s.p.path("lokal.txt")]
    s.p.cwd = s.folder


def alt_o(s):
    """Alt+O: the open panel (the question about the changed document
    answered No)."""
    key("alt+o")

    def panel():
        said = box_shown(s.p)
        if said is not None and "?" in said:
            s.p.click_text("Nein")
            return False
        return s.p.editor_text() is None and said is None
    wait_for("the open panel", panel, timeout=PANEL_WITHIN)


def double_click(node):
    x, y = desktop.node_centre(node)
    desktop.move_mouse(x, y)
    desktop.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")


def open_panel(s, call):
    """The open panel on the folder of the document, the share."""
    alt_o(s)


@case
def hung_share_the_open_panel_there(program):
    within_one_start(program, "the open panel there", on_the_shared_file, open_panel,
                     lambda s, call: LISTED if listed(s.p, "alt.txt") else None)


def type_name(name):
    """Types `name` over what the panel's name box holds, then Enter."""
    key("ctrl+a")
    type_text(name)
    key("Return")


def open_by_name(s, call):
    alt_o(s)
    type_name(s.old)


def opened(s, call=None):
    return OPENS if s.p.titles() and any(t == "Tolvendi - " + s.old for t in s.p.titles()) \
        and (s.p.editor_text() or "").startswith("auf der Freigabe") else None


@case
def hung_share_open_a_file_there(program):
    within_one_start(program, "open", in_the_share, open_by_name, opened)


def save_as(s, call):
    type_text("X")
    key("alt+a")
    wait_for("the save-as panel", lambda: s.p.editor_text() is None, timeout=PANEL_WITHIN)
    type_name(os.path.join(s.folder, "neu-%s.txt" % call))


def saved_as(s, call):
    target = os.path.join(s.folder, "neu-%s.txt" % call)
    return SAVED if any(t == "Tolvendi - " + target for t in s.p.titles()) else None


def saved_as_whole(s, call, got):
    name = "neu-%s.txt" % call
    files = s.share_files()
    now = files.get(name)
    check((now is None and got != SAVED) or re.fullmatch(rb"[XQ]+" + re.escape(LOCAL), now or b""),
          "%s is %r" % (name, now))
    extra = sorted(n for n in files if n != "alt.txt" and not n.startswith("neu-"))
    check(not extra, "left on the share: %s" % extra)


@case
def hung_share_save_as_there(program):
    within_one_start(program, "save-as", in_the_share, save_as, saved_as, saved_as_whole)


# What the user typed into the document from the share, in front of its text.
TYPED = re.compile(rb"[XQ]*" + re.escape(OLD))


def save(s, call):
    type_text("X")
    key("alt+s")
    s.acted = time.monotonic()


def saved(s, call):
    """No box within the bound: the save is done."""
    return SAVED if time.monotonic() - s.acted > ANSWERS_WITHIN else None


def saved_whole(s, call, got):
    files = s.share_files()
    check(TYPED.fullmatch(files.get("alt.txt") or b""), "alt.txt is %r" % files.get("alt.txt"))
    check(got != SAVED or files["alt.txt"] != OLD, "the save wrote nothing")
    check(sorted(files) == ["alt.txt"], "left on the share: %s" % sorted(files))
    text = s.p.editor_text() or ""
    check(TYPED.fullmatch(re.sub(r"\r?\n", "\r\n", text).encode()) and "X" in text, "the editor holds %r" % text)


def on_the_shared_file(s):
    s.p.args = [s.old]


@contextlib.contextmanager
def opened_on_the_share(program):
    """The program started on the shared file, its text shown; yields the
    sweep and its share."""
    s = Sweep(program)
    on_the_shared_file(s)
    with s.mounted() as share:
        s.p.start()
        s.p.main_window(r"Tolvendi.*")
        s.p.wait_editor_text(lambda t: t.startswith("auf der Freigabe"))
        yield s, share


@case
def hung_share_save_a_file_there(program):
    within_one_start(program, "save", on_the_shared_file, save, saved, saved_whole)


@case
def hung_share_the_save_after_a_failed_one(program):
    """Alt+S with a call of the save held gives the not-ready box; once the
    share answers (a held rename then puts the file in place), the next
    Alt+S saves the document onto its own file without asking whether to
    replace it."""
    with opened_on_the_share(program) as (s, share):
        for call in ("write", "fsync", "rename"):
            share.hold(call)
            type_text("X")
            key("alt+s")
            box, said = s.p.message_box(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(re.search(BOXES[NOT_READY], said), "%s: the box says %r" % (call, said))
            key("Return")
            share.answer()
            settled(lambda: check(TYPED.fullmatch(s.share_files().get("alt.txt") or b"")
                                  and sorted(s.share_files()) == ["alt.txt"], "the share holds %r" % s.share_files()))
            s.p.type_at_caret("Q")
            key("alt+s")
            acted = time.monotonic()
            shown = wait_for("the save's end", lambda: box_shown(s.p) or (time.monotonic() - acted > ANSWERS_WITHIN),
                             timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(shown is True, "%s: the save after the failed one shows %r" % (call, shown))
            text = re.sub(r"\r?\n", "\r\n", s.p.editor_text() or "").encode()
            settled(lambda: check(s.share_files() == {"alt.txt": text}, "the share holds %r, the editor %r"
                                  % (s.share_files(), text)))
        end_at_once(s.p, changed=False)
        check(s.p.wait_end() == 0, "the program ended cleanly")
    s.p.stop()


# -- the open panel's file list menu, in the share

def panel_in_the_share(s, call):
    """The open panel on the folder of the document, the share (which
    answers)."""
    alt_o(s)
    s.p.wait_text("alt.txt", role=desktop.pyatspi.ROLE_LIST_ITEM)


def new_folder(s, call):
    menu_on_the_file_list(s.p, "alt.txt", "n")
    s.p.wait_text(match=r"^Bitte geben Sie den Ordnernamen an")
    type_name("ordner-" + call)


def folder_made(s, call):
    return MADE if s.p.find_node(match=r"^\s*ordner-%s$" % call, role=desktop.pyatspi.ROLE_LIST_ITEM) else None


def folder_whole(s, call, got):
    s.whole("alt.txt", OLD)
    made = os.path.isdir(os.path.join(s.folder, "ordner-" + call))
    check(made or got != MADE, "the folder shown is not there")


@case
def hung_share_new_folder_there(program):
    within_one_start(program, "new folder", on_the_shared_file, new_folder, folder_made, folder_whole,
                     before=panel_in_the_share, fresh_each=True)


def to_delete(s, call):
    with open(os.path.join(s.folder, "weg-%s.txt" % call), "wb") as handle:
        handle.write(b"weg")
    panel_in_the_share(s, call)


def delete(s, call):
    menu_on_the_file_list(s.p, "weg-%s.txt" % call, "l")
    box, said = s.p.message_box(timeout=ANSWERS_WITHIN + desktop.TIMEOUT)
    check("wirklich löschen?" in said, "the question: %r" % said)
    s.p.click_text("Ja")


def deleted(s, call):
    return DELETED if not listed(s.p, "weg-%s.txt" % call) else None


def deleted_whole(s, call, got):
    files = s.share_files()
    check(files.get("alt.txt") == OLD, "alt.txt is %r" % files.get("alt.txt"))
    check(files.get("weg-%s.txt" % call) in ((None,) if got == DELETED else (None, b"weg")),
          "the deleted file is %r" % files.get("weg-%s.txt" % call))


@case
def hung_share_delete_there(program):
    within_one_start(program, "delete", on_the_shared_file, delete, deleted, deleted_whole, before=to_delete)


def file_search(s, call):
    menu_on_the_file_list(s.p, "alt.txt", "s")
    s.p.wait_window_holding(match=r"^Such.?kriterium")
    key("Return")


def searched(s, call):
    return SEARCHED if s.p.find_node(match=r"^Suche abgeschlossen") else None


@case
def hung_share_file_search_there(program):
    within_one_start(program, "the file search there", on_the_shared_file, file_search, searched,
                     before=panel_in_the_share)


def properties(s, call):
    menu_on_the_file_list(s.p, "alt.txt", "e")


def properties_shown(s, call):
    if "Eigenschaften von alt.txt" not in s.p.titles():
        return None
    return PROPERTIES_NOT_READY if s.p.find_node(match=r"^Datenträger nicht bereit$") else PROPERTIES


@case
def hung_share_properties_there(program):
    within_one_start(program, "the properties", on_the_shared_file, properties, properties_shown,
                     before=panel_in_the_share)


OPTIONS = "Sound Effekte"  # a check box of the options dialog


def home_in_the_share(s):
    """The program on the local file, its home folder (where the PDF file
    printer writes print.pdf) the share."""
    in_the_share(s)
    s.p.env.update({"HOME": s.folder, "XDG_CACHE_HOME": os.path.join(s.p.folder, "cache"),
                    "XDG_DATA_HOME": os.path.join(s.p.folder, "data")})


def options_dialog(s):
    """The options dialog, opened through the editor's menu."""
    before = set(s.p.windows())
    desktop.click(120, 700, button=3)
    wait_for("the menu", lambda: set(s.p.windows()) - before)
    key("e")
    s.p.wait_window_holding(OPTIONS)


def pdf_printer(s):
    """The PDF file printer chosen in the printer setup of the options."""
    options_dialog(s)
    desktop.choose_pdf_printer(s.p, OPTIONS)


def print_there(s, call):
    s.before_print = set(s.p.windows())
    key("alt+p")
    box, said = s.p.message_box()
    check(said == "Dokument jetzt drucken?", "the question: %r" % said)
    key("Return")  # Ja
    s.acted = time.monotonic()


def printed(s, call):
    """No box within the bound after the print notice went: the print is
    done. The job's length is the machine's; a call held in it ends it
    with a box once the call's limit is past."""
    if set(s.p.windows()) - s.before_print:
        s.acted = time.monotonic()
    return PRINTED if time.monotonic() - s.acted > ANSWERS_WITHIN else None


def printed_whole(s, call, got):
    files = s.share_files()
    pdf = files.get("print.pdf")
    check(pdf is None or (pdf.startswith(b"%PDF") and pdf.rstrip().endswith(b"%%EOF")),
          "print.pdf is not whole: %r" % (pdf[-40:] if pdf else pdf))
    check(files.get("alt.txt") == OLD, "alt.txt is %r" % files.get("alt.txt"))
    extra = sorted(set(files) - {"alt.txt", "print.pdf"})
    check(not extra, "left on the share: %s" % extra)


@case
def hung_share_print_to_a_pdf_file_there(program):
    # No key before the call is held: the first key into a text box reads
    # nothing from the home folder.
    within_one_start(program, "print to a PDF file there", home_in_the_share, print_there, printed, printed_whole,
                     started=pdf_printer)


def table(**seen_by_call):
    """{call: what the user sees} from call=... keywords."""
    return dict(seen_by_call)


# Each command with the calls whose stop it survives, and what the user
# sees then. A call left out does not hold yet (see the closing note).
PAIRS = {
    "start with the last document there": {call: STARTS for call in CALLS},
    "start in a working folder there": {call: STARTS for call in CALLS},
    # The file is loaded before a folder is listed.
    "a file there on the command line": table(
        lookup=OPEN_FAILS, getattr=OPEN_FAILS, open=OPEN_FAILS, read=OPEN_FAILS, readdir=OPENS, create=OPENS,
        write=OPENS, fsync=OPENS, rename=OPENS, unlink=OPENS, mkdir=OPENS, statfs=OPENS),
    # Settings that do not answer at the start are the defaults, without
    # the first start's greeting.
    "the settings folder there at start and at end": {call: STARTS for call in CALLS},
    # A listing that does not answer leaves the list as it was.
    "the open panel there": {call: LISTED for call in CALLS},
    "open": table(
        lookup=OPEN_FAILS, getattr=OPEN_FAILS, open=OPEN_FAILS, read=OPEN_FAILS, readdir=OPENS, create=OPENS,
        write=OPENS, fsync=OPENS, rename=OPENS, unlink=OPENS, mkdir=OPENS, statfs=OPENS),
    "save-as": table(
        lookup=SAVE_FAILS, getattr=SAVED, open=SAVED, read=SAVED, readdir=SAVED, create=SAVE_FAILS,
        write=SAVE_FAILS, fsync=SAVE_FAILS, rename=SAVE_FAILS, unlink=SAVED, mkdir=SAVED, statfs=SAVED),
    "save": table(
        lookup=NOT_READY, getattr=NOT_READY, open=NOT_READY, read=SAVED, readdir=SAVED, create=NOT_READY,
        write=NOT_READY, fsync=NOT_READY, rename=NOT_READY, unlink=SAVED, mkdir=SAVED, statfs=SAVED),
    # A listing that does not answer after the change is the command's
    # failure: the user cannot see whether the change took place.
    "new folder": table(
        lookup=NOT_READY, getattr=NOT_READY, open=MADE, read=MADE, readdir=NOT_READY, create=MADE, write=MADE,
        fsync=MADE, rename=MADE, unlink=MADE, mkdir=NOT_READY, statfs=MADE),
    "delete": table(
        lookup=NOT_READY, getattr=NOT_READY, open=DELETED, read=DELETED, readdir=NOT_READY, create=DELETED,
        write=DELETED, fsync=DELETED, rename=DELETED, unlink=NOT_READY, mkdir=DELETED, statfs=DELETED),
    "the file search there": {call: SEARCHED for call in CALLS},
    "the properties": table(
        lookup=PROPERTIES_NOT_READY, getattr=PROPERTIES_NOT_READY, open=PROPERTIES, read=PROPERTIES,
        readdir=PROPERTIES, create=PROPERTIES, write=PROPERTIES, fsync=PROPERTIES, rename=PROPERTIES, unlink=PROPERTIES, mkdir=PROPERTIES, statfs=PROPERTIES),
    # The open held is the rename's look at the PDF an earlier call left.
    "print to a PDF file there": table(
        lookup=SAVE_FAILS, getattr=PRINTED, open=SAVE_FAILS, read=PRINTED, readdir=PRINTED, create=SAVE_FAILS,
        write=SAVE_FAILS, fsync=SAVE_FAILS, rename=SAVE_FAILS, unlink=PRINTED, mkdir=PRINTED, statfs=PRINTED),
}
