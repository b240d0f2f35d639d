"""Keys pressed between the screens: on the closed screen, where no control
shows that could take them, and on a page or panel that covers the screen
where another screen's command is pressed."""

import os
import re
import shutil

import desktop
from desktop import check, file_bytes, key, type_text, wait_for, wait_for_bytes

case = desktop.case

HELP = "TOLVENDI\rHILFE"            # the help page's heading
CHANGED = "wurde geändert."         # a line of the save-changes question
# No slides: the panels' keys act only once their buttons have flown in,
# which no screen reader can tell.
STILL = {"Optionen": {"GeneralAni": "0", "CloseAni": "0"}}


def no_box(p, why):
    node = p.find_node(match=CHANGED)
    check(node is None, "%s: a question came up (%r)" % (why, desktop.node_text(node) if node else None))


def question(p):
    """Waits for the save-changes question and gives its text."""
    _, text = p.message_box()
    check(CHANGED in text, "the save-changes question, not %r" % text)
    return text


def save_panel(p):
    """Waits for the save-as panel, ready for keys: its name box has the focus."""
    def up():
        node = p.focused()
        return p.editor_text() is None and node is not None and desktop.role_of(node) == desktop.pyatspi.ROLE_TEXT
    wait_for("the save-as panel with the focus in its name box", up)


def closed(p):
    p.main_window("Tolvendi")
    wait_for("the closed screen", lambda: p.editor_text() is None)


@case
def keys_on_the_closed_screen_reach_no_hidden_editor(program):
    p = desktop.with_file(program, "d.txt", b"abc", settings=STILL)
    p.wait_editor_text("abc")
    key("alt+c")
    closed(p)
    type_text("geheim")
    # A new document starts empty and unchanged: no question about it.
    key("alt+n")
    p.main_window("Tolvendi - Unbenannt")
    p.wait_editor_text("")
    no_box(p, "after Alt+N")
    type_text("x")
    p.wait_editor_text("x")
    key("alt+c")
    question(p)
    p.click_text("Nein")
    closed(p)
    type_text("geheim")
    # Nothing was changed, so the exit asks nothing and ends.
    key("alt+b")
    check(p.wait_end() == 0, "the program ends cleanly without a question")
    check(file_bytes(p.path("d.txt")) == b"abc", "d.txt holds %r" % file_bytes(p.path("d.txt")))


@case
def open_panel_cancel_gives_a_new_document_back(program):
    p = desktop.closed_screen(program, settings=STILL)
    p.write("b.txt", b"zwei\n")
    key("alt+n")
    p.main_window("Tolvendi - Unbenannt")
    type_text("Wichtiger Text")
    p.wait_editor_text("Wichtiger Text")
    key("alt+a")
    save_panel(p)
    key("Escape")
    p.wait_editor_text("Wichtiger Text")
    key("alt+o")
    question(p)
    p.click_text("Nein")
    p.wait_text("b.txt")
    key("Escape")
    p.wait_no_text("b.txt")
    p.main_window("Tolvendi - Unbenannt")
    p.wait_editor_text("Wichtiger Text")
    p.wait_text(match="(?s)^Dateiname:.*Unbenannt")
    # Still changed: the close asks, and the text can be saved.
    key("ctrl+End")
    type_text("!")
    p.wait_editor_text("Wichtiger Text!")
    key("alt+c")
    question(p)
    p.click_text("Abbrechen")
    p.wait_editor_text("Wichtiger Text!")
    key("alt+a")
    save_panel(p)
    key("ctrl+a")
    type_text("wichtig.txt")
    key("Return")
    wait_for_bytes(p.path("wichtig.txt"), b"Wichtiger Text!")


@case
def alt_o_on_the_help_page_closes_it_first(program):
    p = desktop.closed_screen(program, settings=STILL)
    p.write("b.txt", b"zwei\n")
    key("F1")
    p.wait_text(HELP)
    key("alt+o")
    p.wait_text("b.txt")
    p.wait_no_text(HELP)
    key("Escape")
    p.wait_no_text("b.txt")
    closed(p)
    p.wait_no_text(HELP)
    # The closed screen's keys answer again: the help page, its Esc, the panel.
    key("F1")
    p.wait_text(HELP)
    key("Escape")
    p.wait_no_text(HELP)
    key("alt+o")
    p.wait_text("b.txt")
    key("Return")  # no name chosen: the panel stays
    key("Escape")
    p.wait_no_text("b.txt")


@case
def alt_n_on_the_help_page_closes_it_first(program):
    p = desktop.closed_screen(program, settings=STILL)
    key("alt+h")
    p.wait_text(HELP)
    key("alt+n")
    p.main_window("Tolvendi - Unbenannt")
    p.wait_no_text(HELP)
    type_text("neu")
    p.wait_editor_text("neu")
    p.wait_text(match="(?s)^Dateiname:.*Unbenannt")


@case
def alt_n_on_the_save_as_panel_cancels_it_first(program):
    p = desktop.with_file(program, "a.txt", b"eins\r\n", settings=STILL)
    p.wait_editor_text("eins\r\n")
    key("ctrl+End")
    type_text("zwei")
    p.wait_editor_text("eins\r\nzwei")
    key("alt+a")
    save_panel(p)
    p.wait_text("a.txt")
    key("alt+n")
    question(p)
    p.click_text("Nein")
    p.main_window("Tolvendi - Unbenannt")
    p.wait_editor_text("")
    # The new document alone: no file list, its own file information.
    p.wait_no_text("a.txt")
    p.wait_text(match="(?s)^Dateiname:.*Unbenannt")
    type_text("neu")
    p.wait_editor_text("neu")
    check(file_bytes(p.path("a.txt")) == b"eins\r\n", "a.txt is untouched")


def left_of_the_editor(p, title):
    """The pixels of the window left of the editor: the button column and
    the file information, what tells a person which screen is up."""
    x, y, _, height = desktop.window_geometry(p.main_window(title))
    editor_x = desktop.node_centre(wait_for("the editor", p.editor))[0]
    editor_left = p.editor().queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS).x
    check(editor_left > x and editor_x > editor_left, "the editor stands right of the column")
    return desktop.screen_pixels(x, y, editor_left - x, height)


def settled(p, title):
    """The column once two looks in a row agree."""
    last = [None]

    def same():
        now = left_of_the_editor(p, title)
        agreed = now == last[0]
        last[0] = now
        return agreed and now
    return wait_for("the screen to settle", same)


@case
def alt_o_on_the_save_as_panel_cancels_it_first(program):
    # A window of its own size: the pixels compared are the program's own
    # layout, not the window manager's maximising.
    settings = {"Optionen": dict(STILL["Optionen"], FullScreen="0")}
    p = desktop.with_file(program, "a.txt", b"eins\r\n", settings=settings)
    p.write("b.txt", b"zwei\n")
    title = re.escape("Tolvendi - " + p.path("a.txt"))
    p.wait_editor_text("eins\r\n")
    p.wait_text(match="(?s)^Dateiname:.*a\\.txt")
    # The document's screen as the load left it, to compare with below.
    look = settled(p, title)
    key("alt+a")
    save_panel(p)
    key("alt+o")
    p.wait_text("b.txt")
    wait_for("the open panel's name box with the keys", lambda: p.focused() is not None)
    key("Escape")
    p.wait_no_text("b.txt")
    p.main_window(title)
    p.wait_editor_text("eins\r\n")
    p.wait_text(match="(?s)^Dateiname:.*a\\.txt")
    # The same screen as before: the open button raised as the document's
    # origin, the save-as button in its slot.
    try:
        wait_for("the document's screen as the load left it", lambda: left_of_the_editor(p, title) == look)
    except desktop.Failed:
        raise desktop.Failed("the buttons and file information left of the editor differ from the loaded "
                             "document's screen")
    # Both panels still come and go by their keys.
    key("alt+a")
    save_panel(p)
    key("Escape")
    p.wait_editor_text("eins\r\n")
    key("alt+o")
    p.wait_text("b.txt")
    key("alt+a")
    p.wait_no_text("b.txt")
    p.main_window(title)
    p.wait_editor_text("eins\r\n")


def folder_row(p, name):
    """The folder list's row of a folder, as a screen reader finds it."""
    return next((n for n in p.nodes() if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM
                 and desktop.node_text(n).strip() == name), None)


def open_folder_row(p, name):
    """Scrolls the folder list with the wheel until the folder's row shows
    whole, and double-clicks it."""
    def whole():
        row = folder_row(p, name)
        if row is None:
            return None
        box = row.parent.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        at = row.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        if box.y <= at.y and at.y + at.height <= box.y + box.height:
            return row
        desktop.move_mouse(box.x + box.width // 2, box.y + box.height // 2)
        desktop.run("xdotool", "click", "5")
        return None
    row = wait_for("the folder row %s in view" % name, whole)
    desktop.move_mouse(*desktop.node_centre(row))
    desktop.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")


@case
def open_panel_opened_again_shows_no_folder_that_went(program):
    # A folder stands in for a stick: chosen in the panel, then pulled (its
    # folder removed) while the panel was closed.
    p = desktop.closed_screen(program, settings=STILL)
    p.write("da.txt", b"da\r\n")
    os.makedirs(p.path("stick/ordner"))
    p.write("stick/ordner/brief.txt", b"brief\r\n")
    key("alt+o")
    p.wait_text("da.txt")
    for name in ("stick", "ordner"):
        open_folder_row(p, name)
    p.wait_text("brief.txt")
    key("Escape")
    p.wait_no_text("brief.txt")
    shutil.rmtree(p.path("stick"))

    key("alt+o")
    # The panel stands on the folder that held the stick, and lists what is
    # there now.
    def rows():
        return sorted(desktop.node_text(n).strip() for n in p.nodes()
                      if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM)
    try:
        wait_for("the panel on the folder that held the stick",
                 lambda: "da.txt" in rows() and not {"stick", "ordner", "brief.txt"} & set(rows()))
    except desktop.Failed:
        raise desktop.Failed("the open panel lists %s" % rows())
    p.click_text("da.txt")
    key("Return")
    p.main_window(re.escape("Tolvendi - " + p.path("da.txt")))
    p.wait_editor_text("da\r\n")
