#!/usr/bin/env python3
"""Shows that check_manual_pages.py finds each fault it is there for: copies
the manual pages of packaging/linux/, compressed as the .deb carries them,
expects the check to pass on the copies as they are, and then to name the
page after each of these spoilings, one at a time: a page missing, a page of
another date, a SEE ALSO without another program, a line mandoc calls bad
style.

  check_manual_pages_test.py SOURCE_DIR
"""
import argparse
import gzip
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_manual_pages as checker  # noqa: E402


def spoilings(date, other):
    """(what is spoiled, how the page's text changes, a fragment the report
    must hold); the page is that of the first program, other the second."""
    return [
        ("another date", lambda text: text.replace(f'"{date}"', '"1999-01-01"', 1), "not the release's date"),
        ("no SEE ALSO entry for the other program",
         lambda text: "".join(line for line in text.splitlines(keepends=True)
                              if not (line.startswith(".BR") and line.split()[1].replace("\\-", "-") == other)),
         f"SEE ALSO does not name {other}(1)"),
        ("a line longer than 80 bytes", lambda text: text.replace("\n.SH ", "\n" + "word " * 20 + "\n.SH ", 1),
         "mandoc -Tlint -W style"),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source", type=pathlib.Path)
    args = parser.parse_args()
    date = checker.release_date(args.source / "NEWS.md")
    sources = sorted((args.source / "packaging/linux").glob("*.1"))
    programs = [page.stem for page in sources]
    if len(programs) < 2:
        sys.exit(f"fewer than two manual pages in packaging/linux: {programs}")
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        pages = pathlib.Path(scratch)
        texts = {page.stem: page.read_text(encoding="utf-8") for page in sources}

        def write(program, text):
            (pages / f"{program}.1.gz").write_bytes(gzip.compress(text.encode("utf-8"), mtime=0))

        for program, text in texts.items():
            write(program, text)
        found = checker.faults(pages, programs, date)
        if found:
            sys.exit("the pages as they are fail the check:\n" + "\n".join(found))

        first, other = programs[0], programs[1]
        for label, spoil, fragment in spoilings(date, other):
            spoiled = spoil(texts[first])
            if spoiled == texts[first]:
                failures.append(f"{label}: the spoiling changed nothing in {first}.1")
                continue
            write(first, spoiled)
            found = checker.faults(pages, programs, date)
            write(first, texts[first])
            if not any(fault.startswith(f"{first}.1.gz:") and fragment in fault for fault in found):
                failures.append(f"{label}: the check did not report it: {found}")

        (pages / f"{first}.1.gz").unlink()
        if not any(f"no manual page {first}.1" in fault for fault in checker.faults(pages, programs, date)):
            failures.append("a missing page: the check did not report it")

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("check_manual_pages.py finds a missing page, another date, a missing SEE ALSO entry and bad style")


if __name__ == "__main__":
    main()
