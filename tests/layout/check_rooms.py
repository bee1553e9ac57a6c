#!/usr/bin/env python3
"""Checks the house's rooms by their #include lines: every include points
down, never up, and no program's room includes another program's.

  check_rooms.py SOURCE_DIR

The rooms from the bottom up, and what each may include besides itself:
vocabulary (pure names, texts, code pages), rules (pure rules over what a
system tells), platform (the services, their seam and bodies), frame (what
every program runs in), tags, passes, runlog, finish_pass, foresight (rooms
below the programs), and one room per program: app (melotrim), undo, finish, preview,
and the programs to come (launcher, walk), if present. Prints each fault
and exits 1, or prints one line and exits 0.
"""
import os
import re
import sys

BELOW = ["vocabulary", "rules", "platform", "frame", "tags", "passes", "runlog", "finish_pass", "foresight"]
PROGRAMS = ["app", "undo", "finish", "preview", "launcher", "walk"]
# What each room below the programs may include, besides itself.
MAY_INCLUDE = {
    "vocabulary": set(),
    "rules": {"vocabulary"},
    "platform": {"vocabulary", "rules"},
    "frame": {"vocabulary", "rules", "platform"},
    "tags": {"vocabulary"},
    "passes": {"vocabulary", "rules", "platform", "frame", "tags"},
    "runlog": {"vocabulary", "rules", "platform", "frame"},
    "finish_pass": {"vocabulary", "rules", "platform", "frame", "tags", "runlog"},
    "foresight": {"vocabulary", "rules", "platform", "frame", "tags", "passes", "runlog", "finish_pass"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def faults(source):
    found = []
    for room in BELOW + PROGRAMS:
        folder = os.path.join(source, room)
        if not os.path.isdir(folder):
            continue
        allowed = MAY_INCLUDE.get(room, set(BELOW)) | {room}
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp", ".h.in")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for m in INCLUDE.finditer(f.read()):
                    if m.group(1) not in allowed:
                        kind = "another program's room" if m.group(1) in PROGRAMS else "a room above it"
                        found.append(f"{room}/{name} includes {m.group(1)}/…, {kind}")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    found = faults(sys.argv[1])
    for fault in found:
        print(f"FAILED: {fault}")
    if found:
        sys.exit(1)
    print("rooms: every include points down, and no program's room includes another's")


if __name__ == "__main__":
    main()
