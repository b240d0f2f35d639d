"""Runs the desktop cases: every `cases_*.py` beside this file.

A case is a function decorated with `@case`; it receives the program's path
and starts the program itself (`desktop.Program`). A case passes when it
returns, fails on the first check that does not hold. Whatever the case
left running is ended afterwards.
    main.py <program> [name or part of a name ...]
    main.py --count <program> [name ...]          prints how many cases are chosen
    main.py --worker <folder> <program> [name ...]

A worker is one of several runs side by side, each on a desktop of its own
(run-desktop starts them). They share the chosen cases through <folder>:
each takes the next case no other worker has taken, until none is left, and
writes how many it passed, failed and skipped into <folder>/result.<pid>.
"""

import contextlib
import fcntl
import glob
import importlib.util
import io
import os
import signal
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
        # A file of cases may build on another's helpers by importing it:
        # the module is the one loaded here, its cases counted once.
        sys.modules[name] = module
        spec.loader.exec_module(module)


def chosen_cases(wanted):
    load_cases()
    chosen = [c for c in CASES if not wanted or any(w in c.__name__ for w in wanted)]
    # Long cases first: the other desktops meanwhile share the short ones.
    return sorted(chosen, key=lambda c: not getattr(c, "long", False))


def run_case(function, program):
    """Runs one case; returns ("passed", "failed" or "skipped", its report)."""
    report = io.StringIO()
    begun = time.monotonic()
    desktop.Program.started = []
    outcome = "failed"
    try:
        function(program)
        outcome = "passed"
        print("PASS %s (%.1f s)" % (function.__name__, time.monotonic() - begun), file=report)
    except desktop.Skipped as why:
        outcome = "skipped"
        print("SKIP %s: %s" % (function.__name__, why), file=report)
    except Exception as error:
        print("FAIL %s (%.1f s): %s" % (function.__name__, time.monotonic() - begun, error), file=report)
        if not isinstance(error, desktop.Failed):
            traceback.print_exc(file=report)
        for p in desktop.Program.started:
            tail = p.output()[-1500:]
            if tail:
                print("  program output:\n    " + tail.replace("\n", "\n    "), file=report)
    finally:
        for p in desktop.Program.started:
            p.stop()
    return outcome, report.getvalue()


def claims(folder, cases):
    """The cases this worker takes: each one no other worker took first."""
    os.makedirs(os.path.join(folder, "claims"), exist_ok=True)
    for index, function in enumerate(cases):
        try:
            os.close(os.open(os.path.join(folder, "claims", str(index)), os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            continue
        yield function


def tell(report, lock_path=None):
    """Prints a case's report in one piece, though workers print side by side."""
    with open(lock_path, "a") if lock_path else contextlib.nullcontext() as lock:
        if lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
        sys.stdout.write(report)
        sys.stdout.flush()


def tell_into(path, report):
    with open(path, "a") as into:
        fcntl.flock(into, fcntl.LOCK_EX)
        into.write(report)


def main(args):
    # The program meets Ctrl+C as in a terminal: a shell starts a background
    # job (each desktop of run-desktop) with SIGINT ignored, and what it
    # starts would inherit that.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    if args[0] == "--count":
        print(len(chosen_cases(args[2:])))
        return 0
    folder = None
    if args[0] == "--worker":
        folder, args = args[1], args[2:]
    program, wanted = args[0], args[1:]
    cases = chosen_cases(wanted)
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    failures = []
    started = time.monotonic()
    for function in claims(folder, cases) if folder else cases:
        outcome, report = run_case(function, program)
        counts[outcome] += 1
        tell(report, os.path.join(folder, "print.lock") if folder else None)
        if outcome == "failed":
            failures.append(report)
            if folder:
                # Told again after the count: a log cut in its middle keeps its end.
                tell_into(os.path.join(folder, "failures"), report)
    passed, failed, skipped = counts["passed"], counts["failed"], counts["skipped"]
    if folder:
        with open(os.path.join(folder, "result.%d" % os.getpid()), "w") as result:
            result.write("%d %d %d\n" % (passed, failed, skipped))
        return 0
    print("desktop test took %.0f s" % (time.monotonic() - started))
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped), flush=True)
    if failures:
        print("the failed cases again:\n" + "".join(failures), end="", flush=True)
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
