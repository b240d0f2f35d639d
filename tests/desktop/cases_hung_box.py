"""Keys typed while a command waits on a share that stops answering, when
the wait ends in a box (cases_hung.py's share): the keys act where they
were typed, in order, and only then the box shows; it takes only what is
typed while it stands, and closes as every box does."""

import re

import desktop
from cases_hung import ANSWERS_WITHIN, BOXES, NOT_READY, box_shown, end_at_once, opened_on_the_share, settled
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
