"""Every key of the main window's key table, and a few plain letters, from
every screen a person can reach. After each key the case answers any
question with its Cancel (or Nein where there is none), closes any dialog
with Esc, brings a minimised window back, and then checks what a person
sees: the buttons of one whole screen and no others, the editor only with
a document, the caption and the file information naming the document
shown, the editor holding only what was typed, the files untouched, the
main window with the keys and, in it, the control whose caret shows (the
editor, a panel's name box, the help text; the window itself on the closed
screen). Then it goes back to the screen for the next
key: by Esc from a panel or the help page, by the keys that led there, or
by a fresh start.

Each screen is a case of its own, so that the screens can run side by side."""

import os
import re
import subprocess
import time

import pyatspi

import desktop
from desktop import Failed, active_window, check, key, run, type_text, wait_for, window_title

case = desktop.case

STILL = {"Optionen": {"GeneralAni": "0"}}
TEXT = "Zeile eins\r\nZeile zwei\r\n"   # the loaded file, plain ASCII
TYPED = "neu "                          # what the case types into a document

# Plain letters first (nothing may keep them where no editor is shown), then
# the main window's key table, the exit keys last (they end an unchanged
# program).
KEYS = ["x", "n", "Return", "alt+g", "F1", "F9", "F5", "F6", "alt+y", "alt+s", "alt+f", "F3", "alt+m", "alt+h",
        "alt+e", "alt+i", "alt+n", "alt+o", "alt+p", "alt+a", "alt+k", "alt+c", "Escape", "alt+F4", "alt+b"]

# What a key may type into a shown editor at the caret; nothing else may change its text.
TYPES = {
    "x": re.compile(r"x"),
    "n": re.compile(r"n"),
    "Return": re.compile(r"\r?\n|\r"),
    # The date and time as the locale writes them, and the star date.
    "F5": re.compile(r"\S+ \d\d:\d\d:\d\d"),
    "F6": re.compile(r"\d+\.\d+"),
}

# The picture buttons of the main window, by the word painted on them.
COLUMN = ("DATEI ÖFFNEN", "NEUE DATEI", "HILFE", "SPEICHERN ALS", "DRUCKEN", "SCHLIESSEN", "BEENDEN")
BUTTONS = COLUMN + ("OK", "ABBRECHEN", "SUCHEN", "SPEICHERN", "KODIEREN")

# Each screen's buttons; a column button raised as the screen's header is
# marked with "^".
EDITOR_VIEW = {"DRUCKEN", "SCHLIESSEN", "SPEICHERN ALS", "BEENDEN", "SUCHEN", "SPEICHERN", "KODIEREN"}
LAYOUTS = {
    "closed screen": frozenset({"DATEI ÖFFNEN", "NEUE DATEI", "HILFE", "BEENDEN"}),
    "help page": frozenset({"^HILFE", "OK"}),
    "new document": frozenset(EDITOR_VIEW | {"^NEUE DATEI"}),
    "loaded document": frozenset(EDITOR_VIEW | {"^DATEI ÖFFNEN"}),
    "open panel": frozenset({"^DATEI ÖFFNEN", "OK", "ABBRECHEN"}),
    "save-as panel": frozenset({"^SPEICHERN ALS", "OK", "ABBRECHEN"}),
}
DOCUMENT_LAYOUTS = ("new document", "loaded document")
# Where each screen's keys go: the control whose caret shows, else the window
# itself, where only the key table acts.
KEYBOARD = {
    "closed screen": {"the window itself", "nothing"},
    "help page": {"the help text"},
    "new document": {"the editor"},
    "loaded document": {"the editor"},
    "open panel": {"the name box"},
    "save-as panel": {"the name box"},
}


class View:
    """What a person sees of the program at one moment."""

    def __init__(self, **kw):
        self.__dict__.update(kw)

    def key(self):
        return (self.layout, self.buttons, self.caption, self.editor, self.lists, self.info, self.windows,
                self.minimised, self.active, self.keys)

    def __repr__(self):
        return ("%s: buttons %s, caption %r, editor %r, file lists %d, file information %r, other windows %d, "
                "keyboard with %s%s%s"
                % (self.layout or "no whole screen", sorted(self.buttons), self.caption, self.editor, self.lists,
                   self.info, self.windows, self.keys, ", minimised" if self.minimised else "",
                   "" if self.active else ", without the keys"))


def minimised(window):
    return "_NET_WM_STATE_HIDDEN" in run("xprop", "-id", str(window), "_NET_WM_STATE", check_status=False)


def main_node(p):
    """The main window's node in the accessibility tree (found once)."""
    if getattr(p, "main_node", None) is None:
        p.main_node = wait_for("the main window's node", lambda: next(
            (top for top in p.toplevels() if p.x_window(top) == p.main), None))
    return p.main_node


def shown_nodes(node, depth=0):
    """The node's shown descendants, but not the items of lists and boxes."""
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
            if not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue
        yield child
        if child.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SCROLL_BAR,
                                   pyatspi.ROLE_TEXT) and depth < 8:
            yield from shown_nodes(child, depth + 1)


def x_state(p):
    """(the program's shown windows bottom first, the active window, the
    main window's caption, whether it is minimised), in three calls."""
    own = {int(w) for w in run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(p.pid), "--name", "",
                                check_status=False).split()}
    root = run("xprop", "-root", "-notype", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING", check_status=False)
    active = re.search(r"_NET_ACTIVE_WINDOW.*?(0x[0-9a-fA-F]+)", root)
    stack = re.search(r"_NET_CLIENT_LIST_STACKING.*", root)
    order = [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", stack.group(0))] if stack else []
    windows = [w for w in order if w in own] + sorted(own - set(order))
    props = run("xprop", "-id", str(p.main), "-notype", "_NET_WM_STATE", "_NET_WM_NAME", check_status=False)
    name = re.search(r'_NET_WM_NAME = "(.*)"', props)
    caption = re.sub(r"\\(.)", r"\1", name.group(1)) if name else None
    return windows, int(active.group(1), 16) if active else None, caption, "_NET_WM_STATE_HIDDEN" in props


def control(node, role, state):
    """What a person calls the control: the editor, a name box, the help text."""
    if role == pyatspi.ROLE_TEXT:
        if not state.contains(pyatspi.STATE_MULTI_LINE):
            return "the name box"
        return "the editor" if state.contains(pyatspi.STATE_EDITABLE) else "the help text"
    if role == pyatspi.ROLE_FILLER:  # the window's own widget, named by its caption
        return "the window itself"
    return "%s %r" % (node.getRoleName(), node.name or "")


def view(p):
    """The main window's screen as the accessibility tree and the window
    manager show it."""
    pyatspi.clearCache()
    windows, active, caption, hidden = x_state(p)
    buttons, editor, lists, info, keys = set(), None, 0, None, "nothing"
    if p.main in windows:
        top = main_node(p)
        origin = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if top.getState().contains(pyatspi.STATE_FOCUSED):
            keys = "the window itself"
        for node in shown_nodes(top):
            role = node.getRole()
            name = node.name or ""
            state = node.getState()
            if state.contains(pyatspi.STATE_FOCUSED):
                keys = control(node, role, state)
            if name in BUTTONS:
                extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                # A header stands right of the column's slots.
                raised = name in COLUMN and extents.x - origin.x >= 40
                buttons.add(("^" if raised else "") + name)
            elif role == pyatspi.ROLE_TEXT:
                if state.contains(pyatspi.STATE_MULTI_LINE) and state.contains(pyatspi.STATE_EDITABLE):
                    editor = desktop.box_text(node)
            elif role == pyatspi.ROLE_LIST:
                lists += 1
            elif name.startswith("Dateiname:"):
                info = name
    buttons = frozenset(buttons)
    layout = next((name for name, shown in LAYOUTS.items() if shown == buttons), None)
    return View(layout=layout, buttons=buttons, caption=caption if p.main in windows else None,
                editor=editor, lists=lists, info=info, windows=len([w for w in windows if w != p.main]),
                minimised=hidden, active=active == p.main, keys=keys)


def boxes(p):
    """The shown message boxes and dialogs of the accessibility tree."""
    pyatspi.clearCache()
    if getattr(p, "app_node", None) is None:
        p.app_node = p.application()
    app = p.app_node
    try:
        count = app.childCount
    except Exception:  # the program is ending
        return
    for i in range(count):
        top = app.getChildAtIndex(i)
        try:
            if top.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) \
                    and top.getState().contains(pyatspi.STATE_SHOWING):
                yield top
        except Exception:
            continue


def answer(p):
    """Answers a shown message box with its Cancel, else Nein, else OK.
    Returns whether there was one."""
    for top in boxes(p):
        buttons = {desktop.node_text(n): n for n in desktop.walk(top, shown_only=True)
                   if desktop.role_of(n) == pyatspi.ROLE_PUSH_BUTTON}
        for word in ("Abbrechen", "Nein", "OK"):
            if word in buttons:
                question = max((desktop.node_text(n) for n in desktop.walk(top)
                                if desktop.role_of(n) == pyatspi.ROLE_LABEL), key=len, default="")
                p.closed.append(question)
                window = p.x_window(top)
                p.click_node(buttons[word])
                wait_for("the box %r to close" % question, lambda: window not in p.windows())
                return True
    return False


def settle(p):
    """Answers questions, closes dialogs and restores the window until the
    main window shows a screen that holds still. Returns its view, or None
    when the program ended."""
    # Its screen is looked at only once it has taken in the key: a busy
    # machine may show the screen from before the key a while longer.
    desktop.handled(p, p.main)
    last = None
    for _ in range(40):
        if not p.running():
            return None
        windows, active, _, hidden = x_state(p)
        others = [w for w in windows if w != p.main]
        if others:
            if answer(p):
                last = None
                continue
            # A dialog: it has the keys, and Esc is its Cancel. A dialog
            # opened from an on-top dialog (the font dialog over the options)
            # stands in front of it on screen, though the window manager
            # lists the on-top one higher.
            def dialog_with_keys():
                shown, now, _, _ = x_state(p)
                if now in shown and now != p.main:
                    return now
                return "gone" if not any(w != p.main for w in shown) else None
            try:
                front = wait_for("a dialog in front to take the keys", dialog_with_keys)
                if front == "gone":
                    last = None
                    continue
            except Failed:
                front = others[-1]
                if front in p.windows() and not answer(p):
                    raise Failed("a window %r stands in front without the keys (the keys are with %r)"
                                 % (window_title(front), window_title(active_window() or 0)))
                continue
            p.closed.append(window_title(front) or "a dialog")
            key("Escape")
            wait_for("the dialog to close", lambda: front not in p.windows() or answer(p))
            last = None
            continue
        if hidden:
            run("xdotool", "windowactivate", "--sync", str(p.main), check_status=False)
            wait_for("the main window to come back", lambda: not minimised(p.main))
            last = None
            continue
        if p.main not in windows:
            # Neither shown nor minimised: the program is ending. Its windows
            # leave the screen first, and it lives on while it writes its
            # settings (the root window may still name it active); that is
            # no screen.
            wait_for("the program to end or its window to come back",
                     lambda: not p.running() or p.main in p.windows())
            last = None
            continue
        try:
            now = view(p)
        except Exception as error:
            # The tree goes with a program that is ending; one that goes on
            # running did not answer in time.
            try:
                p.process.wait(desktop.TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failed("the accessibility tree did not answer in time (%s)" % error)
            return None
        if last is not None and now.key() == last.key() and now.active:
            return now
        last = now
        time.sleep(0.1)
    raise Failed("the screen does not hold still: %r" % last)


# ---------------------------------------------------------------- screens

def start(program, doc):
    """A fresh program on a document state: "closed", "new", "new changed",
    "loaded" or "loaded changed". Returns the program with what the case
    expects of it."""
    p = desktop.Program(program, settings=STILL)
    p.doc = doc
    p.closed = []  # the questions answered and dialogs closed
    p.file = p.write("a.txt", TEXT.encode())
    p.files = {"a.txt": TEXT.encode()}
    if doc.startswith("loaded"):
        p.args = ["a.txt"]
    p.start()
    if doc.startswith("loaded"):
        p.main = p.main_window(re.escape("Tolvendi - " + p.file))
        p.wait_editor_text(TEXT)
        p.text = TEXT
    else:
        p.main = p.main_window("Tolvendi")
        p.text = None
        if doc.startswith("new"):
            key("alt+n")
            p.main_window("Tolvendi - Unbenannt")
            p.wait_editor_text("")
            p.text = ""
    if doc.endswith("changed"):
        key("ctrl+Home")
        type_text(TYPED)
        p.text = TYPED + p.text
        p.wait_editor_text(p.text)
    return p


def whole(p, v):
    """Checks that the main window shows one whole screen with its document."""
    check(v.layout is not None, "a broken screen: %r" % v)
    check((v.editor is not None) == (v.layout in DOCUMENT_LAYOUTS),
          "the editor is %s on the %s" % ("shown" if v.editor is not None else "hidden", v.layout))
    check(v.lists == (2 if v.layout.endswith("panel") else 0), "%d file lists on the %s" % (v.lists, v.layout))
    check(v.active, "the main window has the keys")
    check(v.keys in KEYBOARD[v.layout], "the keyboard is with %s on the %s" % (v.keys, v.layout))
    if v.layout == "loaded document":
        check(v.caption == "Tolvendi - " + p.file, "the caption %r names the loaded file" % v.caption)
        check(v.info is not None and "a.txt" in v.info, "the file information %r names a.txt" % v.info)
    elif v.layout == "new document":
        check(v.caption == "Tolvendi - Unbenannt", "the caption %r names the new document" % v.caption)
        check(v.info is None or "a.txt" not in v.info, "the file information %r names no file" % v.info)
    elif v.layout in ("closed screen", "help page"):
        check(v.caption == "Tolvendi", "the caption %r names no document on the %s" % (v.caption, v.layout))
        check(v.info is None, "no file information on the %s, not %r" % (v.layout, v.info))


def files_unchanged(p, saved=None):
    """No file in the folder changed, came or went; `saved`: what Alt+S wrote."""
    for name in sorted(set(os.listdir(p.cwd)) | set(p.files)):
        data = desktop.file_bytes(p.path(name))
        if data != p.files.get(name) and not (name == "a.txt" and saved is not None and data == saved):
            raise Failed("%s holds %r, not %r" % (name, data, p.files.get(name)))


def typed(p, k, v, base):
    """What the key typed at the caret into the shown document; fails when
    its text changed in any other way."""
    if v.editor is None:
        return ""
    same = v.layout == base.layout and v.caption == base.caption
    reference = p.text if same else "" if v.layout == "new document" else TEXT
    if v.editor == reference:
        return ""
    pattern = TYPES.get(k)
    if same and pattern is not None and len(v.editor) > len(reference):
        at = len(os.path.commonprefix([v.editor, reference]))
        inserted = v.editor[at:at + len(v.editor) - len(reference)]
        if v.editor[:at] + v.editor[at + len(inserted):] == reference and pattern.fullmatch(inserted):
            return inserted
        # A stamp that begins with the letter after the caret.
        for at in range(at, -1, -1):
            inserted = v.editor[at:at + len(v.editor) - len(reference)]
            if v.editor[:at] + v.editor[at + len(inserted):] == reference and pattern.fullmatch(inserted):
                return inserted
    raise Failed("the editor holds %r, not %r%s" % (v.editor, reference, " and what %s types" % k if same else ""))


class Screen:
    """A row of the table: the document the program starts with, and the
    keys that lead from there to the screen."""

    def __init__(self, name, doc, enter=(), layout=None):
        self.name, self.doc, self.enter = name, doc, list(enter)
        # The screen's own buttons; none where a window stands over the main window.
        self.layout = layout

    def reach(self, program):
        p = start(program, self.doc)
        self.base = settle(p)
        check(self.base is not None, "the program runs")
        whole(p, self.base)
        self.enter_screen(p)
        return p

    def enter_screen(self, p):
        for k in self.enter:
            key(k)
        if self.name == "options dialog":
            options = p.wait_window_holding("Sound Effekte")
            wait_for("the options dialog to take the keys", lambda: p.is_active(options))
        elif self.name == "question box":
            wait_for("the save-changes question", lambda: p.message_box()[1].endswith(
                "Möchten Sie die Änderungen speichern?"))
        else:
            wait_for("the %s" % self.name, lambda: self.at_screen(view(p)))

    def at_screen(self, v):
        return v.layout == self.layout and v.windows == 0 and v.active

    def at_base(self, p, v):
        return v.layout == self.base.layout and v.caption == self.base.caption and v.editor == p.text \
            and v.windows == 0

    def back(self, p, v, k):
        """Back to the screen from where the key left the program: by Esc
        from a panel or the help page, by the keys that lead to the screen,
        or by a fresh start. Returns the program."""
        if k in ("x", "n") and v is not None and v.layout in ("open panel", "save-as panel"):
            # The name box keeps what was typed into it for the panel's next
            # opening: start afresh.
            v = None
        if v is not None and v.layout in ("help page", "open panel", "save-as panel") and v.layout != self.layout:
            key("Escape")
            v = settle(p)
            if v is not None:
                whole(p, v)
        if v is not None and self.layout is not None and self.at_screen(v) \
                and (v.editor is None or v.editor == p.text):
            return p
        if v is not None and self.at_base(p, v):
            self.enter_screen(p)
            return p
        if desktop.DEBUG:
            print("  a fresh start for the %s after %s: %r" % (self.name, k, v), flush=True)
        p.stop()
        desktop.Program.started.remove(p)
        return self.reach(p.executable)


SCREENS = [
    Screen("closed screen", "closed", layout="closed screen"),
    Screen("new document", "new", layout="new document"),
    Screen("loaded document", "loaded", layout="loaded document"),
    Screen("changed document", "loaded changed", layout="loaded document"),
    Screen("open panel", "loaded", ["alt+o"], layout="open panel"),
    Screen("save-as panel", "loaded changed", ["alt+a"], layout="save-as panel"),
    Screen("help page", "closed", ["F1"], layout="help page"),
    Screen("options dialog", "loaded", ["alt+e"]),
    Screen("question box", "new changed", ["alt+c"]),
]

# Keys that open a window on every screen of the main window.
OPENS_A_WINDOW = ("alt+y", "alt+i", "alt+e")


def press_every_key(program, screen):
    p = screen.reach(program)
    for k in KEYS:
        if p is None:
            p = screen.reach(program)
        begun = time.monotonic()
        try:
            changed = p.doc.endswith("changed")
            closed_before = len(p.closed)
            key(k)
            v = settle(p)
            if v is None:
                # An exit key; a changed text is asked about first.
                check(k in ("alt+F4", "alt+b"), "the program ended")
                check(p.wait_end() == 0, "the program ends cleanly")
                check(not changed or len(p.closed) > closed_before, "the program ended without asking")
                files_unchanged(p)
                p = None
                continue
            asked = [q for q in p.closed[closed_before:] if "wurde geändert" in q]
            check(changed or not asked, "a question about changes nobody made: %r" % asked)
            if k in OPENS_A_WINDOW and screen.layout is not None:
                check(len(p.closed) > closed_before, "the key opened no window")
            whole(p, v)
            saved = None
            if k == "alt+s" and changed and v.layout == "loaded document":
                saved = v.editor.encode()
            files_unchanged(p, saved)
            inserted = typed(p, k, v, screen.base)
            if inserted:
                # Typing runs together into one undo step: take the key's
                # letters back one by one (a line end is one).
                key(*["BackSpace"] * len(inserted.replace("\r\n", "\n")))
                p.wait_editor_text(p.text)
                v = settle(p)
            if saved is not None and saved != TEXT.encode():
                v = None  # saved by the user's own key: start afresh from the file as it was
            p = screen.back(p, v, k)
            if desktop.DEBUG:
                print("  %s on the %s: %.1f s" % (k, screen.name, time.monotonic() - begun), flush=True)
        except Exception as failure:
            # Whatever went wrong, the report names the screen and the key.
            raise Failed("%s on the %s: %s" % (k, screen.name, failure)) from failure


def matrix_case(screen):
    def run_screen(program):
        press_every_key(program, screen)
    run_screen.__name__ = "every_key_on_the_" + re.sub(r"\W+", "_", screen.name)
    return run_screen


for _screen in SCREENS:
    case(matrix_case(_screen))
