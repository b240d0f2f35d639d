"""The window as the window manager shows it and hands the keys on: the
minimised start, a window maximised by the window manager, the keys after
the full-screen notice and the print question, dragging dialogs by their
button panels, and where boxes open while a tray is present."""

import os
import re

import desktop
from desktop import (Program, Tray, check, key, run, screen_pixels, type_text, wait_for,
                     window_geometry)

case = desktop.case

OPTIONS = "Sound Effekte"           # a check box of the options dialog
OPTIONS_LABEL = r"^Für die Textfenster"
SOUNDS = "Ereignis:"                # a label of the sound dialog
FONT = "Font für das Editorfeld:"   # a label of the font dialog
CHOOSER = r"^Sounddatei für "       # the wave-file chooser's heading
PURPLE = (123, 0, 123)              # the console frame's bars
STILL = {"Optionen": {"GeneralAni": "0", "Sounds": "1"}}
PACK = "Sound Pack einrichten"      # the sound pack's boxes


def wm_state(window):
    """The window manager's _NET_WM_STATE of a window, as atom names."""
    out = run("xprop", "-id", str(window), "_NET_WM_STATE", check_status=False)
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))


def program_windows(p, title):
    """Every X window of the program with this exact title, mapped or not."""
    out = run("xdotool", "search", "--all", "--pid", str(p.pid), "--name", "^%s$" % re.escape(title),
              check_status=False)
    return [int(w) for w in out.split()]


def managed(window):
    return window in desktop.stacking()


# ---------------------------------------------------------------- start minimised

def minimised_start(program, full_screen):
    settings = {"Optionen": {"MinStart": "1", "TaskMini": "0", "FullScreen": full_screen, "GeneralAni": "0"}}
    p = Program(program, settings=settings).start()
    # The splash comes and goes; then no window of the program shows.
    wait_for("the splash", lambda: p.windows())

    def minimised():
        if p.windows():
            return None
        for w in program_windows(p, "Tolvendi"):
            if managed(w) and "_NET_WM_STATE_HIDDEN" in wm_state(w):
                return w
        return None
    try:
        main = wait_for("the main window minimised, nothing shown", minimised)
    except desktop.Failed:
        shown = [(w, desktop.window_title(w), window_geometry(w), sorted(wm_state(w))) for w in p.windows()]
        raise desktop.Failed("start minimised with FullScreen=%s shows %r" % (full_screen, shown))
    return p, main


@case
def start_minimised_maximised_first(program):
    p, main = minimised_start(program, "1")
    state = wm_state(main)
    check({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state,
          "the minimised window is maximised underneath: %r" % sorted(state))
    # Brought back from the taskbar, it comes up maximised with its keys.
    run("wmctrl", "-i", "-a", str(main))
    p.main_window("Tolvendi")
    check(not p.windows() or "_NET_WM_STATE_HIDDEN" not in wm_state(main), "the window is back")
    x, y, w, h = window_geometry(main)
    check(w >= 1900 and h >= 1000, "restored maximised, not %dx%d" % (w, h))


@case
def start_minimised_normal_size(program):
    p, main = minimised_start(program, "0")
    state = wm_state(main)
    check(not state & {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
          "the minimised window is not maximised: %r" % sorted(state))


@case
def the_splash_is_gone_for_good_after_start_up(program):
    # 7470 x 2595 twips: once gone, no window of that size is left that the
    # window manager could report as active.
    p = desktop.closed_screen(program, settings={"Optionen": {"GeneralAni": "0"}})
    splash_size = (7470 // 15, 2595 // 15)

    def splash_windows():
        out = run("xdotool", "search", "--all", "--pid", str(p.pid), "--name", "", check_status=False)
        return [int(w) for w in out.split() if window_geometry(int(w))[2:] == splash_size]
    try:
        wait_for("the splash's window to be gone", lambda: not splash_windows())
    except desktop.Failed:
        raise desktop.Failed("the splash's window %r is still there after start-up" % splash_windows())


# ---------------------------------------------------------------- maximised by the window manager

def purplish(px):
    r, g, b = px
    return 110 <= r <= 140 and g < 20 and 110 <= b <= 140


def bar_gaps(window):
    """The rows of the vertical bar's lower half that do not show the bar: the
    bar (226 to 316 pixels from the window's left) runs down to KODIEREN,
    1620 twips (108 pixels) above the window's bottom."""
    x, y, w, h = window_geometry(window)
    first, last = y + h // 2, y + h - 112
    column = screen_pixels(x + 300, first, 1, last - first)
    return [first + i for i, row in enumerate(column) if not purplish(row[0])]


@case
def a_window_maximised_by_the_window_manager_keeps_its_frame_whole(program):
    settings = {"Optionen": {"GeneralAni": "0", "FullScreen": "0"}}
    p = desktop.with_file(program, "rahmen.txt", b"Rahmen\r\n", settings=settings)
    main = p.main_window(re.escape("Tolvendi - " + p.path("rahmen.txt")))
    p.wait_editor_text("Rahmen\r\n")
    _, _, _, height = window_geometry(main)
    wait_for("the vertical bar", lambda: not bar_gaps(main))
    run("wmctrl", "-r", ":ACTIVE:", "-b", "add,maximized_vert,maximized_horz")
    wait_for("the window maximised", lambda: window_geometry(main)[3] > height + 300)
    try:
        wait_for("the vertical bar to reach down to KODIEREN", lambda: not bar_gaps(main))
    except desktop.Failed:
        gaps = bar_gaps(main)
        raise desktop.Failed("the bar leaves rows %d to %d open in a window at %r" % (
            gaps[0], gaps[-1], window_geometry(main)))


# ---------------------------------------------------------------- the keys after a box

def options_dialog(p):
    key("alt+e")
    options = p.wait_window_holding(OPTIONS)
    wait_for("the options dialog to take the keys", lambda: p.is_active(options))
    return options


@case
def the_full_screen_notice_gives_the_keys_back_to_the_options_dialog(program):
    p = desktop.closed_screen(program, settings=STILL)
    for answer, close in (("Ja", "alt+a"), ("Ja", "Escape"), ("Nein", "alt+k")):
        options = options_dialog(p)
        p.click_text("Vollbildmodus")
        box, text = p.message_box()
        check(text.startswith("Der Vollbildmodus wird erst nach einem Neustart"), "the notice: %r" % text)
        p.click_text(answer)
        p.wait_no_text(match=r"^Der Vollbildmodus wird erst")
        try:
            wait_for("the options dialog to have the keys again", lambda: p.is_active(options))
        except desktop.Failed:
            w = desktop.active_window()
            raise desktop.Failed("after %s the keys are with %r" % (answer, desktop.window_title(w) if w else None))
        key(close)
        p.wait_no_window_holding(OPTIONS)
        p.main_window("Tolvendi")


@case
def the_editor_has_the_keys_after_the_print_question(program):
    p = desktop.with_file(program, "druck.txt", b"", settings={"Optionen": {"GeneralAni": "0"}})
    type_text("abc")
    p.wait_editor_text("abc")
    key("alt+p")
    p.message_box()
    p.click_text("Nein")
    p.wait_no_text("Dokument jetzt drucken?")
    p.main_window(re.escape("Tolvendi - " + p.path("druck.txt")))
    type_text("de")
    p.wait_editor_text("abcde")
    key("alt+s")
    desktop.wait_for_bytes(p.path("druck.txt"), b"abcde")


# ---------------------------------------------------------------- dragging by the button panel

def drag_left(p, top, start):
    """Presses at `start` and moves left 10 pixels four times, waiting after
    each step for the dialog to follow; returns the dialog's places."""
    window = p.x_window(top)
    x0, y0, _, _ = window_geometry(window)
    desktop.move_mouse(*start)
    run("xdotool", "mousedown", "1")
    places = []
    try:
        for step in range(1, 5):
            desktop.move_mouse(start[0] - 10 * step, start[1])
            wait_for("the dialog to follow the pointer",
                     lambda: window_geometry(window)[0] == x0 - 10 * step or window_geometry(window)[1] != y0)
            places.append(window_geometry(window)[:2])
    finally:
        run("xdotool", "mouseup", "1")
    check(all(place == (x0 - 10 * k, y0) for k, place in zip(range(1, 5), places)),
          "the dialog went from %r to %r" % ((x0, y0), places))


def panel_point(p, top, left_twips, top_twips):
    """A point of a dialog's button panel off its buttons, in screen pixels."""
    extents = top.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    return extents.x + left_twips // 15, extents.y + top_twips // 15


@case
def dialogs_dragged_by_their_button_panels_follow_the_pointer(program):
    p = desktop.closed_screen(program, settings=STILL)
    options = options_dialog(p)
    # The options dialog's panel lies at its left edge, 3240 twips down, its
    # buttons at 240 twips in: a point below them.
    drag_left(p, options, panel_point(p, options, 60, 3240 + 1700))
    p.click_text("Sounds ändern")
    sounds = p.wait_window_holding(SOUNDS)
    drag_left(p, sounds, panel_point(p, sounds, 5070 + 60, 600 + 1600))
    p.click_text("Durchsuchen")
    chooser = p.wait_window_holding(match=CHOOSER)
    drag_left(p, chooser, panel_point(p, chooser, 5400 + 60, 600 + 1480))
    key("Escape")
    p.wait_no_window_holding(match=CHOOSER)
    wait_for("the sound dialog to have the keys again", lambda: p.is_active(sounds))
    key("Escape")
    p.wait_no_window_holding(SOUNDS)
    p.activate(match=OPTIONS_LABEL)
    p.click_text("Font ändern")
    fonts = p.wait_window_holding(FONT)
    drag_left(p, fonts, panel_point(p, fonts, 4440 + 60, 600 + 1400))


# ---------------------------------------------------------------- boxes while a tray is present

def box_window(p, title):
    """The X window of the shown message box, by its title, and its text."""
    node, text = p.message_box()
    return p.window(re.escape(title)), text


def over(inner, outer):
    """Whether the middle of rectangle `inner` lies within `outer`."""
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x + w // 2 < ox + ow and oy <= y + h // 2 < oy + oh


@case
def boxes_of_the_sound_dialogs_open_over_them_with_a_tray(program):
    with Tray():
        p = desktop.closed_screen(program, settings=STILL)
        options_dialog(p)
        p.click_text("Sounds ändern")
        sounds = p.wait_window_holding(SOUNDS)
        # The pack is not beside the program: Ja asks for its folder, and a
        # folder without the pack's list gives the error.
        p.click_text("Sound Pack...")
        p.message_box()
        key("Return")
        chooser = wait_for("the folder chooser", lambda: desktop.active_window() if re.match(
            r"^Das Sound Pack wurde nicht", desktop.window_title(desktop.active_window() or 0)) else None)
        key("ctrl+a")
        type_text(p.cwd)
        key("Return")
        wait_for("the chooser to close", lambda: chooser not in p.windows())
        box, text = box_window(p, PACK)
        check(text.startswith("Das Sound Pack wurde im von ihnen angegebenen Verzeichnis"), "the error: %r" % text)
        # The dialog steps down from on top for its box: its window is made anew.
        dialog = sounds.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        dialog = (dialog.x, dialog.y, dialog.width, dialog.height)
        check(over(window_geometry(box), dialog),
              "the error box at %r stands over the sound dialog at %r" % (window_geometry(box), dialog))
        key("Return")
        wait_for("the box to close", lambda: box not in p.windows())

        # The wave-file chooser's "Pfad nicht gefunden": the file named in the
        # sound dialog lies in a folder that does not exist.
        wait_for("the sound dialog to have the keys again", lambda: p.is_active(sounds))
        name = wait_for("the file box", lambda: p.find_node(role=desktop.pyatspi.ROLE_TEXT))
        p.click_node(name)
        key("ctrl+a")
        type_text(os.path.join(p.cwd, "gibt-es-nicht", "x.wav"))
        p.click_text("Durchsuchen")
        box, text = box_window(p, "Fehler")
        check(text == "Pfad nicht gefunden", "the box says %r" % text)
        dialog = sounds.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        dialog = (dialog.x, dialog.y, dialog.width, dialog.height)
        check(over(window_geometry(box), dialog),
              "the box at %r stands over the sound dialog at %r" % (window_geometry(box), dialog))
        key("Escape")
