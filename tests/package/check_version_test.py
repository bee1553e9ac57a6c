#!/usr/bin/env python3
"""Shows that check_version.py finds each place that states another version:
copies the files it reads, changes one mention at a time to another version
(or takes the version out of a file), and expects the check to pass on the
copy as it is and to name that file and line after each change.

  check_version_test.py SOURCE_DIR VERSION
"""
import argparse
import pathlib
import shutil
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_version as checker  # noqa: E402

OTHER = "9.9"


def cases(v):
    """(what is changed, file, text, replacement, a fragment of the report
    that must name it); each text is one the file holds for version v."""
    return [
        ("the manual page's .TH", "packaging/linux/melotrim.1", f'"Melotrim {v}"', f'"Melotrim {OTHER}"',
         "packaging/linux/melotrim.1:1:"),
        ("the undo's manual page's .TH", "packaging/linux/melotrim-undo.1", f'"Melotrim {v}"', f'"Melotrim {OTHER}"',
         "packaging/linux/melotrim-undo.1:1:"),
        ("the guide's banner", "README.ru.md", f"Версия {v}\n", f"Версия {OTHER}\n", "README.ru.md:"),
        ("the guide's 32-bit zip", "README.ru.md", f"melotrim-{v}-windows-x86.zip", f"melotrim-{OTHER}-windows-x86.zip",
         "README.ru.md:"),
        ("the guide's title", "README.ru.md", f"Melotrim {v} —", f"Melotrim {OTHER} —", "README.ru.md:1:"),
        ("the README's .deb", "README.md", f"melotrim_{v}_amd64.deb", f"melotrim_{OTHER}_amd64.deb", "README.md:"),
        ("the README's log header", "README.md", f"Melotrim {v} log", f"Melotrim {OTHER} log", "README.md:"),
        ("the README's version resource", "README.md", f"version {v},", f"version {OTHER},", "README.md:"),
        ("NEWS.md's top entry", "NEWS.md", f"## {v} (", f"## {OTHER} (", "NEWS.md: the top entry"),
        ("NEWS.md's top entry's form", "NEWS.md", f"## {v} (", f"## Version {v} (", "NEWS.md: the top entry"),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("version")
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch)
        names = checker.FILES + ["NEWS.md"]
        for name in names:
            (copy / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(args.source / name, copy / name)
        found = checker.faults(copy, args.version)
        if found:
            sys.exit("the files as they are fail the check:\n" + "\n".join(found))

        for label, name, text, replacement, fragment in cases(args.version):
            original = (copy / name).read_text(encoding="utf-8")
            if text not in original:
                failures.append(f"{label}: {name} does not hold {text!r}")
                continue
            (copy / name).write_text(original.replace(text, replacement, 1), encoding="utf-8")
            found = checker.faults(copy, args.version)
            (copy / name).write_text(original, encoding="utf-8")
            if not any(fault.startswith(fragment) for fault in found):
                failures.append(f"{label}: the check did not name {fragment}: {found}")

        # A file that no longer states the version at all.
        original = (copy / "README.ru.md").read_text(encoding="utf-8")
        stripped = checker.MENTIONS.sub("", original)
        (copy / "README.ru.md").write_text(stripped, encoding="utf-8")
        if "README.ru.md: states no version" not in checker.faults(copy, args.version):
            failures.append("a guide without its version: the check did not say so")
        (copy / "README.ru.md").write_text(original, encoding="utf-8")

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"check_version.py names each place that states another version than {args.version}")


if __name__ == "__main__":
    main()
