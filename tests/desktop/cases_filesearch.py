"""The file search, opened from the file panels' list menus: what it finds,
whether it sees the folder as it is now, and the screen a found file
leaves behind."""

import os
import re

import desktop
from desktop import Program, case, key, wait_for

STILL = {"Optionen": {"GeneralAni": "0"}}

# The main window's column buttons; a raised one (the screen's header) is
# marked "^".
COLUMN = ("DATEI ÖFFNEN", "NEUE DATEI", "HILFE", "SPEICHERN ALS", "DRUCKEN", "SCHLIESSEN", "BEENDEN")
LOADED_DOCUMENT = {"^DATEI ÖFFNEN", "SPEICHERN ALS", "DRUCKEN", "SCHLIESSEN", "BEENDEN"}


def write_files(p, files):
    for name, data in files.items():
        os.makedirs(os.path.dirname(p.path(name)), exist_ok=True)
        p.write(name, data)


def open_panel(program, files):
    """The program started among `files` (names below its working folder),
    with its open panel up."""
    p = Program(program, settings=STILL)
    write_files(p, files)
    p.start()
    p.main_window("Tolvendi")
    key("alt+o")
    return p


def column(p):
    """The column buttons the main window shows."""
    top = next((t for t in p.toplevels() if desktop.pyatspi_name_matches(t, r"Tolvendi.*")), None)
    if top is None:
        return None
    origin = top.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    shown = set()
    for node in desktop.walk(top, shown_only=True):
        name = node.name or ""
        if name in COLUMN:
            x = node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS).x
            shown.add(("^" if x - origin.x >= 40 else "") + name)
    return shown


def search_window(p, file_name):
    """Opens the file search from the file panel's file list: a right click
    on `file_name`, then the menu's "Datei &suchen"."""
    item = p.wait_text(file_name, role=desktop.pyatspi.ROLE_LIST_ITEM)
    x, y = desktop.node_centre(item)
    before = set(p.windows())
    desktop.click(x, y, button=3)
    wait_for("the file list's menu", lambda: set(p.windows()) - before)
    key("s")
    return p.wait_window_holding(match=r"^Such.?kriterium")


def found(p):
    """The paths the search window lists as found."""
    return sorted(desktop.node_text(n) for n in p.nodes()
                  if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM
                  and desktop.node_text(n).startswith(p.cwd + "/"))


def search(p, expected):
    """Starts the search with Enter and waits until it has found `expected`
    (names below the working folder)."""
    key("Return")
    wanted = sorted(p.path(name) for name in expected)
    try:
        wait_for("the search to find %s" % expected, lambda: found(p) == wanted
                 and p.find_node(match=r"^Suche abgeschlossen"))
    except desktop.Failed:
        names = [os.path.relpath(path, p.cwd) for path in found(p)]
        raise desktop.Failed("the search found %s, not %s" % (names, sorted(expected)))


def open_found(p, name, text):
    """Double-clicks a found path: the file loads, and the screen is the
    loaded document's, with the keys in its editor."""
    path = p.path(name)
    item = wait_for("the found path", lambda: next(
        (n for n in p.nodes() if desktop.role_of(n) == desktop.pyatspi.ROLE_LIST_ITEM
         and desktop.node_text(n) == path), None))
    x, y = desktop.node_centre(item)
    desktop.move_mouse(x, y)
    desktop.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    p.wait_no_window_holding(match=r"^Gefundene Dateien")
    p.main_window(re.escape("Tolvendi - " + path))
    p.wait_editor_text(text)
    try:
        wait_for("the loaded document's column", lambda: column(p) == LOADED_DOCUMENT)
    except desktop.Failed:
        raise desktop.Failed("the column shows %s, not %s" % (sorted(column(p) or ()), sorted(LOADED_DOCUMENT)))
    key("Q")
    p.wait_editor_text("Q" + text)


@case
def file_search_from_the_open_panel_finds_below_and_opens(program):
    p = open_panel(program, {"a.txt": b"eins", "notiz.log": b"log", "unter/tief/b.txt": b"zwei"})
    search_window(p, "a.txt")
    # The pattern comes from the panel's filter: text files only.
    search(p, ["a.txt", "unter/tief/b.txt"])
    open_found(p, "unter/tief/b.txt", "zwei")


@case
def file_search_from_the_save_as_panel_leaves_the_screen_whole(program):
    # The panel of the save-as command over a loaded file, and the one a
    # quick save of a new document asks its name in.
    for panel in ("save as", "quick save"):
        p = Program(program, settings=STILL)
        write_files(p, {"a.txt": b"eins", "unter/b.txt": b"zwei"})
        if panel == "save as":
            p.args = ["a.txt"]
            p.start()
            p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
            p.wait_editor_text("eins")
            key("alt+a")
        else:
            p.start()
            p.main_window("Tolvendi")
            key("alt+n")
            p.main_window("Tolvendi - Unbenannt")
            key("alt+s")
        p.wait_text("ABBRECHEN")
        search_window(p, "a.txt")
        search(p, ["a.txt", "unter/b.txt"])
        try:
            open_found(p, "unter/b.txt", "zwei")
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (panel, failure))
        p.stop()


@case
def file_search_again_sees_the_folder_as_it_is_now(program):
    # Once with the window opened again from the panel, once with "Neue
    # Suche" in the same window.
    for again in ("opened again", "new search"):
        p = open_panel(program, {"bleibt.txt": b"1", "weg.txt": b"2", "unter/alt.txt": b"3"})
        search_window(p, "bleibt.txt")
        search(p, ["bleibt.txt", "weg.txt", "unter/alt.txt"])
        os.remove(p.path("weg.txt"))
        os.remove(p.path("unter/alt.txt"))
        write_files(p, {"neu.txt": b"4", "unter/neu2.txt": b"5"})
        if again == "opened again":
            key("Escape")
            p.wait_no_window_holding(match=r"^Gefundene Dateien")
            search_window(p, "bleibt.txt")
        else:
            key("Return")  # "Neue Suche": back to the criteria
            p.wait_text("Suchen")
        try:
            search(p, ["bleibt.txt", "neu.txt", "unter/neu2.txt"])
        except desktop.Failed as failure:
            raise desktop.Failed("%s: %s" % (again, failure))
        open_found(p, "neu.txt", "4")
        p.stop()
