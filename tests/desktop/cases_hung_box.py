"""Keys typed while a command waits on a share that stops answering, when
the wait ends in a box (cases_hung.py's share): the keys act where they
were typed, in order, and only then the box shows; it takes only what is
typed while it stands, and closes as every box does. A key that starts a
command waits until the command asking has ended."""

import os
import re

import desktop
from cases_hung import ANSWERS_WITHIN, BOXES, NOT_READY, OLD, box_shown, end_at_once, opened_on_the_share, settled
from desktop import check, key, type_text, wait_for

case = desktop.case

NOT_ANSWERED = "Der Datenträger hat nicht geantwortet."


def plain(text):
    return re.sub(r"\r\n?", "\n", text or "")


def close_by_click(s):
    s.p.click_text("OK")


def close_by_return(s):
    key("Return")


# What is typed while the save waits, what the editor then holds after the
# text it had, and how the box is closed.
TYPED_WHILE_A_SAVE_WAITS = [
    ("abc", lambda: type_text("abc"), "abc", close_by_click),
    ("abc, Return", lambda: (type_text("abc"), key("Return")), "abc\n", close_by_return),
]


@case
def hung_share_keys_typed_while_a_failing_save_waits(program):
    """Alt+S with the share's write held until the save gives up, and keys
    typed during the wait: once the box about the share shows, the editor
    holds the keys at the caret (a held Return a new line, not the box's
    answer); the box shows its text, and its own click or Return closes it
    without reaching the editor."""
    with opened_on_the_share(program) as (s, share):
        for what, typing, landed, close in TYPED_WHILE_A_SAVE_WAITS:
            key("ctrl+End")
            before = plain(s.p.editor_text())
            share.hold("write")
            key("alt+s")
            wait_for("the save to wait on the share", lambda: share.held() > 0)
            typing()
            box, said = s.p.message_box(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(re.search(BOXES[NOT_READY], said) and NOT_ANSWERED in said, "%s: the box says %r" % (what, said))
            text = plain(s.p.editor_text())
            check(text == before + landed, "%s: with the box shown the editor holds %r, not %r"
                  % (what, text, before + landed))
            close(s)
            wait_for("the box to go", lambda: box_shown(s.p) is None, timeout=ANSWERS_WITHIN)
            s.p.handled(ANSWERS_WITHIN)
            text = plain(s.p.editor_text())
            check(text == before + landed, "%s: after the box the editor holds %r" % (what, text))
            share.answer()
            settled(lambda: check(sorted(s.share_files()) == ["alt.txt"], "the share holds %r" % s.share_files()))
        end_at_once(s.p, changed=True)
        check(s.p.wait_end() == 0, "the program ended cleanly")
    s.p.stop()


OPTIONS_LABEL = r"^Für die Textfenster"   # a label of the options dialog
# The date and time as F5 writes them: a German user's with dots.
STAMP = ((r"\d\d\.\d\d\.\d{4}" if os.environ.get("LC_ALL", "").startswith("de_DE") else r"\S+.*\d{4}")
         + r" \d\d:\d\d:\d\d")


def the_end_asks(s, before):
    box, said = s.p.message_box()
    check("geändert" in said, "then the end asks %r" % said)
    s.p.click_text("Nein")
    s.p.wait_end()


def the_options_show(s, before):
    s.p.wait_window_holding(match=OPTIONS_LABEL)
    check(plain(s.p.editor_text()) == before + "ab", "the editor holds %r" % s.p.editor_text())
    key("Escape")
    s.p.wait_no_window_holding(match=OPTIONS_LABEL)
    s.p.main_window("Tolvendi.*")
    end_at_once(s.p, changed=True)


def the_menu_shows(s, before):
    wait_for("the editor's menu", lambda: len(s.p.windows()) > 1)
    key("Escape")
    wait_for("the menu to go", lambda: len(s.p.windows()) == 1)
    check(plain(s.p.editor_text()) == before + "ab", "the editor holds %r" % s.p.editor_text())
    end_at_once(s.p, changed=True)


def the_date_lands(s, before):
    s.p.wait_editor_text(lambda t: re.fullmatch(re.escape(before) + "ab" + STAMP + "cd", plain(t)))
    end_at_once(s.p, changed=True)


# A command typed between letters while the save waits (a key that asks,
# one that opens a window, one that acts at once, a click that opens a
# menu, the window manager's close, which the program queues), the letters
# typed after it, and what the user sees once the save's box is answered.
COMMANDS_WHILE_A_SAVE_WAITS = [
    ("Alt+B, the end", lambda window: key("alt+b"), "", the_end_asks),
    ("Alt+E, the options", lambda window: key("alt+e"), "", the_options_show),
    ("F5, the date", lambda window: key("F5"), "cd", the_date_lands),
    ("a right click, the editor's menu", lambda window: desktop.click(120, 700, button=3), "", the_menu_shows),
    ("the window manager's close", lambda window: desktop.run("wmctrl", "-i", "-c", str(window)), "",
     the_end_asks),
]


@case
def hung_share_a_command_typed_while_a_failing_save_waits(program):
    """Alt+S with the share's write held until the save gives up, and during
    the wait letters, a command's key or click and maybe more letters: the
    save's box shows first, with the letters before the command in the
    editor and nothing of it (no question, window, date or menu); only once
    the box is answered does the command act, and the letters after it land
    after what it did. The failed save leaves the file as it was."""
    for what, command, after, acted in COMMANDS_WHILE_A_SAVE_WAITS:
        with opened_on_the_share(program) as (s, share):
            window = s.p.main_window()
            key("ctrl+End")
            before = plain(s.p.editor_text())
            share.hold("write")
            key("alt+s")
            wait_for("the save to wait on the share", lambda: share.held() > 0)
            type_text("ab")
            command(window)
            if after:
                type_text(after)
            box, said = s.p.message_box(timeout=desktop.TIMEOUT + ANSWERS_WITHIN)
            check(re.search(BOXES[NOT_READY], said) and NOT_ANSWERED in said, "%s: first the box says %r" % (what, said))
            text = plain(s.p.editor_text())
            check(text == before + "ab", "%s: with the box shown the editor holds %r, not %r"
                  % (what, text, before + "ab"))
            check(len(s.p.windows()) == 2, "%s: with the box shows %r" % (what, s.p.titles()))
            key("Return")
            wait_for("the box to go", lambda: box_shown(s.p) is None or box_shown(s.p) != said,
                     timeout=ANSWERS_WITHIN)
            share.answer()
            acted(s, before)
            settled(lambda: s.whole("alt.txt", OLD))
        s.p.stop()
