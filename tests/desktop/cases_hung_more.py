"""More commands over a share that stops answering one call (see
cases_hung.py, whose sweep and table these join): a recent file there,
encode and save there, the wave-file chooser and a sound pack there, the
file-info label of a document from there, and the system information's
drive report with the working folder there."""

import os
import signal
import re
import subprocess
import sys
import time

import desktop
from cases_hung import (ANSWERS_WITHIN, BOXES, CALLS, NOT_READY, OLD, OPEN_FAILS, OPENS, PAIRS, PANEL_WITHIN,
                        PROPERTIES, PROPERTIES_NOT_READY, SAVED, alt_o, box_shown, each_call, end_at_once, in_the_share,
                        on_the_shared_file, opened, opened_on_the_share, outcome_is, seen, settled, table,
                        within_one_start)
from desktop import check, key, type_text, wait_for

case = desktop.case

# What the user sees
CHOOSER_LISTS = "the wave-file chooser lists the share"
PACK_SET = "the sound pack is set up"
PACK_MISSING = "the box: the sound pack was not found there"
PACK_NOT_ANSWERED = "the box: the folder's drive did not answer"
NOTHING = "nothing shows (as for a file that is not there)"

BOXES.update({
    PACK_SET: r"^Sound Pack erfolgreich eingerichtet",
    PACK_MISSING: r"^Das Sound Pack wurde im von ihnen angegebenen Verzeichnis",
    PACK_NOT_ANSWERED: r"\nDer Datenträger hat nicht geantwortet\.$",
})

OPTIONS = "Sound Effekte"     # a check box of the options dialog
SOUNDS = "Ereignis:"          # a label of the sound dialog
CHOOSER = r"^Sounddatei für "  # the wave-file chooser's heading
PASSWORD = "Tür7"
ENCODED = desktop.encoded_document(OLD, PASSWORD.encode("cp1252"))


def settings_with(s, section, line):
    """Adds `line` to `section` of the settings file the program starts with."""
    path = os.path.join(s.p.config, "Tolvendi", "Tolvendi.ini")
    with open(path, encoding="utf-8") as ini:
        text = ini.read()
    header = "[%s]\n" % section
    text = text.replace(header, header + line + "\n", 1) if header in text else text + header + line + "\n"
    with open(path, "w", encoding="utf-8") as ini:
        ini.write(text)


def left_as_it_was(s, call, got):
    """The share holds what it held before the command, and no more."""
    check(s.share_files() == s.before, "the share is %r, not %r" % (s.share_files(), s.before))


def close_dialogs(s):
    """Esc until the main window alone is shown (a box with Retry is
    cancelled)."""
    for _ in range(8):
        if len(s.p.windows()) <= 1:
            return
        key("Escape")
        s.p.handled()
        time.sleep(0.2)
    check(len(s.p.windows()) <= 1, "windows left over the main one: %r" % s.p.titles())


# -- a recent file: the right button on the open panel's OK shows them

def recent_there(s):
    """The program on the local file; the file on the share the first
    recent file."""
    s.p.args = [s.p.path("lokal.txt")]
    settings_with(s, "Dateien", "#1=" + s.old)


def open_recent(s, call):
    alt_o(s)
    ok = wait_for("the open panel's OK", lambda: s.p.find_node("OK", role=desktop.pyatspi.ROLE_PUSH_BUTTON)
                  or s.p.find_node("OK"))
    x, y = desktop.node_centre(ok)
    before = set(s.p.windows())
    desktop.click(x, y, button=3)
    wait_for("the recent files", lambda: set(s.p.windows()) - before)
    # Each open puts its file first: the entry's number is the settings'.
    entry = wait_for("the file there among the recent files", lambda: next(
        (k for k in "123456" if s.p.setting("Dateien", "#" + k) == s.old), None))
    key(entry)


@case
def hung_share_a_recent_file_there(program):
    within_one_start(program, "a recent file there", recent_there, open_recent, opened, after=close_dialogs)


# -- encode and save: the encoded document saved onto the share

def encode_and_save(program):
    """For each call a start of its own on the file there: the call held,
    the document encoded and Alt+S; then what the user sees, Alt+K reaching
    the window (the document decoded again and a key typed into it), the
    share answering, the file old or encoded and whole, and BEENDEN."""
    command = "encode and save"
    encode_text = r"^Sie können den aktuellen Inhalt des Editorfeldes"
    decode_text = r"^Der aktuelle Inhalt des Editorfeldes ist verschlüsselt"

    def with_keys(p, match):
        dialog = p.wait_window_holding(match=match, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
        wait_for("the encoding dialog to take the keys", lambda: p.is_active(dialog))

    def step(calls):
        with opened_on_the_share(program) as (s, share):
            for call in calls:
                share.hold(call)
            key("alt+k")
            with_keys(s.p, encode_text)
            type_text(PASSWORD)
            key("Tab")
            type_text(PASSWORD)
            key("Return")
            s.p.wait_no_window_holding(match=encode_text)
            key("alt+s")
            acted = time.monotonic()
            s.answers()
            got = seen(s.p, lambda: SAVED if time.monotonic() - acted > ANSWERS_WITHIN else None, BOXES)
            if len(calls) == 1:
                outcome_is(s, calls[0], command, got)
            while box_shown(s.p) is not None:
                key("Return")
                s.p.handled()
            # The locked document takes Alt+K: decoded, it takes letters.
            key("alt+k")
            with_keys(s.p, decode_text)
            type_text(PASSWORD)
            key("Return")
            s.p.wait_no_window_holding(match=decode_text)
            s.p.wait_editor_text(lambda t: t.startswith("auf der Freigabe"))
            s.p.type_at_caret("Q")
            if len(calls) > 1:
                end_at_once(s.p, changed=True)
            share.answer()

            def whole():
                files = s.share_files()
                now = files.get("alt.txt") or b""
                check(now in (OLD, ENCODED) and (got != SAVED or now != OLD), "alt.txt is %r" % now[:40])
                check(sorted(files) == ["alt.txt"], "left on the share: %s" % sorted(files))
            settled(whole)
            if len(calls) == 1:
                end_at_once(s.p, changed=True)
            check(s.p.wait_end() == 0, "the program ended cleanly once the share answered")

    each_call(command, lambda call: step([call]), restart=lambda: None)
    if not os.environ.get("TOLVENDI_HUNG_PAIRS"):
        try:
            step(list(PAIRS[command]))
        except desktop.Failed as failure:
            raise desktop.Failed("%s × every call and BEENDEN: %s" % (command, failure))


@case
@desktop.long_case
def hung_share_encode_and_save_there(program):
    encode_and_save(program)


# -- the sound dialog: the wave-file chooser and a sound pack on the share

def sounds_there(s):
    """The program on the local file with sounds on; on the share a wave
    file and a sound pack's list naming it."""
    in_the_share(s)
    settings_with(s, "Optionen", "Sounds=1")
    with open(os.path.join(s.folder, "klang.wav"), "wb") as handle:
        handle.write(b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                     b"\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00")
    with open(os.path.join(s.folder, "SPack.lst"), "wb") as handle:
        handle.write(b"[Dateien]\r\nStart=klang.wav\r\n")


def sound_dialog(s, call):
    """The sound dialog over the options dialog (the share answers), its
    file box naming the wave file on the share."""
    s.before = s.share_files()
    before = set(s.p.windows())
    desktop.click(120, 700, button=3)
    wait_for("the menu", lambda: set(s.p.windows()) - before)
    key("e")
    s.p.wait_window_holding(OPTIONS)
    s.p.click_text("Sounds ändern")
    top = s.p.wait_window_holding(SOUNDS)
    box = wait_for("the sound dialog's file box", lambda: next(
        (n for n in desktop.walk(top, shown_only=True) if desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT), None))
    s.p.click_node(box)
    key("ctrl+a")
    type_text(os.path.join(s.folder, "klang.wav"))


def browse(s, call):
    s.p.click_text("Durchsuchen")


def chooser_lists(s, call):
    top = s.p.window_holding(match=CHOOSER)
    return CHOOSER_LISTS if top is not None and any(
        desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM and desktop.node_text(n) == "klang.wav"
        for n in desktop.walk(top, shown_only=True)) else None


@case
def hung_share_the_wave_file_chooser_there(program):
    within_one_start(program, "the wave-file chooser there", sounds_there, browse, chooser_lists,
                     left_as_it_was, before=sound_dialog, after=close_dialogs)


def sound_pack(s, call):
    s.p.click_text("Sound Pack...")
    box, said = s.p.message_box()
    check("Sound Pack jetzt einrichten?" in said, "the question: %r" % said)
    key("Return")  # Ja: the pack is not beside the program, the folder chooser asks
    wait_for("the folder chooser", lambda: re.match(r"^Das Sound Pack wurde nicht",
                                                    desktop.window_title(desktop.active_window() or 0)))
    key("ctrl+a")
    type_text(s.folder)
    key("Return")


@case
def hung_share_a_sound_pack_there(program):
    within_one_start(program, "a sound pack there", sounds_there, sound_pack, lambda s, call: None,
                     left_as_it_was, before=sound_dialog, after=close_dialogs)


# -- the file-info label: a click shows the document's file's properties

def click_file_info(s, call):
    label = wait_for("the file-info label", lambda: s.p.find_node(match=r"^Dateiname:"))
    s.p.click_node(label)
    s.acted = time.monotonic()


def facts_shown(s, call):
    if "Eigenschaften von alt.txt" in s.p.titles():
        return PROPERTIES_NOT_READY if s.p.find_node(match=r"^Datenträger nicht bereit$") else PROPERTIES
    return NOTHING if time.monotonic() - s.acted > ANSWERS_WITHIN else None


@case
def hung_share_the_file_info_label_there(program):
    within_one_start(program, "the file-info label", on_the_shared_file, click_file_info, facts_shown,
                     after=close_dialogs)


# -- the system information's details, its working folder on the share:
# the report lists the drives, the share among them

SYSINFO = "Betriebssystem"    # a frame of the system information window
SYSINFO_SHOWS = "the report lists the drives"


def system_information(s, call):
    key("alt+y")
    s.p.activate(SYSINFO)
    s.p.click_text("Details")


def system_information_shown(s, call):
    return SYSINFO_SHOWS if any("Laufwerkstyp" in desktop.box_text(n) for n in s.p.nodes()
                                if desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT) else None


@case
def hung_share_system_information_beside_it(program):
    within_one_start(program, "the system information", in_the_share, system_information,
                     system_information_shown, after=close_dialogs)


# Each command with the calls whose stop it survives, and what the user
# sees then.
PAIRS.update({
    # A listing that does not answer: the file opens; the panel's lists,
    # pointed at its folder out of view, pass over it without a box.
    "a recent file there": table(
        lookup=OPEN_FAILS, getattr=OPEN_FAILS, open=OPEN_FAILS, read=OPEN_FAILS, readdir=OPENS, create=OPENS,
        write=OPENS, fsync=OPENS, rename=OPENS, unlink=OPENS, mkdir=OPENS, statfs=OPENS),
    "encode and save": table(
        lookup=NOT_READY, getattr=NOT_READY, open=NOT_READY, read=SAVED, readdir=SAVED, create=NOT_READY,
        write=NOT_READY, fsync=NOT_READY, rename=NOT_READY, unlink=SAVED, mkdir=SAVED, statfs=SAVED),
    # The chooser's folder list gives its Retry/Cancel box.
    "the wave-file chooser there": dict({call: CHOOSER_LISTS for call in CALLS}, getattr=NOT_READY,
                                        readdir=NOT_READY),
    # A list that cannot be read within the limit is missing.
    "a sound pack there": dict({call: PACK_SET for call in CALLS}, lookup=PACK_NOT_ANSWERED,
                               getattr=PACK_NOT_ANSWERED, open=PACK_NOT_ANSWERED, read=PACK_NOT_ANSWERED,
                               statfs=PACK_NOT_ANSWERED),
    # A file that cannot be looked at shows nothing, as the click passes
    # every failure over.
    "the file-info label": dict({call: PROPERTIES for call in CALLS}, lookup=PROPERTIES_NOT_READY,
                                getattr=PROPERTIES_NOT_READY),
    "the system information": {call: SYSINFO_SHOWS for call in CALLS},
})


def drop_onto_the_editor(s, window, text):
    """Another program's text dragged onto the editor's first line and
    dropped (dndsource.py): "taken", "refused" or "silent"."""
    node = wait_for("the editor", s.p.editor)
    extents = node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    here = os.path.dirname(os.path.abspath(__file__))
    done = subprocess.run([sys.executable, os.path.join(here, "dndsource.py"), str(window), str(extents.x + 4),
                           str(extents.y + 4), text], capture_output=True, text=True, timeout=desktop.TIMEOUT)
    check(done.returncode == 0, "the drag source failed: %s" % done.stderr.strip())
    return done.stdout.strip()


@case
def hung_share_a_drop_while_the_save_waits(program):
    """Text dragged from another program onto the editor while Alt+S waits
    on the share: the window stays painted, yet the drop is refused (taken,
    it would change the text under the save, which then would count the
    dropped text as saved); the save writes the editor's text, and once it
    is done the same drop lands."""
    with opened_on_the_share(program) as (s, share):
        window = s.p.main_window()
        typed = s.p.type_at_caret("X")
        share.hold("write")
        key("alt+s")
        wait_for("the save to wait on the share", lambda: share.held() > 0)
        during = drop_onto_the_editor(s, window, "FREMD")
        share.answer()
        check(during == "refused", "a drop while the save waits: %s" % during)
        said = seen(s.p, lambda: SAVED if s.share_files().get("alt.txt") != OLD else None, BOXES)
        text = s.p.editor_text() or ""
        check(text == typed, "the editor holds %r, not %r" % (text, typed))
        if said == SAVED:
            written = s.share_files().get("alt.txt") or b""
            check(written == re.sub(r"\r?\n", "\r\n", typed).encode(), "the file holds %r" % written)
        else:
            # The limit passed before the drop came (a busy machine): the
            # save's box, answered.
            check(said == NOT_READY, "after the save: %s" % said)
            key("Return")
            wait_for("the box to go", lambda: box_shown(s.p) is None)
        check(drop_onto_the_editor(s, window, "FREMD") == "taken", "the drop after the save was not taken")
        s.p.wait_editor_text(lambda t: "FREMD" in t)


def _end_by(how):
    return lambda s, window: (desktop.run("wmctrl", "-i", "-c", str(window)) if how == "close"
                              else s.p.process.send_signal(getattr(signal, how)))


# What an assistive tool hears of a call refused while the program waits.
REFUSED = "The program is busy"


def _assistive(change):
    def fire(s, window):
        # A case whose wait is short finds the editor before it.
        editor = getattr(s, "editor", None) or s.p.editor()
        check(editor is not None, "no editor in the tree while the save waits")
        try:
            answered = "answered %r" % change(editor.queryEditableText())
        except Exception as failure:
            answered = "refused" if REFUSED in str(failure) else "failed: %s" % failure
        # Sent as a wait ends, the edit may come after it and act.
        late = getattr(s, "maybe_after_the_wait", False)
        check(answered == "refused" or (late and answered.startswith("answered")),
              "the tool's edit in the wait: %s" % answered)
    return fire


# What can reach the program while a save waits on its share, and what the
# editor then holds beside the text the save began with: None for an end.
WHILE_A_SAVE_WAITS = {
    "an assistive tool's insert": (_assistive(lambda e: e.insertText(0, "FREMD", 5)), lambda t: t),
    "an assistive tool's delete": (_assistive(lambda e: e.deleteText(0, 3)), lambda t: t),
    "a key": (lambda s, window: type_text("Q"), lambda t: t + "Q"),
    "SIGTERM": (_end_by("SIGTERM"), None),
    "SIGHUP": (_end_by("SIGHUP"), None),
    "SIGINT": (_end_by("SIGINT"), None),
    "the window manager's close": (_end_by("close"), None),
}


@case
def hung_share_what_arrives_while_the_save_waits(program):
    """Alt+S with the share's write held, and during the wait one thing a
    person, an assistive tool or the system sends. The program never ends
    inside the save and never edits under it: once the share answers, the
    file holds the text the save began with (or stays old, when the limit
    passed first on a busy machine), an edit refused leaves the editor as it
    was, a key typed meanwhile lands after the save, Alt+B asks only when
    the editor differs from the file, and no temporary is left."""
    for what, (fire, after) in WHILE_A_SAVE_WAITS.items():
        with opened_on_the_share(program) as (s, share):
            window = s.p.main_window()
            # The caret at the end: a key typed later lands there.
            key("ctrl+End")
            typed = s.p.type_at_caret("X")
            share.hold("write")
            key("alt+s")
            wait_for("the save to wait on the share", lambda: share.held() > 0)
            fire(s, window)
            time.sleep(0.3)
            inside = not s.p.running()
            share.answer()
            check(not inside, "%s: the program ended inside the save" % what)
            written = re.sub(r"\r?\n", "\r\n", typed).encode()
            if after is None:
                s.p.wait_end(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
                s.whole("alt.txt", written, OLD)
                continue
            said = seen(s.p, lambda: SAVED if s.share_files().get("alt.txt") != OLD else None, BOXES)
            if said != SAVED:
                check(said == NOT_READY, "%s: after the save: %s" % (what, said))
                key("Return")
                wait_for("the box to go", lambda: box_shown(s.p) is None)
            expected = after(typed)
            s.p.wait_editor_text(lambda t: t == expected)
            s.whole("alt.txt", written if said == SAVED else OLD)
            key("alt+b")
            if s.share_files().get("alt.txt") != re.sub(r"\r?\n", "\r\n", expected).encode():
                box, question = s.p.message_box()
                check("wurde geändert" in question, "%s: Alt+B asks %r" % (what, question))
                s.p.click_text("Nein")
            s.p.wait_end()
            s.whole("alt.txt", written if said == SAVED else OLD)


@case
def hung_share_an_end_while_the_save_as_waits(program):
    """An end signal or the window manager's close while the save-as panel's
    save waits on the share: the program does not end inside it; once the
    share answers, the new file holds the typed text (or is not there, when
    the limit passed first), no temporary is left, and the program ends."""
    for how in ("SIGTERM", "SIGHUP", "SIGINT", "close"):
        with opened_on_the_share(program) as (s, share):
            window = s.p.main_window()
            key("ctrl+End")
            typed = s.p.type_at_caret("X")
            key("alt+a")
            wait_for("the save-as panel", lambda: s.p.editor_text() is None, timeout=PANEL_WITHIN)
            share.hold("write")
            key("ctrl+a")
            type_text(os.path.join(s.folder, "neu.txt"))
            key("Return")
            wait_for("the save to wait on the share", lambda: share.held() > 0)
            _end_by(how)(s, window)
            time.sleep(0.3)
            inside = not s.p.running()
            share.answer()
            check(not inside, "%s: the program ended inside the save" % how)
            s.p.wait_end(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            files = s.share_files()
            check(files.get("neu.txt") in (re.sub(r"\r?\n", "\r\n", typed).encode(), None),
                  "%s: neu.txt is %r" % (how, files.get("neu.txt")))
            check(sorted(set(files) - {"alt.txt", "neu.txt"}) == [], "%s: left on the share: %s" % (how, sorted(files)))
            check(files.get("alt.txt") == OLD, "%s: alt.txt is %r" % (how, files.get("alt.txt")))


class StatusNotifierHost:
    """A desktop that draws the tray's icons and menus itself, for one case."""

    def __enter__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "snihost.py")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        check(self.process.stdout.readline().strip() == "ready", "the stand-in owns the watcher's name")
        return self

    def _say(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def items(self):
        return int(self._say("items"))

    def click(self, label):
        return self._say("click " + label)

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.terminate()
        self.process.wait(desktop.TIMEOUT)


@case
def hung_share_the_trays_exit_while_the_save_waits(program):
    """Beenden in the tray's menu drawn by the desktop (it comes over the
    session bus) while Alt+S waits on the share: nothing is asked and
    nothing ends inside the save; once the share answers, the save finishes
    and the exit follows without a question, the file whole."""
    with StatusNotifierHost() as host, opened_on_the_share(program) as (s, share):
        wait_for("the tray's icon to register with the desktop", lambda: host.items() > 0)
        s.p.main_window()
        key("ctrl+End")
        typed = s.p.type_at_caret("X")
        share.hold("write")
        key("alt+s")
        wait_for("the save to wait on the share", lambda: share.held() > 0)
        check(host.click("Beenden") == "clicked", "the tray's menu has no Beenden")
        time.sleep(0.5)
        inside = not s.p.running()
        asked = box_shown(s.p)
        share.answer()
        check(not inside, "the program ended inside the save")
        check(asked is None, "a box inside the save: %r" % asked)
        written = re.sub(r"\r?\n", "\r\n", typed).encode()

        def ended():
            if not s.p.running():
                return True
            said = box_shown(s.p)
            # The limit passed first on a busy machine: the save's box, then
            # the exit's question about the unsaved text.
            if said is not None and re.search(BOXES[NOT_READY], said):
                key("Return")
            elif said is not None and "wurde geändert" in said:
                s.p.click_text("Nein")
            return False
        wait_for("the program's end", ended, timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
        s.whole("alt.txt", written, OLD)
