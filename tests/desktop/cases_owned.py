"""Dialogs come back with the window they block, whatever the desktop does:
show desktop, a dialog minimised on its own, a restore through the main
window. After each, exactly one window of the program has the keys, the
front-most one that takes input, and Esc closes it."""

import re

import desktop
from desktop import check, click, key, run, stacking, wait_for

case = desktop.case

OPTIONS = "Sound Effekte"           # a check box of the options dialog
QUIET = {"Optionen": {"Sounds": "1", "GeneralAni": "0"}}


def active_toplevels(p):
    """The program's top-level windows a screen reader is told are active."""
    return [top for top in p.toplevels()
            if top.getState().contains(desktop.pyatspi.STATE_ACTIVE)]


def holds_the_keys(p, window, what):
    """Waits until `window` is the program's one active window, viewable and
    in front of the program's other windows."""
    def holds():
        if desktop.active_window() != window or not desktop.is_viewable(window):
            return False
        own = [w for w in stacking() if w in p.windows()]
        return own and own[-1] == window and len(active_toplevels(p)) == 1
    try:
        wait_for("the %s to be in front with the keys" % what, holds)
    except desktop.Failed:
        active = desktop.active_window()
        raise desktop.Failed("the %s (%s, viewable: %s) does not hold the keys: %s is active, the program's "
                             "windows bottom first: %s" % (
                                 what, window, desktop.is_viewable(window), active,
                                 [(w, desktop.is_viewable(w)) for w in p.windows()]))


def escape_closes(p, window, behind, what):
    """Esc closes the window in front; the one behind takes the keys."""
    key("Escape")
    wait_for("Esc to close the %s" % what, lambda: window not in p.windows())
    holds_the_keys(p, behind, "window behind the %s" % what)


def document_with_options(program):
    p = desktop.with_file(program, "a.txt", b"eins\r\n", settings=QUIET)
    main = p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
    p.wait_editor_text("eins\r\n")
    key("alt+e")
    options = p.x_window(p.wait_window_holding(OPTIONS))
    holds_the_keys(p, options, "options dialog")
    return p, main, options


def back_to_the_document(p, main, options):
    holds_the_keys(p, options, "options dialog")
    escape_closes(p, options, main, "options dialog")
    p.type_at_caret("x")
    key("alt+s")
    desktop.wait_for_bytes(p.path("a.txt"), b"xeins\r\n")


@case
def the_options_dialog_comes_back_with_its_window_after_show_desktop(program):
    p, main, options = document_with_options(program)
    run("wmctrl", "-k", "on")
    wait_for("the desktop shown", lambda: not desktop.is_viewable(main) and not desktop.is_viewable(options))
    # What a taskbar click on the main window does.
    run("wmctrl", "-i", "-a", str(main))
    wait_for("the main window back", lambda: desktop.is_viewable(main))
    back_to_the_document(p, main, options)


@case
def the_options_dialog_minimised_alone_comes_back_with_its_window(program):
    p, main, options = document_with_options(program)
    # What the window manager's menu of the dialog does.
    run("xdotool", "windowminimize", str(options))
    wait_for("the dialog minimised", lambda: not desktop.is_viewable(options))
    # The desktop may have taken the main window along: then the taskbar
    # entry is what a person clicks, else the main window's yellow bar.
    if desktop.is_viewable(main):
        click(1000, 28)
    else:
        run("wmctrl", "-i", "-a", str(main))
    wait_for("the main window shown", lambda: desktop.is_viewable(main))
    back_to_the_document(p, main, options)
