#!/usr/bin/env python3
"""Checks the manual pages of the programs in a package: every program has
its page PROGRAM.1 (or PROGRAM.1.gz); mandoc finds nothing in any page, not
even a matter of style (mandoc -Tlint -W style); all pages bear one date on
their .TH line, the release's, NEWS.md's top entry's; and each page names
every other program's page under SEE ALSO, so that a reader of one finds
the others.

  check_manual_pages.py --news NEWS.md PAGE_DIR PROGRAM...

Prints each fault; exits 1 when there is one.
"""
import argparse
import gzip
import pathlib
import re
import subprocess
import sys

NEWS_ENTRY = re.compile(r"^## [0-9.]+ \((\d{4}-\d\d-\d\d)\)$")
TITLE = re.compile(r'^\.TH +\S+ +\S+ +"([^"]*)"', re.MULTILINE)
# A page named in roff: ".BR melotrim\-undo (1)" (the name's hyphen escaped
# or not).
NAMED_PAGE = re.compile(r"^\.BR +(\S+) +\((\d)\)", re.MULTILINE)


def read_page(path):
    data = path.read_bytes()
    if path.suffix == ".gz":
        data = gzip.decompress(data)
    return data.decode("utf-8")


def see_also(text):
    """The pages that the SEE ALSO section names, as (name, section)."""
    section = re.search(r"^\.SH +\"?SEE ALSO\"?\n(.*?)(?=^\.SH|\Z)", text, re.MULTILINE | re.DOTALL)
    if not section:
        return set()
    return {(name.replace("\\-", "-"), number) for name, number in NAMED_PAGE.findall(section.group(1))}


def faults(page_dir, programs, release_date):
    found = []
    pages = {}
    for program in programs:
        candidates = [page_dir / f"{program}.1", page_dir / f"{program}.1.gz"]
        present = [path for path in candidates if path.exists()]
        if not present:
            found.append(f"{program}: no manual page {program}.1 in {page_dir}")
            continue
        pages[program] = present[0]
    for program, path in pages.items():
        lint = subprocess.run(["mandoc", "-Tlint", "-W", "style", str(path)], capture_output=True, text=True)
        if lint.returncode != 0 or lint.stdout or lint.stderr:
            found.append(f"{path.name}: mandoc -Tlint -W style: {(lint.stdout + lint.stderr).strip()}")
        text = read_page(path)
        title = TITLE.search(text)
        if not title:
            found.append(f"{path.name}: no .TH line with a date")
        elif title.group(1) != release_date:
            found.append(f"{path.name}: dated {title.group(1)}, not the release's date {release_date}")
        named = see_also(text)
        for other in programs:
            if other != program and (other, "1") not in named:
                found.append(f"{path.name}: SEE ALSO does not name {other}(1)")
    return found


def release_date(news):
    """The date of NEWS.md's top entry, '## VERSION (YYYY-MM-DD)'."""
    entries = [line for line in news.read_text(encoding="utf-8").splitlines() if line.startswith("## ")]
    top = NEWS_ENTRY.match(entries[0]) if entries else None
    if not top:
        sys.exit(f"{news}: the top entry is {entries[:1]}, not '## VERSION (YYYY-MM-DD)'")
    return top.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--news", type=pathlib.Path, required=True)
    parser.add_argument("page_dir", type=pathlib.Path)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    found = faults(args.page_dir, args.programs, release_date(args.news))
    for fault in found:
        print(fault)
    if found:
        sys.exit(1)
    print(f"the manual pages of {', '.join(args.programs)}: mandoc-clean, of one date, naming each other")


if __name__ == "__main__":
    main()
