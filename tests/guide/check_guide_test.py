#!/usr/bin/env python3
"""Shows that check_guide.py finds each fault it is there for: the guide as
it is passes, and each of these spoilings, one at a time, is named: a line
of a program no longer quoted, a quote with a plain space where the program
writes U+00A0, a line of an example session that the program does not print.

  check_guide_test.py SOURCE_DIR VERSION PROGRAM_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_guide as checker  # noqa: E402

FINISH_TAKEN_IN = "Журнал _mid_finish_log.txt учтён: отменяется и завершение."
SPOILINGS = [
    ("a line no longer quoted", lambda g: g.replace(FINISH_TAKEN_IN, "Журнал учтён."),
     f"no quote of the guide holds {FINISH_TAKEN_IN!r}"),
    ("a plain space for U+00A0", lambda g: g.replace("переименовывания\u00a0!", "переименовывания !"),
     "all but the same"),
    ("a session line the program does not print",
     lambda g: g.replace('07.mid._mlt_: переименован в "07.mid"', '07.mid._mlt_: переименован в "7.mid"'),
     'the guide shows, the program does not print: 07.mid._mlt_: переименован в "7.mid"'),
]


def problems(source, version, program_dir, guide):
    return (checker.text_problems(checker.table_texts(source, version), guide)
            + checker.session_problems(source, guide, program_dir))


def main():
    source, version, program_dir = sys.argv[1:4]
    with open(os.path.join(source, checker.GUIDE), encoding="utf-8") as f:
        guide = f.read()
    failed = False
    found = problems(source, version, program_dir, guide)
    if found:
        print("FAILED: the guide as it is fails:\n" + "\n".join(found))
        failed = True
    for what, spoil, expected in SPOILINGS:
        spoiled = spoil(guide)
        assert spoiled != guide, what
        found = problems(source, version, program_dir, spoiled)
        if not any(expected in problem for problem in found):
            print(f"FAILED: {what}: the check did not say {expected!r}; it said {found}")
            failed = True
        else:
            print(f"check_guide finds {what}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
