"""Start-up: the program launched with a file answers keys every time."""

import os
import re

import desktop
from desktop import Program, check, key

case = desktop.case

LAUNCHES = int(os.environ.get("TOLVENDI_DESKTOP_LAUNCHES", "30"))


@case
@desktop.long_case
def every_launch_with_a_file_answers_keys(program):
    for launch in range(1, LAUNCHES + 1):
        p = Program(program)
        p.write("start.txt", b"Start\r\n")
        p.args = ["start.txt"]
        p.start()
        try:
            title = re.escape("Tolvendi - " + p.path("start.txt"))
            p.main_window(title)
            key("alt+y")
            p.wait_window_holding("Betriebssystem")
            # The system information takes the keys: Esc closes it.
            key("Escape")
            p.wait_no_window_holding("Betriebssystem")
            p.main_window(title)
            key("alt+b")
            check(p.wait_end() == 0, "the program ends cleanly")
        except desktop.Failed as failure:
            raise desktop.Failed("launch %d of %d: %s\n%s" % (launch, LAUNCHES, failure, p.output()[-1000:]))
        finally:
            p.stop()
            desktop.Program.started.remove(p)
