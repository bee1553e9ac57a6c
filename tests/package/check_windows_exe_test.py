#!/usr/bin/env python3
"""Shows that check_windows_exe.py finds each fault it is there for: takes a
good program, spoils one thing in a copy of it (a header field, an imported
name, the resources, the manifest's text, the list of allowed calls), and
expects the check to name that fault and only fail then.

  check_windows_exe_test.py --machine x86|x64 --version 0.2 --imports xp_imports.txt GOOD.EXE
"""
import argparse
import contextlib
import io
import pathlib
import re
import struct
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_windows_exe as checker  # noqa: E402


def header_offsets(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return pe, optional, optional + (96 if magic == 0x10B else 112)


def put16(offset_of, value):
    def spoil(data):
        struct.pack_into("<H", data, offset_of(data), value)
    return spoil


def put32(offset_of, value):
    def spoil(data):
        struct.pack_into("<I", data, offset_of(data), value)
    return spoil


def rename_import(old, new):  # the same length, so no offset moves
    def spoil(data):
        at = data.find(old + b"\0")
        assert at > 0, f"{old} is no imported name of this program"
        data[at : at + len(new)] = new
    return spoil


def utf16(text):
    return text.encode("utf-16-le")


def replace_bytes(old, new, after=b""):  # the same length, so no offset moves
    def spoil(data):
        start = data.find(after)
        at = data.find(old, start) if start >= 0 else -1
        assert at >= 0, f"{old!r} is not in this program after {after!r}"
        data[at : at + len(old)] = new
    return spoil


def fill_value(table, name, letter):
    """Writes LETTER over each character of the string NAME of the version
    resource's string table TABLE."""
    def spoil(data):
        at = data.find(utf16(name + "\0"), data.find(utf16(table)))
        assert at > 0, f"{table} holds no {name}"
        at += len(utf16(name + "\0"))
        while data[at : at + 2] == b"\0\0":  # the padding before the value
            at += 2
        while data[at : at + 2] != b"\0\0":
            data[at : at + 2] = utf16(letter)
            at += 2
    return spoil


# Faults of the program file: (what is spoiled, spoiling, a fragment of the
# report that must name it).
FILE_CASES = [
    ("another machine", put16(lambda d: header_offsets(d)[0] + 4, 0x1C0), "machine 0x1c0"),
    ("a graphical program", put16(lambda d: header_offsets(d)[1] + 68, 2), "subsystem 2, not the console"),
    ("a subsystem of Windows Vista", put16(lambda d: header_offsets(d)[1] + 48, 6), "subsystem version 6."),
    ("an operating system of Windows Vista", put16(lambda d: header_offsets(d)[1] + 40, 6), "operating system version 6."),
    ("a link time", put32(lambda d: header_offsets(d)[0] + 8, 0x6B000000), "link time stamp 0x6b000000"),
    ("no resources", put32(lambda d: header_offsets(d)[2] + 2 * 8 + 4, 0), "no version resource (RT_VERSION 1)"),
    ("an import not on the list", rename_import(b"GetLastError", b"GetLastErroR"), "KERNEL32.dll!GetLastErroR"),
    ("no Russian string table", replace_bytes(utf16("041904B0"), utf16("041004B0")), "the string tables are"),
    ("no Russian in the list of translations",
     replace_bytes(b"\x19\x04\xb0\x04", b"\x10\x04\xb0\x04", after=utf16("Translation")), "Translation lists"),
    ("a Russian description in Latin letters", fill_value("041904B0", "FileDescription", "x"),
     "041904B0: FileDescription 'xxx"),
    ("another Russian company", fill_value("041904B0", "CompanyName", "x"), "041904B0: CompanyName is 'xxx"),
    ("an English description in Cyrillic letters", fill_value("040904B0", "FileDescription", "ж"),
     "040904B0: FileDescription 'жжж"),
]

# Faults of the manifest's text: (what is spoiled, regex, replacement, report fragment).
MANIFEST_CASES = [
    ("elevation asked for", r'level="asInvoker"', 'level="requireAdministrator"', "requestedExecutionLevel"),
    ("no execution level", r"<requestedExecutionLevel[^>]*/>", "", "requestedExecutionLevel"),
    ("trustInfo in the assembly's namespace", r'<trustInfo xmlns="[^"]*"', "<trustInfo", "requestedExecutionLevel"),
    ("a namespace declared twice on one element",
     r'<trustInfo xmlns="([^"]*)"', r'<trustInfo xmlns="\1" xmlns:v2="\1"', "declares one namespace twice"),
    ("no Windows 10", r'<supportedOS Id="\{8e0f7a12[^"]*"/>', "", "Windows 10 and 11"),
    ("the other machine", r'processorArchitecture="[^"]*"', 'processorArchitecture="ia64"', "processorArchitecture"),
    ("a version of two numbers", r'(<assemblyIdentity[^>]*?) version="[^"]*"', r'\1 version="0.2"', "not four numbers"),
    ("no well-formed XML", r"</assembly>", "", "not well-formed"),
]


def report(exe, machine, version, allowed):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        passed = checker.check(exe, machine, version, allowed)
    return passed, out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machine", choices=sorted(checker.MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--imports", type=pathlib.Path, required=True)
    parser.add_argument("program", type=pathlib.Path)
    args = parser.parse_args()
    allowed = checker.read_allowed(args.imports, args.machine)
    good = args.program.read_bytes()
    failures = []

    def expect(label, passed, text, fragment):
        if passed or fragment not in text:
            failures.append(f"{label}: the check {'passed' if passed else 'missed it'}:\n{text}")

    with tempfile.TemporaryDirectory() as scratch:
        exe = pathlib.Path(scratch) / args.program.name
        exe.write_bytes(good)
        passed, text = report(exe, args.machine, args.version, allowed)
        if not passed:
            sys.exit(f"the good program fails the check:\n{text}")

        for label, spoil, fragment in FILE_CASES:
            data = bytearray(good)
            spoil(data)
            exe.write_bytes(data)
            expect(label, *report(exe, args.machine, args.version, allowed), fragment)
        exe.write_bytes(good)

        expect("another version", *report(exe, args.machine, "0.3", allowed), "FILEVERSION is 0.2.0.0, not 0.3")
        renamed = exe.with_name("renamed.exe")
        renamed.write_bytes(good)
        expect("another file name", *report(renamed, args.machine, args.version, allowed), "OriginalFilename")
        # A call the list dates to the first 64-bit Windows is no call of 32-bit XP.
        first_import = checker.imports(checker.Image(good))[0]
        dated = {key: line for key, line in allowed.items() if key != (first_import[0].lower(), first_import[1])}
        if args.machine == "x86":
            listed = pathlib.Path(scratch) / "list.txt"
            listed.write_text(f"{first_import[0]}!{first_import[1]} XPx64 the first 64-bit Windows\n")
            dated.update(checker.read_allowed(listed, "x86"))
        expect("a call the list does not allow this machine", *report(exe, args.machine, args.version, dated),
               f"{first_import[0]}!{first_import[1]}")

    manifest = checker.resources(checker.Image(good))[(checker.RT_MANIFEST, 1)][0].decode("utf-8")
    architecture = checker.MACHINES[args.machine][2]
    for label, pattern, replacement, fragment in MANIFEST_CASES:
        spoiled, count = re.subn(pattern, replacement, manifest, count=1)
        assert count == 1, f"{label}: {pattern} is not in the manifest"
        faults = []
        checker.check_manifest(spoiled.encode("utf-8"), architecture, faults)
        expect(label, not faults, "\n".join(faults), fragment)

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"check_windows_exe.py finds every fault spoiled into {args.program.name} ({args.machine})")


if __name__ == "__main__":
    main()
