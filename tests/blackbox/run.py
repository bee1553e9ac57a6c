"""Runs the black-box suite against one build of the program.

  run.py --program PATH --hold-program PATH [--exec-prefix "WORDS"] [--work-root DIR]
         [--wine PREFIX] [-k PATTERN]

With --wine, the programs are Windows builds run by wine in a throwaway
WINEPREFIX, with a Russian locale: ANSI code page 1251, OEM code page 866.
"""
import argparse
import fnmatch
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--exec-prefix", default="")
    parser.add_argument("--work-root", default=None, help="a folder on a real disk for the case folders")
    parser.add_argument("--hold-program", required=True)
    parser.add_argument("--wine", metavar="PREFIX", default=None)
    parser.add_argument("--native-program", default=None, help="with --wine: the Linux program, to compare")
    parser.add_argument("--fault-program", default=None, help="the program built with counted fault points")
    parser.add_argument("--undo-program", default=None,
                        help="melotrim-undo of the same build (default: beside the program)")
    parser.add_argument("--undo-fault-program", default=None, help="melotrim-undo built with counted fault points")
    parser.add_argument("--preview-program", default=None,
                        help="melotrim-preview of the same build (default: beside the program)")
    parser.add_argument("--finish-program", default=None,
                        help="melotrim-finish of the same build (default: beside the program)")
    parser.add_argument("--finish-fault-program", default=None, help="melotrim-finish built with counted fault points")
    parser.add_argument("--walk-program", default=None,
                        help="melotrim-all of the same build (default: beside the program)")
    parser.add_argument("--walk-undo-program", default=None,
                        help="melotrim-all-undo of the same build (default: beside the program)")
    parser.add_argument("-k", dest="patterns", action="append", default=None)
    args = parser.parse_args()

    harness.PROGRAM = os.path.abspath(args.program)
    harness.HOLD_PROGRAM = os.path.abspath(args.hold_program)
    harness.EXEC_PREFIX = shlex.split(args.exec_prefix)
    harness.NATIVE_PROGRAM = args.native_program and os.path.abspath(args.native_program)
    harness.FAULT_PROGRAM = args.fault_program and os.path.abspath(args.fault_program)
    harness.UNDO_FAULT_PROGRAM = args.undo_fault_program and os.path.abspath(args.undo_fault_program)
    program_dir, program_name = os.path.split(harness.PROGRAM)
    harness.UNDO_PROGRAM = os.path.abspath(args.undo_program or os.path.join(
        program_dir, "melotrim-undo" + (".exe" if program_name.endswith(".exe") else "")))
    harness.PREVIEW_PROGRAM = os.path.abspath(args.preview_program or os.path.join(
        program_dir, "melotrim-preview" + (".exe" if program_name.endswith(".exe") else "")))
    harness.FINISH_PROGRAM = os.path.abspath(args.finish_program or os.path.join(
        program_dir, "melotrim-finish" + (".exe" if program_name.endswith(".exe") else "")))
    # The walks start the programs that stand beside them: the walk of the
    # build whose programs are under test.
    harness.WALK_PROGRAM = os.path.abspath(args.walk_program or os.path.join(
        program_dir, "melotrim-all" + (".exe" if program_name.endswith(".exe") else "")))
    harness.WALK_UNDO_PROGRAM = os.path.abspath(args.walk_undo_program or os.path.join(
        program_dir, "melotrim-all-undo" + (".exe" if program_name.endswith(".exe") else "")))
    harness.FINISH_FAULT_PROGRAM = args.finish_fault_program and os.path.abspath(args.finish_fault_program)
    if args.work_root:
        os.makedirs(args.work_root, exist_ok=True)
        harness.WORK_ROOT = os.path.abspath(args.work_root)
    if args.wine:
        start_wine(os.path.abspath(args.wine))

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = args.patterns
    suite = loader.discover(os.path.dirname(os.path.abspath(__file__)), pattern="test_*.py")
    for name, reason in harness.WINE_DIFFERENCES.items() if args.wine else []:
        print(f"wine difference '{name}': {reason}")
    try:
        # A -k pattern that selects nothing (a renamed class or test) would
        # otherwise pass with its cases unrun.
        names = [test.id() for test in tests_of(suite)]
        unmatched = [pattern for pattern in args.patterns or []
                     if not any(fnmatch.fnmatchcase(name, pattern) for name in names)]
        if unmatched:
            print(f"FAILED: -k {' -k '.join(unmatched)} selects no test", file=sys.stderr)
            sys.exit(1)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        if args.wine:
            subprocess.run(harness.EXEC_PREFIX[:-1] + ["wineserver", "-k"])
        if NOBODYS:
            shutil.rmtree(NOBODYS, ignore_errors=True)
    if result.testsRun - len(result.skipped) == 0:
        print("FAILED: no test ran (every selected test was skipped, or none was selected)", file=sys.stderr)
        sys.exit(1)
    sys.exit(0 if result.wasSuccessful() else 1)


def tests_of(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests_of(test)
        else:
            yield test


NOBODYS = None  # as root: the folder of everything the user nobody runs or writes


def start_wine(prefix):
    harness.WINE = True
    os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
    os.environ.pop("DISPLAY", None)
    run_as = []
    if os.geteuid() == 0:
        # See WINE_DIFFERENCES["root"]. The user nobody may not reach the
        # build folder (a checkout under /root): its prefix, the programs and
        # the case folders go into a folder of the system's temporary space.
        global NOBODYS
        NOBODYS = tempfile.mkdtemp(prefix="melotrim-wine-")
        os.chmod(NOBODYS, 0o755)
        harness.RUN_AS = 65534
        prefix = os.path.join(NOBODYS, "prefix")
        os.mkdir(prefix)
        os.chown(prefix, harness.RUN_AS, harness.RUN_AS)
        os.environ.update(WINEPREFIX=prefix, HOME=prefix)
        for attribute in ["PROGRAM", "HOLD_PROGRAM", "UNDO_PROGRAM", "FINISH_PROGRAM", "PREVIEW_PROGRAM",
                          "WALK_PROGRAM", "WALK_UNDO_PROGRAM"]:
            copy = os.path.join(NOBODYS, os.path.basename(getattr(harness, attribute)))
            shutil.copy(getattr(harness, attribute), copy)
            os.chmod(copy, 0o755)
            setattr(harness, attribute, copy)
        harness.WORK_ROOT = os.path.join(NOBODYS, "cases")
        os.mkdir(harness.WORK_ROOT)
        run_as = ["setpriv", f"--reuid={harness.RUN_AS}", f"--regid={harness.RUN_AS}", "--clear-groups", "--"]
    harness.EXEC_PREFIX = run_as + ["wine"] + harness.EXEC_PREFIX
    # One wine server for the whole suite: one started by a case would
    # inherit its limits (a case's file-size limit crashes it).
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(run_as + ["wineserver", "-k"], **quiet)
    subprocess.run(run_as + ["wineserver", "-p"], check=True, **quiet)
    # The prefix is made once, before the first case, so that no case waits for it.
    subprocess.run(run_as + ["wineboot", "-i"], check=True, **quiet)


if __name__ == "__main__":
    main()
