#!/usr/bin/env python3
"""Checks that every place stating Melotrim's version states the project's
version, project(VERSION) in CMakeLists.txt: the manual pages' .TH lines,
the user's guide (the banner's "Версия", the zips' names, the log's header),
the README (the package names, the banner, the log's header, the version
resource), and NEWS.md's top entry. Each of these files must state it at
least once. (The programs' fixed texts and their version resource are made
from the project's version at build time; check_windows_exe.py reads the
resource.)

  check_version.py SOURCE_DIR VERSION

Prints each disagreeing mention as FILE:LINE; exits 1 when there is one.
"""
import argparse
import pathlib
import re
import sys

NUMBER = r"(\d+(?:\.\d+)+)"
# Where a text states Melotrim's version: "Melotrim 0.2" (the manual pages'
# .TH, the guide's title, the log's header), "melotrim-0.2-windows-x64.zip"
# and "melotrim_0.2_amd64.deb", the banner's "Версия 0.2", the resource's
# "version 0.2".
MENTIONS = re.compile(rf"(?:\b[Mm]elotrim[ _-]|\bВерсия |\b[Vv]ersion ){NUMBER}")
FILES = [
    "packaging/linux/melotrim.1",
    "packaging/linux/melotrim-undo.1",
    "README.ru.md",
    "README.md",
]
NEWS_ENTRY = re.compile(rf"^## {NUMBER} \(\d{{4}}-\d\d-\d\d\)$")


def faults(source, version):
    found = []
    for name in FILES:
        stated = 0
        for number, line in enumerate((source / name).read_text(encoding="utf-8").splitlines(), 1):
            for mention in MENTIONS.finditer(line):
                stated += 1
                if mention.group(1) != version:
                    found.append(f"{name}:{number}: {mention.group(0)!r} is not version {version}")
        if not stated:
            found.append(f"{name}: states no version")
    entries = [line for line in (source / "NEWS.md").read_text(encoding="utf-8").splitlines() if line.startswith("## ")]
    top = NEWS_ENTRY.match(entries[0]) if entries else None
    if not top:
        found.append(f"NEWS.md: the top entry is {entries[:1]}, not '## {version} (YYYY-MM-DD)'")
    elif top.group(1) != version:
        found.append(f"NEWS.md: the top entry {entries[0]!r} is not version {version}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("version")
    args = parser.parse_args()
    found = faults(args.source, args.version)
    for fault in found:
        print(fault)
    if found:
        sys.exit(1)
    print(f"the manual pages, the guide, the README and NEWS.md all state version {args.version}")


if __name__ == "__main__":
    main()
