"""melotrim-finish: names every file that melotrim left queued, and the undo
takes it back together with the run before it.

Generated folders go through melotrim and melotrim-finish: no queued file is
left but those the finish reports with a reason, every content is there as
often as before, and melotrim-undo gives the folder back byte for byte.
Finishes killed at random moments lose nothing, their lines are true, and a
new start of the finish or of the undo completes the job."""
import collections
import os
import random
import re
import subprocess
import time
import unittest

import harness
from harness import CRLF, LOG_NAME, con, head, log
from test_undo import UndoCase, make_files

FINISH_LOG = b"_mid_finish_log.txt"
LOGS = {LOG_NAME.encode(), b"_mid_undo_log.txt", FINISH_LOG}

FINISH_BANNER = b"".join(con(line) + CRLF for line in [
    ">>> Melotrim: завершение <<<",
    "Даёт имена файлам, которые Melotrim оставила в очереди (*._mlt_).",
    "Версия 0.2",
    "Должна быть запущена из папки, где запускалась Melotrim!",
    "Занятое имя получает номер: \"Исполнитель - Название (2).mid\".",
    "Файл без тегов получает прежнее имя. Ничего не удаляется и не заменяется.",
    "Отмена вместе с последним запуском Melotrim: melotrim-undo.",
    "",
    "Для начала нажмите Enter",
])
FINISH_LOG_HEADER = log("Melotrim 0.2 finish log 2") + CRLF
RENAMING_RE = re.compile(rb"(.*): " + re.escape(log('переименовывается в "')) + rb'([^"]*)"(?:'
                         + re.escape(log(' - точная копия "')) + rb'([^"]*)")?\Z', re.S)
REQUEUE_RE = re.compile(rb"(.*): " + re.escape(log('возвращается в очередь как "')) + rb'([^"]*)"\Z', re.S)
NOT_RENAMED_RE = re.compile(rb"(.*): " + re.escape(log('не переименован в "')) + rb'([^"]*)"!\Z', re.S)
FINISH_TAKEN_IN = log("Журнал _mid_finish_log.txt учтён: отменяется и завершение.")
FINISH_STALE = log("Журнал _mid_finish_log.txt - от другого запуска Melotrim: не учтён.")

CY = lambda text: text.encode("cp1251")  # noqa: E731


def library(count, rng):
    """A collection as karaoke discs give it: copies of one song (byte for
    byte, and with other bytes), files without tags, tags Windows refuses,
    names near the length limit, Cyrillic tags, files left queued by an
    earlier run, and a name a finish gave before."""
    rows = []
    for i in range(count):
        kind = i % 12
        if kind == 0:
            rows.append((b"song %03d.mid" % i, head(b"Artist %d" % (i % 5), b"Title")))  # 5 songs, many copies
        elif kind == 1:
            rows.append((b"copy %03d.mid" % i, head(b"Artist %d" % (i % 5), b"Title") + b"disc %d" % i))
        elif kind == 2:
            rows.append((b"plain %03d.mid" % i, head() + b"%d" % i))
        elif kind == 3:
            rows.append((b"colon %03d.mid" % i, head(b"A: %d" % i, b"B")))  # Windows refuses ':'
        elif kind == 4:
            rows.append((CY("песня %03d.mid" % i), head(CY("Кино"), CY("Группа крови")) + b"%d" % i))
        elif kind == 5:
            rows.append((b"long %03d.mid" % i, head(CY("Я" * 124), b"%03d" % i)))  # 256 UTF-8 bytes: too long
        elif kind == 6:
            rows.append((b"near %03d.mid" % i, head(b"N" * 240, b"%d" % (i % 3))))  # fits; numbered may not
        elif kind == 7:
            rows.append((b"old %03d.mid._mlt_" % i, head(b"Old", b"%d" % (i % 2))))
        elif kind == 8:
            rows.append((b"Artist 1 - Title (%d).mid" % (i % 4 + 2), head(b"Artist 1", b"Title") + b"named %d" % i))
        elif kind == 9:
            rows.append((b"short %03d.mid" % i, head(b"Short", b"%d" % i, size=500)))
        elif kind == 10:
            rows.append((b"Artist 0 - Title.mid" if i == 10 else b"dup %03d.mid" % i, head(b"Artist 0", b"Title")))
        else:
            rows.append((b"tagged %03d.mid" % i, head(b"Tagged", b"%d" % i)))
    rng.shuffle(rows)
    seen, unique = set(), []
    for name, content in rows:
        if name.lower() not in seen:
            seen.add(name.lower())
            unique.append((name, content))
    return unique


class FinishCase(UndoCase):
    def setUp(self):
        super().setUp()
        if harness.FINISH_PROGRAM is None or not os.path.exists(harness.FINISH_PROGRAM):
            self.skipTest("no melotrim-finish given")

    def run_finish(self, program=None, **kwargs):
        r = self.run_program(program=program or harness.FINISH_PROGRAM, **kwargs)
        path = self.path(FINISH_LOG)
        r.log = self.content(FINISH_LOG) if os.path.isfile(path) else None
        return r

    def snapshot(self):
        return {name: self.content(name) for name in self.names() if name not in LOGS}

    def contents(self):
        return collections.Counter(self.snapshot().values())

    def check_finished(self, r, before_contents):
        """Every content is there as often as before; no queued file is left
        but those the finish reported with a reason."""
        self.assertEqual(r.status, 0, r.stdout[-300:])
        self.assertEqual(self.contents(), before_contents, "every content is there as often as before")
        out = r.stdout[len(FINISH_BANNER):]
        self.assertTrue(r.stdout.startswith(FINISH_BANNER))
        marker = b": " + con("оставлен: ")
        left = {line[:line.rindex(marker)] for line in out.split(CRLF) if marker in line}
        queued = {name for name in self.names() if name.endswith(b"._mlt_")}
        self.assertEqual(queued, left, "queued files left are exactly those reported with a reason")
        return out

    def check_renaming_lines(self, finish_log, before):
        """The finish's lines are true: each file a line moves (a renaming,
        or a file taken back into the queue) stands where its last line
        put it, or (the last line of a finish killed before its rename)
        where it stood before that line; every file that moved has a line.
        `before`: the folder before the finish, name -> bytes."""
        self.assertTrue(finish_log.startswith(FINISH_LOG_HEADER), finish_log[:80])
        lines = finish_log.split(CRLF)
        whole = lines[:-1]
        where = {name: name for name in before}  # each file of `before` -> where the lines put it
        at = {name: name for name in before}     # and back: a name -> the file of `before` there
        last = None  # the last move: (file, from, to)

        cut_before = None  # the last move of an earlier start, which a kill may have cut

        def move(src, dst):
            nonlocal last, cut_before
            if src not in at and cut_before is not None and cut_before[1] == src:
                # The earlier start's last rename never came: this start
                # finds the file where it was.
                file, was, went = cut_before
                at[was] = at.pop(went)
                where[file] = was
                cut_before = None
            file = at.pop(src, None)
            self.assertIsNotNone(file, f"a line moves a file from {src!r}, where none stands")
            self.assertNotIn(dst, at, f"a line moves a file onto {dst!r}, where another stands")
            where[file], at[dst] = dst, file
            last = (file, src, dst)

        for line in whole:
            if line.startswith(log("Журнал запуска: ")):
                cut_before, last = last, None  # a new start
                continue
            m = RENAMING_RE.match(line) or REQUEUE_RE.match(line)
            if m:
                move(m.group(1), m.group(2))
                continue
            m = NOT_RENAMED_RE.match(line)
            if m and last is not None and last[1:] == (m.group(1), m.group(2)):
                move(m.group(2), m.group(1))
                last = None
        now = self.snapshot()
        stands = set()
        for file, name in where.items():
            with self.subTest(file=file):
                if last is not None and file == last[0] and name not in now:
                    name = last[1]  # the last rename, cut by a kill
                self.assertEqual(now.get(name), before[file], "the file stands where its lines put it")
                stands.add(name)
        self.assertEqual(set(now), stands, "every file that moved has its line")


class FinishRoundTrip(FinishCase):
    def test_demo_folder(self):
        import sys
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
        from make_demo import SAMPLES
        for name, content in SAMPLES:
            self.make(name, content)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        r = self.run_finish()
        self.check_finished(r, collections.Counter(before.values()))
        self.assertEqual([n for n in self.names() if n.endswith(b"._mlt_")], [])
        self.assertIn(b"Queen - Bohemian Rhapsody (2).mid", self.names())
        undo = self.run_undo()
        self.assertEqual(undo.status, 0)
        self.assertIn(con(FINISH_TAKEN_IN.decode("cp1251")), undo.stdout)
        self.assertEqual(self.snapshot(), before)


class FinishThenUndo(FinishCase):
    def round_trip(self, rows, held=None):
        files = make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        after_run = self.snapshot()
        if held is None:
            r = self.run_finish()
        else:
            with self.held(held):
                r = self.run_finish()
        out = self.check_finished(r, collections.Counter(before.values()))
        self.check_renaming_lines(r.log, after_run)
        undo = self.run_undo()
        self.assertEqual(undo.status, 0, undo.stdout[-300:])
        self.assertEqual(self.snapshot(), before, "the folder is back byte for byte, letter case included")
        again = self.run_undo()
        self.assertEqual(self.snapshot(), before)
        self.assertNotIn(con("переименован обратно"), again.stdout)
        return files, out

    def test_generated_folders(self):
        for seed in (1, 2, 3):
            with self.subTest(seed=seed):
                self.round_trip(library(96, random.Random(seed)))
                self.clear()

    def test_a_file_held_by_another_program_is_left_with_its_reason(self):
        rows = [(b"a.mid", head(b"A", b"B")), (b"b.mid", head(b"A", b"B") + b"b"), (b"c.mid", head() + b"c")]
        make_files(self, rows)
        self.assertEqual(self.run_melotrim().status, 0)
        queued = sorted(n for n in self.names() if n.endswith(b"._mlt_"))
        self.assertEqual(len(queued), 2)
        self.make("d.mid._mlt_", head(b"D", b"d"))
        os.chmod(self.path("d.mid._mlt_"), 0o444)  # read-only: refused as on Windows, also to root
        with self.held(queued[0].decode("cp1251")):
            r = self.run_finish()
        out = r.stdout[len(FINISH_BANNER):]
        denied = con("оставлен: доступ запрещён (только для чтения или занят другой программой)") + CRLF
        self.assertIn(queued[0] + b": " + denied, out)
        self.assertIn(b"d.mid._mlt_: " + denied, out)
        self.assertTrue(out.endswith(con("Итого: переименовано 1, из них точных копий 0, оставлено 2.") + CRLF), out)
        self.assertEqual([n for n in self.names() if n.endswith(b"._mlt_")], sorted([queued[0], b"d.mid._mlt_"]))

    def test_copies_are_named_and_reported_never_deleted(self):
        song = head(b"ABBA", b"SOS")
        rows = [(b"1.mid", song), (b"2.mid", song), (b"3.mid", song + b"other disc"), (b"4.mid", head() + b"x")]
        make_files(self, rows)
        self.assertEqual(self.run_melotrim().status, 0)
        r = self.run_finish()
        self.check_finished(r, collections.Counter(c for _, c in rows))
        names = self.names()
        for n in (b"ABBA - SOS.mid", b"ABBA - SOS (2).mid", b"ABBA - SOS (3).mid", b"4.mid"):
            self.assertIn(n, names)
        copies = [line for line in r.stdout.split(CRLF) if con(" - точная копия ") in line]
        identical = [n for n in (b"ABBA - SOS (2).mid", b"ABBA - SOS (3).mid") if self.content(n) == self.content(
            b"ABBA - SOS.mid")]
        self.assertEqual(len(copies), len(identical), "exactly the byte-for-byte copies are said to be copies")
        for n in identical:
            self.assertTrue(any(con('"') + n + con('" - точная копия "ABBA - SOS.mid"') in line for line in copies))

    def test_a_second_run_after_the_finish_loses_nothing(self):
        rows = library(48, random.Random(7))
        make_files(self, rows)
        before = collections.Counter(c for _, c in rows)
        for _ in range(2):
            self.assertEqual(self.run_melotrim().status, 0)
            self.check_finished(self.run_finish(), before)
        # The undo takes back the last run and its finish only: each file is
        # back under the name it had before that run.
        ahead = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        self.check_finished(self.run_finish(), before)
        self.assertEqual(self.run_undo().status, 0)
        self.assertEqual(self.snapshot(), ahead)

    def test_a_finish_log_of_another_run_is_not_taken_in(self):
        make_files(self, [(b"a.mid", head(b"A", b"B")), (b"b.mid", head(b"A", b"B") + b"b")])
        self.assertEqual(self.run_melotrim().status, 0)
        self.assertEqual(self.run_finish().status, 0)
        finished = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)  # a new run's log: the finish's is stale
        undo = self.run_undo()
        self.assertIn(con(FINISH_STALE.decode("cp1251")), undo.stdout)
        self.assertEqual(self.snapshot(), finished)

    def test_a_finish_log_of_the_first_format_is_read_and_continued(self):
        """A log that an earlier version wrote ("finish log" with no number,
        no line of a file taken back into the queue): the undo takes it in,
        and a finish started again goes on in it rather than empty it."""
        make_files(self, [(b"a.mid", head(b"A", b"B")), (b"b.mid", head(b"A", b"B") + b"b"),
                          (b"c.mid", head(b"C", b"D"))])
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        queued = [n for n in self.names() if n.endswith(b"._mlt_")]
        self.assertEqual(len(queued), 1)
        with self.held(queued[0]):  # left by the first finish, named by the second
            self.assertEqual(self.run_finish().status, 0)
        self.assertIn(queued[0], self.names())
        first = self.content(FINISH_LOG).replace(FINISH_LOG_HEADER, log("Melotrim 0.2 finish log") + CRLF, 1)
        self.assertNotEqual(first, self.content(FINISH_LOG))
        self.make(FINISH_LOG, first)
        again = self.run_finish()
        self.assertEqual(again.status, 0)
        self.assertTrue(again.log.startswith(first), "the finish goes on in the earlier log")
        undo = self.run_undo()
        self.assertIn(con(FINISH_TAKEN_IN.decode("cp1251")), undo.stdout)
        self.assertEqual(self.snapshot(), before)

    def test_an_empty_finish_log_is_no_finish(self):
        """What a finish killed before its first line leaves: the undo takes
        the run back and says nothing of that log."""
        make_files(self, [(b"a.mid", head(b"A", b"B"))])
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        self.make(FINISH_LOG, b"")
        undo = self.run_undo()
        self.assertEqual(undo.status, 0)
        self.assertNotIn(con(FINISH_STALE.decode("cp1251")), undo.stdout)
        self.assertEqual(self.snapshot(), before)


@unittest.skipIf(harness.WINE, "the kills are of the Linux program")
class FinishKilled(FinishCase):
    def test_killed_finish_then_finish_or_undo(self):
        rng = random.Random(2024)
        rows = library(240, random.Random(11))
        files = make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        after_run = {name: self.content(name) for name in self.names() if name != FINISH_LOG}
        start = time.monotonic()
        probe = subprocess.run(self.command(harness.FINISH_PROGRAM), cwd=self.dir, input=b"\n\n",
                               stdout=subprocess.DEVNULL)
        whole = time.monotonic() - start
        self.assertEqual(probe.returncode, 0)
        self.assertTrue(any(REQUEUE_RE.match(line) for line in self.content(FINISH_LOG).split(CRLF)),
                        "the kills meet a finish that takes a file back into the queue")
        # Sixteen tries at least, and on until five finishes were killed
        # before their end, however fast the machine runs them (a finish
        # that ends first is checked as well).
        kills = attempt = 0
        while attempt < 16 or kills <= 4:
            self.assertLess(attempt, 64, f"only {kills} of the finishes tried were killed before their end")
            attempt += 1
            self.clear()
            for name, content in after_run.items():
                self.make(name, content)
            run_state = self.snapshot()
            status, killed = self.run_killed_after(rng.uniform(0, whole), program=harness.FINISH_PROGRAM)
            kills += killed
            with self.subTest(attempt=attempt, killed=killed):
                self.assertEqual(self.contents(), collections.Counter(before.values()), "nothing lost")
                # A finish killed between making its log and writing its
                # first lines leaves the log empty: it renamed nothing.
                own_log = self.content(FINISH_LOG) if os.path.exists(self.path(FINISH_LOG)) else b""
                if own_log:
                    self.check_renaming_lines(own_log, run_state)
                else:
                    self.assertEqual(run_state, self.snapshot())
                if attempt % 2:
                    r = self.run_finish()  # goes on in the same log
                    self.check_finished(r, collections.Counter(before.values()))
                    self.check_renaming_lines(r.log, run_state)
                undo = self.run_undo()
                self.assertEqual(undo.status, 0)
                self.assertNotIn(con(FINISH_STALE.decode("cp1251")), undo.stdout)
                self.assertEqual(self.snapshot(), before, "the undo gives the folder back exactly")
                self.assertEqual(self.run_melotrim().status, 0)
                # The next attempt starts from this run, without a finish log.
                after_run = {name: self.content(name) for name in self.names() if name != FINISH_LOG}


@unittest.skipIf(harness.WINE, "the fault build is of the Linux program")
class FinishCountedFaults(FinishCase):
    """The Nth checked operation of the finish fails, for N = 1, 2, ... until
    a finish completes without reaching N; once, and from N on. Nothing is
    lost, and a clean finish and the undo then give the folder back."""

    def fault_loop(self, persistent):
        if harness.FINISH_FAULT_PROGRAM is None:
            self.skipTest("no fault build of the finish given (--finish-fault-program)")
        rows = library(24, random.Random(5))
        make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        after_run = {name: self.content(name) for name in self.names()}
        def prepare():
            self.clear()
            for name, content in after_run.items():
                self.make(name, content)

        def check(r, faulted, record):
            self.assertIn(r.status, (0, 217))
            self.assertEqual(self.contents(), collections.Counter(before.values()), "nothing lost")
            self.assertEqual(self.content(LOG_NAME), after_run[LOG_NAME.encode()], "the run's log is untouched")
            self.check_finished(self.run_finish(), collections.Counter(before.values()))
            self.assertEqual(self.run_undo().status, 0)
            self.assertEqual(self.snapshot(), before)

        run = lambda env: self.run_finish(program=harness.FINISH_FAULT_PROGRAM, env=env)  # noqa: E731
        n = self.counted_faults(persistent, 1000, prepare, run, check)
        self.assertGreater(n, 4)

    def test_each_operation_failing_once(self):
        self.fault_loop(persistent=False)

    def test_each_operation_failing_for_good(self):
        self.fault_loop(persistent=True)
