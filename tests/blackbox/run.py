"""Runs the black-box suite against one build of the program.

  run.py --program PATH [--exec-prefix "WORDS"] [--work-root DIR] [--wine] [-k PATTERN]
"""
import argparse
import os
import shlex
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--exec-prefix", default="")
    parser.add_argument("--work-root", default=None, help="a folder on a real disk for the case folders")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("-k", dest="patterns", action="append", default=None)
    args = parser.parse_args()

    harness.PROGRAM = os.path.abspath(args.program)
    harness.EXEC_PREFIX = shlex.split(args.exec_prefix)
    harness.WINE = args.wine
    if args.work_root:
        os.makedirs(args.work_root, exist_ok=True)
        harness.WORK_ROOT = os.path.abspath(args.work_root)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = args.patterns
    suite = loader.discover(os.path.dirname(os.path.abspath(__file__)), pattern="test_*.py")
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
