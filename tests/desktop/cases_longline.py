"""A line of some megabytes edited key by key: after every key the caret and
the characters stand where a layout of the whole line puts them.

The editor lays a long line out again only around a change, moves what
follows by the change's width and past a tab by the tab's new end. What a
person sees of that is where the caret and each character stand, which the
accessibility tree reports from the same layout the screen is drawn from.
The reference is the line laid out whole: every character's advance read
once off a calibration line (each letter 64 times in a row, so the sum is
exact in whole pixels), the tab stops placed as the control places them.
The reference is held against the freshly opened file before the walk and
against the saved file opened anew in a second program after it, whose
drawn start must also equal the edited one's.
"""

import os
import random
import time

import desktop
from desktop import check, key, type_text, wait_for, wait_for_bytes

case = desktop.case

HEX = "0123456789abcdef"
WORD_LETTERS = "ghijklmnoprstuvwxyz"
# Letters typed by the walk: narrow, wide, both cases, blanks and stops
# (a run ends between a blank or a stop and a letter).
TYPED = "0123456789abcdefimwWM ,."
# As wide as no hex digit.
UNLIKE_HEX = "imwWM ,."
ALPHABET = sorted(set(HEX + WORD_LETTERS + TYPED))
REPEAT = 64
# The control's tab: eight spaces, and at least two pixels of room.
TAB_SPACES = 8
TAB_MINIMUM_64THS = 2 * 64


def walk_seed():
    return int(os.environ.get("TOLVENDI_DESKTOP_SEED") or random.SystemRandom().randrange(1 << 32))


def long_line(rng, size):
    """Hex stretches (content cuts only), words between blanks and stops,
    tabs close together at the start, where the walk goes, and far apart
    after it."""
    parts, length = [], 0
    while length < size:
        dense = length < 30000
        roll = rng.random()
        if roll < 0.45:
            piece = "".join(rng.choice(HEX) for _ in range(rng.randint(16, 600 if dense else 4000)))
        elif roll < 0.8:
            piece = "".join(rng.choice(WORD_LETTERS) for _ in range(rng.randint(2, 9))) + rng.choice("  ,.")
        else:
            piece = "\t" * (1 if rng.random() < 0.85 else 2)
            if not dense:
                # Far apart: a tab every few thousand bytes.
                piece += "".join(rng.choice(HEX) for _ in range(rng.randint(2000, 12000)))
        parts.append(piece)
        length += len(piece)
    return "".join(parts)


def calibration_line():
    return "".join(c * REPEAT for c in ALPHABET)


class Layout:
    """Where a whole layout puts each character of a line, in 64ths of a
    pixel (Qt's advances are whole 64ths, and their sums stay exact)."""

    def __init__(self, advances):
        low, high = bytearray(256), bytearray(256)
        for c, a in advances.items():
            low[ord(c)], high[ord(c)] = a % 256, a // 256
        self.low, self.high = bytes(low), bytes(high)
        self.tab = TAB_SPACES * advances[" "]
        self.known = {}

    def width(self, piece):
        data = piece.encode("ascii")
        return sum(data.translate(self.low)) + 256 * sum(data.translate(self.high))

    def positions(self, line):
        """The x of each tab's start and end: [(offset, start, end)], and the
        line's width."""
        stops, x, at = [], 0, 0
        pieces = line.split("\t")
        for piece in pieces[:-1]:
            x += self.piece_width(piece)
            at += len(piece)
            start = x
            x = ((x + TAB_MINIMUM_64THS) // self.tab + 1) * self.tab
            stops.append((at, start, x))
            at += 1
        return stops, x + self.piece_width(pieces[-1])

    def piece_width(self, piece):
        # A key changes a piece or two: the others are known from before.
        if piece not in self.known:
            self.known[piece] = self.width(piece)
        return self.known[piece]

    def x_of(self, line, stops, offset):
        """The x of `offset` in the line, given the line's tab stops."""
        before = [s for s in stops if s[0] < offset]
        at, x = (before[-1][0] + 1, before[-1][2]) if before else (0, 0)
        return x + self.width(line[at:offset])


class Screen:
    """The editor as the tree shows it: caret, text, where characters stand."""

    def __init__(self, p):
        self.p = p
        self.refresh()

    def refresh(self):
        self.node = wait_for("the editor", self.p.editor)
        self.text = self.node.queryText()
        self.left = self.node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS).x

    def x(self, offset):
        return self.text.getCharacterExtents(offset, desktop.pyatspi.DESKTOP_COORDS)[0]

    def caret(self):
        return self.text.caretOffset

    def whole(self):
        return self.text.getText(0, self.text.characterCount)


# The control rounds a point toward zero: left of the view's edge a point
# with a fraction stands a pixel further right than right of it. The edge
# lies within this many pixels right of the editor's own left side.
FRAME = 4


def misplaced(screen, layout, line, line_start, offsets):
    """The first offset (in the line) whose character does not stand where
    the whole layout puts it, to the pixel however far out: (offset, what
    is wrong), or None."""
    stops, _ = layout.positions(line)
    origin = screen.x(line_start)
    seen = {}

    def at(offset):
        if offset not in seen:
            seen[offset] = screen.x(line_start + offset)
        return seen[offset]

    for offset in sorted(set(o for o in offsets if 0 <= o <= len(line))):
        exact = layout.x_of(line, stops, offset)
        down, up = exact // 64, -(-exact // 64)
        if at(offset) < screen.left:
            allowed = {up}
        elif at(offset) > screen.left + FRAME:
            allowed = {down}
        else:
            allowed = {down, up}
        if at(offset) - origin not in allowed:
            return offset, "stands %d px from the line's start, a whole layout puts it at %.3f px" % (
                at(offset) - origin, exact / 64)
    return None


class Walk:
    """The text as the keys leave it, the caret, the texts it held."""

    def __init__(self, p, rng, first, second):
        self.p, self.rng = p, rng
        window = p.windows()[-1]
        # The window stays: found once, not at every key.
        self.settle = lambda: desktop.handled(p, window)
        self.text = first + "\r\n" + second
        self.caret = 0
        # The texts it held, by their hashes.
        self.history = {hash(self.text)}
        self.changed = 0
        self.joined = False

    def line_of(self, offset):
        start = self.text.rfind("\n", 0, offset) + 1
        end = self.text.find("\r", offset)
        return start, len(self.text) if end < 0 else end

    def replace(self, start, end, new):
        # Each letter typed is a change of its own to undo.
        for typed in range(1, len(new) + 1) if new else [0]:
            text = self.text[:start] + new[:typed] + self.text[end:]
            self.history.add(hash(text))
        self.text = text
        self.caret = start + len(new)
        self.changed = start

    def target(self):
        """A place near the caret: at or beside a tab, or a few letters off."""
        start, end = self.line_of(self.caret)
        tabs = [i for i in range(max(start, self.caret - 80), min(end, self.caret + 80)) if self.text[i] == "\t"]
        if tabs and self.rng.random() < 0.6:
            goal = self.rng.choice(tabs) + self.rng.choice((-1, 0, 1, 2))
        else:
            goal = self.caret + self.rng.randint(-40, 40)
        return min(max(goal, start), end)

    def step(self, screen):
        """Presses the next keys and follows them in the text; returns what
        was pressed."""
        rng, c = self.rng, self.caret
        start, end = self.line_of(c)
        if self.joined:
            self.joined = False
            key("BackSpace")
            self.replace(c - 2, c, "")
            return "BackSpace"
        if start != 0:
            # Back to the long line, the layout kept meanwhile.
            key("Up")
            self.settle()
            self.caret = screen.caret()
            return "Up"
        roll = rng.random()
        if roll < 0.2:
            letters = "".join(rng.choice(TYPED) for _ in range(rng.randint(1, 4)))
            type_text(letters)
            self.replace(c, c, letters)
            return "typed %r" % letters
        if roll < 0.28:
            key("Tab")
            self.replace(c, c, "\t")
            return "Tab"
        if roll < 0.36 and c > 0:
            key("BackSpace")
            # Before a line's start it takes the whole line end.
            self.replace(c - (2 if c == start else 1), c, "")
            return "BackSpace"
        if roll < 0.44 and c < len(self.text):
            key("Delete")
            self.replace(c, c + (2 if c == end else 1), "")
            self.caret = c
            return "Delete"
        if roll < 0.46 and not self.joined:
            # A line break, taken back at the next key: the long line
            # splits in two and joins again.
            key("Return")
            self.replace(c, c, "\r\n")
            self.joined = True
            return "Return"
        if roll < 0.58:
            # Over a few letters, maybe a tab, and type over them: first a
            # letter as wide as no hex digit, so that a letter left over
            # from before would move all after it.
            goal = self.target()
            if goal == c:
                goal = c + 1 if c < end else c - 1
            if not start <= goal <= end:
                return self.step(screen)
            name = "shift+Right" if goal > c else "shift+Left"
            key(*[name] * abs(goal - c), delay_ms=5)
            letters = rng.choice(UNLIKE_HEX) + "".join(rng.choice(TYPED + "\t") for _ in range(rng.randint(0, 2)))
            type_text(letters)
            self.replace(min(c, goal), max(c, goal), letters)
            return "%s x%d, typed %r" % (name, abs(goal - c), letters)
        if roll < 0.78:
            goal = self.target()
            if goal == c:
                return self.step(screen)
            name = "Right" if goal > c else "Left"
            key(*[name] * abs(goal - c), delay_ms=5)
            self.caret = goal
            return "%s x%d" % (name, abs(goal - c))
        if roll < 0.86:
            # Undone or done again, the text is one it was before.
            name = rng.choice(("ctrl+z", "ctrl+z", "ctrl+y"))
            key(name)
            self.settle()
            text = screen.whole()
            check(hash(text) in self.history, "after %s the editor holds a text it never held" % name)
            check(self.p.selection() is None, "after %s the editor selects %s" % (name, self.p.selection()))
            self.text, self.caret = text, screen.caret()
            self.changed = self.caret
            return name
        if roll < 0.94:
            # By words: over a hex stretch in one key, on into the line.
            name = "ctrl+Right" if rng.random() < 0.7 else "ctrl+Left"
            count = rng.randint(1, 4)
            key(*[name] * count, delay_ms=5)
            self.settle()
            self.caret = screen.caret()
            return "%s x%d" % (name, count)
        # Far moves: the line's ends, the document's, the next line.
        name = rng.choice(("Home", "End", "ctrl+Home", "ctrl+End", "Up", "Down"))
        key(name)
        if name in ("Up", "Down"):
            self.settle()
            self.caret = screen.caret()
        else:
            self.caret = {"Home": start, "End": end, "ctrl+Home": 0, "ctrl+End": len(self.text)}[name]
        return name


def text_area(screen):
    """The pixels of the editor's text, rows of bytes; the caret's columns
    (at the line's start) blanked, as it blinks."""
    e = screen.node.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
    # Left of the vertical scroll bar, above the horizontal one.
    x, y, width, height = e.x + 2, e.y + 2, e.width - 30, min(e.height - 30, 200)
    data = desktop.screen_bytes(x, y, width, height)
    caret = screen.x(0) - x
    rows = []
    for row in range(height):
        line = bytearray(data[row * width * 3:(row + 1) * width * 3])
        for column in range(max(0, caret - 2), min(width, caret + 3)):
            line[column * 3:column * 3 + 3] = b"\0\0\0"
        rows.append(bytes(line))
    return rows


def first_difference(rows, others):
    for y, (row, other) in enumerate(zip(rows, others)):
        if row != other:
            return next(i for i in range(len(row)) if row[i] != other[i]) // 3, y
    return 0, min(len(rows), len(others))


def check_line(screen, layout, walk, line_start, offsets, after):
    line_end = walk.line_of(line_start)[1]
    line = walk.text[line_start:line_end]
    wrong = misplaced(screen, layout, line, line_start, offsets)
    if wrong:
        offset, why = wrong
        raise desktop.Failed("%s: character %d of the line starting at %d (%r, before it %r) %s" % (
            after, offset, line_start, line[offset:offset + 1], line[max(0, offset - 12):offset], why))


def places(walk, line_start, line_end, rng):
    """The offsets checked after a key: around the caret and the change,
    the tabs after them, a few anywhere, the line's end."""
    line = walk.text[line_start:line_end]
    near = [walk.caret - line_start, walk.changed - line_start]
    offsets = [n + d for n in near for d in range(-3, 4)]
    at = max(0, min(near))
    for _ in range(3):
        tab = line.find("\t", at)
        if tab < 0:
            break
        offsets += [tab, tab + 1]
        at = tab + 1
    offsets += [rng.randrange(len(line) + 1) for _ in range(4)]
    offsets += [len(line) - 1, len(line)]
    return offsets


def broad_places(line, rng):
    """Offsets over a whole line: each tab's start and end where the walk
    goes, a hundred tabs' after it, a hundred anywhere, the line's end."""
    tabs = [i for i, c in enumerate(line) if c == "\t"]
    near = [t for t in tabs if t < 40000]
    far = rng.sample(tabs[len(near):], min(100, len(tabs) - len(near)))
    return ([t + d for t in near + far for d in (0, 1)] + [rng.randrange(len(line) + 1) for _ in range(100)]
            + [len(line)])


@case
@desktop.long_case
def keys_on_a_long_line_leave_it_as_laid_out_whole(program):
    """A seeded walk of keys near tabs and cut places on a line of 2.5 MB,
    now and then to the short line after it and back: typing, BackSpace,
    Delete, Tab, a line break taken back, moves, typing over a selection,
    undo and redo. After each key the caret is where the keys put it, and
    the characters around it, around the change, after the tabs that
    follow and at the line's end stand where a whole layout puts them; the
    saved file holds the text, and opened anew it stands as the reference
    says."""
    seed = walk_seed()
    rng = random.Random(seed)
    first, second = long_line(rng, 2500000), calibration_line()
    text = first + "\r\n" + second
    p = desktop.with_file(program, "lang.txt", text.encode("ascii"))
    walk = Walk(p, rng, first, second)
    screen = Screen(p)
    wait_for("the whole file in the editor", lambda: screen.text.characterCount == len(walk.text))
    second_start = len(first) + 2
    advances = {c: screen.x(second_start + (i + 1) * REPEAT) - screen.x(second_start + i * REPEAT)
                for i, c in enumerate(ALPHABET)}
    layout = Layout(advances)
    check_line(screen, layout, walk, 0, broad_places(first, rng), "opened (seed %d)" % seed)
    done = []
    for number in range(1, 61):
        try:
            done.append(walk.step(screen))
        except desktop.Failed as failure:
            raise desktop.Failed("seed %d, step %d: %s" % (seed, number, failure))
        walk.settle()
        after = "seed %d, after step %d (%s; before it %s)" % (seed, number, done[-1], "; ".join(done[-6:-1]))
        try:
            wait_for("the caret where the keys put it", lambda: screen.caret() == walk.caret)
        except desktop.Failed:
            raise desktop.Failed("%s: the caret stands at %d, not %d" % (after, screen.caret(), walk.caret))
        near = (max(0, walk.caret - 30), min(len(walk.text), walk.caret + 30))
        around = screen.text.getText(*near)
        check(around == walk.text[near[0]:near[1]],
              "%s: around the caret the editor holds %r, not %r" % (after, around, walk.text[near[0]:near[1]]))
        start, end = walk.line_of(walk.caret)
        check_line(screen, layout, walk, start, places(walk, start, end, rng), after)
        if start != 0:
            # The long line, though the caret has left it.
            check_line(screen, layout, walk, 0, [rng.randrange(walk.line_of(0)[1] + 1) for _ in range(4)], after)
    key("alt+s")
    expected = walk.text.encode("ascii")
    try:
        wait_for("the file saved", lambda: desktop.file_bytes(p.path("lang.txt")) == expected)
    except desktop.Failed:
        saved = desktop.file_bytes(p.path("lang.txt")) or b""
        differs = next((i for i, (a, b) in enumerate(zip(saved, expected)) if a != b), min(len(saved), len(expected)))
        raise desktop.Failed("seed %d: the saved file (%d bytes) differs from the text (%d bytes) from byte %d on: %r"
                             % (seed, len(saved), len(expected), differs, saved[differs:differs + 40]))
    # The saved file in a second program: laid out whole, as the reference.
    sample = broad_places(walk.text[:walk.line_of(0)[1]], rng)
    check_line(screen, layout, walk, 0, sample, "seed %d, after the walk" % seed)
    # The start, where most keys went, as drawn; the caret left out.
    key("ctrl+Home")
    wait_for("the caret at the start", lambda: screen.caret() == 0)
    p.handled()
    drawn = text_area(screen)
    check(len(set(drawn)) > 1, "the editor shows no text")
    again = desktop.Program(program, args=[p.path("lang.txt")]).start()
    again.main_window(r"Tolvendi - .*lang\.txt")
    fresh = Screen(again)
    wait_for("the whole file in the second program", lambda: fresh.text.characterCount == len(walk.text))
    check_line(fresh, layout, walk, 0, sample, "seed %d, the saved file opened anew" % seed)
    try:
        wait_for("the start drawn alike", lambda: text_area(fresh) == drawn)
    except desktop.Failed:
        x, y = first_difference(text_area(fresh), drawn)
        raise desktop.Failed("seed %d: after the walk the line's start is drawn otherwise than the saved file "
                             "opened anew, first at x %d, y %d of the text" % (seed, x, y))


# Words of the far-end case: narrow and wide letters, numbers among them.
# The first ones, in this order, are compared at the line's start and end.
FAR_WORDS = ["Ende96", "dort97", "Wasser", "1234", "Milch", "lila", "7", "Wille", "i.W.",
             "Haus", "WWW", "frei", "Zug", "12", "illi", "4000", "und", "Mittwoch", "ja", "Mai"]
FAR_COMPARED = 9


def far_end_line(rng, size):
    """Blocks of the same words, each in an order of its own, the first
    beginning with the compared words; a multiple of 64 of them, so that
    they take whole pixels (Qt's advances are whole 64ths). Then the
    compared words again and " SCHLUSS"."""
    compared, rest = FAR_WORDS[:FAR_COMPARED], FAR_WORDS[FAR_COMPARED:]
    unit = len(" ".join(FAR_WORDS)) + 1
    blocks = (size // unit // 64 + 1) * 64
    parts = [" ".join(compared + rng.sample(rest, len(rest))) + " "]
    parts += [" ".join(rng.sample(FAR_WORDS, len(FAR_WORDS))) + " " for _ in range(blocks - 1)]
    return "".join(parts) + " ".join(compared) + " SCHLUSS"


@case
@desktop.long_case
def the_far_end_of_a_long_line_stands_as_its_start(program):
    """Lines of 10 and 40 MB of words and numbers, opened, Ctrl+Home, End:
    far past 2^24 pixels, where a float holds no whole pixels, the words
    before " SCHLUSS" are drawn with the pixels the same words have at the
    line's start, the tree puts their characters as far apart, and a click
    on each boundary between them puts the caret there."""
    rng = random.Random(55)
    compared = " ".join(FAR_WORDS[:FAR_COMPARED])
    for megabytes in (10, 40):
        line = far_end_line(rng, megabytes * 1000000)
        far = len(line) - len(compared) - len(" SCHLUSS")
        # The open lays the line out whole before the window takes keys: a
        # minute for 40 MB on a busy machine.
        opens_within = desktop.TIMEOUT * megabytes / 5
        p = desktop.with_file(program, "fern.txt", line.encode("ascii"), timeout=opens_within)
        screen = Screen(p)
        wait_for("the whole file in the editor", lambda: screen.text.characterCount == len(line), opens_within)
        window = p.windows()[-1]
        key("ctrl+Home")
        wait_for("the caret at the start", lambda: screen.caret() == 0)
        start = [screen.x(i) for i in range(len(compared) + 1)]
        _x, y, _w, height = screen.text.getCharacterExtents(0, desktop.pyatspi.DESKTOP_COORDS)
        # The caret out of the compared words, the view where it is.
        desktop.click(start[-1] + 120, y + height // 2)
        wait_for("the caret after the compared words", lambda: screen.caret() > len(compared))
        desktop.handled(p, window)
        width = start[-1] - start[0]
        drawn = desktop.screen_bytes(start[0], y, width, height)
        key("End")
        wait_for("the caret at the end", lambda: screen.caret() == len(line))
        desktop.handled(p, window)
        at_end = [screen.x(far + i) for i in range(len(compared) + 1)]
        apart = [x - at_end[0] for x in at_end]
        check(apart == [x - start[0] for x in start],
              "%d MB: the tree puts the characters before \" SCHLUSS\" %s px from the first, at the line's start %s"
              % (megabytes, apart, [x - start[0] for x in start]))
        try:
            wait_for("the words at the end drawn as at the start",
                     lambda: desktop.screen_bytes(screen.x(far), y, width, height) == drawn)
        except desktop.Failed:
            shown = desktop.screen_bytes(screen.x(far), y, width, height)
            column = next(i for i in range(len(shown)) if shown[i] != drawn[i]) // 3 % width
            raise desktop.Failed("%d MB: the words before \" SCHLUSS\" are drawn otherwise than at the line's "
                                 "start, first %d px from the first word's start" % (megabytes, column))
        # A click on each boundary where it is drawn (a pixel right of the
        # tree's x, which counts from the text's margin), one after the
        # other far apart, else two would make a double click.
        count = len(compared) + 1
        for k in range(count):
            i = (count + k) // 2 if k % 2 else k // 2
            desktop.click(screen.x(far) + start[i] - start[0] + 1, y + height // 2)
            try:
                wait_for("the caret where the click put it", lambda: screen.caret() == far + i)
            except desktop.Failed:
                raise desktop.Failed("%d MB: a click on the boundary before %r puts the caret %d characters on"
                                     % (megabytes, compared[i:i + 1], screen.caret() - far))
        p.stop()


# Long enough that laying it out whole takes far longer than the bound
# below on any machine seen (half a minute and more with every core busy).
OPENED_SIZE = 50_000_000
ANSWERS_WITHIN = 15


@case
def a_long_shaped_line_opens_with_the_window_answering(program):
    """One 50 MB line of Chinese prose opened from the command line. The
    window takes the keys, a character typed at the line's start stands
    there and is saved, and a BEENDEN click takes the windows off the screen
    and ends the program, each within a bound far shorter than a layout of
    the whole line: the rest of it is laid out while the window answers."""
    pick = random.Random(4711)
    words = ["\u6211\u4eec", "\u751f\u6d3b", "\u4eca\u5929", "\u5929\u6c14\u975e\u5e38\u597d", "\u5b66\u4e60\u4e2d\u6587",
             "\u7684"]
    between = ["", "", "", "\uff0c", "\u3002"]
    block = bytearray()
    while len(block) < 1 << 20:
        block += (pick.choice(words) + pick.choice(between)).encode()
    data = bytes(block) * (OPENED_SIZE // len(block))
    p = desktop.Program(program)
    path = p.write("prosa.txt", data)
    os.utime(path, (1000000000, 1000000000))
    p.args = ["prosa.txt"]
    p.start()
    p.main_window(r"Tolvendi - .*prosa\.txt")
    begun = time.monotonic()

    def left():
        return max(1.0, begun + ANSWERS_WITHIN - time.monotonic())
    wait_for("the caret at the line's start", lambda: p.editor().queryText().caretOffset == 0, timeout=left())
    type_text("ä")
    wait_for("the key taken at the caret", lambda: p.editor().queryText().caretOffset == 1, timeout=left())
    folder = os.path.dirname(path)
    before = set(os.listdir(folder))
    key("alt+s")
    # The save begins within the bound (its temporary file beside the
    # file); writing 50 MB is work asked for, with a deadline of its own.
    wait_for("the save begun", lambda: os.path.getmtime(path) != 1000000000 or set(os.listdir(folder)) - before,
             timeout=left())
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000, timeout=3 * desktop.TIMEOUT)
    wait_for_bytes(path, "ä".encode() + data, timeout=desktop.TIMEOUT)
    begun = time.monotonic()
    p.click_text("BEENDEN", timeout=left())
    wait_for("the windows to leave the screen", lambda: not p.windows(), timeout=left())
    check(p.wait_end() == 0, "the program ended cleanly")


# Long enough that laying it out whole takes several times the bound below
# (five seconds and more with every core free), short enough that the keys,
# which wait for the layout to reach the place found, land soon.
FAR_SIZE = 32_000_000
FAR_ANSWERS_WITHIN = 2.0
FIND = "Suchen nach:"


def far_json():
    """One FAR_SIZE line of minified JSON records with Hebrew, Arabic,
    Cyrillic and Chinese strings, the same each time."""
    pick = random.Random(62)
    words = ["\u05e9\u05dc\u05d5\u05dd", "\u0645\u0631\u062d\u0628\u0627", "\u043f\u0440\u0438\u0432\u0435\u0442",
             "\u5317\u4eac", "\u5929\u6c14\u975e\u5e38\u597d", "Text", "Gr\u00fc\u00dfe"]
    records = []
    size = 1
    while size < FAR_SIZE:
        record = '{"id":%d,"name":"%s","note":"%s"},' % (
            len(records), " ".join(pick.choice(words) for _ in range(pick.randrange(1, 4))), pick.choice(words))
        records.append(record)
        size += len(record.encode())
    return ("[" + "".join(records)[:-1] + "]").encode()


@case
def a_find_near_the_end_of_a_long_shaped_line_answers_at_once(program):
    """Right after the open of one 32 MB line of minified JSON with Hebrew,
    Arabic, Cyrillic and Chinese strings: a find of the last record (Alt+F,
    its start typed, Enter) is taken and the window answers again within a
    bound far shorter than a layout of the whole line, the record selected;
    Esc and "W" typed at once replace it once the view shows it, and the
    saved file is the original with "W" in place of the found text."""
    data = far_json()
    # The last record's id: no other id starts with it.
    at = data.rfind(b'{"id":')
    found = data[at:data.index(b",", at)]
    p = desktop.Program(program)
    path = p.write("daten.json", data)
    os.utime(path, (1000000000, 1000000000))
    p.args = ["daten.json"]
    p.start()
    window = p.main_window(r"Tolvendi - .*daten\.json")
    # The text in the editor: the find is the shown document's.
    chars = len(data.decode())
    wait_for("the text in the editor", lambda: p.editor().queryText().characterCount == chars)
    key("alt+f")
    find = p.wait_window_holding(FIND)
    wait_for("the find dialog to take the keys", lambda: p.is_active(find))
    type_text(found.decode())
    begun = time.monotonic()
    key("Return")
    desktop.handled(p, window, timeout=desktop.TIMEOUT)
    answered = time.monotonic() - begun
    check(answered < FAR_ANSWERS_WITHIN, "the window answers %.1f s after the find" % answered)
    start = len(data[:at].decode())
    wait_for("the last record found and selected", lambda: p.selection() == (start, start + len(found)))
    key("Escape")
    p.wait_no_window_holding(FIND)
    type_text("W")
    key("alt+s")
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000, timeout=3 * desktop.TIMEOUT)
    wait_for_bytes(path, data[:at] + b"W" + data[at + len(found):], timeout=desktop.TIMEOUT)
    text = p.editor().queryText()
    check(text.caretOffset == start + 1, "the caret after the W")
    p.click_text("BEENDEN")
    check(p.wait_end() == 0, "the program ended cleanly")


@case
def a_jump_to_the_end_of_a_long_shaped_line_answers_at_once(program):
    """Right after the open of one 32 MB line of minified JSON with Hebrew,
    Arabic, Cyrillic and Chinese strings: Ctrl+End is taken and the window
    answers again within a bound far shorter than a layout of the whole
    line, with the caret at the line's end; Left and "QQZZ" typed at once
    act in order at the end, and the saved file is the original with "QQZZ"
    before its last character."""
    data = far_json()
    p = desktop.Program(program)
    path = p.write("daten.json", data)
    os.utime(path, (1000000000, 1000000000))
    p.args = ["daten.json"]
    p.start()
    window = p.main_window(r"Tolvendi - .*daten\.json")
    # The text in the editor: a person goes to the end of what they see.
    chars = len(data.decode())
    wait_for("the text in the editor", lambda: p.editor().queryText().characterCount == chars)
    begun = time.monotonic()
    key("ctrl+End")
    # The screen reader's question is answered from the window's thread,
    # once the key is over.
    wait_for("the caret at the line's end", lambda: p.editor().queryText().caretOffset == chars,
             timeout=desktop.TIMEOUT)
    answered = time.monotonic() - begun
    check(answered < FAR_ANSWERS_WITHIN, "the window answers %.1f s after Ctrl+End" % answered)
    key("Left")
    type_text("QQZZ")
    begun = time.monotonic()
    desktop.handled(p, window, timeout=desktop.TIMEOUT)
    answered = time.monotonic() - begun
    check(answered < FAR_ANSWERS_WITHIN, "the window answers %.1f s after the keys" % answered)
    key("alt+s")
    wait_for("the file saved", lambda: os.path.getmtime(path) != 1000000000, timeout=3 * desktop.TIMEOUT)
    wait_for_bytes(path, data[:-1] + b"QQZZ]", timeout=desktop.TIMEOUT)
    check(p.editor().queryText().caretOffset == chars + 3, "the caret after the keys, before the last character")
    p.click_text("BEENDEN")
    check(p.wait_end() == 0, "the program ended cleanly")
