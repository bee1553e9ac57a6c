#!/usr/bin/env python3
"""Shows that check_rooms.py finds each fault it is there for: on a copy of
the tree's sources, a program's room that includes another program's, and
a lower room that includes one above it.

  check_rooms_test.py SOURCE_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_rooms as checker  # noqa: E402

SPOILINGS = [
    ("preview/preview_run.cpp", '#include "undo/undo_lines.h"\n', "another program's room"),
    ("platform/channel.cpp", '#include "frame/failure_path.h"\n', "a room above it"),
    ("runlog/plan.cpp", '#include "finish/finish_run.h"\n', "another program's room"),
]


def main():
    source = sys.argv[1]
    failed = False
    if checker.faults(source):
        print("FAILED: the tree as it is fails:", checker.faults(source))
        failed = True
    for path, line, expected in SPOILINGS:
        with tempfile.TemporaryDirectory() as copy:
            for room in checker.BELOW + checker.PROGRAMS:
                if os.path.isdir(os.path.join(source, room)):
                    shutil.copytree(os.path.join(source, room), os.path.join(copy, room))
            with open(os.path.join(copy, path), "a", encoding="utf-8") as f:
                f.write(line)
            found = checker.faults(copy)
            if not any(f.startswith(path) and expected in f for f in found):
                print(f"FAILED: {path} with {line.strip()}: not found ({found})")
                failed = True
            else:
                print(f"check_rooms finds {path} {line.strip()}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
