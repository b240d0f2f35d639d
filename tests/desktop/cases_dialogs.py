"""The dialogs' keys: each dialog's Alt keys, Esc and Enter, through real
key presses. Where a dialog opens from another, the case clicks it first,
as a person would, so that it has the keyboard."""

import os
import re
import struct

import desktop
from desktop import check, key, type_text, wait_for

case = desktop.case

SYSINFO = "Betriebssystem"
ABOUT = r"^Version 1\.42 "
OPTIONS = "Sound Effekte"
OPTIONS_LABEL = r"^Für die Textfenster"   # labels to click to give a window the keys
ABOUT_LABEL = r"^Vielen Dank"
SOUNDS = "Ereignis:"
CHOOSER = r"^Sounddatei für "
FONT = "Font für das Editorfeld:"
ENCODE = "Paßwort:"
FIND = "Suchen nach:"


closed_screen = desktop.closed_screen


def with_document(program, data, **kw):
    p = desktop.with_file(program, "a.txt", data, **kw)
    p.wait_editor_text(data.decode("cp1252"))
    return p


def about_shown(p):
    return p.window_holding(match=ABOUT) is not None


@case
def system_information_enter_esc_alt_k_alt_i(program):
    p = closed_screen(program)
    for close in ("Return", "Escape", "alt+k"):
        key("alt+y")
        p.activate(SYSINFO)
        key(close)
        p.wait_no_window_holding(SYSINFO)
    key("alt+y")
    p.activate(SYSINFO)
    key("alt+i")
    p.wait_window_holding(match=ABOUT)
    check(p.window_holding(SYSINFO) is not None, "the system information stays open")


@case
def about_box_enter_esc_alt_y(program):
    p = closed_screen(program)
    for close in ("Return", "Escape"):
        key("alt+i")
        p.activate(match=ABOUT_LABEL)
        key(close)
        wait_for("the about box to close", lambda: not about_shown(p))
    key("alt+i")
    p.activate(match=ABOUT_LABEL)
    key("alt+y")
    p.wait_window_holding(SYSINFO)
    check(about_shown(p), "the about box stays open")


@case
def options_alt_k_alt_a_esc(program):
    p = closed_screen(program)
    # A change is kept by OK and dropped by Cancel.
    key("alt+e")
    p.activate(match=OPTIONS_LABEL)
    p.click_text(OPTIONS)
    key("alt+k")
    p.wait_no_window_holding(OPTIONS)
    p.main_window("Tolvendi")
    wait_for("the sound effects switched on", lambda: p.setting("Optionen", "Sounds") == "1")
    for cancel in ("alt+a", "Escape"):
        key("alt+e")
        p.activate(match=OPTIONS_LABEL)
        p.click_text(OPTIONS)
        key(cancel)
        p.wait_no_window_holding(OPTIONS)
        # The dialog's controls go before its closing ends: the main window
        # takes the keys again at the end.
        p.main_window("Tolvendi")
        check(p.setting("Optionen", "Sounds") == "1", "%s keeps the stored choice" % cancel)


def open_sounds(p):
    key("alt+e")
    p.activate(match=OPTIONS_LABEL)
    p.click_text("Sounds ändern")
    return p.activate(SOUNDS)


@case
def sound_dialog_keys(program):
    p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
    open_sounds(p)
    # Cancel writes nothing; OK writes every assignment to the waiting copy.
    for cancel in ("Escape", "alt+a"):
        key(cancel)
        p.wait_no_window_holding(SOUNDS)
        check(p.setting("SoundsBackup", "ProgEnd") is None, "%s writes no assignment" % cancel)
        p.activate(match=OPTIONS_LABEL)
        p.click_text("Sounds ändern")
        p.activate(SOUNDS)
    key("alt+k")
    p.wait_no_window_holding(SOUNDS)
    wait_for("the assignments written", lambda: p.setting("SoundsBackup", "ProgEnd") is not None)


@case
def sound_dialog_enter_is_ok(program):
    p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
    open_sounds(p)
    key("Return")
    p.wait_no_window_holding(SOUNDS)
    wait_for("the assignments written", lambda: p.setting("SoundsBackup", "ProgEnd") is not None)


def wave_file(path):
    frames = b"\x00\x00" * 800
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" + struct.pack("<I", len(frames))
    with open(path, "wb") as handle:
        handle.write(header + frames)


@case
def wave_file_chooser_keys(program):
    p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
    wave = p.path("klang.wav")
    wave_file(wave)
    open_sounds(p)
    for cancel in ("Escape", "alt+a"):
        p.click_text("Durchsuchen")
        p.activate(match=CHOOSER)
        key(cancel)
        p.wait_no_text(match=CHOOSER)
        p.activate(SOUNDS)
    p.click_text("Durchsuchen")
    chooser = p.activate(match=CHOOSER)
    # The name box takes a typed path; OK hands it to the sound dialog.
    name_box = wait_for("the name box", lambda: next(
        (n for n in desktop.walk(chooser, shown_only=True)
         if desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT and desktop.box_text(n) == ""), None))
    p.click_node(name_box)
    type_text(wave)
    key("alt+k")
    p.wait_no_text(match=CHOOSER)
    wait_for("the chosen file in the sound dialog", lambda: any(
        desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT and desktop.box_text(n) == wave for n in p.nodes()))


@case
def wave_file_chooser_sees_its_folder_as_it_is_now(program):
    # The chooser is opened again in the same run after a wave file was made
    # and another removed: it lists the folder as it is then.
    p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
    wave_file(p.path("a.wav"))
    open_sounds(p)

    def waves():
        chooser = p.window_holding(match=CHOOSER)
        if chooser is None:
            return None
        return sorted(desktop.node_text(n) for n in desktop.walk(chooser, shown_only=True)
                      if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM
                      and desktop.node_text(n).endswith(".wav"))

    for expected in (["a.wav"], ["b.wav"]):
        key("alt+d")
        p.wait_window_holding(match=CHOOSER)
        try:
            wait_for("the chooser to list %s" % expected, lambda: waves() == expected)
        except desktop.Failed:
            raise desktop.Failed("the chooser lists %s, not %s" % (waves(), expected))
        p.activate(match=CHOOSER)
        key("Escape")
        p.wait_no_text(match=CHOOSER)
        p.activate(SOUNDS)
        if expected == ["a.wav"]:
            wave_file(p.path("b.wav"))
            os.remove(p.path("a.wav"))


PACK_CHOOSER = r"^Das Sound Pack wurde nicht im Anwendungsverzeichnis"


def sound_pack(folder):
    """A sound pack in `folder`: its list gives the file-open event the
    wave file beside it."""
    os.makedirs(folder, exist_ok=True)
    wave_file(os.path.join(folder, "klang.wav"))
    with open(os.path.join(folder, "SPack.lst"), "wb") as handle:
        handle.write(b"[Dateien]\r\nFileOpen=klang.wav\r\n")


def pack_folder_chooser(p):
    """Sound Pack... in the sound dialog, Ja: the pack is not beside the
    program, so its folder chooser asks."""
    p.click_text("Sound Pack...")
    _, said = p.message_box()
    check("Sound Pack jetzt einrichten?" in said, "the question: %r" % said)
    key("Return")
    wait_for("the folder chooser with the keys", lambda: re.match(
        PACK_CHOOSER, desktop.window_title(desktop.active_window() or 0)))
    return p.wait_window_holding(match=PACK_CHOOSER)


def pack_set_up_from(p, folder):
    """The success box, closed; the file-open event's sound is the pack's."""
    _, said = p.message_box()
    check(said.startswith("Sound Pack erfolgreich eingerichtet."), "the box after OK: %r" % said)
    key("Return")
    p.wait_no_window_holding(SOUNDS)
    wanted = os.path.join(folder, "klang.wav")
    wait_for("the pack's sound set", lambda: p.setting("SoundsBackup", "FileOpen") == wanted)


@case
def sound_pack_folder_chooser_takes_the_folder_clicked_or_typed(program):
    # As a user of Qt's folder dialog expects: one click on a folder in the
    # list and OK take that folder, not the one shown; a typed "~" is the
    # home folder.
    p = desktop.Program(program, settings={"Optionen": {"Sounds": "1"}})
    home = os.path.join(p.folder, "heim")
    p.env["HOME"] = home
    sound_pack(p.path("Paket"))
    sound_pack(os.path.join(home, "klang"))
    p.start()
    p.main_window("Tolvendi")
    open_sounds(p)
    chooser = pack_folder_chooser(p)

    def in_chooser(role, text):
        return wait_for("%r in the chooser" % text, lambda: next(
            (n for n in desktop.walk(chooser, shown_only=True)
             if desktop.role_of(n) == role and desktop.node_text(n).strip() == text), None))
    p.click_node(in_chooser(desktop.pyatspi.ROLE_LIST_ITEM, "Paket"))
    p.click_node(in_chooser(desktop.pyatspi.ROLE_PUSH_BUTTON, "OK"))
    pack_set_up_from(p, p.path("Paket"))

    p.activate(match=OPTIONS_LABEL)
    p.click_text("Sounds ändern")
    p.activate(SOUNDS)
    pack_folder_chooser(p)
    key("ctrl+a")
    type_text("~/klang")
    key("Return")
    pack_set_up_from(p, os.path.join(home, "klang"))


@case
def font_dialog_keys(program):
    p = closed_screen(program)
    key("alt+e")
    p.activate(match=OPTIONS_LABEL)
    for close in ("Escape", "alt+a", "alt+k"):
        p.click_text("Font ändern")
        p.activate(FONT)
        key(close)
        p.wait_no_window_holding(FONT)
        p.activate(match=OPTIONS_LABEL)


def open_options(p):
    key("alt+e")
    p.activate(match=OPTIONS_LABEL)


def open_font(p):
    open_options(p)
    p.click_text("Font ändern")
    p.activate(FONT)


def open_chooser(p):
    open_sounds(p)
    p.click_text("Durchsuchen")
    p.activate(match=CHOOSER)


# Each dialog with how it opens and a label to click to give it the keys.
OVER_DIALOGS = (
    ("options dialog", open_options, {"match": OPTIONS_LABEL}),
    ("sound dialog", open_sounds, {"text": SOUNDS}),
    ("wave-file chooser", open_chooser, {"match": CHOOSER}),
    ("font dialog", open_font, {"text": FONT}),
)


@case
@desktop.long_case
def system_information_and_about_box_over_each_dialog(program):
    # Alt+Y opens the system information over the dialog and Esc closes it;
    # clicked again, the dialog opens the about box with Alt+I and stays.
    for name, open_dialog, label in OVER_DIALOGS:
        p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
        try:
            open_dialog(p)
            key("alt+y")
            p.activate(SYSINFO)
            key("Escape")
            p.wait_no_window_holding(SYSINFO)
            p.activate(**label)
            key("alt+i")
            p.wait_window_holding(match=ABOUT)
            check(p.window_holding(**label) is not None, "the dialog stays open")
        except desktop.Failed as failure:
            raise desktop.Failed("over the %s: %s" % (name, failure))
        finally:
            p.stop()


@case
def encode_dialog_enter_alt_k_alt_a_esc(program):
    p = with_document(program, b"Geheim\r\n")
    key("alt+k")
    p.wait_window_holding(ENCODE)
    type_text("abc")
    key("Tab")
    type_text("abc")
    key("Return")
    p.wait_no_window_holding(ENCODE)
    p.wait_editor_text(lambda t: t and "Geheim" not in t)
    encoded = p.editor_text()
    for cancel in ("alt+a", "Escape"):
        key("alt+k")
        p.wait_window_holding(ENCODE)
        key(cancel)
        p.wait_no_window_holding(ENCODE)
        check(p.editor_text() == encoded, "%s leaves the text as it was" % cancel)
    key("alt+k")
    p.wait_window_holding(ENCODE)
    type_text("abc")
    key("alt+k")
    p.wait_no_window_holding(ENCODE)
    p.wait_editor_text("Geheim\r\n")


@case
def find_dialog_keys(program):
    p = with_document(program, b"Zeile Zeile Zeile\r\n")
    key("ctrl+Home", "alt+f")
    find = p.wait_window_holding(FIND)
    wait_for("the find dialog to take the keys", lambda: p.is_active(find))
    type_text("Zeile")
    key("alt+k")
    wait_for("the first match selected", lambda: p.selection() == (0, 5))
    key("Return")
    wait_for("the next match selected", lambda: p.selection() == (6, 11))
    # Alt+D goes to the replace box; Enter there replaces, as Alt+E does.
    key("alt+d")
    type_text("Reihe")
    key("Return")
    p.wait_editor_text("Zeile Reihe Zeile\r\n")
    key("alt+e")
    p.wait_editor_text("Zeile Reihe Reihe\r\n")
    # No match below the last one: the box says so and takes Enter.
    _, text = p.message_box()
    check(text == '"Zeile" wurde nicht gefunden.', "the box says %r" % text)
    key("Return")
    p.wait_no_text('"Zeile" wurde nicht gefunden.')
    find = p.wait_window_holding(FIND)
    wait_for("the find dialog to take the keys again", lambda: p.is_active(find))
    key("alt+a")
    p.wait_no_window_holding(FIND)
    key("alt+f")
    p.wait_window_holding(FIND)
    key("Escape")
    p.wait_no_window_holding(FIND)


@case
def find_sees_a_letter_just_typed(program):
    # The editor keeps a gap in its buffer where the last key went in: the
    # letter typed stands right before it, and a longer match runs across it.
    p = with_document(program, b"eins zwei\r\n")
    key(*["Right"] * 5)
    type_text("Q")
    p.wait_editor_text("eins Qzwei\r\n")
    for search, found in (("Q", (5, 6)), ("s Qz", (3, 7))):
        key("ctrl+Home", "alt+f")
        find = p.wait_window_holding(FIND)
        wait_for("the find dialog to take the keys", lambda: p.is_active(find))
        key("ctrl+a")
        type_text(search)
        key("Return")
        wait_for("%r found and selected" % search, lambda: p.selection() == found)
        check(p.find_node('"%s" wurde nicht gefunden.' % search) is None, "no not-found message")
        key("Escape")
        p.wait_no_window_holding(FIND)
    p.wait_editor_text("eins Qzwei\r\n")
