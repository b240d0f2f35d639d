"""Runs the desktop cases: every `cases_*.py` beside this file.

A case is a function decorated with `@case`; it receives the program's path
and starts the program itself (`desktop.Program`). A case passes when it
returns, fails on the first check that does not hold. Whatever the case
left running is ended afterwards.
    main.py <program> [name or part of a name ...]
"""

import glob
import importlib.util
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402

CASES = []


def case(function):
    CASES.append(function)
    return function


desktop.case = case


def load_cases():
    here = os.path.dirname(os.path.abspath(__file__))
    for path in sorted(glob.glob(os.path.join(here, "cases_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)


def main():
    program = sys.argv[1]
    wanted = sys.argv[2:]
    load_cases()
    chosen = [c for c in CASES if not wanted or any(w in c.__name__ for w in wanted)]
    passed = failed = 0
    started = time.monotonic()
    for function in chosen:
        begun = time.monotonic()
        desktop.Program.started = []
        try:
            function(program)
            passed += 1
            print("PASS %s (%.1f s)" % (function.__name__, time.monotonic() - begun), flush=True)
        except Exception as error:
            failed += 1
            print("FAIL %s (%.1f s): %s" % (function.__name__, time.monotonic() - begun, error), flush=True)
            if not isinstance(error, desktop.Failed):
                traceback.print_exc()
            for p in desktop.Program.started:
                tail = p.output()[-1500:]
                if tail:
                    print("  program output:\n    " + tail.replace("\n", "\n    "), flush=True)
        finally:
            for p in desktop.Program.started:
                p.stop()
    print("desktop test took %.0f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed), flush=True)
    return 1 if failed or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
