#!/usr/bin/env python3
"""Checks that the user's guide, README.ru.md, explains every line the
programs print, quoting each as the programs write it.

  check_guide.py SOURCE_DIR VERSION [PROGRAM_DIR]

Each program has one text table (TABLES): every fixed text it prints is a
literal there, Cp866(u8"…"), Cp1251(u8"…") or Both(u8"…"). The guide quotes a
line between «…», with its variable parts written as N, NAME, "…" or the
like, or shows it in an example (an indented block). The check fails
- when a text of a table stands in no quote of the guide (a text that is a
  fragment of a line, such as ", оставлено ", stands inside the quote of its
  whole line);
- when a quote holds a text all but the same: a plain space where the
  program writes U+00A0, "е" where it writes "ё";
- with PROGRAM_DIR (the native programs), when an example session of the
  guide differs from a real run over the demo folder (scripts/make_demo.py):
  melotrim's session, melotrim-preview's lines and melotrim-finish's lines,
  compared line by line in any order, as the listing's order is the
  folder's (the two byte-for-byte copies 04.mid and 05.mid change places
  with it).
Prints each fault and exits 1, or prints one line and exits 0.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

TABLES = {
    "melotrim": ["vocabulary/run_texts.h", "vocabulary/banner_texts.h"],
    "melotrim-preview": ["preview/preview_texts.h"],
    "melotrim-finish": ["finish_pass/finish_texts.h", "vocabulary/finish_log.h"],
    "melotrim-undo": ["undo/undo_texts.h"],
    "melotrim-menu": ["launcher/launcher_texts.h"],
    "melotrim-all": ["walk/walk_texts.h"],
}
GUIDE = "README.ru.md"

LITERAL = re.compile(r'(?:Cp866|Cp1251|Both)\(\s*((?:u8"(?:[^"\\]|\\.)*"\s*|MELOTRIM_VERSION\s*)+)\)')
PIECE = re.compile(r'u8"((?:[^"\\]|\\.)*)"|MELOTRIM_VERSION')
QUOTE = re.compile(r"«((?:[^«»]|«[^«»]*»)*)»")


def unescape(text):
    return re.sub(r'\\(u[0-9A-Fa-f]{4}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "u" else m.group(1), text)


def table_texts(source, version):
    """{program: [text, ...]} from the programs' text tables."""
    texts = {}
    for program, files in TABLES.items():
        found = []
        for name in files:
            with open(os.path.join(source, name), encoding="utf-8") as f:
                code = re.sub(r"//[^\n]*", "", f.read())
            for m in LITERAL.finditer(code):
                found.append("".join(unescape(p.group(1)) if p.group(1) is not None else version
                                     for p in PIECE.finditer(m.group(1))))
        texts[program] = found
    return texts


def worth_quoting(text):
    """A text with a letter in it; the quotation marks and separators that
    stand between a line's parts have none."""
    return any(c.isalpha() for c in text)


def loose(text):
    return text.replace("\u00a0", " ").replace("ё", "е").replace("Ё", "Е")


def text_problems(texts, guide):
    """The faults of the guide's quotes against the tables."""
    # A quote may run over a line end: the line end and the indent are one
    # space (U+00A0 is no white space here).
    quotes = [re.sub(r"[ \t]*\n[ \t]*", " ", m.group(1)) for m in QUOTE.finditer(guide)]
    # An example's lines quote the program too.
    quotes += [line for block in blocks(guide) for line in block if line]
    problems = []
    for program, found in texts.items():
        for text in found:
            core = text.strip()
            if not worth_quoting(core):
                continue
            if not any(core in q for q in quotes):
                problems.append(f"{program}: no quote of the guide holds {core!r}")
            for q in quotes:
                if len(core) >= 6 and core not in q and loose(core) in loose(q):
                    problems.append(f"{program}: the guide quotes «{q}», which holds {core!r} all but the same "
                                    "(U+00A0 or ё)")
    return problems


def blocks(guide):
    """The guide's indented blocks (examples), each a list of lines."""
    found, block = [], []
    for line in guide.split("\n") + [""]:
        if line.startswith("    "):
            block.append(line[4:].rstrip())
        elif line.strip() == "" and block:
            block.append("")
        else:
            while block and block[-1] == "":
                block.pop()
            if block:
                found.append(block)
            block = []
    return found


def same_copies(line):
    """04.mid and 05.mid hold the same bytes: which of them the folder lists
    first decides their lines, so both are compared as one."""
    return line.replace("05.mid", "04.mid")


def run(program_dir, name, folder, keys):
    done = subprocess.run([os.path.join(program_dir, name)], cwd=folder, input=keys, capture_output=True,
                          timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"{name} ended with status {done.returncode}")
    return done.stdout.decode("cp866").replace("\r\n", "\n").split("\n")


def session_problems(source, guide, program_dir):
    """The faults of the guide's example sessions against real runs."""
    program_dir = os.path.abspath(program_dir)
    folder = tempfile.mkdtemp(prefix="melotrim-guide-")
    try:
        subprocess.run([sys.executable, os.path.join(source, "scripts", "make_demo.py"), folder], check=True,
                       stdout=subprocess.DEVNULL)
        outputs = {
            "melotrim-preview": run(program_dir, "melotrim-preview", folder, b"\n"),
            "melotrim": run(program_dir, "melotrim", folder, b"\n\n"),
            "melotrim-finish": run(program_dir, "melotrim-finish", folder, b"\n\n"),
        }
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    starts = {"melotrim": ">>> Melotrim <<<", "melotrim-preview": "Что сделает melotrim:"}
    PROMPTS = {"melotrim": "Для начала процесса нажмите any key :)", "melotrim-preview": "Что сделает melotrim:",
               "melotrim-finish": "Для начала нажмите Enter"}
    problems, seen = [], set()
    for block in blocks(guide):
        program = next((p for p, start in starts.items() if block[0] == start), None)
        if program is None and any(line.startswith("Итого: переименовано ") for line in block):
            program = "melotrim-finish"
        if program is None:
            continue
        seen.add(program)
        shown = collections.Counter(same_copies(line) for line in block if line not in ("", "...", "…"))
        output = outputs[program]
        # The guide may show the banner in part ("..." for the rest), or not
        # at all: its lines count where the guide shows them.
        prompt = PROMPTS[program]
        banner, rest = output[:output.index(prompt) + 1], output[output.index(prompt) + 1:]
        output = [line for line in banner if same_copies(line) in shown] + rest
        printed = collections.Counter(same_copies(line) for line in output if line != "")
        if shown != printed:
            missing, extra = printed - shown, shown - printed
            problems.append(f"{program}: the guide's session differs from a run over the demo folder:\n"
                            + "".join(f"  the program prints, the guide lacks: {line}\n" for line in missing)
                            + "".join(f"  the guide shows, the program does not print: {line}\n" for line in extra))
    for program in outputs:
        if program not in seen:
            problems.append(f"{program}: the guide shows no session over the demo folder")
    return problems


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip())
    source, version = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, GUIDE), encoding="utf-8") as f:
        guide = f.read()
    texts = table_texts(source, version)
    problems = text_problems(texts, guide)
    if len(sys.argv) == 4:
        problems += session_problems(source, guide, sys.argv[3])
    for problem in problems:
        print(f"FAILED: {problem}")
    if problems:
        sys.exit(1)
    count = sum(len([t for t in found if worth_quoting(t.strip())]) for found in texts.values())
    print(f"guide: every one of the programs' {count} texts quoted as they print it"
          + ("; the example sessions are those of a real run" if len(sys.argv) == 4 else ""))


if __name__ == "__main__":
    main()
