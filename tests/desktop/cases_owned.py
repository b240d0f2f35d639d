"""Dialogs come back with the window they block, whatever the desktop does:
show desktop, a dialog minimised on its own, a restore through the main
window; then a sweep over every stack of dialogs the program opens, with
the actions a desktop offers and every box and switch that changes the
flags of the dialog in front, in a random order (one seed per run, printed
by run-desktop). After each, every window of the program but the main
window is announced to the desktop as a dialog, exactly one has the keys,
the front-most one that takes input, and its keys close it; the keys never
pass through another program's window on the way."""

import os
import random
import re
import subprocess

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


# ---------------------------------------------------------------- the sweep

FONT_BUTTON, SOUNDS_BUTTON, BROWSE_BUTTON = "Font ändern", "Sounds ändern", "Durchsuchen"
COLOUR_BUTTON, PRINTER_BUTTON = "Textfarbe...", "Druckereinstellungen..."
TEXT = b"eins zwei\r\n"
# Actions per stack beyond the ones every stack gets.
DRAWN_ACTIONS = 5


class Layer:
    """A window of a stack: how it opens from the window behind it (which
    has the keys), the keys that close it, and whether it blocks the window
    behind."""

    def __init__(self, name, opens, closes=("Escape",), blocks=True):
        self.name, self.opens, self.closes, self.blocks = name, opens, closes, blocks


def answered_printer_question(p):
    before = set(p.windows())
    p.click_text(PRINTER_BUTTON)
    question = wait_for("the printer question", lambda: next(
        (w for w in p.windows() if w not in before and w == desktop.active_window()), None))
    key("Return")  # Ja: Qt's printer setup opens in its place
    wait_for("the printer question to close", lambda: question not in p.windows())


def searched_for_nothing_there(p):
    key("ctrl+a")
    desktop.type_text("nirgends")
    key("Return")


OPTIONS_LAYER = Layer("options dialog", lambda p: key("alt+e"))
FIND_LAYER = Layer("find dialog", lambda p: key("alt+f"))
STACKS = (
    (OPTIONS_LAYER,),
    (OPTIONS_LAYER, Layer("font dialog", lambda p: p.click_text(FONT_BUTTON))),
    (OPTIONS_LAYER, Layer("sound dialog", lambda p: p.click_text(SOUNDS_BUTTON))),
    (OPTIONS_LAYER, Layer("sound dialog", lambda p: p.click_text(SOUNDS_BUTTON)),
     Layer("wave-file chooser", lambda p: p.click_text(BROWSE_BUTTON))),
    (OPTIONS_LAYER, Layer("colour dialog", lambda p: p.click_text(COLOUR_BUTTON))),
    # A Yes/No box has no Esc: Tab goes to "Nein", Space answers.
    (OPTIONS_LAYER, Layer("printer question", lambda p: p.click_text(PRINTER_BUTTON), ("Tab", "space"))),
    (OPTIONS_LAYER, Layer("printer setup", answered_printer_question)),
    (FIND_LAYER,),
    (FIND_LAYER, Layer("not-found box", searched_for_nothing_there)),
    (Layer("encoding dialog", lambda p: key("alt+k")),),
    (Layer("save question", lambda p: key("alt+c")),),
    # It blocks no window and has no taskbar entry: the main window, which
    # a person would bring it back through, takes the keys from it by right.
    (Layer("system information", lambda p: key("alt+y"), blocks=False),),
)


def box_and_back(what, opens, answer):
    """A box the dialog in front opens over itself, stepping down from on
    top meanwhile, answered so that the dialog stays as it was."""
    def act(p, front):
        before = set(p.windows())
        opens(p)
        box = wait_for("the %s to open with the keys" % what, lambda: next(
            (w for w in p.windows() if w not in before and w == desktop.active_window()), None))
        key(*answer)
        wait_for("the %s to close" % what, lambda: box not in p.windows())
        holds_the_keys(p, front, "dialog behind the %s" % what)
    return act


def switched_on_top(p, front):
    p.click_text("Dieses Fenster immer im Vordergrund")
    holds_the_keys(p, front, "system information after its on-top switch")


# Every box and switch that changes the flags of the dialog in front, by
# that dialog: each stack whose front dialog has them does each once.
FLAG_CHANGES = {
    "options dialog": {
        "colour chooser": box_and_back("colour chooser", lambda p: p.click_text(COLOUR_BUTTON), ("Escape",)),
        "printer question": box_and_back("printer question", lambda p: p.click_text(PRINTER_BUTTON),
                                         ("Tab", "space")),
        # Ja keeps the note coming at the next click.
        "full-screen note": box_and_back("full-screen note", lambda p: p.click_text("Vollbildmodus"),
                                         ("Return",)),
    },
    "sound dialog": {
        "system-sound question": box_and_back("system-sound question",
                                              lambda p: p.click_text("Systemklänge zuweisen"), ("Tab", "space")),
        "sound-pack question": box_and_back("sound-pack question", lambda p: p.click_text("Sound Pack..."),
                                            ("Tab", "space")),
    },
    "system information": {"on-top switch": switched_on_top},
}


def sweep_seed():
    return int(os.environ.get("TOLVENDI_DESKTOP_SEED") or random.SystemRandom().randrange(1 << 32))


def opened(p, layer):
    """Opens a layer from the window that has the keys; returns its window."""
    before = set(p.windows())
    layer.opens(p)

    def new_front():
        new = [w for w in p.windows() if w not in before]
        active = desktop.active_window()
        return active if active in new else None
    window = wait_for("the %s to open with the keys" % layer.name, new_front)
    holds_the_keys(p, window, layer.name)
    return window


def shown(p):
    return bool(p.windows())


def visible_point(window):
    """A point near a corner of the window that no window above it covers
    (frames included), or None."""
    order = stacking()
    above = order[order.index(window) + 1:] if window in order else []
    covers = [window_geometry_or_none(w) for w in above if desktop.is_viewable(w)]
    x, y, width, height = desktop.window_geometry(window)
    for px, py in ((x + 3, y + 3), (x + width - 4, y + 3), (x + 3, y + height - 4), (x + width - 4, y + height - 4)):
        if not any(c and c[0] - 12 <= px < c[0] + c[2] + 12 and c[1] - 30 <= py < c[1] + c[3] + 12 for c in covers):
            return px, py
    return None


def window_geometry_or_none(window):
    try:
        return desktop.window_geometry(window)
    except Exception:
        return None


def other_program(name, x, y):
    """A small window of another program at a place of the screen no window
    of the program covers; returns (process, window)."""
    process = subprocess.Popen(["xmessage", "-name", name, "-geometry", "+%d+%d" % (x, y), name],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def its_window():
            out = run("xdotool", "search", "--onlyvisible", "--classname", "^%s$" % name, check_status=False)
            return next((int(w) for w in out.split()), None)
        return process, wait_for("the window of %s" % name, its_window)
    except Exception:
        process.terminate()
        raise


class Desktop:
    """What a desktop offers, each done to its end: a mark window of another
    program moved after each action tells when the window manager has
    handled everything asked of it before."""

    def __init__(self, windows):
        self.p, self.windows = None, windows
        self.hid_the_program = False
        self.moves = 0

    def __enter__(self):
        self.mark_process, self.mark = other_program("tolvendimarke", 0, 1000)
        self.others = desktop.KeysWatch(self.mark)
        return self

    def __exit__(self, *exc):
        self.others.close()
        self.mark_process.terminate()
        self.mark_process.wait(5)

    def settled(self):
        self.moves += 1
        before = desktop.window_geometry(self.mark)[0]
        run("xdotool", "windowmove", str(self.mark), str(10 * (self.moves % 2)), "1000")
        wait_for("the window manager to catch up", lambda: desktop.window_geometry(self.mark)[0] != before)

    def act(self, action, stack):
        kind, index = action
        p = self.p
        window = self.windows[index] if index is not None else None
        if kind in FLAG_CHANGES.get(stack[-1].name, {}):
            # A person opens the box from the dialog in front, brought back
            # first where the desktop hides it.
            front = self.windows[-1]
            if desktop.active_window() != front:
                run("wmctrl", "-i", "-a", str(front))
                self.hid_the_program = False
            holds_the_keys(p, front, stack[-1].name)
            FLAG_CHANGES[stack[-1].name][kind](p, front)
        elif kind == "show desktop on and off":
            run("wmctrl", "-k", "on")
            wait_for("the desktop shown", lambda: not shown(p))
            run("wmctrl", "-k", "off")
            wait_for("the program back", lambda: shown(p))
        elif kind == "show desktop on":
            self.hid_the_program = shown(p)
            run("wmctrl", "-k", "on")
        elif kind == "show desktop off":
            # A window that opened meanwhile (another program's) ended the
            # desktop's showing by itself and left the program hidden.
            still_showing = showing_desktop()
            run("wmctrl", "-k", "off")
            if self.hid_the_program and still_showing:
                wait_for("the program back", lambda: shown(p))
            self.hid_the_program = False
        elif kind == "minimise":
            if desktop.is_viewable(window):
                run("xdotool", "windowminimize", str(window))
        elif kind == "activate":
            # Through the taskbar: it also restores a minimised window.
            run("wmctrl", "-i", "-a", str(window))
            self.hid_the_program = False
        elif kind == "click":
            point = None
            if desktop.is_viewable(window):
                # The main window's yellow bar stands beside every dialog.
                point = (1000, 28) if index == 0 else visible_point(window)
            if point is not None:
                click(*point)
        elif kind == "another program and back":
            # A person works in another program, then clicks the dialog
            # again: the desktop's last active window behind the dialog is
            # then the other program's.
            run("wmctrl", "-i", "-a", str(self.mark))
            wait_for("the other program to take the keys", lambda: desktop.active_window() == self.mark)
            front = self.windows[-1]
            point = visible_point(front) if desktop.is_viewable(front) else None
            if point is not None:
                click(*point)
            else:
                run("wmctrl", "-i", "-a", str(self.windows[0]))
                self.hid_the_program = False
        elif kind == "another program":
            process, other = other_program("tolvendianderes", 1600, 1000)
            try:
                wait_for("the other program's window to take the keys", lambda: desktop.active_window() == other)
            finally:
                process.terminate()
                process.wait(5)
            wait_for("the other program's window to close", lambda: not desktop.is_viewable(other))
        self.settled()


def showing_desktop():
    return run("xprop", "-root", "-notype", "_NET_SHOWING_DESKTOP").strip().endswith("= 1")


def placed_at(p, place):
    """The program's shown window at this place of the screen, or None."""
    return next((w for w in p.windows() if desktop.window_geometry(w) == place), None)


class Windows(list):
    """The stack's X windows, main window first. A dialog that steps down
    from on top for a box of its own is made afresh by Qt: a new X window at
    the same place, which is how it is found again."""

    def __init__(self):
        super().__init__()
        self.places = []

    def add(self, window):
        self.append(window)
        self.places.append(desktop.window_geometry(window))

    def refresh(self, p):
        for k, place in enumerate(self.places):
            self[k] = placed_at(p, place) or self[k]

    def behind(self, p, k, what):
        """Waits until the window of layer k is shown again; returns it."""
        self[k] = wait_for("the %s shown" % what, lambda: placed_at(p, self.places[k]))
        return self[k]


def announced_as_dialogs(p, windows):
    """Every window of the program the desktop manages, but the main window,
    is announced to it as a dialog: openbox passes over other types when it
    gives the keys back at the end of show desktop."""
    def others():
        managed = set(stacking())
        return [(w, desktop.window_type(w)) for w in p.windows() if w in managed and w != windows[0]]
    try:
        wait_for("every dialog announced as one", lambda: all(kind == "DIALOG" for _, kind in others()))
    except desktop.Failed:
        raise desktop.Failed("windows of the program announced otherwise than as a dialog: %s" % [
            (w, kind) for w, kind in others() if kind != "DIALOG"])


def front_holds_and_esc_closes(p, stack, windows, others):
    """Exactly one window of the program is active, the front one of the
    stack; its keys close it, the one behind takes the keys, and it opens
    again, the keys never with another program's window meanwhile."""
    holds_the_keys(p, windows[-1], stack[-1].name)
    others.took_keys()
    key(*stack[-1].closes)
    wait_for("the keys to close the %s" % stack[-1].name, lambda: windows[-1] not in p.windows())
    what = "window behind the %s" % stack[-1].name
    holds_the_keys(p, windows.behind(p, -2, what), what)
    windows[-1] = opened(p, stack[-1])
    windows.refresh(p)
    if others.took_keys():
        raise desktop.Failed("another program's window had the keys while the %s closed and opened again"
                             % stack[-1].name)


def actions_for(stack, rng):
    """The actions for a stack in a random order: show desktop, a restore
    through the main window and the flag changes of the front dialog always,
    the others drawn. Where the front window blocks nothing, every action
    that keeps it the one to have the keys, in a random order."""
    changes = [(kind, None) for kind in FLAG_CHANGES.get(stack[-1].name, {})]
    if not stack[-1].blocks:
        order = [("show desktop on and off", None), ("another program", None), ("another program and back", None),
                 ("click", len(stack))] + changes
        rng.shuffle(order)
        return order
    count = len(stack) + 1
    others = [("show desktop off", None), ("another program", None), ("another program and back", None)]
    for index in range(count):
        others += [("minimise", index), ("activate", index), ("click", index)]
    drawn = rng.sample(others, min(DRAWN_ACTIONS, len(others)))
    core = [("show desktop on", None), ("activate", 0)]
    # The restore through the main window comes after show desktop.
    order = drawn + core + changes
    rng.shuffle(order)
    first, second = order.index(core[0]), order.index(core[1])
    if second < first:
        order[first], order[second] = order[second], order[first]
    return order


def started_with(desk, program, stack, windows):
    """The program with a document, the stack's windows opened in turn;
    returns the program and its main window."""
    p = desk.p = desktop.with_file(program, "a.txt", TEXT, settings=QUIET)
    main = p.main_window(re.escape("Tolvendi - " + p.path("a.txt")))
    p.wait_editor_text(TEXT.decode())
    if stack[-1].name == "save question":
        p.type_at_caret("x")
    windows.add(main)
    return p, main


def sweep(program, stack):
    seed = sweep_seed()
    rng = random.Random("%d %s" % (seed, stack[-1].name))
    actions = actions_for(stack, rng)
    windows, done = Windows(), []
    # The mark window comes first, so that it never has the keys after.
    with Desktop(windows) as desk:
        p, main = started_with(desk, program, stack, windows)
        try:
            for layer in stack:
                windows.add(opened(p, layer))
            windows.refresh(p)
            announced_as_dialogs(p, windows)
            for action in actions:
                done.append(action)
                desk.act(action, stack)
                announced_as_dialogs(p, windows)
                if shown(p):
                    front_holds_and_esc_closes(p, stack, windows, desk.others)
                    announced_as_dialogs(p, windows)
            if not shown(p):
                run("wmctrl", "-i", "-a", str(main))
                wait_for("the program back", lambda: shown(p))
                front_holds_and_esc_closes(p, stack, windows, desk.others)
            # Closed one after another, the main window has the keys at the end.
            desk.others.took_keys()
            for k in range(len(stack), 0, -1):
                key(*stack[k - 1].closes)
                wait_for("the %s to close" % stack[k - 1].name, lambda: windows[k] not in p.windows())
                what = "window behind the %s" % stack[k - 1].name
                holds_the_keys(p, windows.behind(p, k - 1, what), what)
                if desk.others.took_keys():
                    raise desktop.Failed("another program's window had the keys after the %s closed"
                                         % stack[k - 1].name)
        except desktop.Failed as failure:
            raise desktop.Failed("seed %d, over the %s after %s: %s" % (
                seed, stack[-1].name, ", ".join(kind if i is None else "%s %d" % (kind, i) for kind, i in done),
                failure))


def sweep_case(stack):
    def case_function(program):
        sweep(program, stack)
    case_function.__name__ = "the_desktop_hides_and_shows_the_%s_with_its_window" % (
        stack[-1].name.replace(" ", "_").replace("-", "_"))
    return case(desktop.long_case(case_function))


for _stack in STACKS:
    sweep_case(_stack)


@case
def the_window_managers_close_of_a_window_behind_a_dialog_changes_nothing(program):
    """A window disabled behind a dialog it waits for takes none of its own
    input, the window manager's close included: with a changed document,
    every window of the stack stays and the front one keeps the keys. Once
    the dialogs are gone, the main window's close asks about the change, and
    Nein ends the program with the file as it was."""
    for stack in (s for s in STACKS if s[-1].name in ("font dialog", "wave-file chooser")):
        windows = Windows()
        with Desktop(windows) as desk:
            p, main = started_with(desk, program, stack, windows)
            p.type_at_caret("x")
            for layer in stack:
                windows.add(opened(p, layer))
            windows.refresh(p)
            shown_before = set(p.windows())
            for k in range(len(stack)):
                what = "the close of the window behind the %s (%d of %d)" % (stack[-1].name, k + 1, len(stack))
                run("wmctrl", "-i", "-c", str(windows[k]))
                desk.settled()  # the window manager has sent the close
                p.handled()
                check(set(p.windows()) == shown_before, "%s leaves every window as it was: %s, before %s" % (
                    what, p.windows(), sorted(shown_before)))
                holds_the_keys(p, windows[-1], "%s after %s" % (stack[-1].name, what))
            for k in range(len(stack), 0, -1):
                key(*stack[k - 1].closes)
                wait_for("the %s to close" % stack[k - 1].name, lambda: windows[k] not in p.windows())
            holds_the_keys(p, main, "main window")
            run("wmctrl", "-i", "-c", str(main))
            _, question = p.message_box()
            check("wurde geändert" in question, "the close asks about the change: %r" % question)
            p.click_text("Nein")
            p.wait_end()
            check(desktop.file_bytes(p.path("a.txt")) == TEXT, "the file is as it was")


# The program's own themed dialogs. When show desktop ends, the desktop gives
# the keys back to the window that had them last, unless it takes it for a
# palette: then to the one before, which after a look at another program is
# that program's window. (The find and encoding dialogs are left out: they
# are modal to Qt, which passes them the activation of the window they block
# whatever their type.)
THEMED = ("options dialog", "font dialog", "sound dialog", "wave-file chooser")


def back_from_show_desktop(program, stack, change=None):
    """Another program's window had the keys, then the dialog in front again;
    show desktop on and off leave that dialog with the keys, also after a
    box or switch changed its flags."""
    windows = Windows()
    with Desktop(windows) as desk:
        p, _ = started_with(desk, program, stack, windows)
        for layer in stack:
            windows.add(opened(p, layer))
        windows.refresh(p)
        actions = [("another program and back", None), ("show desktop on", None), ("show desktop off", None)]
        for action in ([(change, None)] if change else []) + actions:
            desk.act(action, stack)
            announced_as_dialogs(p, windows)
        front_holds_and_esc_closes(p, stack, windows, desk.others)


def back_from_show_desktop_case(stack, change=None):
    def case_function(program):
        back_from_show_desktop(program, stack, change)
    case_function.__name__ = "the_%s_has_the_keys_again_when_show_desktop_ends%s" % (
        stack[-1].name.replace(" ", "_").replace("-", "_"),
        "_after_the_" + change.replace(" ", "_").replace("-", "_") if change else "")
    return case(case_function)


for _stack in STACKS:
    if _stack[-1].name in THEMED:
        back_from_show_desktop_case(_stack)
for _front, _changes in FLAG_CHANGES.items():
    _stack = next(stack for stack in STACKS if stack[-1].name == _front)
    for _change in _changes:
        back_from_show_desktop_case(_stack, _change)
