"""Which window and which control in it has the keys, which stands in
front, and what is painted: dialogs opened from dialogs, boxes opened from
the options dialog, the about box and the system information opened from a
menu, the print notice and the editor behind the options dialog; typed
letters landing at the caret after the options dialog, after a locked
document and after a cancelled close; the dialogs keeping the keys when the
desktop activates the disabled main window behind them."""

import contextlib
import glob
import os
import re
import subprocess
import threading

import desktop
from desktop import (Program, check, click, file_bytes, key, screen_pixels, stacking, type_text, wait_for,
                     window_geometry)

case = desktop.case

OPTIONS = "Sound Effekte"           # a check box of the options dialog
SOUNDS = "Ereignis:"                # a label of the sound dialog
FONT = "Font für das Editorfeld:"   # a label of the font dialog
BROWSER = r"^Sounddatei für <"      # the wave-file chooser's heading
SYSINFO = "Betriebssystem"          # a frame of the system information window
ABOUT = r"^Version 1\.42 "          # the about box's version line

# Sound effects on (so "Sounds ändern" acts), no slides.
QUIET = {"Optionen": {"Sounds": "1", "GeneralAni": "0"}}


def keyboard_within(p, top):
    """Whether no control outside the window `top` has the keyboard (a window
    without controls for keys, such as the about box, takes them itself)."""
    node = p.focused()
    if node is None:
        return True
    x, y = desktop.node_centre(node)
    area = top.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    return area.x <= x < area.x + area.width and area.y <= y < area.y + area.height


def takes_the_keys(p, what, text=None, match=None):
    """Waits until the window showing the text is active and the keyboard
    with it or one of its controls."""
    top = p.wait_window_holding(text, match)
    wait_for("the %s to take the keys" % what, lambda: p.is_active(top))
    wait_for("the keyboard to be within the %s" % what, lambda: keyboard_within(p, top))
    return top


def options_dialog(program, **kw):
    p = Program(program, settings=kw.pop("settings", QUIET), **kw).start()
    p.main_window("Tolvendi")
    key("alt+e")
    return p, takes_the_keys(p, "options dialog", OPTIONS)


def keys_with(p, role, what):
    wait_for("the %s to have the keyboard" % what, lambda: desktop.role_of(p.focused()) == role)


def focus_on(p, name):
    try:
        wait_for("%r to have the keyboard" % name, lambda: desktop.node_text(p.focused()) == name)
    except desktop.Failed:
        node = p.focused()
        raise desktop.Failed("the keyboard is with %s, not %r"
                             % ("nothing" if node is None else "%s %r" % (node.getRoleName(), desktop.node_text(node)),
                                name))


@case
def a_dialog_opened_from_a_dialog_takes_the_keys(program):
    p, options = options_dialog(program)
    for button, text, match in (("Sounds ändern", SOUNDS, None), ("Font ändern", FONT, None)):
        p.click_text(button)
        takes_the_keys(p, button, text, match)
        # Esc cancels the dialog in front, never the options dialog behind,
        # and the keys go back to the button: Space opens the dialog again.
        for again in (True, False):
            key("Escape")
            p.wait_no_window_holding(text)
            wait_for("the options dialog to have the keys again", lambda: p.is_active(options))
            check(p.window_holding(OPTIONS) is not None, "the options dialog is still open")
            focus_on(p, button)
            if again:
                key("space")
                takes_the_keys(p, button, text, match)

    p.click_text("Sounds ändern")
    sounds = takes_the_keys(p, "sound dialog", SOUNDS)
    p.click_text("Durchsuchen")
    takes_the_keys(p, "wave-file chooser", match=BROWSER)
    key("Escape")
    p.wait_no_window_holding(match=BROWSER)
    wait_for("the sound dialog to have the keys again", lambda: p.is_active(sounds))
    # Its list of events, which had them before, has them again.
    keys_with(p, desktop.pyatspi.ROLE_LIST, "list of events")
    key("Escape")
    p.wait_no_window_holding(SOUNDS)
    check(p.window_holding(OPTIONS) is not None, "the options dialog is still open")


def in_front_of_all(p, what):
    """The active window of the program is the top of its windows."""
    def front():
        w = desktop.active_window()
        own = p.windows()
        return w is not None and own and own[-1] == w and w
    return wait_for("%s to open in front, with the keys" % what, front)


@case
def boxes_from_the_sound_dialog_open_in_front(program):
    p, options = options_dialog(program)
    p.click_text("Sounds ändern")
    sounds = p.wait_window_holding(SOUNDS)

    p.click_text("Systemklänge zuweisen")
    box = in_front_of_all(p, "the system-sound question")
    p.message_box()
    order = stacking()
    check(order.index(box) > order.index(p.x_window(options)), "the question stands in front of the options dialog")
    p.click_text("Nein")
    wait_for("the question to close", lambda: box not in p.windows())
    wait_for("the sound dialog to have the keys again", lambda: p.is_active(sounds))
    keys_with(p, desktop.pyatspi.ROLE_LIST, "list of events")

    p.click_text("Sound Pack...")
    box = in_front_of_all(p, "the sound-pack question")
    key("Return")  # Ja: the pack is not beside the program, so the folder chooser asks
    chooser = wait_for("the folder chooser", lambda: re.match(r"^Das Sound Pack wurde nicht",
                                                             desktop.window_title(in_front_of_all(p, "the chooser")))
                       and desktop.active_window())
    check(chooser != box, "the chooser is a window of its own")
    key("Escape")
    wait_for("the sound dialog to have the keys again", lambda: p.is_active(sounds))
    keys_with(p, desktop.pyatspi.ROLE_LIST, "list of events")


def with_document(program, name, data, settings=None):
    return desktop.with_file(program, name, data, settings=settings)


def surface_menu(p, access_key):
    """Chooses an item of the main window's "Optionen" menu, opened by a
    right click on the left column, by its underlined letter."""
    before = set(p.windows())
    click(120, 700, button=3)
    wait_for("the menu", lambda: set(p.windows()) - before)
    key(access_key)


@case
def the_about_box_and_system_information_take_the_keys(program):
    text = b"Erste Zeile\r\nZweite Zeile\r\n"
    p = with_document(program, "a.txt", text, settings=QUIET)
    shown = text.decode()
    p.wait_editor_text(shown)
    for name, item, holding, match in (("about box", "udiaeresis", None, ABOUT),
                                       ("system information", "s", SYSINFO, None)):
        surface_menu(p, item)
        takes_the_keys(p, name, holding, match)
        # Enter closes the window; it never reaches the editor behind, which
        # has the keys again.
        key("Return")
        p.wait_no_window_holding(holding, match)
        p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
        p.wait_editor_text(shown)
        shown = p.type_at_caret("x")
    key("alt+s")
    desktop.wait_for_bytes(p.path("a.txt"), shown.encode())


def has_colour(pixels, wanted):
    return any(px == wanted for row in pixels for px in row)


@case
def the_editor_shows_its_colours_behind_the_options_dialog(program):
    # Yellow text on dark red: 255 + 256 * 255, and 128.
    settings = {"Optionen": {"Sounds": "1", "GeneralAni": "0", "ForeColor": "65535", "BackColor": "128"}}
    lines = b"".join(b"#" * 60 + b"\r\n" for _ in range(40))
    p = with_document(program, "farben.txt", lines, settings=settings)
    editor = wait_for("the editor", p.editor)
    extents = editor.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    # A strip of the editor's first lines, left of where the dialog opens.
    area = (extents.x, extents.y, 300, 120)
    wait_for("the editor's colours", lambda: has_colour(screen_pixels(*area), (128, 0, 0)))
    surface_menu(p, "e")
    options = takes_the_keys(p, "options dialog", OPTIONS)
    ox, oy, ow, oh = window_geometry(p.x_window(options))
    check(area[0] + area[2] < ox or area[1] + area[3] < oy, "the strip lies beside the dialog")
    wait_for("the editor to show its text in its colours behind the dialog",
             lambda: has_colour(screen_pixels(*area), (128, 0, 0))
             and any(r > 200 and g > 150 and b < 60 for row in screen_pixels(*area) for (r, g, b) in row))


@case
def the_print_notice_is_painted_while_the_job_runs(program):
    # Some 600 pages: a job that lasts seconds on a quiet machine and a
    # minute under the checked build on a busy one.
    lines = 40000
    data = b"".join(b"Zeile %d alpha beta gamma delta epsilon zeta eta theta\r\n" % k for k in range(lines))
    settings = {"Optionen": {"Sounds": "1", "GeneralAni": "0", "ForeColor": "16777215", "BackColor": "0"}}
    p = with_document(program, "lang.txt", data, settings=settings)
    # No printer on this desktop: the printer setup prints to a PDF file,
    # print.pdf in the home folder.
    pdf = os.path.join(os.environ["HOME"], "print.pdf")
    if os.path.exists(pdf):
        os.remove(pdf)
    surface_menu(p, "e")
    takes_the_keys(p, "options dialog", OPTIONS)
    desktop.choose_pdf_printer(p, OPTIONS)
    p.main_window(re.escape("Tolvendi - " + p.path("lang.txt")))
    keys_with(p, desktop.pyatspi.ROLE_TEXT, "editor")

    # The notice stands in the middle of the screen: 212 x 76 pixels.
    notice = (1920 // 2 - 120, 1080 // 2 - 50, 240, 100)
    check(not has_colour(screen_pixels(*notice), (0, 255, 0)), "no green in the middle before the print")
    key("alt+p")
    p.message_box()
    key("Return")  # Ja
    # Seen while the job runs: its file made before the look, the printout
    # not yet whole after it.
    wait_for("the print notice's green lettering while the printout is written",
             lambda: printout_temporaries(pdf) and has_colour(screen_pixels(*notice), (0, 255, 0))
             and not printout_ended(pdf))
    # The job's pace is the machine's: the notice stands as long as it runs.
    wait_for("the printout to be written whole", lambda: printout_ended(pdf), timeout=15 * desktop.TIMEOUT)
    wait_for("the notice to go", lambda: not has_colour(screen_pixels(*notice), (0, 255, 0)))
    printout = file_bytes(pdf)
    check(printout.startswith(b"%PDF-") and not printout_temporaries(pdf), "the printout whole in its own file")
    # A page holds fewer than 100 lines of 10 points.
    pages = re.findall(rb"/Count (\d+)", printout)
    check(pages and int(pages[-1]) > lines // 100, "every page printed: %s" % pages)


def printout_temporaries(pdf):
    """The job's file while it is written: a temporary beside the PDF,
    renamed to it once whole."""
    return glob.glob(os.path.join(os.path.dirname(pdf), ".tolvendi-*.tmp"))


def printout_ended(pdf):
    try:
        with open(pdf, "rb") as handle:
            handle.seek(max(0, os.path.getsize(pdf) - 64))
            return handle.read().rstrip().endswith(b"%%EOF")
    except FileNotFoundError:
        return False


# ---------------------------------------------------------------- typed letters after a dialog

def options_closed_by(p, how):
    """Opens the options dialog from the main window and closes it by a key,
    a click on a picture button or the window manager's close."""
    key("alt+e")
    options = p.wait_window_holding(OPTIONS)
    wait_for("the options dialog to take the keys", lambda: p.is_active(options))
    if how == "the window manager":
        desktop.run("wmctrl", "-i", "-c", str(p.x_window(options)))
    elif how.isupper():
        p.click_text(how)
    else:
        key(how)
    p.wait_no_window_holding(OPTIONS)


@case
def letters_land_at_the_caret_after_the_options_dialog(program):
    text = "Erste Zeile\r\nZweite Zeile\r\n"
    p = with_document(program, "a.txt", text.encode(), settings=QUIET)
    title = re.escape("Tolvendi - " + p.path("a.txt"))
    p.wait_editor_text(text)
    key("ctrl+End")
    for how in ("Escape", "alt+a", "alt+k", "ABBRECHEN", "OK", "the window manager"):
        try:
            options_closed_by(p, how)
            p.main_window(title)
            text = p.type_at_caret("x")
        except desktop.Failed as failure:
            raise desktop.Failed("after %s: %s" % (how, failure))
    # The save-as panel's name box gets its keys back the same way.
    key("alt+a")
    wait_for("the save-as panel's name box with the keys",
             lambda: p.editor_text() is None and desktop.role_of(p.focused()) == desktop.pyatspi.ROLE_TEXT)
    for how in ("Escape", "alt+k"):
        try:
            options_closed_by(p, how)
            key("ctrl+a")
            p.type_at_caret("neu.txt")
        except desktop.Failed as failure:
            raise desktop.Failed("on the save-as panel after %s: %s" % (how, failure))
    key("Return")
    desktop.wait_for_bytes(p.path("neu.txt"), text.encode())


@case
def letters_land_at_the_caret_after_a_locked_document_closes(program):
    plain = "Geheimer Brief\r\n"
    secret = desktop.encoded_document(plain.encode(), b"Tor")
    for then in ("a new document", "a file opened in the panel", "a decoded file"):
        try:
            p = Program(program, args=["geheim.txt"], settings=QUIET)
            p.write("geheim.txt", secret)
            p.write("b.txt", b"zwei\r\n")
            p.start()
            _, question = p.message_box()
            check("dekodieren" in question, "the load asks to decode: %r" % question)
            p.click_text("Nein")
            # The padlock: the editor shows the encoded text and takes no keys.
            p.main_window(re.escape("Tolvendi - " + p.path("geheim.txt")))
            wait_for("the locked editor", lambda: p.editor() is not None and not desktop.is_enabled(p.editor()))
            key("alt+c")
            p.main_window("Tolvendi")
            wait_for("the closed screen", lambda: p.editor_text() is None)
            if then == "a new document":
                key("alt+n")
                p.main_window("Tolvendi - Unbenannt")
                p.wait_editor_text("")
            else:
                name = "b.txt" if then == "a file opened in the panel" else "geheim.txt"
                key("alt+o")
                p.wait_text("b.txt")
                key("ctrl+a")
                p.type_at_caret(name)
                key("Return")
                if name == "geheim.txt":
                    p.message_box()
                    p.click_text("Ja")
                    p.wait_window_holding(match=r"^Der aktuelle Inhalt des Editorfeldes ist verschlüsselt")
                    type_text("Tor")
                    key("Return")
                p.main_window(re.escape("Tolvendi - " + p.path(name)))
                p.wait_editor_text("zwei\r\n" if name == "b.txt" else plain)
            p.type_at_caret("x")
            p.stop()
        except desktop.Failed as failure:
            raise desktop.Failed("%s after the locked one: %s" % (then, failure))


@case
def a_cancelled_close_leaves_the_keys_with_the_options_dialog(program):
    with desktop.Tray():
        p = with_document(program, "a.txt", b"eins\r\n", settings=QUIET)
        p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
        p.wait_editor_text("eins\r\n")
        text = p.type_at_caret("x")
        key("alt+e")
        takes_the_keys(p, "options dialog", OPTIONS)
        # The tray menu's exit asks about the change (the main window's own
        # close waits until the dialog is gone); Abbrechen keeps the program,
        # and the dialog its keys: Esc closes it.
        before = set(p.windows())
        click(1920 - 12, 1080 - 12, button=3)  # the icon in the tray's corner
        wait_for("the tray menu", lambda: set(p.windows()) - before)
        key("Up", "Return")  # Beenden, the last item
        _, question = p.message_box()
        check("wurde geändert" in question, "the exit asks about the change: %r" % question)
        p.click_text("Abbrechen")
        p.wait_no_text(question)
        takes_the_keys(p, "options dialog", OPTIONS)
        key("Escape")
        p.wait_no_window_holding(OPTIONS)
        p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
        check(p.editor_text() == text, "the text is kept")
        p.type_at_caret("y")


# ---------------------------------------------------------------- the desktop activates a disabled window

# The dialogs the disabled main window waits for, each over the ones it was
# opened from (each disables the one behind): what each shows.
WAITED_FOR = (
    ("options dialog", ()),
    ("font dialog", (("Font ändern", FONT, None),)),
    ("sound dialog", (("Sounds ändern", SOUNDS, None),)),
    ("wave-file chooser", (("Sounds ändern", SOUNDS, None), ("Durchsuchen", None, BROWSER))),
)


@contextlib.contextmanager
def activation_announced(what):
    """Waits after the block until the window manager has announced a change
    of the active window, such as its activating the disabled window."""
    spy = subprocess.Popen(["xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"], stdout=subprocess.PIPE, text=True)
    try:
        lines = []
        threading.Thread(target=lambda: lines.extend(spy.stdout), daemon=True).start()
        # The first line is the current value, printed once the spy listens.
        wait_for("the window manager's announcements", lambda: lines)
        yield
        wait_for("the desktop to activate a window after %s" % what, lambda: len(lines) > 1)
    finally:
        spy.terminate()
        spy.wait(desktop.TIMEOUT)


def focused_control(p):
    node = p.focused()
    return None if node is None else (desktop.role_of(node), desktop.node_text(node))


def activated_behind_dialogs(program, how, activate):
    """Opens each stack of dialogs over the main window, lets `activate(p,
    main)` make the desktop activate the disabled main window, and checks
    that the front dialog stands in front with the keys again, on the
    control that had them, and that Esc closes it."""
    p = Program(program, settings=QUIET).start()
    main = p.main_window("Tolvendi")
    for what, opened in WAITED_FOR:
        try:
            key("alt+e")
            takes_the_keys(p, "options dialog", OPTIONS)
            stack = [(OPTIONS, None)]
            for button, text, match in opened:
                p.click_text(button)
                takes_the_keys(p, button, text, match)
                stack.append((text, match))
            had_keys = wait_for("a control with the keys", lambda: focused_control(p))
            activate(p, main)
            front = takes_the_keys(p, what, *stack[-1])
            check(focused_control(p) == had_keys, "the keys are with %r, not %r" % (focused_control(p), had_keys))
            order = stacking()
            check(order.index(p.x_window(front)) > order.index(main), "the %s stands in front" % what)
            # Esc closes the dialog in front, then each behind it; the last
            # gives the keys back to the main window.
            for text, match in reversed(stack):
                takes_the_keys(p, "dialog behind", text, match)
                key("Escape")
                p.wait_no_window_holding(text, match)
            p.main_window("Tolvendi")
        except desktop.Failed as failure:
            raise desktop.Failed("%s with the %s in front: %s" % (how, what, failure))


@case
def a_click_on_the_main_window_behind_a_dialog_leaves_the_keys_with_the_dialog(program):
    def click_yellow_bar(p, main):
        with activation_announced("the click"):
            click(1000, 28)
    activated_behind_dialogs(program, "a click on its yellow bar", click_yellow_bar)


@case
def a_restore_through_the_main_window_gives_the_keys_to_the_dialog(program):
    def minimise_and_restore(p, main):
        desktop.run("xdotool", "windowminimize", str(main))
        wait_for("the main window to be minimised", lambda: not desktop.is_viewable(main))
        # What a click on its taskbar button does.
        with activation_announced("the restore"):
            desktop.run("wmctrl", "-i", "-a", str(main))
        wait_for("the main window to be back", lambda: desktop.is_viewable(main))
    activated_behind_dialogs(program, "a restore", minimise_and_restore)


@case
def another_program_closing_gives_the_keys_to_the_dialog(program):
    def another_program(p, main):
        other = Program(program, args=["b.txt"], settings=QUIET)
        other.write("b.txt", b"zwei\r\n")
        other.start()
        # Its window comes up over the dialog and takes the keys.
        window = other.main_window(re.escape("Tolvendi - " + other.path("b.txt")))
        with activation_announced("the other window's close"):
            desktop.run("wmctrl", "-i", "-c", str(window))
            other.wait_end()
    activated_behind_dialogs(program, "another program's window closing", another_program)
