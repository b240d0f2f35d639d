"""An assistive tool at work while a call on a share waits (see
cases_hung.py): it presses, toggles, sets texts and values and moves the
focus on the controls the waiting windows show. None of it acts, then or
after; the tool hears that the call failed, and a screen reader's reads
are still answered in the wait."""

import ast
import os
import re
import subprocess
import time

import desktop
from cases_hung import (BOXES, NOT_READY, OLD, PANEL_WITHIN, SAVED, Sweep, box_shown,
                        opened_on_the_share, seen)
from cases_hung_more import CHOOSER_LISTS, REFUSED, browse, chooser_lists, close_dialogs, sound_dialog, sounds_there
from desktop import check, key, pyatspi, type_text, wait_for

case = desktop.case

# The program gives a call on the share up after this long; the tool's
# calls must all come before.
WAIT_LIMIT = 2.0


def _shown(p, role, test):
    return wait_for("a shown control", lambda: next(
        (n for n in p.nodes() if desktop.role_of(n) == role and test(n)), None))


def _line_edit(p, text):
    return _shown(p, pyatspi.ROLE_TEXT, lambda n: desktop.box_text(n) == text)


def _item(p, pattern):
    return _shown(p, pyatspi.ROLE_LIST_ITEM, lambda n: re.fullmatch(pattern, desktop.node_text(n)) is not None)


def _has(node, state):
    return node.getState().contains(state)


def _do(node):
    return node.queryAction().doAction(0)


def _set_text(node):
    return node.queryEditableText().setTextContents("FREMD")


def _insert_text(node):
    return node.queryEditableText().insertText(0, "FREMD", 5)


def _grab_focus(node):
    return node.queryComponent().grabFocus()


def _set_value(node):
    """Sets the value over the bus by hand: the tool's library aborts the
    whole process on an error answer to a property set."""
    value = node.queryValue()
    to = value.maximumValue if value.currentValue != value.maximumValue else value.minimumValue
    address = desktop.run("gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                          "--method", "org.a11y.Bus.GetAddress")
    done = subprocess.run(["gdbus", "call", "--address", ast.literal_eval(address.strip())[0], "--dest",
                           node.app.bus_name, "--object-path", node.path, "--method",
                           "org.freedesktop.DBus.Properties.Set", "org.a11y.atspi.Value", "CurrentValue",
                           "<%r>" % float(to)], capture_output=True, text=True, timeout=desktop.TIMEOUT)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.strip())
    return done.stdout.strip()


def _fire(rows, began):
    """Each row's call while the wait runs: the call fails, and what a
    screen reader reads of its control stays as it was."""
    before = [look() for _, _, look in rows]
    for (what, call, look), was in zip(rows, before):
        try:
            answered = "acted (%r)" % (call(),)
        except Exception as failure:
            answered = "refused" if REFUSED in str(failure) else "failed: %s" % failure
        late = time.monotonic() - began
        if answered != "refused" and late > WAIT_LIMIT * 0.75:
            raise desktop.Skipped("the tool came %.1f s into the wait, after the program may have given up" % late)
        check(answered == "refused", "%s in the wait: %s" % (what, answered))
        now = look()
        check(now == was, "%s in the wait: %r became %r" % (what, was, now))
    return before


def _waits(share):
    wait_for("the call to wait on the share", lambda: share.held() > 0, step=0.01)
    return time.monotonic()


@case
def hung_share_an_assistive_tools_changes_while_the_save_as_waits(program):
    """The save-as panel's save waits on the share; meanwhile an assistive
    tool sets the name box's text, inserts there, toggles an item of the
    folder list, moves the focus and presses the type filter. Each call
    fails and nothing changes, while the tree is read as ever; once the
    share answers, the new file holds the text the save began with, nothing
    else lies on the share, and the window takes a key as before."""
    with opened_on_the_share(program) as (s, share):
        key("ctrl+End")
        typed = s.p.type_at_caret("X")
        key("alt+a")
        wait_for("the save-as panel", lambda: s.p.editor_text() is None, timeout=PANEL_WITHIN)
        name = os.path.join(s.folder, "neu.txt")
        key("ctrl+a")
        type_text(name)
        box = _line_edit(s.p, name)
        folder = _item(s.p, r" *files")
        kinds = _shown(s.p, pyatspi.ROLE_COMBO_BOX, lambda n: desktop.node_text(n).startswith("Textdateien"))
        kinds_box = _line_edit(s.p, desktop.node_text(kinds))
        rows = [
            ("a line edit's text set", lambda: _set_text(box), lambda: desktop.box_text(box)),
            ("a line edit's insert", lambda: _insert_text(box), lambda: desktop.box_text(box)),
            ("a folder list's item toggled", lambda: _do(folder), lambda: _has(folder, pyatspi.STATE_SELECTED)),
            ("the focus grabbed by another line edit", lambda: _grab_focus(kinds_box),
             lambda: (_has(kinds_box, pyatspi.STATE_FOCUSED), _has(box, pyatspi.STATE_FOCUSED))),
            # Its list would open over the panel.
            ("a combo box pressed", lambda: _do(kinds), lambda: len(s.p.windows())),
        ]
        share.hold("write")
        key("Return")
        _fire(rows, _waits(share))
        share.answer()
        written = re.sub(r"\r?\n", "\r\n", typed).encode()
        said = seen(s.p, lambda: SAVED if s.share_files().get("neu.txt") == written else None, BOXES)
        if said != SAVED:
            # The limit passed first on a busy machine.
            check(said == NOT_READY, "after the save: %s" % said)
            key("Return")
            wait_for("the box to go", lambda: box_shown(s.p) is None)
        s.p.wait_editor_text(typed)
        files = s.share_files()
        check(files.get("alt.txt") == OLD and sorted(set(files) - {"alt.txt", "neu.txt"}) == [],
              "the share holds %s" % sorted(files))
        s.p.type_at_caret("Q")


@case
def hung_share_an_assistive_tools_changes_while_the_wave_chooser_lists(program):
    """The wave-file chooser, asked for from the sound dialog over the
    options dialog, waits to list the share; meanwhile an assistive tool
    sets a scroll bar of the options dialog, toggles an event of the sound
    dialog's list and sets its file box. Each call fails
    and nothing changes, in the wait or after it, when the chooser lists the
    share and the dialogs close as ever."""
    s = Sweep(program)
    sounds_there(s)
    with s.mounted() as share:
        s.p.start()
        s.p.main_window()
        sound_dialog(s, None)
        bar = _shown(s.p, pyatspi.ROLE_SCROLL_BAR, lambda n: True)
        event = _item(s.p, "Drucken")
        box = _line_edit(s.p, os.path.join(s.folder, "klang.wav"))
        rows = [
            ("a scroll bar's value set", lambda: _set_value(bar), lambda: bar.queryValue().currentValue),
            ("a list's item toggled", lambda: _do(event), lambda: _has(event, pyatspi.STATE_SELECTED)),
            ("a line edit's text set", lambda: _set_text(box), lambda: desktop.box_text(box)),
        ]
        share.hold("readdir")
        browse(s, None)
        before = _fire(rows, _waits(share))
        share.answer()
        said = seen(s.p, lambda: chooser_lists(s, None), BOXES)
        if said != CHOOSER_LISTS:
            # The limit passed first on a busy machine.
            check(said == NOT_READY, "after the wait: %s" % said)
            key("Return")
            wait_for("the box to go", lambda: box_shown(s.p) is None)
        for (what, _, look), was in zip(rows, before):
            now = look()
            check(now == was, "%s after the wait: %r became %r" % (what, was, now))
        close_dialogs(s)
        check(s.p.running(), "the program ended")
