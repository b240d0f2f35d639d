"""The rest of the dialogs' keys (the find dialog's access keys, the system
information's check boxes, the about box's panel and roll), keys that must
do nothing, a delete that must touch only the file chosen, a long line
typed on and deleted again, the scroll bar of a line typed wider than the
editor and of an emptied editor."""

import os
import re

import desktop
from desktop import Program, check, file_bytes, key, screen_pixels, type_text, wait_for, wait_for_bytes

case = desktop.case

SYSINFO = "Betriebssystem"
ABOUT = r"^Version 1\.42 "
ABOUT_LABEL = r"^Vielen Dank"
OPTIONS = "Sound Effekte"
OPTIONS_LABEL = r"^Für die Textfenster"
SOUNDS = "Ereignis:"
CHOOSER = r"^Sounddatei für "
FONT = "Font für das Editorfeld:"
FIND = "Suchen nach:"
PANEL_TEXT = r"^Einfacher Texteditor"     # shown only while the about box's lower panel is open
CREDITS = r"^Drücken sie ESC"              # the last label of the credits roll
STILL = {"Optionen": {"GeneralAni": "0"}}
TWIPS = 15                                 # twips a pixel


closed_screen = desktop.closed_screen


def with_document(program, data, name="a.txt", **kw):
    return desktop.with_file(program, name, data, **kw)


def opened_long_line(program, name, data, length):
    """The program started on a new file of data, its editor holding all of
    it (length characters); the file's time stamp old, so a save shows."""
    p = Program(program)
    path = p.write(name, data)
    os.utime(path, (1000000000, 1000000000))
    p.args = [name]
    p.start()
    p.main_window(re.escape("Tolvendi - " + path))
    p.wait_editor_text(lambda t: len(t) == length)
    return p, path


def checked(p, text):
    node = p.find_node(text)
    return node is not None and desktop.is_checked(node)


def wait_checked(p, text, state):
    wait_for("%r %s" % (text, "ticked" if state else "cleared"), lambda: checked(p, text) == state)


@case
def find_dialog_access_keys(program):
    p = with_document(program, b"Zeile Zeile Zeile\r\n")
    p.wait_editor_text("Zeile Zeile Zeile\r\n")
    key("ctrl+End", "alt+f")
    find = p.wait_window_holding(FIND)
    wait_for("the find dialog to take the keys", lambda: p.is_active(find))
    type_text("Zeile")
    # Alt+F: upwards, so OK from the end finds the last match.
    key("alt+f")
    wait_checked(p, "Aufwärts", True)
    check(not checked(p, "Abwärts"), "one direction at a time")
    key("alt+k")
    wait_for("the last match selected", lambda: p.selection() == (12, 17))
    key("alt+b")
    wait_checked(p, "Abwärts", True)
    check(not checked(p, "Aufwärts"), "one direction at a time")
    key("alt+g")
    wait_checked(p, "Groß-/Kleinschreibung beachten", True)
    key("alt+g")
    wait_checked(p, "Groß-/Kleinschreibung beachten", False)
    # Alt+D and Alt+N put the keys into the replace and the search box.
    key("alt+d")
    type_text("Reihe")
    wait_for("the replacement typed into the replace box", lambda: any(
        desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT and desktop.box_text(n) == "Reihe" for n in p.nodes()))
    key("alt+n", "End")
    type_text("X")
    wait_for("the search box to take the typed letter", lambda: any(
        desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT and desktop.box_text(n) == "ZeileX" for n in p.nodes()))
    key("Escape")
    p.wait_no_window_holding(FIND)
    p.wait_editor_text("Zeile Zeile Zeile\r\n")


@case
def system_information_alt_d_alt_v(program):
    p = closed_screen(program)
    key("alt+y")
    p.activate(SYSINFO)
    key("alt+d")
    wait_checked(p, "Details", True)
    # The report covers the frames: its box holds the report's text.
    report = wait_for("the report", lambda: (p.editor_text() or "").strip())
    check(len(report) > 40, "the report holds %r" % report)
    key("alt+d")
    wait_checked(p, "Details", False)
    on_top = "Dieses Fenster immer im Vordergrund"
    check(checked(p, on_top), "the window stays in front by default")
    key("alt+v")
    wait_checked(p, on_top, False)
    key("alt+k")
    p.wait_no_window_holding(SYSINFO)
    wait_for("the choice stored by OK", lambda: p.setting("Optionen", "SysOnTop") == "0")
    p.main_window("Tolvendi")
    key("alt+y")
    p.activate(SYSINFO)
    check(not checked(p, on_top), "the next opening shows the stored choice")
    key("alt+v")
    wait_checked(p, on_top, True)
    key("Return")
    p.wait_no_window_holding(SYSINFO)
    wait_for("the choice stored by Enter", lambda: p.setting("Optionen", "SysOnTop") == "1")


@case
def about_box_down_up_and_credits(program):
    p = closed_screen(program)
    key("alt+i")
    about = p.activate(match=ABOUT_LABEL)
    window = p.x_window(about)
    _, _, _, closed_height = desktop.window_geometry(window)
    # Unarmed, Ctrl+Shift+F10 starts nothing; Down then opens the panel.
    key("ctrl+shift+F10", "Down")
    p.wait_text(match=PANEL_TEXT)
    check(p.find_node(match=CREDITS) is None, "no roll without the click on the title")
    open_height = desktop.window_geometry(window)[3]
    check(open_height > closed_height, "the window grows with the panel")
    # Down on the open panel does nothing; Up closes it.
    key("Down", "Up")
    p.wait_no_text(match=PANEL_TEXT)
    wait_for("the window to shrink", lambda: desktop.window_geometry(window)[3] < open_height)
    # A click on the title picture arms the roll; Esc stops it, the box stays.
    x, y, _, _ = desktop.window_geometry(window)
    desktop.click(x + (3960 + 1950 // 2) // TWIPS, y + (240 + 555 // 2) // TWIPS)
    key("ctrl+shift+F10")
    p.wait_text(match=CREDITS)
    key("Escape")
    p.wait_no_text(match=CREDITS)
    check(p.window_holding(match=ABOUT) is not None, "Esc stops the roll and keeps the about box")
    key("Escape")
    p.wait_no_window_holding(match=ABOUT)


def options_toggled(p):
    p.activate(match=OPTIONS_LABEL)
    p.click_text(OPTIONS)
    wait_checked(p, OPTIONS, False)


def options_untoggled(p):
    check(p.setting("Optionen", "Sounds") == "1", "Enter stores nothing")
    p.activate(match=OPTIONS_LABEL)
    p.click_text(OPTIONS)
    wait_checked(p, OPTIONS, True)


def font_opened(p):
    p.activate(match=OPTIONS_LABEL)
    p.click_text("Font ändern")
    p.activate(FONT)


def font_cancelled(p):
    p.activate(FONT)
    key("alt+a")
    p.wait_no_window_holding(FONT)


def chooser_opened(p):
    p.activate(match=OPTIONS_LABEL)
    p.click_text("Sounds ändern")
    p.activate(SOUNDS)
    p.click_text("Durchsuchen")
    p.activate(match=CHOOSER)


def chooser_cancelled(p):
    p.activate(match=CHOOSER)
    key("Escape")
    p.wait_no_text(match=CHOOSER)
    p.activate(SOUNDS)
    key("alt+a")
    p.wait_no_window_holding(SOUNDS)


# Each dialog opened from the options dialog, what shows it, and its way
# back to the options dialog.
ENTER_DIALOGS = (
    ("options dialog", options_toggled, {"text": OPTIONS}, options_untoggled),
    ("font dialog", font_opened, {"text": FONT}, font_cancelled),
    ("wave-file chooser", chooser_opened, {"match": CHOOSER}, chooser_cancelled),
)


@case
def enter_does_nothing_in_options_font_and_chooser(program):
    # Each Enter is followed by Alt+Y: once the system information shows,
    # the Enter before it has been handled.
    p = closed_screen(program, settings={"Optionen": {"Sounds": "1"}})
    key("alt+e")
    for name, opened, shown, back in ENTER_DIALOGS:
        opened(p)
        key("Return", "alt+y")
        p.activate(SYSINFO)
        key("Escape")
        p.wait_no_window_holding(SYSINFO)
        check(p.find_node(**shown) is not None, "Enter leaves the %s open" % name)
        back(p)
    p.activate(match=OPTIONS_LABEL)
    key("alt+a")
    p.wait_no_window_holding(OPTIONS)
    check(p.setting("Optionen", "Sounds") == "1", "Cancel keeps the stored choice")


@case
def alt_with_shift_or_ctrl_types_nothing_and_runs_nothing(program):
    data = b"Text\r\n"
    p = with_document(program, data)
    p.wait_editor_text("Text\r\n")
    key("ctrl+End")
    # Alt+S saves, Alt+C closes, Alt+K encodes, Alt+F finds, Alt+P prints;
    # with Shift or Ctrl added none of them acts, and no letter is typed.
    key("alt+shift+s", "alt+shift+c", "alt+shift+k", "alt+shift+f", "alt+shift+p", "alt+shift+q",
        "ctrl+alt+s", "ctrl+alt+c", "ctrl+alt+k", "ctrl+alt+f", "ctrl+alt+p", "ctrl+alt+x")
    type_text("x")
    p.wait_editor_text("Text\r\nx")
    check(len(p.windows()) == 1, "no other window opened: %r" % p.titles())
    check(file_bytes(p.path("a.txt")) == data, "nothing was saved")
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), b"Text\r\nx")


@case
def file_panel_deletes_only_the_file_chosen(program):
    p = closed_screen(program, settings=STILL)
    folder = os.fsencode(p.cwd)
    latin = os.path.join(folder, b"x\xe4.txt")
    twin = os.path.join(folder, b"x\xef\xbf\xbd.txt")
    for path, data in ((latin, b"eins\r\n"), (twin, b"zwei\r\n")):
        with open(path, "wb") as handle:
            handle.write(data)
    key("alt+o")
    # The twin's name is plain UTF-8; the other one is the entry that is not it.
    p.wait_text("x\ufffd.txt")
    def names():
        found = [n for n in p.nodes() if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM
                 and re.fullmatch(r"x.+\.txt", desktop.node_text(n))]
        return found if len(found) == 2 else None
    items = wait_for("both names in the file list", names)
    chosen = next(n for n in items if desktop.node_text(n) != "x\ufffd.txt")
    p.click_node(chosen)
    x, y = desktop.node_centre(chosen)
    desktop.click(x, y, button=3)
    # Qt leaves popup menus out of the accessibility tree: once the menu
    # shows (at the pointer, light on the dark panel), its access key "l"
    # of "Datei löschen".
    def menu_shown():
        area = [c for row in desktop.screen_pixels(x + 4, y + 2, 60, 14) for c in row]
        return sum(min(c) > 180 for c in area) > len(area) // 2
    wait_for("the file menu", menu_shown)
    key("l")
    _, text = p.message_box()
    check(text.endswith("Wollen Sie diese Datei wirklich löschen?"), "the question is %r" % text)
    p.click_text("Ja")
    wait_for("the chosen file gone", lambda: not os.path.exists(latin))
    check(file_bytes(twin) == b"zwei\r\n", "the twin is still there")


@case
def long_line_typed_on_and_deleted_saves_its_bytes(program):
    data = (b"abcdefghij" * 104858)[:1 << 20]
    p, path = opened_long_line(program, "lang.txt", data, len(data))
    key("ctrl+End")
    type_text("äx€")
    p.wait_editor_text(lambda t: t.endswith("äx€") and len(t) == len(data) + 3)
    key("BackSpace", "BackSpace", "BackSpace")
    p.wait_editor_text(lambda t: len(t) == len(data))
    key("alt+s")
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000)
    wait_for_bytes(path, data)


def panel_buttons_in_place(p):
    """Whether the open panel's OK and Cancel rest at their places in the
    strip under the file lists (the two shown 1800 x 450 twips nodes, OK at
    4320 twips from the window's left, Cancel at 7440, in one row)."""
    top = next((t for t in p.toplevels() if desktop.pyatspi_name_matches(t, r"Tolvendi.*")), None)
    if top is None:
        return False
    left = top.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS).x
    buttons = set()
    for node in desktop.walk(top, shown_only=True):
        e = node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        if (e.width, e.height) == (1800 // TWIPS, 450 // TWIPS):
            buttons.add((e.x - left, e.y))
    return any((4320 // TWIPS, y) in buttons and (7440 // TWIPS, y) in buttons for _, y in buttons)


@case
def shaped_long_line_typed_on_at_both_ends_saves_its_bytes(program):
    # One line of words that need shaping (marks, Hebrew, Arabic, emoji):
    # each key lays out only the stretch around it.
    unit = "Zoe\u0308 \u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd Text \u0645\u0631\u062d\u0628\u0627 \U0001f600 na\u0308ive, "
    text = unit * (300000 // len(unit.encode()))
    data = text.encode()
    p, path = opened_long_line(program, "geformt.txt", data, len(text))
    key("ctrl+End")
    type_text("äx€")
    p.wait_editor_text(lambda t: t.endswith("äx€") and len(t) == len(text) + 3)
    key("ctrl+Home")
    type_text("Üö")
    p.wait_editor_text(lambda t: t.startswith("ÜöZoe") and len(t) == len(text) + 5)
    key("BackSpace", "ctrl+End", "BackSpace")
    p.wait_editor_text(lambda t: len(t) == len(text) + 3)
    key("alt+s")
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000)
    wait_for_bytes(path, ("Ü" + text + "äx").encode())


@case
def repeated_long_line_typed_on_saves_its_bytes(program):
    # One byte repeated: the text gives no place where the layout after a
    # key may join the old one, the old layout does. The first letter past
    # ASCII lays the line out whole; taken out again, the keys go on.
    data = b"a" * (1 << 20)
    p, path = opened_long_line(program, "wiederholt.txt", data, len(data))
    key("ctrl+Home")
    type_text("x")
    p.wait_editor_text(lambda t: t.startswith("xa") and len(t) == len(data) + 1)
    key("ctrl+End")
    type_text("x")
    p.wait_editor_text(lambda t: t.endswith("ax") and len(t) == len(data) + 2)
    key("ctrl+Home")
    type_text("ö")
    p.wait_editor_text(lambda t: t.startswith("öxa") and len(t) == len(data) + 3)
    key("BackSpace")
    p.wait_editor_text(lambda t: t.startswith("xa") and len(t) == len(data) + 2)
    type_text("y")
    p.wait_editor_text(lambda t: t.startswith("yxa") and len(t) == len(data) + 3)
    key("alt+s")
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000)
    wait_for_bytes(path, b"yx" + data + b"x")


def all_black(pixels):
    return all(px == (0, 0, 0) for row in pixels for px in row)


@case
def an_emptied_editor_shows_no_scroll_bar(program):
    # One line far wider than the editor: the text has a horizontal scroll
    # bar. Animations at their default.
    p = with_document(program, b"#" * 3000 + b"\r\n", name="breit.txt")
    editor = wait_for("the editor", p.editor)
    e = editor.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    # The editor's lowest stripe, where its horizontal scroll bar lies.
    bottom = (e.x + 4, e.y + e.height - 12, e.width - 40, 8)
    wait_for("the text's horizontal scroll bar", lambda: not all_black(screen_pixels(*bottom)))
    # The open panel's cancel gives the text back with its scroll bar.
    key("alt+o")
    # Esc acts once the panel's OK and Cancel have flown in.
    wait_for("the open panel's buttons in place", lambda: panel_buttons_in_place(p))
    key("Escape")
    p.wait_editor_text("#" * 3000 + "\r\n")
    wait_for("the scroll bar back with the text", lambda: not all_black(screen_pixels(*bottom)))
    # A new document's empty editor has nothing to scroll.
    key("alt+n")
    p.main_window(re.escape("Tolvendi - Unbenannt"))
    wait_for("the new document's editor", lambda: p.editor_text() == "")
    editor = p.editor()
    check(editor.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS).height == e.height,
          "the new editor at the same size")
    wait_for("no scroll bar under the empty editor", lambda: all_black(screen_pixels(*bottom)))


@case
def a_line_typed_wider_than_the_editor_shows_the_scroll_bar(program):
    # The scroll bar comes a while after the key that made the line wider
    # than the editor; the typed end stays in view, the caret after it.
    p = with_document(program, b"Anfang", name="schmal.txt")
    p.wait_editor_text("Anfang")
    editor = wait_for("the editor", p.editor)
    e = editor.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    bottom = (e.x + 4, e.y + e.height - 12, e.width - 40, 8)
    check(all_black(screen_pixels(*bottom)), "a scroll bar under a short line")
    key("ctrl+End")
    typed = ""
    while all_black(screen_pixels(*bottom)):
        check(len(typed) < 400, "no scroll bar under %d letters typed" % len(typed))
        type_text("MW" * 15)
        typed += "MW" * 15
        p.wait_editor_text("Anfang" + typed)
    text = editor.queryText()
    check(text.caretOffset == len("Anfang" + typed), "the caret at %d" % text.caretOffset)
    caret = text.getCharacterExtents(text.caretOffset, desktop.pyatspi.DESKTOP_COORDS)[0]
    check(e.x < caret < e.x + e.width, "the caret at x %d, outside the editor (%d to %d)"
          % (caret, e.x, e.x + e.width))
