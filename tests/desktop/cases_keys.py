"""The main window's keys, each in the screen where it acts, through real
key presses on the German layout."""

import os
import re

import desktop
from desktop import active_window, altgr, check, key, run, type_text, wait_for, wait_for_bytes

case = desktop.case

SYSINFO = "Betriebssystem"          # a frame of the system information window
ABOUT = r"^Version 1\.42 "          # the about box's version line
OPTIONS = "Sound Effekte"           # a check box of the options dialog
FIND = "Suchen nach:"               # the find dialog's label
HELP = "TOLVENDI\rHILFE"            # the help page's heading

# The file panels' OK and Cancel fly in after the panel has the focus, and
# their keys act only once both are there, which no screen reader can tell:
# the cases that press them at once switch the general animations off.
STILL = {"Optionen": {"GeneralAni": "0"}}


closed_screen = desktop.closed_screen


def with_document(program, name="a.txt", data=b"Gr\xfc\xdfe\r\nZeile zwei\r\n", **kw):
    p = desktop.with_file(program, name, data, **kw)
    p.wait_editor_text(data.decode("cp1252"))
    return p


@case
def closed_screen_alt_keys_open_their_windows(program):
    p = closed_screen(program)
    key("alt+y")
    sysinfo = p.wait_window_holding(SYSINFO)
    wait_for("the system information to take the keys", lambda: p.is_active(sysinfo))
    key("alt+i")
    about = p.wait_window_holding(match=ABOUT)
    wait_for("the about box to take the keys", lambda: p.is_active(about))
    key("Escape")
    p.wait_no_window_holding(match=ABOUT)
    wait_for("the system information to have the keys again", lambda: p.is_active(sysinfo))
    key("Escape")
    p.wait_no_window_holding(SYSINFO)
    p.main_window("Tolvendi")
    key("alt+e")
    options = p.wait_window_holding(OPTIONS)
    wait_for("the options dialog to take the keys", lambda: p.is_active(options))
    key("Escape")
    p.wait_no_window_holding(OPTIONS)


@case
def closed_screen_alt_h_and_alt_o(program):
    p = closed_screen(program, settings=STILL)
    p.write("b.txt", b"zwei\n")
    key("alt+h")
    p.wait_text(HELP)
    key("Escape")
    p.wait_no_text(HELP)
    key("alt+o")
    p.wait_text("b.txt")
    key("Escape")
    p.wait_no_text("b.txt")


@case
def closed_screen_alt_n_starts_a_document(program):
    p = closed_screen(program)
    key("alt+n")
    p.main_window("Tolvendi - Unbenannt")
    type_text("neu")
    p.wait_editor_text("neu")


@case
def alt_b_ends_the_program(program):
    p = closed_screen(program)
    key("alt+b")
    check(p.wait_end() == 0, "the program ends cleanly")


@case
def alt_s_saves_the_file_byte_for_byte(program):
    p = with_document(program)
    key("ctrl+Home")
    type_text("Ä1 ")
    p.wait_editor_text(lambda t: t.startswith("Ä1 "))
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), b"\xc41 Gr\xfc\xdfe\r\nZeile zwei\r\n")


@case
def tab_types_one_tab_in_place_of_the_selection(program):
    p = with_document(program, data=b"    abc\r\n  x\r\n  y\r\nz\r\n")
    # In the indentation: a tab at the caret, the blanks before it stay.
    key("ctrl+Home", "Right", "Right", "Right", "Right", "Tab")
    p.wait_editor_text("    \tabc\r\n  x\r\n  y\r\nz\r\n")
    # Shift+Tab types a tab as well and takes nothing away.
    key("Home", "Right", "Right", "shift+Tab")
    p.wait_editor_text("  \t  \tabc\r\n  x\r\n  y\r\nz\r\n")
    # Over two lines: the selection becomes one tab; no line is indented.
    key("Down", "Home", "shift+Down", "shift+End", "Tab")
    p.wait_editor_text("  \t  \tabc\r\n\t\r\nz\r\n")
    # BackSpace in the indentation takes one blank, Enter indents nothing,
    # Ctrl+Tab types nothing, and the letter after them lands in the editor.
    key("ctrl+Home", "Right", "BackSpace", "End", "Return", "ctrl+Tab")
    type_text("q")
    p.wait_editor_text(" \t  \tabc\r\nq\r\n\t\r\nz\r\n")
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), b" \t  \tabc\r\nq\r\n\t\r\nz\r\n")


@case
def word_deletes_take_the_selection_and_ctrl_chords_type_nothing(program):
    line = b"alpha beta gamma\r\n"
    p = with_document(program, data=line * 4 + b"abc\r\n")
    # "ta ga" selected forwards (from after "be") and backwards, then a word
    # delete: the selection goes, nothing beside it.
    forwards = ["Home"] + ["Right"] * 8 + ["shift+Right"] * 5
    backwards = ["Home"] + ["Right"] * 13 + ["shift+Left"] * 5
    key("ctrl+Home", *forwards, "ctrl+BackSpace")
    key("Down", *backwards, "ctrl+BackSpace")
    key("Down", *forwards, "ctrl+Delete")
    key("Down", *backwards, "ctrl+Delete")
    p.wait_editor_text("alpha bemma\r\n" * 4 + "abc\r\n")
    # Ctrl with digits, umlauts and punctuation types nothing; the letter
    # after them lands where the caret was.
    key("Down", "End", "ctrl+0", "ctrl+1", "ctrl+9", "ctrl+shift+0", "ctrl+ssharp", "ctrl+udiaeresis",
        "ctrl+odiaeresis", "ctrl+adiaeresis", "ctrl+less", "ctrl+numbersign", "ctrl+comma", "ctrl+period")
    type_text("x")
    p.wait_editor_text("alpha bemma\r\n" * 4 + "abcx\r\n")
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), b"alpha bemma\r\n" * 4 + b"abcx\r\n")


@case
def word_keys_stop_at_line_breaks(program):
    indented = b"alpha beta gamma\r\n    indented line\r\n"
    p = with_document(program, data=indented * 3 + b"third line here\r\n")
    # Ctrl+Del at a line's end takes the line break alone, not the next
    # line's indentation.
    key("ctrl+Home", "End", "ctrl+Delete")
    lines = ["alpha beta gamma    indented line", "alpha beta gamma", "    indented line",
             "alpha beta gamma", "    indented line", "third line here", ""]
    p.wait_editor_text("\r\n".join(lines))
    # Ctrl+BackSpace after two of four leading blanks takes those two alone.
    key("ctrl+Home", "Down", "Down", "Home", "Right", "Right", "ctrl+BackSpace")
    lines[2] = "  indented line"
    p.wait_editor_text("\r\n".join(lines))
    # Ctrl+Shift+Right at a line's end selects the line break alone.
    key("ctrl+Home", "Down", "End", "ctrl+shift+Right", "ctrl+x")
    lines[1:3] = ["alpha beta gamma  indented line"]
    p.wait_editor_text("\r\n".join(lines))
    # Ctrl+Right from a line's end stops at the next line's start; Ctrl+Left
    # from inside the indentation stops at the line's start, and from there
    # at the line before's end.
    key("ctrl+Home", "Down", "Down", "End", "ctrl+Right")
    type_text("R")
    key("ctrl+Home", "Down", "Down", "Down", "Home", "Right", "Right", "ctrl+Left", "ctrl+Left")
    type_text("L")
    lines[2:4] = ["alpha beta gammaL", "R    indented line"]
    p.wait_editor_text("\r\n".join(lines))
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), "\r\n".join(lines).encode())


@case
def editor_keys_are_the_windows_scheme_on_x11(program):
    p = with_document(program, data=b"alpha beta\r\nthird line here\r\n")
    key("ctrl+End", "Up")
    type_text("S")
    p.wait_editor_text("alpha beta\r\nSthird line here\r\n")
    # X11's scheme would delete a character (Ctrl+D), the rest of the line
    # (Ctrl+K), go to the line's end (Ctrl+E) and paste (Ctrl+Shift+Insert):
    # here they do nothing, and the character after them lands at the caret.
    key("ctrl+Home", "shift+End", "ctrl+c", "ctrl+End", "Up", "Right", "ctrl+d", "ctrl+k", "ctrl+e", "ctrl+shift+Insert")
    typed = "alpha beta\r\nS\ue000third line here\r\n"
    type_text("\ue000")
    p.wait_editor_text(typed)
    # Ctrl+Y redoes, as Ctrl+Shift+Z does.
    key("ctrl+z")
    p.wait_editor_text(lambda t: t != typed)
    key("ctrl+y")
    p.wait_editor_text(typed)
    key("ctrl+z")
    p.wait_editor_text(lambda t: t != typed)
    key("ctrl+shift+z")
    p.wait_editor_text(typed)
    key("alt+s")
    wait_for_bytes(p.path("a.txt"), typed.encode())


@case
def alt_letters_never_type_altgr_does(program):
    p = with_document(program, data=b"Text\r\n")
    key("ctrl+End")
    # Alt with letters of no command, and Alt+H, which acts only on the
    # closed screen.
    key("alt+g", "alt+q", "alt+x", "alt+z", "alt+d", "alt+h", "alt+j", "alt+l", "alt+r", "alt+u")
    type_text("x")
    altgr("q", "e", "7")
    p.wait_editor_text("Text\r\nx@€{")
    key("alt+s")
    # The file is plain ASCII, so it was read and is written as UTF-8.
    wait_for_bytes(p.path("a.txt"), b"Text\r\nx@\xe2\x82\xac{")


def minimised(window):
    return "_NET_WM_STATE_HIDDEN" in run("xprop", "-id", str(window), "_NET_WM_STATE", check_status=False)


@case
def closed_screen_f1_alt_m_alt_f4(program):
    p = closed_screen(program)
    key("F1")
    p.wait_text(HELP)
    key("Return")
    p.wait_no_text(HELP)
    window = p.main_window("Tolvendi")
    key("alt+m")
    wait_for("the main window to be minimised", lambda: minimised(window))
    run("xdotool", "windowactivate", "--sync", str(window))
    wait_for("the main window to be restored", lambda: not minimised(window) and active_window() == window)
    key("alt+F4")
    check(p.wait_end() == 0, "the program ends cleanly")


@case
def help_page_closes_with_alt_k(program):
    p = closed_screen(program)
    key("alt+h")
    p.wait_text(HELP)
    key("alt+k")
    p.wait_no_text(HELP)


@case
def open_panel_enter_alt_k_alt_a(program):
    p = closed_screen(program, settings=STILL)
    p.write("b.txt", b"zwei\r\n")
    p.write("c.txt", b"drei\r\n")
    key("alt+o")
    p.click_text("b.txt")
    key("Return")
    p.main_window(re.escape("Tolvendi - " + p.path("b.txt")))
    p.wait_editor_text("zwei\r\n")
    key("alt+o")
    p.click_text("c.txt")
    key("alt+k")
    p.main_window(re.escape("Tolvendi - " + p.path("c.txt")))
    p.wait_editor_text("drei\r\n")
    key("alt+o")
    p.wait_text("b.txt")
    key("alt+a")
    p.wait_no_text("b.txt")
    p.wait_editor_text("drei\r\n")
    key("alt+o")
    p.wait_text("b.txt")
    key("Escape")
    p.wait_no_text("b.txt")
    p.wait_editor_text("drei\r\n")


def save_panel(p):
    """Waits for the save-as panel, ready for keys: its name box has the focus."""
    def up():
        node = p.focused()
        return p.editor_text() is None and node is not None and desktop.role_of(node) == desktop.pyatspi.ROLE_TEXT
    wait_for("the save-as panel with the focus in its name box", up)


@case
def save_as_panel_enter_alt_k_esc_alt_a(program):
    p = closed_screen(program, settings=STILL)
    key("alt+n")
    p.main_window("Tolvendi - Unbenannt")
    type_text("neu")
    p.wait_editor_text("neu")
    key("alt+a")
    save_panel(p)
    key("Escape")
    p.wait_editor_text("neu")
    key("alt+a")
    save_panel(p)
    key("alt+a")
    p.wait_editor_text("neu")
    key("alt+a")
    save_panel(p)
    key("ctrl+a")
    type_text("eins.txt")
    key("Return")
    wait_for_bytes(p.path("eins.txt"), b"neu")
    p.wait_editor_text("neu")
    type_text(" mehr")
    p.wait_editor_text("neu mehr")
    key("alt+a")
    save_panel(p)
    key("ctrl+a")
    type_text("zwei.txt")
    key("alt+k")
    wait_for_bytes(p.path("zwei.txt"), b"neu mehr")


@case
def editor_keys_f5_f6_alt_f_f3_alt_c(program):
    p = with_document(program, data=b"eins Zeile zwei Zeile\r\n")
    key("F5")
    # The date as the locale writes it, and the time; a German user's as
    # day, month and year with dots.
    date = r"\d\d\.\d\d\.\d{4}" if os.environ.get("LC_ALL", "").startswith("de_DE") else r"\S+.*\d{4}"
    p.wait_editor_text(lambda t: re.match(date + r" \d\d:\d\d:\d\deins Zeile", t))
    key("ctrl+z")
    p.wait_editor_text("eins Zeile zwei Zeile\r\n")
    key("F6")
    p.wait_editor_text(lambda t: re.match(r"\d+\.\d+eins Zeile", t))
    key("ctrl+z")
    p.wait_editor_text("eins Zeile zwei Zeile\r\n")
    key("ctrl+Home", "alt+f")
    find = p.wait_window_holding(FIND)
    wait_for("the find dialog to take the keys", lambda: p.is_active(find))
    type_text("Zeile")
    key("Return")
    wait_for("the first match selected", lambda: p.selection() == (5, 10))
    key("Escape")
    p.wait_no_window_holding(FIND)
    key("F3")
    wait_for("the next match selected", lambda: p.selection() == (16, 21))
    key("alt+c")
    p.main_window("Tolvendi")
    wait_for("the closed screen", lambda: p.editor_text() is None)


@case
def editor_keys_alt_p_alt_k(program):
    p = with_document(program)
    key("alt+p")
    node, text = p.message_box()
    check(text == "Dokument jetzt drucken?", "the print question, not %r" % text)
    p.click_text("Nein")
    p.wait_no_text("Dokument jetzt drucken?")
    p.main_window(r"Tolvendi - .*")
    key("alt+k")
    p.wait_window_holding("Paßwort:")
    key("Escape")
    p.wait_no_window_holding("Paßwort:")
    p.wait_editor_text("Gr\xfc\xdfe\r\nZeile zwei\r\n")


@case
def f9_switches_the_idle_drawing(program):
    # The lines mode draws every line from the drawing's top-left corner; the
    # next mode clears the drawing and leaves that corner black.
    p = closed_screen(program)
    x, y, width, height = desktop.window_geometry(p.main_window("Tolvendi"))
    corner = (x + 208, y + 64)  # the drawing's place in the window, in pixels
    panel = corner + (width - 220, height - 87)

    def corner_lit():
        return any(desktop.screen_bytes(corner[0], corner[1], 3, 3))

    # Each mode draws a figure a tick. Once the shown mode has drawn one, the
    # corner tells whether it is the lines mode; else F9 moves on, and the
    # next mode starts on a cleared drawing.
    for _ in range(4):
        wait_for("the idle drawing to draw", lambda: any(desktop.screen_bytes(*panel)))
        if corner_lit():
            break
        key("F9")
        p.handled()
    else:
        raise desktop.Failed("F9 never reached the lines mode")
    key("F9")
    wait_for("the drawing cleared for the next mode", lambda: not corner_lit())
