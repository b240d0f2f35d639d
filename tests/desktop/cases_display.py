"""What the editor paints, read off the screen: lines that run both ways, and
a long line with tabs after keys at its start."""

import random

import desktop
from desktop import check, key, type_text, wait_for, wait_for_bytes

case = desktop.case

HEBREW = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"
MIXED = "abc " + HEBREW + " " + HEBREW
# Latin text after the Hebrew, the word typed below.
WORD = " xyz"


def ink_rows(shot, background):
    return [y for y, row in enumerate(shot) if any(p != background for p in row)]


def line_tops(shot, background):
    """The first row of ink of each line of text in the shot."""
    rows = ink_rows(shot, background)
    return [y for i, y in enumerate(rows) if i == 0 or rows[i - 1] != y - 1]


def right_end(band, background):
    """The last column holding ink, or -1."""
    columns = [x for row in band for x, p in enumerate(row) if p != background]
    return max(columns, default=-1)


def caret(p):
    node = p.editor()
    return node.queryText().caretOffset if node else None


def editor_shot(p):
    node = wait_for("the editor", p.editor)
    e = node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    # Left of the vertical scroll bar, above the horizontal one.
    return desktop.screen_pixels(e.x + 2, e.y + 2, e.width - 30, min(e.height - 30, 200))


def bands(p, count=3):
    """The shot of the editor and its first `count` lines of text, each a band
    of rows starting a little above the line's ink."""
    shot = editor_shot(p)
    background = shot[-1][-1]
    tops = line_tops(shot, background)
    check(len(tops) >= count, "%d lines of text on the screen, %d expected" % (len(tops), count))
    height = tops[1] - tops[0] - 2
    return [shot[t - 2:t - 2 + height] for t in tops[:count]], background


def mixed_lines_show_whole(program, prefix, name):
    """Lines 2, 4 and 6 of the file: the mixed line followed by a Latin word,
    and twice the same line without it. The first shows as the second with
    the word right of it, not over the Hebrew. Typed at the end of the third,
    the word paints what the loaded line paints."""
    first = prefix + MIXED + WORD
    rest = prefix + MIXED
    # The first line left empty: the editor's edge would cut the glyphs. The
    # caret at the end of a longer Latin line keeps the view where the mixed
    # words are (a line ending in Hebrew ends left of them).
    last = prefix + "Ende " * 40
    text = "\r\n" + first + "\r\n\r\n" + rest + "\r\n\r\n" + rest + "\r\n\r\n" + last
    p = desktop.with_file(program, name, b"\xef\xbb\xbf" + text.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == text)
    key("ctrl+End")
    wait_for("the caret at the end", lambda: caret(p) == len(text))

    def shows_whole():
        """None while the line with the word paints as the line without it
        with the word right of it, else what is wrong."""
        (loaded, without, _), background = bands(p)
        end = right_end(without, background)
        if end < 40:
            return "the line without the word shows no text"
        # Left of where the line without the word ends, the same pixels.
        if any(a[:end + 1] != b[:end + 1] for a, b in zip(loaded, without)):
            return "the mixed line with a Latin word after it paints its start differently"
        if right_end([row[end + 2:] for row in loaded], background) < 8:
            return "no Latin word painted right of the Hebrew (it went on top of it)"
        return None
    problem = [None]

    def whole():
        problem[0] = shows_whole()
        return problem[0] is None
    try:
        wait_for("the mixed line to show whole", whole)
    except desktop.Failed:
        raise desktop.Failed(problem[0])

    key("Up", "Up", "End")
    wait_for("the caret at the end of the third mixed line", lambda: caret(p) == len(text) - len(last) - 4)
    type_text(WORD)
    typed = text[:len(text) - len(last) - 4] + WORD + text[len(text) - len(last) - 4:]
    wait_for("the typed word in the editor", lambda: p.editor_text() == typed)
    # The caret blinking after the typed word would leave only its dark
    # half-seconds to compare in, which a slow screenshot misses; at the end
    # of the last line it is out of the way, the view scrolled as above.
    key("ctrl+End")
    wait_for("the caret at the end", lambda: caret(p) == len(typed))

    def typed_as_loaded():
        (loaded, _, typed_line), _background = bands(p)
        return all(a == b for a, b in zip(loaded, typed_line))
    wait_for("the typed line to paint what the loaded one paints", typed_as_loaded)


@case
def mixed_direction_line_shows_whole(program):
    mixed_lines_show_whole(program, "", "mixed.txt")


@case
def mixed_direction_end_of_long_line_shows_whole(program):
    body = " ".join("Wort%d," % (i % 97) for i in range(1200)) + " "
    mixed_lines_show_whole(program, body, "long-mixed.txt")


def caret_x(p, offset):
    """The column of the editor shot where the tree puts the caret before the
    character at `offset`."""
    node = wait_for("the editor", p.editor)
    e = node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    x, _y, _width, _height = node.queryText().getCharacterExtents(offset, desktop.pyatspi.DESKTOP_COORDS)
    return x - (e.x + 2)


def differing_columns(a, b):
    return [x for x in range(min(len(a[0]), len(b[0]))) if any(ra[x] != rb[x] for ra, rb in zip(a, b))]


@case
def right_to_left_line_takes_a_letter_at_the_caret(program):
    """A line that begins in Hebrew, twice: at the end of the second the
    caret stands right of all the line's text, and an X typed there lands
    where the caret was drawn; the saved file holds it at the end."""
    line = HEBREW + " hello world 123"
    text = "\r\n" + line + "\r\n\r\n" + line
    p = desktop.with_file(program, "rtl.txt", b"\xef\xbb\xbf" + text.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == text)
    key("ctrl+End")
    wait_for("the caret at the end", lambda: caret(p) == len(text))
    # Where the caret stands comes from the accessibility tree, which does
    # not blink; a shot in the caret's lit phase must show it there, one in
    # its dark phase shows the two lines alike.
    found = {"caret": caret_x(p, len(text))}
    (plain, with_caret), background = bands(p, 2)
    found["end"] = right_end(plain, background)
    drawn = differing_columns(plain, with_caret)
    check(not drawn or abs(drawn[0] - found["caret"]) <= 2,
          "the caret drawn at x %s, the tree puts it at x %d" % (drawn[:1], found["caret"]))
    check(found["caret"] > found["end"],
          "the caret at x %d stands inside the line's text, which ends at x %d" % (found["caret"], found["end"]))
    type_text("X")
    wait_for("the X in the editor", lambda: p.editor_text() == text + "X")

    def typed_at_caret():
        (plain, typed), _background = bands(p, 2)
        columns = differing_columns(plain, typed)
        found["typed"] = columns[0] if columns else None
        return bool(columns) and abs(columns[0] - found["caret"]) <= 3
    try:
        wait_for("the X drawn where the caret was", typed_at_caret)
    except desktop.Failed:
        raise desktop.Failed("the X drawn from x %s, the caret was at x %d" % (found["typed"], found["caret"]))
    key("alt+s")
    desktop.wait_for_bytes(p.path("rtl.txt"), b"\xef\xbb\xbf" + (text + "X").encode("utf-8"))


@case
def tab_after_hebrew_word_keeps_its_width(program):
    """"a<Tab>Hebrew<Tab>b" and the same without the b: the b stands right
    of the Hebrew word with a gap, not on it."""
    hebrew = "\u05e9\u05dc\u05d5\u05dd"
    text = "\r\na\t" + hebrew + "\tb\r\n\r\na\t" + hebrew + "\t\r\n\r\nx"
    p = desktop.with_file(program, "tabs.txt", b"\xef\xbb\xbf" + text.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == text)
    key("ctrl+End")
    wait_for("the caret at the end", lambda: caret(p) == len(text))
    (with_b, without_b, _), background = bands(p)
    hebrew_end = right_end(without_b, background)
    b_columns = differing_columns(with_b, without_b)
    check(bool(b_columns), "no b drawn")
    check(b_columns[0] > hebrew_end + 4,
          "the b drawn from x %d, the Hebrew word ends at x %d" % (b_columns[0], hebrew_end))


# Lines of a file that hold a five-letter Hebrew or Arabic word, first or
# inside Latin words.
ALEF_BET = "\u05d0\u05d1\u05d2\u05d3\u05d4"
MARHABA = "\u0645\u0631\u062d\u0628\u0627"
BOTH_WAYS = [ALEF_BET + " hello 123", "hello " + ALEF_BET + " world", MARHABA + " abc 456", "abc " + MARHABA + " def"]


def boundary(p, offset):
    """The point on the screen where the tree's extents of the character at
    `offset` begin: where its caret stands, half a line down."""
    text = p.editor().queryText()
    x, y, _width, height = text.getCharacterExtents(offset, desktop.pyatspi.DESKTOP_COORDS)
    return x, y + height // 2


@case
def a_click_between_right_to_left_letters_puts_the_caret_there(program):
    """A click on each boundary between two letters of the Hebrew and Arabic
    words puts the caret there; a letter typed after a click lands there,
    and one typed after a drag over two letters takes their place."""
    text = "\r\n".join(BOTH_WAYS) + "\r\n"
    p = desktop.with_file(program, "beide.txt", text.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == text)
    words = []  # the offset of each line's word
    start = 0
    for line in BOTH_WAYS:
        word = ALEF_BET if ALEF_BET in line else MARHABA
        words.append(start + line.index(word))
        start += len(line) + 2
    # Line by line in turn, so that no two clicks in a row come near enough
    # to make a double click.
    for inner in range(1, 5):
        for word in words:
            offset = word + inner
            desktop.click(*boundary(p, offset))
            try:
                wait_for("the caret at the boundary clicked", lambda: caret(p) == offset)
            except desktop.Failed:
                raise desktop.Failed("a click on the boundary before character %d put the caret at %s"
                                     % (offset, caret(p)))
    # From the last line up, so that each edit leaves the offsets above it:
    # a letter typed after a click inside the Arabic word, one typed after a
    # drag over two Arabic letters leftwards and two Hebrew ones rightwards,
    # and one typed after a click inside the Hebrew word.
    steps = [("click", words[3] + 3), ("drag", words[2] + 3, words[2] + 1), ("drag", words[1] + 1, words[1] + 3),
             ("click", words[0] + 2)]
    for step in steps:
        if step[0] == "click":
            offset = step[1]
            desktop.click(*boundary(p, offset))
            wait_for("the caret at the boundary clicked", lambda: caret(p) == offset)
            p.type_at_caret("x")
        else:
            frm, to = step[1], step[2]
            desktop.move_mouse(*boundary(p, frm))
            desktop.run("xdotool", "mousedown", "1")
            desktop.move_mouse(*boundary(p, to))
            desktop.run("xdotool", "mouseup", "1")
            try:
                wait_for("the two letters dragged over selected", lambda: p.selection() == (min(frm, to), max(frm, to)))
            except desktop.Failed:
                raise desktop.Failed("a drag from %d to %d selected %s" % (frm, to, p.selection()))
            p.type_at_caret("y")
    expected = "\r\n".join([ALEF_BET[:2] + "x" + ALEF_BET[2:] + " hello 123",
                             "hello " + ALEF_BET[0] + "y" + ALEF_BET[3:] + " world",
                             MARHABA[0] + "y" + MARHABA[3:] + " abc 456",
                             "abc " + MARHABA[:3] + "x" + MARHABA[3:] + " def"]) + "\r\n"
    p.wait_editor_text(expected)
    key("alt+s")
    desktop.wait_for_bytes(p.path("beide.txt"), expected.encode("utf-8"))


def tab_records(size=600000, spacing=1024, seed=64):
    """A line of random hex digits with a tab ending every record."""
    generator = random.Random(seed)
    line = bytearray(generator.choice(b"0123456789abcdef") for _ in range(size))
    for at in range(spacing - 1, size, spacing):
        line[at] = 9
    return line.decode("ascii")


def line_positions(p, offsets):
    """Where the tree says each character begins, from the line's start: the
    view's scrolling left out."""
    text = p.editor().queryText()
    left = text.getCharacterExtents(0, desktop.pyatspi.DESKTOP_COORDS)[0]
    return [text.getCharacterExtents(o, desktop.pyatspi.DESKTOP_COORDS)[0] - left for o in offsets]


def near_keys(text, changed, around):
    """One character in every 997, and those within `around` of each place
    a key changed."""
    return sorted(set(list(range(1, len(text), 997)) +
                      [o for c in changed for o in range(c - around, c + around) if 0 < o < len(text)]))


def stands_as_opened(program, p, name, text, offsets):
    """Saves the edited line (Alt+S) and opens the saved file in a second
    program: each character at `offsets` must stand where it stands there."""
    # Both views at the line's start: the control gives a place in whole
    # pixels cut toward zero, so left of the view it rounds the other way.
    key("ctrl+Home")
    wait_for("the view at the line's start", lambda: p.editor().queryText().caretOffset == 0)
    edited = line_positions(p, offsets)
    key("alt+s")
    wait_for_bytes(p.path(name), text.encode("utf-8"))
    fresh = desktop.with_file(program, "frisch.txt", text.encode("utf-8"))
    wait_for("the saved text in a second window", lambda: fresh.editor_text() == text)
    opened = line_positions(fresh, offsets)
    off = [(o, e - f) for o, e, f in zip(offsets, edited, opened) if e != f]
    check(not off, "%d characters stand elsewhere than in the file opened afresh, the first at character %d, %d "
                   "pixels off" % (len(off), off[0][0], off[0][1]) if off else "")


@case
def keys_before_tabs_on_a_long_line_leave_it_as_opened(program):
    """Keys typed at the start of a 600 KB line with a tab every 1 KB: far
    out, each character (the one after every tab, and one inside every
    record) stands where it stands in the same text opened afresh."""
    line = tab_records()
    p = desktop.with_file(program, "lang.txt", line.encode("ascii"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == line)
    key("ctrl+Home")
    typed = ""
    for _ in range(6):
        typed += "a"
        p.type_at_caret("a")
        # Laid out after each key, as a painted view is.
        line_positions(p, [len(line) + len(typed)])
    text = typed + line
    tabs = [i for i, c in enumerate(text) if c == "\t"]
    offsets = [t + 1 for t in tabs] + [t + 500 for t in tabs if t + 500 < len(text)]
    stands_as_opened(program, p, "lang.txt", text, offsets)


def prose(words, between, size, seed):
    """Words of one script and what stands between them, in an order that
    does not repeat, up to `size` characters."""
    generator = random.Random(seed)
    text = ""
    while len(text) < size:
        text += generator.choice(words) + generator.choice(between)
    return text


@case
def keys_in_a_line_of_one_piece_repeated_leave_it_as_opened(program):
    """Keys typed into one line of short pieces repeated, each laid out with
    its neighbours (an Arabic word and a blank, CJK characters, a Hebrew
    word and digits, a letter with a mark, an Arabic word without a blank):
    a letter at the start, a tab and a letter in the Arabic words, a letter
    and two BackSpace among the CJK characters, a letter among the Hebrew
    words, a letter at the end, an Arabic letter and a BackSpace among the
    Arabic words without a blank; each character (one every 997, and those
    near the keys) stands where it stands in the same text opened afresh,
    and the saved file holds the keys."""
    pieces = ["\u0645\u0631\u062d\u0628\u0627 ", "\u65e5\u672c\u8a9e", "\u05e9\u05dc\u05d5\u05dd0123", "e\u0301",
              "\u0645\u0631\u062d\u0628\u0627"]
    line = "".join(piece * (2000 // len(piece)) for piece in pieces)
    p = desktop.with_file(program, "stuecke.txt", line.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == line)
    text = line
    changed = []
    key("ctrl+Home")
    at = 0
    for steps, keys in ((0, "a"), (1000, "\t"), (50, "b"), (1400, "c\b\b"), (1500, "d"), (None, "x"),
                        (-1000, "\u0644\b")):
        if steps is None:
            key("ctrl+End")
            at = len(text)
        elif steps:
            desktop.run("xdotool", "key", "--delay", "1", "--repeat", str(abs(steps)), "Right" if steps > 0 else "Left")
            at += steps
        try:
            wait_for("the caret where the keys sent it", lambda: p.editor().queryText().caretOffset == at)
        except desktop.Failed:
            raise desktop.Failed("the keys left the caret at character %d, not %d"
                                 % (p.editor().queryText().caretOffset, at))
        changed.append(at)
        for letter in keys:
            if letter == "\t":
                key("Tab")
                text = text[:at] + "\t" + text[at:]
                at += 1
            elif letter == "\b":
                key("BackSpace")
                text = text[:at - 1] + text[at:]
                at -= 1
            else:
                text = p.type_at_caret(letter)
                at += 1
            p.wait_editor_text(text)
            # Laid out after each key, as a painted view is.
            line_positions(p, [len(text)])
    stands_as_opened(program, p, "stuecke.txt", text, near_keys(text, changed, 40))


@case
def keys_in_a_long_line_of_letters_that_all_join_leave_it_as_opened(program):
    """Keys typed into a 660 KB line of an Arabic word whose letters all
    join each other, repeated without a blank: no place to cut it, so the
    rest of the line after a key is laid out while the window answers. Two
    letters and a BackSpace at the start, a letter 600 characters in and,
    once the line's end is shown, one there; each character (one every 997,
    and those near the keys) stands where it stands in the same text opened
    afresh, and the saved file holds the keys."""
    line = "\u0643\u062a\u0628" * 110000
    p = desktop.with_file(program, "verbunden.txt", line.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == line)
    key("ctrl+Home")
    wait_for("the caret at the line's start", lambda: p.editor().queryText().caretOffset == 0)
    text = p.type_at_caret("\u0644\u0644")
    key("BackSpace")
    text = text[:1] + text[2:]
    p.wait_editor_text(text)
    desktop.run("xdotool", "key", "--delay", "1", "--repeat", "599", "Right")
    wait_for("the caret 600 characters in", lambda: p.editor().queryText().caretOffset == 600)
    text = p.type_at_caret("\u0644")
    key("ctrl+End")
    wait_for("the caret at the line's end", lambda: p.editor().queryText().caretOffset == len(text))
    text = p.type_at_caret("\u0644")
    stands_as_opened(program, p, "verbunden.txt", text, near_keys(text, [0, 600, len(text) - 1], 40))


@case
def keys_in_long_prose_leave_it_as_opened(program):
    """Keys typed into one line of Chinese prose (no blank, no Latin letter),
    Hebrew prose and minified JSON with Hebrew, Arabic and Chinese strings:
    a letter at the start, a tab, a blank and a comma some
    hundred characters in, a letter near the end; each character (one every
    997, and those near the keys) stands where it stands in the same text
    opened afresh."""
    chinese = prose(["\u6211\u4eec", "\u751f\u6d3b", "\u4eca\u5929", "\u5929\u6c14\u975e\u5e38\u597d",
                     "\u5b66\u4e60\u4e2d\u6587", "\u7684"], ["", "", "", "\uff0c", "\u3002"], 60000, 6)
    hebrew = prose(["\u05e9\u05dc\u05d5\u05dd", "\u05e2\u05d5\u05dc\u05dd", "\u05e1\u05e4\u05e8",
                    "\u05d1\u05d9\u05ea", "\u05d9\u05e8\u05d5\u05e9\u05dc\u05d9\u05dd", "\u05d5"],
                   [" ", " ", ", ", ". "], 60000, 5)
    # Minified JSON whose strings hold Hebrew, Arabic and Chinese words.
    words = ["\u05e9\u05dc\u05d5\u05dd", "\u05e1\u05e4\u05e8", "\u0645\u0631\u062d\u0628\u0627",
             "\u0627\u0644\u0633\u0644\u0627\u0645", "\u5317\u4eac", "\u5b66\u4e60\u4e2d\u6587", "Text", "42"]
    generator = random.Random(7)
    json = "["
    while len(json) < 30000:
        json += '{"id":%d,"name":"%s","note":"%s"},' % (
            generator.randrange(100000), generator.choice(words),
            " ".join(generator.choice(words) for _ in range(generator.randrange(1, 4))))
    line = chinese + hebrew + json
    p = desktop.with_file(program, "prosa.txt", line.encode("utf-8"))
    wait_for("the file's text in the editor", lambda: p.editor_text() == line)
    text = line
    changed = []
    key("ctrl+Home")
    at = 0
    for move, steps, letters in (("Right", 0, "a"), ("Right", 300, "\t"), ("Right", 40, " "), ("Right", 400, ","),
                                 ("End", 0, None), ("Left", 300, "b")):
        if move == "End":
            key("ctrl+End")
            at = len(text)
            continue
        if steps:
            desktop.run("xdotool", "key", "--delay", "1", "--repeat", str(steps), move)
            at += steps if move == "Right" else -steps
        # xdotool is done once it has sent the keys, not once they are
        # taken: wait for the caret where they send it.
        try:
            wait_for("the caret where the keys sent it", lambda: p.editor().queryText().caretOffset == at)
        except desktop.Failed:
            raise desktop.Failed("the keys left the caret at character %d, not %d"
                                 % (p.editor().queryText().caretOffset, at))
        changed.append(at)
        # A tab goes in through the Tab key, which types it.
        if letters == "\t":
            key("Tab")
            text = text[:at] + "\t" + text[at:]
            p.wait_editor_text(text)
        else:
            text = p.type_at_caret(letters)
        at += len(letters)
        # Laid out after each key, as a painted view is.
        line_positions(p, [len(text)])
    stands_as_opened(program, p, "prosa.txt", text, near_keys(text, changed, 30))
