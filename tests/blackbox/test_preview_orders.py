"""melotrim-preview over every order: what it says of a folder holds for
whatever order the folder lists its names in.

The native test build forces each listing's order (MELOTRIM_LISTING_ORDER:
reversed, or shuffled by a seed). For each folder the preview speaks once;
then melotrim and melotrim-finish run over a fresh copy of the folder in
several orders, and in each: every file ends under one of the names the
preview gave it, the finish's counts lie within the preview's ranges, and
where a file ends the run, the run names only files the preview said it
names if it reaches them."""
import os
import re
import stat
import unittest

import harness
from harness import CRLF, Case, con, head, name_from_console
from test_preview import (FINISH_PART, IF_REACHED, NOT_FOUND, STAYS, SUMMARY, TIE, WILL_RENAME, finish_names,
                          matches)

ORDERS = ["reverse", "1", "2", "3", "5", "8", "13"]
FINISH_TOTAL = re.compile(re.escape(con("Итого: переименовано ")) + rb"(\d+)" + re.escape(con(", из них точных копий "))
                          + rb"(\d+)" + re.escape(con(", оставлено ")) + rb"(\d+)\.")
COUNT = re.compile(rb"(?:" + re.escape(con("от ")) + rb"(\d+)" + re.escape(con(" до ")) + rb")?(\d+)\Z")
SUM_FINISH_RENAMED = con("  переименует затем melotrim-finish: ")
SUM_FINISH_COPIES = con("    из них точных копий файла с тем же именем без номера: ")
SUM_FINISH_LEFT = con("  останутся в очереди и после melotrim-finish: ")

NUM = head(b"Num", b"Ber")
T = head(b"T", b"Song")
QUEEN = head(b"Queen", b"Bohemian Rhapsody")

FOLDERS = {
    # Files that compete for the finish's numbers without being a tie of
    # the run: a folder holds the plain name.
    "competing for numbers": [(b"Num - Ber.mid", None), (b"k.mid", NUM + b"k"), (b"k.mid-1.mid", NUM + b"k-1")],
    # Three byte-identical copies of one song: how many the finish calls
    # copies hangs on which one the run names.
    "copies counted": [(b"t.mid", T), (b"t.mid-1.mid", T), (b"t.mid-2.mid", T)],
    # A named collection with a new disc: names given stay, newcomers share
    # the names left.
    "a new disc": [(b"Queen - Bohemian Rhapsody.mid", QUEEN + b"one"),
                   (b"Queen - Bohemian Rhapsody (2).mid", QUEEN + b"two"),
                   (b"Queen - Bohemian Rhapsody (4).mid", QUEEN + b"four"),
                   (b"new 1.mid", QUEEN + b"one"), (b"new 2.mid", QUEEN + b"new"), (b"new 3.mid", QUEEN + b"new")],
    # Where a run ends: eight tagged files and a read-only one.
    "where a run ends": [(b"f%d.mid" % i, head(b"F", b"%d" % i)) for i in range(8)]
                        + [(b"f8.mid", head(b"F", b"8") + b"read-only")],
}


def count_range(line):
    m = COUNT.search(line)
    high = int(m.group(2))
    return (int(m.group(1)) if m.group(1) else high), high


def parse_preview(stdout):
    """The preview's lines: the run's and the finish's (name -> outcome),
    and the summary's counts for the finish (text -> (least, most))."""
    body = stdout.split(con("Что сделает melotrim:") + CRLF, 1)[1]
    run, finish, summary = {}, {}, {}
    part = run
    for line in body.split(CRLF):
        if line == FINISH_PART:
            part = finish
        elif line == SUMMARY:
            part = summary
        elif part is summary:
            for start in (SUM_FINISH_RENAMED, SUM_FINISH_COPIES, SUM_FINISH_LEFT):
                if line.startswith(start):
                    summary[start] = count_range(line)
        elif b": " in line:
            name, outcome = line.split(b": ", 1)
            part[name_from_console(name)] = outcome
    return run, finish, summary


def check_preview_names(case, run, finish, contents):
    """Every file of `contents` (name before the run -> bytes) ends under
    one of the names the preview gave it."""
    where = {}
    for name in case.names():
        if os.path.isfile(case.path(name)) and not name.startswith(b"_mid_"):
            where.setdefault(case.content(name), []).append(name)
    expected = {}
    for name, outcome in run.items():
        if name not in contents:
            case.assertTrue(outcome.startswith(NOT_FOUND), (name, outcome))
            continue
        queued = name if name.endswith(b"._mlt_") else name + b"._mlt_"
        if outcome.startswith(WILL_RENAME) and name not in finish:
            options = {name_from_console(outcome[len(WILL_RENAME):-1])}
        else:
            case.assertTrue(outcome.startswith((WILL_RENAME, TIE, STAYS)), outcome)
            options = finish_names(finish.get(name), queued)
        expected.setdefault(contents[name], []).append(options)
    for content, options in expected.items():
        case.assertTrue(matches(sorted(where.get(content, [])), options), (where.get(content), options))


@unittest.skipIf(harness.WINE, "the forced listing order is a switch of the Linux test build")
class PreviewInEveryOrder(Case):
    def setUp(self):
        super().setUp()
        if not (harness.FAULT_PROGRAM and harness.FINISH_FAULT_PROGRAM):
            self.skipTest("no test build given")

    def build(self, rows):
        self.clear_all()
        for name, content in rows:
            if content is None:
                self.mkdir(name)
            else:
                self.make(name, content)
        if any(name == b"f8.mid" for name, _ in rows):
            os.chmod(self.path(b"f8.mid"), 0o444)

    def clear_all(self):
        for name in os.listdir(self.dir.encode()):
            path = os.path.join(self.dir.encode(), name)
            if os.path.isdir(path):
                os.rmdir(path)
            else:
                os.chmod(path, stat.S_IWUSR | stat.S_IRUSR)
                os.remove(path)

    def preview(self):
        r = self.run_program(stdin=b"\n", program=harness.PREVIEW_PROGRAM, read_log=False)
        self.assertEqual(r.status, 0, r.stdout)
        return parse_preview(r.stdout)

    def test_every_statement_holds_in_every_order(self):
        for what, rows in FOLDERS.items():
            with self.subTest(what):
                self.build(rows)
                contents = {name: content for name, content in rows if content is not None}
                run, finish, summary = self.preview()
                ends = any(o.endswith(IF_REACHED) for o in run.values())
                outcomes = set()
                for order in ORDERS:
                    with self.subTest(order=order):
                        self.build(rows)
                        env = dict(os.environ, MELOTRIM_LISTING_ORDER=order)
                        r = self.run_program(program=harness.FAULT_PROGRAM, env=env)
                        if ends:
                            self.check_end(r, run, contents)
                            outcomes.add(frozenset(n for n in self.names() if not n.startswith(b"_mid_")))
                            continue
                        self.assertEqual(r.status, 0, r.stdout[-300:])
                        f = self.run_program(program=harness.FINISH_FAULT_PROGRAM, env=env, read_log=False)
                        self.assertEqual(f.status, 0, f.stdout[-300:])
                        self.check_names(run, finish, contents)
                        renamed, copies, left = (int(n) for n in FINISH_TOTAL.search(f.stdout).groups())
                        for key, value in ((SUM_FINISH_RENAMED, renamed), (SUM_FINISH_COPIES, copies),
                                           (SUM_FINISH_LEFT, left)):
                            low, high = summary.get(key, (0, 0))
                            self.assertTrue(low <= value <= high, (key, value, low, high))
                        ended = frozenset((n, self.content(n)) for n in self.names()
                                          if not n.startswith(b"_mid_") and os.path.isfile(self.path(n)))
                        outcomes.add((ended, renamed, copies))
                if what in ("competing for numbers", "where a run ends"):
                    self.assertGreater(len(outcomes), 1, "the orders tried lead to different ends")

    def check_names(self, run, finish, contents):
        check_preview_names(self, run, finish, contents)

    def check_end(self, r, run, contents):
        """The run ends with the report; every file it named is one the
        preview said it names where it reaches it, under that name."""
        self.assertEqual(r.status, 217, r.stdout[-300:])
        for name in contents:
            now = [n for n in self.names() if self.content(n) == contents[name]]
            self.assertEqual(len(now), 1)
            if now[0] == name + b"._mlt_":
                continue
            self.assertEqual(run[name], WILL_RENAME + now[0] + IF_REACHED, name)
