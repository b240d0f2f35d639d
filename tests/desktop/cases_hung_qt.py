"""Qt's own reads and writes over a share that stops answering one call
(see cases_hung.py, whose sweep and table these join): the compose table
read for the first key into a text box with the home folder there, and the
colour dialog's custom colours with the configuration folder there."""

import os
import re
import time

import desktop
from cases_hung import (ANSWERS_WITHIN, BOXES, CALLS, NOT_READY, PAIRS, Sweep, box_shown, each_call,
                        end_at_once, options_dialog, seen)
from desktop import check, key, wait_for

case = desktop.case

# What the user sees
OWN_TABLE = "the user's compose table: dead keys and its own sequences"
LOCALE_TABLE = "the locale's compose table: dead keys, not the user's sequences"
COLOUR_APPLIES = "the colour dialog; the colour applies"
PRINTER_SET = "the printer setup takes the file name"

OPTIONS = "Sound Effekte"  # a check box of the options dialog
ADD_CUSTOM = "Zu benutzerdefinierten Farben hinzufügen"
QQ = "\u211a"  # the user's own sequence: dead acute, q
# Qt's custom colours as it keeps them: the first one blue.
QT_COLOURS = b"[Qt]\ncustomColors\\0=4278190335\n"


def colours_on_the_share(program):
    """A sweep whose configuration folder, with Qt's custom colours in it,
    is the share, opening lokal.txt."""
    s = Sweep(program)
    s.p.args = [s.p.path("lokal.txt")]
    s.folder = s.p.config
    with open(os.path.join(s.p.config, "QtProject.conf"), "wb") as conf:
        conf.write(QT_COLOURS)
    return s
OWN_COMPOSE = ('include "%%L"\n<dead_acute> <q> : "%s"\n' % QQ).encode("utf-8")


def typed_within_the_bound(p, keys, then):
    """Presses `keys` into the editor; the editor must show `then(text)`
    within the window's bound. Returns the editor's text."""
    begun = time.monotonic()
    key(*keys)
    try:
        wait_for("the keys in the editor", lambda: then(p.editor_text() or ""), timeout=ANSWERS_WITHIN)
    except desktop.Failed:
        raise desktop.Failed("%s left the editor at %r after %.1f s" % (keys, p.editor_text(),
                                                                          time.monotonic() - begun))
    return p.editor_text()


def options_closed_and_ended(s, share):
    """Back from the options dialog, the editor takes a key within the
    bound, the end leaves the screen at once and the program ends cleanly
    once the share answers."""
    s.p.wait_window_holding(OPTIONS, timeout=ANSWERS_WITHIN)
    key("Escape")
    s.p.wait_no_window_holding(OPTIONS)
    s.answers()
    typed_within_the_bound(s.p, ["ctrl+End", "Q"], lambda t: t.endswith("Q"))
    end_at_once(s.p, changed=True)
    share.answer()
    check(s.p.wait_end() == 0, "the program ended cleanly once the share answered")


# -- the first key: the compose table in the home folder on the share

def first_key_with_the_compose_table_there(program):
    """The home folder the share, holding the user's .XCompose. For each
    call a start of its own, the call held on every path once the window
    shows (the home stops answering before the first key): the first key
    reaches the editor within the bound, dead keys compose, and so does
    the user's own sequence. Then the calls of a file alone held on the
    table from the start: the locale's table stands in."""
    command = "the first key, the compose table there"

    def step(call, table_from_the_start=False):
        s = Sweep(program)
        with open(os.path.join(s.folder, ".XCompose"), "wb") as table:
            table.write(OWN_COMPOSE)
        s.p.args = [s.p.path("lokal.txt")]
        s.p.env.update({"HOME": s.folder, "XDG_CACHE_HOME": os.path.join(s.p.folder, "cache"),
                        "XDG_DATA_HOME": os.path.join(s.p.folder, "data")})
        with s.mounted() as share:
            if table_from_the_start:
                share.hold(call, "*XCompose")
            s.p.start()
            s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")), timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            s.p.wait_editor_text(lambda t: True)
            if call and not table_from_the_start:
                share.hold(call)
            s.answers()
            typed_within_the_bound(s.p, ["ctrl+End", "Q"], lambda t: t.endswith("Q"))
            typed_within_the_bound(s.p, ["dead_acute", "e"], lambda t: t.endswith("Q\u00e9"))
            text = typed_within_the_bound(s.p, ["dead_acute", "q", "Z"], lambda t: t.endswith("Z"))
            got = OWN_TABLE if text.endswith("Q\u00e9" + QQ + "Z") else LOCALE_TABLE
            check(got == OWN_TABLE or QQ not in text, "the editor holds %r" % text)
            expected = LOCALE_TABLE if table_from_the_start else OWN_TABLE
            check(got == expected, "%s: the user sees %r, not %r" % (call, got, expected))
            end_at_once(s.p, changed=True)
            share.answer()
            check(s.p.wait_end() == 0, "the program ended cleanly once the share answered")
    # The home answering: the user's table as before.
    step(None)
    each_call(command, step, restart=lambda: None)
    # The table's own calls (a lookup or a listing holds every other look
    # into the home on a share, and the start with it).
    for call in ("open", "read"):
        step(call, table_from_the_start=True)


@case
@desktop.long_case
def hung_share_the_first_key_with_the_compose_table_there(program):
    first_key_with_the_compose_table_there(program)


# -- the colour dialog: its custom colours in the configuration folder on the share

def colour_dialog_with_the_configuration_there(program):
    """For each call a start of its own, the configuration folder the
    share (the program's settings answer; Qt's QtProject.conf's call is
    held once the window shows): the text colour's dialog or the not-ready
    box within the bound; in the dialog a custom colour added and OK; the
    window answers, a key reaches the editor, BEENDEN ends it, and once the
    share answers QtProject.conf holds the custom colour or what it held."""
    command = "the colour dialog, the configuration folder there"

    def step(call):
        s = colours_on_the_share(program)
        with s.mounted() as share:
            s.p.start()
            s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")))
            s.p.wait_editor_text(lambda t: True)
            if call:
                share.hold(call, "QtProject*")
            before = set(s.p.windows())
            desktop.click(120, 700, button=3)
            wait_for("the menu", lambda: set(s.p.windows()) - before)
            key("e")
            s.p.wait_window_holding(OPTIONS)
            s.p.click_node(s.p.wait_text(match=r"^Te.?xtfarbe"))
            s.answers()

            def dialog():
                return COLOUR_APPLIES if s.p.find_node(ADD_CUSTOM) is not None else None
            got = seen(s.p, dialog, BOXES)
            if got == NOT_READY:
                key("Return")
            elif got == COLOUR_APPLIES:
                s.p.click_text(ADD_CUSTOM)
                dialog_window = s.p.window_holding(ADD_CUSTOM)
                s.p.click_node(next(n for n in desktop.walk(dialog_window, shown_only=True)
                                    if n is not dialog_window and desktop.node_text(n) == "OK"))
                s.answers()
                wait_for("the colour dialog to go", lambda: s.p.find_node(ADD_CUSTOM) is None,
                         timeout=ANSWERS_WITHIN)
                check(box_shown(s.p) is None, "a box after the colour: %r" % box_shown(s.p))
            options_closed_and_ended(s, share)
            if call:
                check(got == PAIRS[command][call], "%s: the user sees %r, not %r" % (call, got, PAIRS[command][call]))
            else:
                stored = desktop.file_bytes(os.path.join(s.p.config, "QtProject.conf")) or b""
                kept = re.search(rb"customColors\\0=(\d+)", stored)
                check(got == COLOUR_APPLIES and kept and int(kept.group(1)) != 0xFF0000FF,
                      "with the folder answering the custom colour is kept: %r" % stored)
            extra = sorted(n for n in os.listdir(s.p.config) if n.startswith("QtProject") and n != "QtProject.conf")
            check(not extra, "left in the configuration folder: %s" % extra)
    # The folder answering: Qt keeps its custom colours as before.
    step(None)
    each_call(command, step, restart=lambda: None)


@case
@desktop.long_case
def hung_share_the_colour_dialog_with_the_configuration_there(program):
    colour_dialog_with_the_configuration_there(program)


# -- the printer setup: a print-to-file name on the share

def printer_setup_with_a_file_name_there(program):
    """For each call a start of its own, the call held on the share once
    the window shows: in the printer setup of the options the PDF file
    printer, a file name on the share typed and Return. Typing and the
    Return answer within the bound; the setup takes the name or the
    not-ready box shows; a key reaches the editor, BEENDEN ends it, and
    the share holds what it held."""
    command = "the printer setup, a file name there"

    def step(call):
        s = Sweep(program)
        s.p.args = [s.p.path("lokal.txt")]
        with s.mounted() as share:
            before = s.share_files()
            s.p.start()
            s.p.main_window(re.escape("Tolvendi - " + s.p.path("lokal.txt")))
            s.p.wait_editor_text(lambda t: True)
            options_dialog(s)
            s.p.click_text("Druckereinstellungen...")
            s.p.message_box()
            key("Return")  # Ja
            s.p.wait_text(match=desktop.PDF_PRINTER)
            setup = s.p.window_holding(match=desktop.PDF_PRINTER)
            name = wait_for("the file name's box", lambda: next(
                (n for n in desktop.walk(setup, shown_only=True) if desktop.role_of(n) == desktop.pyatspi.ROLE_TEXT),
                None))
            if call:
                share.hold(call)
            s.p.click_node(name)
            key("ctrl+a")
            typed = os.path.join(s.folder, "neu.pdf")
            desktop.type_text(typed)
            # Typed as a person types it (many keys on a busy machine); a
            # look at the name as it is typed would hold the box still.
            wait_for("the name in its box", lambda: desktop.box_text(name) == typed)
            s.answers()
            key("Return")
            s.answers()

            def taken():
                return PRINTER_SET if s.p.find_node(match=desktop.PDF_PRINTER) is None else None
            got = seen(s.p, taken, BOXES)
            if got == NOT_READY:
                # Qt's chooser would look at the share on the window's thread.
                check(s.p.find_node("...") is None, "the setup offers Qt's file chooser")
                key("Return")
                s.answers()
                key("Escape")
                s.p.wait_no_text(match=desktop.PDF_PRINTER)
            options_closed_and_ended(s, share)
            check(s.share_files() == before, "the share is %r, not %r" % (s.share_files(), before))
            check(got == PAIRS[command].get(call, PRINTER_SET), "%s: the user sees %r, not %r" % (
                call, got, PAIRS[command].get(call, PRINTER_SET)))
    each_call(command, step, restart=lambda: None)


@case
@desktop.long_case
def hung_share_the_printer_setup_with_a_file_name_there(program):
    printer_setup_with_a_file_name_there(program)


PAIRS.update({
    # The table is read at the start; one that does not answer gives way
    # to the locale's.
    "the first key, the compose table there": {call: OWN_TABLE for call in CALLS},
    # The custom colours are read with the first dialog and written as it
    # goes; a read that does not answer refuses the dialog with the
    # not-ready box, a write that does not answer is finished when it
    # comes back (the end waits for it off the screen).
    "the colour dialog, the configuration folder there": dict(
        {call: COLOUR_APPLIES for call in CALLS}, lookup=NOT_READY, getattr=NOT_READY, open=NOT_READY,
        read=NOT_READY),
    # The name is looked at when the setup is accepted (a new file: the
    # lookup and the folder's access).
    "the printer setup, a file name there": dict({call: PRINTER_SET for call in CALLS}, lookup=NOT_READY),
})
