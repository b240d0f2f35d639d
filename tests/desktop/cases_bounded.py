"""The window's calls to the file system each wait a bounded time: a share
that stops answering in the middle of the start or of a save, and one that
answers slowly but steadily."""

import contextlib
import os
import re
import time

import desktop
import hungmount
from desktop import Program, case, check, key, type_text, wait_for

STILL = {"Optionen": {"GeneralAni": "0", "CloseAni": "0"}}
# What the program waits for one call at most, and what it may take on a
# busy machine beyond that before the window answers.
ANSWERS_WITHIN = 2 + 8


@contextlib.contextmanager
def share(folder, **how):
    """`folder` as hungmount.Share with `how`; it goes when the block ends."""
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise desktop.Skipped("no /dev/fuse this user may open")
    try:
        mounted = hungmount.Share(folder, **how)
    except RuntimeError as failure:
        raise desktop.Failed(str(failure))
    try:
        yield mounted
    finally:
        mounted.end(desktop.TIMEOUT)


def answers_keys(p, title, letters):
    """The main window with `title` is up and a key typed reaches its editor."""
    p.main_window(title, timeout=ANSWERS_WITHIN + desktop.TIMEOUT)
    before = p.editor_text() or ""
    type_text(letters)
    p.wait_editor_text(lambda t: t is not None and t.startswith(letters) and len(t) == len(before) + len(letters))


def end_at_once(p, question=False):
    """BEENDEN (Alt+B) takes the windows off the screen; a question about
    changes is answered No."""
    key("alt+b")
    if question:
        box, said = p.message_box()
        check("wurde geändert" in said, "the exit asks about the change: %r" % said)
        p.click_text("Nein")
    wait_for("the windows to leave the screen", lambda: not p.windows())


@case
def start_while_the_last_documents_folder_does_not_answer(program):
    # The last document lies on a share whose listings never return: the
    # start's clean-up beside it gives up, and the window comes for the
    # local file on the command line.
    p = Program(program, settings=STILL)
    folder = os.path.join(p.folder, "nas")
    os.makedirs(folder)
    with open(os.path.join(folder, "letzte.txt"), "wb") as handle:
        handle.write(b"auf der Freigabe\n")
    with open(os.path.join(p.config, "Tolvendi", "Tolvendi.ini"), "a", encoding="utf-8") as ini:
        ini.write("[Dateien]\n#1=%s\n" % os.path.join(folder, "letzte.txt"))
    p.write("lokal.txt", b"lokal\n")
    p.args = ["lokal.txt"]
    with share(folder, holds=[("readdir", None)]) as mounted:
        p.start()
        answers_keys(p, re.escape("Tolvendi - " + p.path("lokal.txt")), "x")
        check(mounted.held() > 0, "the share holds the start's listing")
        end_at_once(p, question=True)
    check(p.wait_end() == 0, "the program ended cleanly")


SAVE_CALLS = ["create", "write", "fsync", "rename"]


@case
def save_as_onto_a_share_that_stops_answering(program):
    for call in SAVE_CALLS:
        p = Program(program, settings=STILL)
        folder = os.path.join(p.folder, "freigabe")
        os.makedirs(folder)
        with open(os.path.join(folder, "neu.txt"), "wb") as handle:
            handle.write(b"alter Inhalt\n")
        p.write("lokal.txt", b"lokal\n")
        p.args = ["lokal.txt"]
        target = os.path.join(folder, "neu.txt")
        try:
            with share(folder) as mounted:
                p.start()
                answers_keys(p, re.escape("Tolvendi - " + p.path("lokal.txt")), "X")
                mounted.hold(call)
                key("alt+a")
                desktop.wait_for("the save-as panel", lambda: p.editor_text() is None)
                key("ctrl+a")
                type_text(target)
                key("Return")
                box, said = p.message_box()
                if "ersetzen?" in said:
                    p.click_text("Ja")
                    box, said = p.message_box(timeout=ANSWERS_WITHIN + desktop.TIMEOUT)
                # Only a rename given up may still put the file in place.
                may_land = r"\s+Die Datei kann noch gespeichert werden, sobald er wieder antwortet\." \
                    if call == "rename" else ""
                check(re.fullmatch(re.escape(target) + r"\s+Fehler beim Speichern der Datei\.\s+"
                                   r"Datenträger nicht bereit\.\s+Der Datenträger hat nicht geantwortet\."
                                   + may_land, said),
                      "the save failure's box: %r" % said)
                check(mounted.held() > 0, "the share holds the save's %s" % call)
                key("Return")
                key("Escape")
                p.wait_editor_text(lambda t: t.startswith("Xlokal"))
                end_at_once(p, question=True)
                check(p.running(), "the program waits for the hung call, off the screen")
                mounted.answer()
                check(p.wait_end() == 0, "the program ended cleanly once the share answered")
                left = sorted(os.listdir(folder))
                check(left == ["neu.txt"], "no temporary is left: %r" % left)
                now = desktop.file_bytes(target)
                check(now in (b"alter Inhalt\n", b"Xlokal\n"), "the file old or new and whole: %r" % now)
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (call, failure))


@case
def a_file_on_a_steadily_slow_share_opens_whole(program):
    # About 150 KB at 60 KB/s: some two and a half seconds, more than the
    # limit of one call, in many calls that each come back in time.
    data = b"".join(b"Zeile %05d auf einer langsamen Leitung\n" % k for k in range(4000))
    p = Program(program, settings=STILL)
    folder = os.path.join(p.folder, "mobil")
    os.makedirs(folder)
    with open(os.path.join(folder, "daten.txt"), "wb") as handle:
        handle.write(data)
    p.cwd = folder
    p.args = ["daten.txt"]
    with share(folder, slow={"daten.txt": 60000}):
        began = time.monotonic()
        p.start()
        p.main_window(re.escape("Tolvendi - " + os.path.join(folder, "daten.txt")), timeout=6 * desktop.TIMEOUT)
        # The tree gives the text with CR LF line breaks.
        whole = data.decode().replace("\n", "\r\n")
        wait_for("the whole file in the editor", lambda: p.editor_text() == whole, timeout=6 * desktop.TIMEOUT)
        took = time.monotonic() - began
        check(took > 2, "the file came slowly (%.1f s)" % took)
        end_at_once(p)
    check(p.wait_end() == 0, "the program ended cleanly")


@case
@desktop.long_case
def a_save_onto_a_steadily_slow_share_ends_whole(program):
    # 20 MB taken at 0.4 MB/s: some fifty seconds, in calls that each come
    # back well within the limit of one, where one of 1 MiB takes 2.6 s.
    rate = 400000
    line = b"Zeile %07d auf einer langsamen Leitung nach oben\r\n"
    data = b"".join(line % k for k in range(20 * 1000 * 1000 // len(line % 0) + 1))
    p = Program(program, settings=STILL)
    folder = os.path.join(p.folder, "uplink")
    os.makedirs(folder)
    path = os.path.join(folder, "daten.txt")
    with open(path, "wb") as handle:
        handle.write(data)
    p.cwd = folder
    p.args = ["daten.txt"]
    with share(folder, slow_writes={"*": rate}):
        p.start()
        p.main_window(re.escape("Tolvendi - " + path), timeout=ANSWERS_WITHIN + desktop.TIMEOUT)
        editor = wait_for("the editor", p.editor)
        wait_for("the whole file in the editor", lambda: editor.queryText().characterCount >= len(data) - 1,
                 timeout=3 * desktop.TIMEOUT)
        key("ctrl+Home")
        wait_for("the caret at the start", lambda: editor.queryText().caretOffset == 0)
        type_text("X")
        wait_for("the key taken", lambda: editor.queryText().caretOffset == 1)
        key("alt+s")
        began = time.monotonic()

        def temporaries():
            return [name for name in os.listdir(folder) if name != "daten.txt"]
        wait_for("the save begun", lambda: temporaries() or os.path.getsize(path) != len(data),
                 timeout=ANSWERS_WITHIN + desktop.TIMEOUT)
        # Written at the share's rate, with the deadline of a save at half of it.
        wait_for("the file saved", lambda: os.path.getsize(path) == len(data) + 1 and not temporaries(),
                 timeout=2 * len(data) / rate + desktop.TIMEOUT)
        took = time.monotonic() - began
        check(took > len(data) / rate * 0.9, "the file went at the share's rate (%.0f s)" % took)
        check(desktop.file_bytes(path) == b"X" + data, "the file holds the document whole")
        check(sorted(os.listdir(folder)) == ["daten.txt"], "no temporary is left: %r" % os.listdir(folder))
        check(not any(desktop.role_of(n) == desktop.pyatspi.ROLE_ALERT for n in p.nodes()), "no box shows")
        # Saved: BEENDEN asks nothing.
        end_at_once(p)
    check(p.wait_end() == 0, "the program ended cleanly")
