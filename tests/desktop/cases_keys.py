"""The main window's keys, each in the screen where it acts, through real
key presses on the German layout."""

import re

import desktop
from desktop import altgr, Program, check, key, type_text, wait_for, window_title, active_window, file_bytes, wait_for_bytes

case = desktop.case

SYSINFO = "Betriebssystem"          # a frame of the system information window
ABOUT = r"^Version 1\.42 "          # the about box's version line
OPTIONS = "Sound Effekte"           # a check box of the options dialog
FIND = "Suchen nach:"               # the find dialog's label
HELP = "TOLVENDI\rHILFE"            # the help page's heading


def closed_screen(program, **kw):
    p = Program(program, **kw).start()
    p.main_window("Tolvendi")
    return p


def with_document(program, name="a.txt", data=b"Gr\xfc\xdfe\r\nZeile zwei\r\n", **kw):
    p = Program(program, **kw)
    p.write(name, data)
    p.args = [name]
    p.start()
    p.main_window(re.escape("Tolvendi - " + p.path(name)))
    p.wait_editor_text(data.decode("cp1252"))
    return p


@case
def closed_screen_alt_keys_open_their_windows(program):
    p = closed_screen(program)
    key("alt+y")
    p.wait_window_holding(SYSINFO)
    key("alt+i")
    p.wait_window_holding(match=ABOUT)
    key("alt+e")
    options = p.wait_window_holding(OPTIONS)
    wait_for("the options dialog to take the keys", lambda: p.is_active(options))
    key("Escape")
    p.wait_no_window_holding(OPTIONS)


@case
def closed_screen_alt_h_and_alt_o(program):
    p = closed_screen(program)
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
