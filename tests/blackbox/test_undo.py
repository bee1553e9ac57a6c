"""melotrim-undo: takes the last run of melotrim back, after its log.

Round trips (melotrim, then the undo, gives the folder back as it was), runs
that a full disk or a kill ended, logs written by hand to lead elsewhere, an
undo killed part way and started again, the log held by a running melotrim,
and logs that are missing, empty or foreign."""
import os
import random
import re
import resource
import signal
import socket
import stat
import subprocess
import time
import unittest

import harness
import images
from harness import CRLF, LOG_NAME, Case, NestedCase, con, head, log, split_report

LOG = LOG_NAME.encode()
UNDO_LOG = b"_mid_undo_log.txt"
LOGS = {LOG, UNDO_LOG}

UNDO_BANNER = b"".join(con(line) + CRLF for line in [
    ">>> Melotrim: отмена <<<",
    "Возвращает файлам имена, которые были до последнего запуска Melotrim.",
    "Версия 0.2",
    "Должна быть запущена из папки, где запускалась Melotrim!",
    "Любой запуск Melotrim, даже закрытый без нажатия Enter, очищает журнал",
    "_mid_rename_log.txt. Отменяйте до нового запуска Melotrim или скопируйте",
    "журнал в другую папку (копию, не ссылку) и верните его перед отменой.",
    "",
    "Для начала отмены нажмите Enter",
])
UNDO_LOG_HEADER = log("Melotrim 0.2 undo log") + CRLF


def both(text):
    """A text of the undo: (console bytes, log bytes)."""
    return con(text), log(text)


def BACK(to):
    return tuple(t + to + b'"' for t in both('переименован обратно в "'))


def TAKEN(to):
    return tuple(a + to + b for a, b in zip(both('не возвращён: имя "'), both('" занято')))


ALREADY = both("уже возвращён")
GONE = both("не найден")
UNREADABLE = "не прочитана, пропущена"
REFUSED = "недопустимое имя, пропущена"
REPEATED = "повтор, пропущена"
DIRECTORY = "имя папки, пропущена"
NO_LOG = both("Журнал _mid_rename_log.txt не найден: отменять нечего.")
EMPTY_LOG = both("Журнал _mid_rename_log.txt пуст: отменять нечего.")
FOREIGN_LOG = both("Файл _mid_rename_log.txt - не журнал Melotrim 0.2: отменять нечего.")
HELD_LOG = both("Журнал _mid_rename_log.txt занят: Melotrim работает в этой папке. Ничего не изменено.")
LINK_LOG = both("Журнал _mid_rename_log.txt - ссылка: ничего не изменено.")
LARGE_LOG = both("Журнал _mid_rename_log.txt слишком велик: ничего не изменено.")


def NOTE(line, why):
    return both("Строка %d: %s" % (line, why))


def TOTAL(back, already, left, skipped):
    return both("Итого: возвращено %d, уже на месте %d, оставлено %d, пропущено строк %d." %
                (back, already, left, skipped))


def STEP(name, outcome):
    return name + b": " + outcome[0], name + b": " + outcome[1]


# The texts of the run's log, for logs written by hand.
QUEUED_TEXT = log(": добавлен в очередь")
SECOND_PASS = log("обработка имеющихся файлов...") + CRLF


def queued_line(name):
    return name + QUEUED_TEXT + CRLF


def renamed_line(queued, target):
    return queued + log(': переименован в "') + target + b'"' + CRLF


def target_of(content):
    """The name melotrim gives a file of this content, or None."""
    if len(content) < 1024:
        return None
    s = b"".join(re.findall(rb"<S:([^>]*)>", content[:1024]))
    t = b"".join(re.findall(rb"<T:([^>]*)>", content[:1024]))
    return s + b" - " + t + b".mid" if s or t else None


class UndoCase(Case):
    def run_undo(self, stdin=b"\n\n", program=None, **kwargs):
        """Runs melotrim-undo; `log` is then its own log, `run_log` the run's."""
        r = self.run_program(stdin=stdin, program=program or harness.UNDO_PROGRAM, **kwargs)
        r.run_log = r.log
        path = self.path(UNDO_LOG)
        r.log = None
        if os.path.isfile(path):
            with open(path, "rb") as f:
                r.log = f.read()
        return r

    def run_melotrim(self, **kwargs):
        return self.run_program(**kwargs)

    def snapshot(self):
        """The folder's files but the two logs: name -> bytes."""
        return {name: self.content(name) for name in self.names() if name not in LOGS}

    def assertUndo(self, r, lines):
        """The undo ended well with exactly these (console, log) lines."""
        self.assertEqual(r.status, 0, r.stdout[-300:])
        self.assertEqual(r.stdout, UNDO_BANNER + b"".join(c + CRLF for c, _ in lines))
        self.assertEqual(r.log, UNDO_LOG_HEADER + b"".join(g + CRLF for _, g in lines))

    def check_every_file_once(self, files):
        """`files`: content -> original name. Every file is there once, under
        its original name, its queued name or its target, unchanged."""
        seen = {}
        for name, content in self.snapshot().items():
            self.assertIn(content, files, f"{name!r} holds no file's content")
            self.assertNotIn(content, seen, f"{name!r}: a file is there twice")
            original = files[content]
            target = target_of(content)
            allowed = {original, original + b"._mlt_"} | ({target, target + b"._mlt_"} if target else set())
            self.assertIn(name, allowed, "a file under a name not its own")
            seen[content] = name
        self.assertEqual(len(seen), len(files), "files are missing")
        return seen

    # A folder that lists every name in small letters and finds each in any
    # case: names compare in small letters (ASCII names only).
    LISTS_SMALL_LETTERS = False

    def check_lines(self, files, before, run_log, undo_log):
        """Each step line of a whole undo's own log was true when its step
        came: replayed from the folder as it was before the undo (`before`:
        name -> bytes), it leads to the folder as it is. `files`: content ->
        original name."""
        key = bytes.lower if self.LISTS_SMALL_LETTERS else (lambda name: name)
        whole = run_log[:run_log.rfind(CRLF) + 2] if CRLF in run_log else b""
        lines = whole.split(CRLF)
        queued = {line[:-len(QUEUED_TEXT)] for line in lines if line.endswith(QUEUED_TEXT)}
        queued_to_target = dict(m.groups() for m in (RENAMED_RE.match(line) for line in lines) if m)
        target_to_queued = {t: q for q, t in queued_to_target.items()}
        content_of = {original: content for content, original in files.items()}
        self.assertTrue(undo_log.startswith(UNDO_LOG_HEADER))
        sim = {key(name): content for name, content in before.items()}
        for line in undo_log[len(UNDO_LOG_HEADER):].split(CRLF)[:-1]:
            step = parse_step(line)
            if step is None:
                continue  # a skipped line or the total
            name, kind, to = step
            q = name if name.endswith(b"._mlt_") else target_to_queued[name]
            t = queued_to_target.get(q)
            o = q[:-len(b"._mlt_")] if q[:-len(b"._mlt_")] in queued else None
            content = content_of[q[:-len(b"._mlt_")]]
            with self.subTest(line=line):
                if kind == "back":
                    self.assertEqual(sim.get(key(name)), content, "the file stood at the name")
                    self.assertNotIn(key(to), sim, "nothing stood at the name it went to")
                    sim[key(to)] = sim.pop(key(name))
                elif kind == "already":
                    self.assertEqual(sim.get(key(o or q)), content, "the file stood at its name before the run")
                elif kind == "gone":
                    self.assertNotIn(content, [sim.get(key(n)) for n in (t, q, o) if n],
                                     "the file stood at a name of its own")
                else:
                    self.assertEqual(sim.get(key(name)), content, "the file stood at the name")
                    self.assertEqual(key(to) in sim, kind == "taken", "the name it would go to was taken")
        self.assertEqual(sim, {key(name): content for name, content in self.snapshot().items()},
                         "the lines lead to the folder as it is")

    def check_logged_files_back(self, files, run_log, seen):
        """Files whose lines all reached the log are back at their original
        names. The run's log may end in the middle of a line."""
        whole = run_log[:run_log.rfind(CRLF) + 2] if CRLF in run_log else b""
        lines = whole.split(CRLF)
        queued = {line[:-len(QUEUED_TEXT)] for line in lines if line.endswith(QUEUED_TEXT)}
        renamed = {m.group(1) for m in (re.match(rb"(.*): " + re.escape(log("переименован в ")) + rb'"[^"]*"$', line,
                                                 re.S) for line in lines) if m}
        for content, original in files.items():
            target = target_of(content)
            if original not in queued:
                continue
            # Renamed by the run but its line lost: it stays at its target.
            if target and original + b"._mlt_" not in renamed and seen[content] == target:
                continue
            self.assertEqual(seen[content], original, f"{original!r} is back")


RENAMED_RE = re.compile(rb"(.*): " + re.escape(log("переименован в ")) + rb'"([^"]*)"\Z', re.S)
# A step line of the undo's own log: (name, kind, the name it goes to or None).
STEP_RES = [(re.compile(rb"(.*): " + re.escape(log('переименован обратно в "')) + rb'(.*)"\Z', re.S), "back"),
            (re.compile(rb"(.*): " + re.escape(log('не возвращён: имя "')) + rb'(.*)' + re.escape(log('" занято'))
                        + rb"\Z", re.S), "taken"),
            (re.compile(rb"(.*): " + re.escape(log('не может быть переименован обратно в "')) + rb'(.*)"!\Z', re.S),
             "failed"),
            (re.compile(rb"(.*): ()" + re.escape(log("уже возвращён")) + rb"\Z", re.S), "already"),
            (re.compile(rb"(.*): ()" + re.escape(log("не найден")) + rb"\Z", re.S), "gone")]


def parse_step(line):
    for pattern, kind in STEP_RES:
        m = pattern.match(line)
        if m:
            return m.group(1), kind, m.group(2) or None
    return None


def make_files(case, rows):
    """Makes the files of (name, content) rows; returns content -> name."""
    files = {}
    for name, content in rows:
        case.make(name, content)
        files[content] = name[:-len(b"._mlt_")] if name.endswith(b"._mlt_") else name
    return files


# Folders that a run changes in every way it can; each file's content is its own.
CYRILLIC = "Песня про зайцев.mid".encode("cp1251")
# Each with the closing line's counts of its undo: files back, already back.
FOLDERS = {
    ("tagged, untagged, short, clashing, queued before, Cyrillic, a name in other letter case", 12, 0): [
        (b"song 0.mid", head(b"Artist 0", b"Title 0")),
        (b"song 1.MID", head(b"Artist 1", b"Title 1")),
        (b"plain.mid", head() + b"plain"),
        (b"short.mid", head(b"Short", b"s", size=600)),
        (b"clash a.mid", head(b"Clash", b"1") + b"a"),
        (b"clash b.mid", head(b"Clash", b"1") + b"b"),
        (b"Taken - 1.mid", head() + b"untagged, its name taken by another"),
        (b"taker.mid", head(b"Taken", b"1")),
        (b"old.mid._mlt_", head(b"Old", b"1")),
        (b"old plain.mid._mlt_", head() + b"old plain"),
        (CYRILLIC, head("Кино".encode("cp1251"), "Группа крови".encode("cp1251"))),
        (b"notes.txt", b"not a karaoke file"),
        # Windows takes "Case - 1.mid" for this name: an undo run again must
        # not take this file for the one named so.
        (b"CASE - 1.MID", head() + b"untagged, its name in other letters"),
        (b"case.mid", head(b"Case", b"1")),
    ],
    ("names the run changed only in letter case, Cyrillic ones beyond А to я too", 3, 0): [
        (b"abba - sos.mid", head(b"ABBA", b"SOS")),
        ("ёжик - песня.mid".encode("cp1251"), head("Ёжик".encode("cp1251"), "Песня".encode("cp1251"))),
        ("їжак - ґанок.mid".encode("cp1251"), head("Їжак".encode("cp1251"), "Ґанок".encode("cp1251"))),
    ],
    ("a swap, a chain, a ring of three, a file named as its tags say", 8, 1): [
        (b"X - 1.mid", head(b"Y", b"1")),
        (b"Y - 1.mid", head(b"X", b"1")),
        (b"a.mid", head(b"B", b"b")),
        (b"B - b.mid", head(b"C", b"c")),
        (b"C - c.mid", head(b"D", b"d")),
        (b"P - 1.mid", head(b"Q", b"1")),
        (b"Q - 1.mid", head(b"R", b"1")),
        (b"R - 1.mid", head(b"P", b"1")),
        (b"Same - 1.mid", head(b"Same", b"1")),
    ],
}


class UndoRoundTrip(UndoCase):
    def test_one_file_there_and_back(self):
        self.make("a.mid", head(b"A", b"B"))
        self.assertEqual(self.run_melotrim().status, 0)
        r = self.run_undo()
        self.assertUndo(r, [STEP(b"A - B.mid", BACK(b"a.mid._mlt_")), STEP(b"a.mid._mlt_", BACK(b"a.mid")),
                            TOTAL(1, 0, 0, 0)])
        self.assertEqual(r.names, sorted([b"a.mid", LOG, UNDO_LOG]))
        self.assertEqual(self.content("a.mid"), head(b"A", b"B"))
        # Once more: everything is back already, and the run's log is as it was.
        again = self.run_undo()
        self.assertUndo(again, [STEP(b"A - B.mid", ALREADY), TOTAL(0, 1, 0, 0)])
        self.assertEqual(again.run_log, r.run_log)

    def test_folders_come_back_as_they_were(self):
        for (what, back, already), rows in FOLDERS.items():
            with self.subTest(folder=what):
                make_files(self, rows)
                try:
                    self.round_trip(back, already)
                finally:
                    self.clear()

    def round_trip(self, back, already):
        before = self.snapshot()
        run = self.run_melotrim()
        self.assertEqual(run.status, 0)
        self.assertNotEqual(self.snapshot(), before)
        r = self.run_undo()
        self.assertEqual(r.status, 0)
        self.assertEqual(self.snapshot(), before)
        self.assertEqual(r.names, sorted(list(before) + [LOG, UNDO_LOG]))
        self.assertEqual(r.run_log, run.log, "the run's log is left as it was")
        self.assertTrue(r.stdout.endswith(TOTAL(back, already, 0, 0)[0] + CRLF), r.stdout[-100:])
        self.assertTrue(r.log.endswith(TOTAL(back, already, 0, 0)[1] + CRLF))
        # A second undo finds every file back and renames nothing.
        again = self.run_undo()
        self.assertEqual(self.snapshot(), before)
        steps = again.stdout[len(UNDO_BANNER):].split(CRLF)[:-2]
        self.assertEqual(len(steps), back + already)
        for line in steps:
            self.assertTrue(line.endswith(b": " + ALREADY[0]), line)
        self.assertTrue(again.stdout.endswith(TOTAL(0, back + already, 0, 0)[0] + CRLF))

    def test_two_files_with_the_tags_of_one_of_their_names(self):
        # Which of the two the run names depends on the listing's order;
        # the other stays queued. Their tags cannot tell them apart.
        make_files(self, [(b"Same - 2.mid", head(b"Same", b"2") + b"named so"),
                          (b"other.mid", head(b"Same", b"2") + b"the same tags")])
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        self.assertEqual(self.run_undo().status, 0)
        self.assertEqual(self.snapshot(), before)
        again = self.run_undo()
        self.assertEqual(self.snapshot(), before)
        self.assertTrue(again.stdout.endswith(TOTAL(0, 2, 0, 0)[0] + CRLF), again.stdout[-200:])


class UndoAfterABrokenRun(UndoCase):
    """A run that a full disk or a kill ended: every file whose lines reached
    the log goes back, and no file is lost or there twice."""

    def library(self, count):
        rows = []
        for i in range(count):
            kind = i % 10
            if kind < 7:
                rows.append((b"song %03d.mid" % i, head(b"Artist %d" % i, b"Title %d" % i)))
            elif kind < 9:
                rows.append((b"plain %03d.mid" % i, head() + b"%d" % i))
            else:
                rows.append((b"Artist %d - Title %d.mid" % (i - 1, i - 1), head(b"Artist %d" % i, b"Title %d" % i)))
        return rows

    def test_run_ended_by_a_full_disk(self):
        rows = self.library(40)
        files = make_files(self, rows)
        ref = self.run_melotrim()
        self.assertEqual(ref.status, 0)
        self.clear()
        for limit in [256, 1024, len(ref.log) - 1]:
            with self.subTest(limit=limit):
                make_files(self, rows)

                def limited():
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

                r = self.run_melotrim(preexec_fn=limited)
                self.assertEqual(r.status, 217)
                before = self.snapshot()
                undo = self.run_undo()
                self.assertEqual(undo.status, 0)
                self.assertEqual(undo.run_log, r.log)
                self.check_lines(files, before, r.log, undo.log)
                seen = self.check_every_file_once(files)
                self.check_logged_files_back(files, r.log, seen)
                self.clear()

    @unittest.skipIf(harness.WINE, "the kills are of the Linux program")
    def test_run_killed_at_random_moments(self):
        rng = random.Random(20261213)
        rows = self.library(300)
        files = make_files(self, rows)
        start = time.monotonic()
        self.assertEqual(self.run_melotrim().status, 0)
        whole = time.monotonic() - start
        self.clear()
        for attempt in range(25):
            make_files(self, rows)
            self.run_killed_after(rng.uniform(0, whole))
            run_log = self.content(LOG) if os.path.exists(self.path(LOG)) else b""
            with self.subTest(attempt=attempt, log_size=len(run_log)):
                before = self.snapshot()
                undo = self.run_undo()
                self.assertEqual(undo.status, 0)
                if run_log.startswith(LOG_HEADER):
                    self.check_lines(files, before, run_log, undo.log)
                seen = self.check_every_file_once(files)
                self.check_logged_files_back(files, run_log, seen)
            self.clear()


    def test_a_chain_whose_last_renaming_line_never_reached_the_log(self):
        # a.mid took "B - b.mid", which took "C - c.mid", which took
        # "D - d.mid"; the run was killed before the last renaming's line
        # reached the log. Its file stays there; the other two go back.
        a, b, c = head(b"B", b"b") + b"a", head(b"C", b"c") + b"b", head(b"D", b"d") + b"c"
        files = {a: b"a.mid", b: b"B - b.mid", c: b"C - c.mid"}
        renamings = [renamed_line(b"a.mid._mlt_", b"B - b.mid"), renamed_line(b"B - b.mid._mlt_", b"C - c.mid")]
        for order in (renamings, renamings[::-1]):
            with self.subTest(first=order[0]):
                self.make("B - b.mid", a)
                self.make("C - c.mid", b)
                self.make("D - d.mid", c)
                run_log = (LOG_HEADER + queued_line(b"a.mid") + queued_line(b"B - b.mid") + queued_line(b"C - c.mid")
                           + SECOND_PASS + b"".join(order))
                self.make(LOG, run_log)
                before = self.snapshot()
                r = self.run_undo()
                first = [STEP(b"B - b.mid", BACK(b"a.mid._mlt_")), STEP(b"C - c.mid", BACK(b"B - b.mid._mlt_"))]
                self.assertUndo(r, (first if order == renamings else first[::-1]) +
                                [STEP(b"a.mid._mlt_", BACK(b"a.mid")), STEP(b"B - b.mid._mlt_", BACK(b"B - b.mid")),
                                 STEP(b"C - c.mid._mlt_", GONE), TOTAL(2, 0, 1, 0)])
                self.check_lines(files, before, run_log, r.log)
                self.assertEqual(self.snapshot(), {b"a.mid": a, b"B - b.mid": b, b"D - d.mid": c})
                self.clear()


class UndoHostileLog(NestedCase, UndoCase):
    """The case folder has a parent and a sibling folder: names in the log
    point at their files."""

    def outside(self):
        return self.files_under_outer(case_folder=False)

    def test_nothing_outside_changes_and_nothing_is_overwritten(self):
        for name, content in [("victim.mid._mlt_", b"parent 1"), ("victim.mid", b"parent 2"),
                              ("..\\victim.mid._mlt_", b"parent 3")]:
            with open(os.path.join(self.outer, name), "wb") as f:
                f.write(content)
        os.mkdir(os.path.join(self.outer, "sibling"))
        with open(os.path.join(self.outer, "sibling", "s.mid._mlt_"), "wb") as f:
            f.write(b"sibling")
        self.make("t.mid._mlt_", b"queued t")
        self.make("t.mid", b"a new t.mid")
        self.make("dup.mid._mlt_", b"dup")
        self.mkdir("D - d.mid")
        self.make("D - d.mid/inside.mid", b"inside")
        self.make("cut.mid._mlt_", b"cut")
        run_log = (LOG_HEADER + queued_line(b"../victim.mid")               # 2
                   + queued_line(b"sibling/s.mid")                          # 3
                   + queued_line(b"..\\victim.mid")                         # 4: a name on Linux only
                   + queued_line(b"t.mid")                                  # 5: its original is taken
                   + queued_line(b"dup.mid")                                # 6
                   + queued_line(b"dup.mid")                                # 7: repeated
                   + b"lf.mid: " + log("добав") + b"\n" + log("лен в очередь") + CRLF  # 8: a lone LF
                   + SECOND_PASS                                            # 9
                   + renamed_line(b"q.mid._mlt_", b"../victim.mid")         # 10
                   + renamed_line(b"d.mid._mlt_", b"D - d.mid")             # 11: a directory
                   + renamed_line(b"..._mlt_", b"..")                       # 12
                   + renamed_line(b"e.mid._mlt_", b"C:e.mid")               # 13: a name on Linux only
                   + b"cut.mid._mlt_: " + log('переименован в "Cu'))      # 14: cut short
        self.make(LOG, run_log)
        self.hand_over_outer()
        before_outside = self.outside()
        before = self.snapshot()
        r = self.run_undo()
        if harness.WINE:
            lines = [NOTE(2, REFUSED), NOTE(3, REFUSED), NOTE(4, REFUSED), NOTE(7, REPEATED), NOTE(8, UNREADABLE),
                     NOTE(10, REFUSED), NOTE(12, REFUSED), NOTE(13, REFUSED), NOTE(14, UNREADABLE),
                     NOTE(11, DIRECTORY),
                     STEP(b"t.mid._mlt_", TAKEN(b"t.mid")), STEP(b"dup.mid._mlt_", BACK(b"dup.mid")),
                     TOTAL(1, 0, 2, 10)]
        else:
            lines = [NOTE(2, REFUSED), NOTE(3, REFUSED), NOTE(7, REPEATED), NOTE(8, UNREADABLE),
                     NOTE(10, REFUSED), NOTE(12, REFUSED), NOTE(14, UNREADABLE),
                     NOTE(11, DIRECTORY), STEP(b"C:e.mid", GONE),
                     STEP(b"..\\victim.mid._mlt_", GONE),
                     STEP(b"t.mid._mlt_", TAKEN(b"t.mid")), STEP(b"dup.mid._mlt_", BACK(b"dup.mid")),
                     TOTAL(1, 0, 4, 8)]
        self.assertUndo(r, lines)
        self.assertEqual(self.outside(), before_outside, "nothing outside the folder changes")
        after = self.snapshot()
        self.assertEqual(after.pop(b"dup.mid"), before.pop(b"dup.mid._mlt_"))
        self.assertEqual(after, before)
        self.assertEqual(self.content("D - d.mid/inside.mid"), b"inside")
        self.assertEqual(r.run_log, run_log)

    @unittest.skipIf(harness.WINE, harness.WINE_DIFFERENCES["links"])
    def test_a_log_that_is_a_link_is_never_read(self):
        # The file it points at is a log that would take a.mid._mlt_ back.
        with open(os.path.join(self.outer, "outside.txt"), "wb") as f:
            f.write(LOG_HEADER + queued_line(b"a.mid") + SECOND_PASS)
        os.mkdir(os.path.join(self.outer, "folder"))
        for what, points_at in [("a file outside", "../outside.txt"), ("nothing", "../gone.txt"),
                                ("a folder", "../folder"), ("a file inside", "a.mid._mlt_")]:
            with self.subTest(link_to=what):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                self.make("a.mid._mlt_", b"queued")
                os.symlink(points_at, self.path(LOG_NAME))
                self.hand_over_outer()
                before_outside = self.outside()
                r = self.run_undo(read_log=False)
                self.assertUndo(r, [LINK_LOG])
                self.assertEqual(self.outside(), before_outside)
                self.assertEqual(self.snapshot(), {b"a.mid._mlt_": b"queued"})
                self.assertEqual(os.readlink(self.path(LOG_NAME)), points_at.encode())

    def snapshot(self):
        return {name: self.content(name) for name in self.names()
                if name not in LOGS and not os.path.isdir(self.path(name))}


LOG_HEADER = b"Melotrim 0.2 log" + CRLF


class UndoSpecialEntries(UndoCase):
    """A link, FIFO, socket or device at a name of the run is no file of it:
    never renamed, opened or read; where a step starts it counts as nothing
    of the run, where a file goes as taken."""

    SPECIALS = ["link to a file", "dangling link", "FIFO", "socket", "device"]

    def make_special(self, kind, name):
        path = self.path(name)
        if kind == "link to a file":
            self.make("pointed at.txt", b"the file a link points at")
            os.symlink("pointed at.txt", path)
        elif kind == "dangling link":
            os.symlink("nowhere.mid", path)
        elif kind == "FIFO":
            os.mkfifo(path)
        elif kind == "socket":
            sock = socket.socket(socket.AF_UNIX)
            self.addCleanup(sock.close)
            here = os.getcwd()
            os.chdir(self.dir)  # a socket's path is short: bound by its name alone
            try:
                sock.bind(name)
            finally:
                os.chdir(here)
        else:
            os.mknod(path, 0o644 | stat.S_IFCHR, os.makedev(1, 3))  # /dev/null's numbers

    def entries(self):
        """name -> what stands there (file content, or the entry's kind)."""
        out = {}
        for name in set(self.names()) - LOGS:
            st = os.lstat(self.path(name))
            out[name] = self.content(name) if stat.S_ISREG(st.st_mode) else stat.S_IFMT(st.st_mode)
        return out

    @unittest.skipIf(harness.WINE, harness.WINE_DIFFERENCES["links"])
    def test_special_entries_at_a_target_and_at_an_original(self):
        # x.mid (tagged A 1) was named "A - 1.mid", the original of an
        # untagged file the run left queued. Then x went, and a special
        # entry took its target, or the original of a file waiting at its
        # queued name.
        run_log = (LOG_HEADER + queued_line(b"A - 1.mid") + queued_line(b"x.mid") + queued_line(b"w.mid")
                   + SECOND_PASS + renamed_line(b"x.mid._mlt_", b"A - 1.mid"))
        for kind in self.SPECIALS:
            with self.subTest(kind=kind):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                self.make(LOG, run_log)
                self.make("A - 1.mid._mlt_", head() + b"untagged")
                self.make("w.mid._mlt_", head() + b"waits")
                self.make_special(kind, "A - 1.mid")
                self.make_special(kind, "w.mid")
                before = self.entries()
                r = self.run_undo()
                self.assertUndo(r, [STEP(b"A - 1.mid", GONE),
                                    STEP(b"A - 1.mid._mlt_", TAKEN(b"A - 1.mid")),
                                    STEP(b"w.mid._mlt_", TAKEN(b"w.mid")),
                                    TOTAL(0, 0, 3, 0)])
                self.assertEqual(self.entries(), before, "nothing moved")


class UndoControlBytesInLog(UndoCase):
    def test_names_with_escapes_are_refused_and_never_shown(self):
        evil = b"\x1b]0;PWNED\x07a\x1b[2J.mid"
        self.make(evil + b"._mlt_", b"a file named by hand")
        self.make(b"b.mid._mlt_", b"b")
        run_log = (LOG_HEADER + queued_line(evil) + queued_line(b"b.mid") + SECOND_PASS
                   + renamed_line(b"b.mid._mlt_", b"\x07B.mid"))
        self.make(LOG, run_log)
        before = self.snapshot()
        r = self.run_undo()
        self.assertUndo(r, [NOTE(2, REFUSED), NOTE(5, REFUSED), TOTAL(0, 0, 1, 2)])
        self.assertEqual(self.snapshot(), before)
        for channel in (r.stdout, r.log):
            self.assertFalse(any(0 < b < 0x20 and b not in b"\r\n" for b in channel), channel)


class UndoKilled(UndoCase):
    @unittest.skipIf(harness.WINE, "the kills are of the Linux program")
    def test_killed_undo_started_again_finishes_the_job(self):
        rng = random.Random(1213)
        rows = [(b"X - %d.mid" % i, head(b"Y", b"%d" % i)) for i in range(20)]       # swaps
        rows += [(b"Y - %d.mid" % i, head(b"X", b"%d" % i)) for i in range(20)]
        rows += [(b"c%d.mid" % i, head(b"C", b"%d" % i)) for i in range(20)]         # chains
        rows += [(b"C - %d.mid" % i, head(b"D", b"%d" % i)) for i in range(20)]
        rows += [(b"song %d.mid" % i, head(b"Artist %d" % i, b"Title")) for i in range(200)]
        rows += [(b"plain %d.mid" % i, head() + b"%d" % i) for i in range(40)]
        files = make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        start = time.monotonic()
        probe = subprocess.run(self.command(harness.UNDO_PROGRAM), cwd=self.dir, input=b"\n\n",
                               stdout=subprocess.DEVNULL)
        whole = time.monotonic() - start
        self.assertEqual(probe.returncode, 0)
        self.assertEqual(self.snapshot(), before)
        self.assertEqual(self.run_melotrim().status, 0)
        # Forty tries at least, and on until eleven undos were killed before
        # their end, however fast the machine runs them.
        kills = tries = 0
        while tries < 40 or kills <= 10:
            self.assertLess(tries, 160, f"only {kills} of the undos tried were killed before their end")
            tries += 1
            start_of_undo = self.snapshot()
            status, killed = self.run_killed_after(rng.uniform(0, whole), program=harness.UNDO_PROGRAM)
            kills += killed
            self.check_every_file_once(files)
            if status == 0:  # it finished: its lines are whole; take the folder through a run again
                self.check_lines(files, start_of_undo, self.content(LOG), self.content(UNDO_LOG))
                self.assertEqual(self.snapshot(), before)
                self.assertEqual(self.run_melotrim().status, 0)
        start_of_undo = self.snapshot()
        r = self.run_undo()
        self.assertEqual(r.status, 0)
        self.check_lines(files, start_of_undo, r.run_log, r.log)
        self.assertEqual(self.snapshot(), before)


@unittest.skipIf(harness.WINE, "the fault build is of the Linux program")
class UndoCountedFaults(UndoCase):
    """The Nth checked operation of the undo fails, for N = 1, 2, ... until an
    undo completes without reaching N; once, and from N on. Every file is
    then under one of its names, the run's log is as it was, and a clean
    undo finishes the job."""

    def fault_loop(self, persistent):
        if harness.UNDO_FAULT_PROGRAM is None:
            self.skipTest("no fault build of the undo given (--undo-fault-program)")
        rows = FOLDERS[next(k for k in FOLDERS if k[0].startswith("a swap"))]
        rows = rows + [(b"song %d.mid" % i, head(b"Artist %d" % i, b"Title %d" % i)) for i in range(8)]
        files = make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)
        after_run = {name: self.content(name) for name in self.names()}
        def prepare():
            self.clear()
            for name, content in after_run.items():
                self.make(name, content)

        def check(r, faulted, record):
            if not faulted:
                self.assertEqual(r.status, 0)
                self.assertEqual(self.snapshot(), before)
                return
            self.assertIn(r.status, (0, 217))
            if r.status == 217 and not persistent:
                self.assertIsNotNone(split_report(r.stdout)[1], r.stdout[-200:])
            self.assertEqual(r.run_log, after_run[LOG], "the run's log is left as it was")
            self.check_every_file_once(files)
            self.assertEqual(self.run_undo().status, 0)
            self.assertEqual(self.snapshot(), before)

        run = lambda env: self.run_undo(program=harness.UNDO_FAULT_PROGRAM, env=env)  # noqa: E731
        n = self.counted_faults(persistent, 500, prepare, run, check)
        self.assertGreater(n, 4)

    def test_each_operation_failing_once(self):
        self.fault_loop(persistent=False)

    def test_each_operation_failing_for_good(self):
        self.fault_loop(persistent=True)


class UndoLogState(UndoCase):
    def test_missing_empty_or_foreign_log(self):
        rng = random.Random(17)
        garbage = bytes(rng.randrange(256) for _ in range(3000)).replace(CRLF, b"")
        cases = [
            ("missing", None, [NO_LOG]),
            ("a directory", "dir", [NO_LOG]),
            ("empty", b"", [EMPTY_LOG]),
            ("LF line ends", b"Melotrim 0.2 log\n" + b"a.mid" + QUEUED_TEXT + b"\n", [FOREIGN_LOG]),
            ("another file", b"hello", [FOREIGN_LOG]),
            ("the header cut short", b"Melotrim 0.2 l", [FOREIGN_LOG]),
            ("all zero bytes", bytes(5000), [FOREIGN_LOG]),
            ("binary", garbage, [FOREIGN_LOG]),
            ("the header, then bytes of no line", LOG_HEADER + garbage[:1500] + CRLF + garbage[1500:],
             [NOTE(2, UNREADABLE), NOTE(3, UNREADABLE), TOTAL(0, 0, 0, 2)]),
            # Sparse files: the disk holds only their first bytes.
            ("1 TiB of zero bytes", ("sparse", b"", 1 << 40), [FOREIGN_LOG]),
            ("the header, then more than 1 GiB", ("sparse", LOG_HEADER + queued_line(b"a.mid"), (1 << 30) + 1),
             [LARGE_LOG]),
        ]
        for what, content, lines in cases:
            with self.subTest(log=what):
                self.make("a.mid._mlt_", b"queued")
                if content == "dir":
                    self.mkdir(LOG_NAME)
                elif isinstance(content, tuple):
                    _, start, size = content
                    with open(self.path(LOG_NAME), "wb") as f:
                        f.write(start)
                        f.truncate(size)
                elif content is not None:
                    self.make(LOG_NAME, content)
                r = self.run_undo(read_log=not isinstance(content, tuple))
                self.assertUndo(r, lines)
                self.assertEqual(self.content("a.mid._mlt_"), b"queued")
                if content == "dir":
                    os.rmdir(self.path(LOG_NAME))
                elif isinstance(content, tuple):
                    self.assertEqual(os.path.getsize(self.path(LOG_NAME)), content[2])
                    with open(self.path(LOG_NAME), "rb") as f:
                        self.assertEqual(f.read(len(content[1])), content[1])
                elif content is not None:
                    self.assertEqual(self.content(LOG_NAME), content)
                self.clear()

    def test_read_only_log_is_read(self):
        self.make("a.mid._mlt_", b"queued")
        self.make(LOG_NAME, LOG_HEADER + queued_line(b"a.mid") + SECOND_PASS)
        os.chmod(self.path(LOG_NAME), 0o444)
        r = self.run_undo()
        self.assertUndo(r, [STEP(b"a.mid._mlt_", BACK(b"a.mid")), TOTAL(1, 0, 0, 0)])
        self.assertEqual(r.run_log, LOG_HEADER + queued_line(b"a.mid") + SECOND_PASS)

    def test_a_running_melotrim_holds_the_log(self):
        self.make("a.mid", head(b"A", b"B"))
        self.make(LOG_NAME, LOG_HEADER + queued_line(b"z.mid") + SECOND_PASS)
        with self.melotrim_at_first_enter() as first:
            before = self.snapshot()
            r = self.run_undo()
            self.assertUndo(r, [HELD_LOG])
            self.assertEqual(self.snapshot(), before, "the undo touches nothing")
        self.assertEqual((first.returncode, first.err), (0, b""))
        self.assertEqual(self.names(), sorted([b"A - B.mid", LOG, UNDO_LOG]))

    def test_own_log_failures_end_with_the_report(self):
        # Its own log cannot be made: the report, after the banner.
        self.mkdir(UNDO_LOG)
        self.make("a.mid", head(b"A", b"B"))
        self.assertEqual(self.run_melotrim().status, 0)
        r = self.run_undo()
        self.assertFailure(r, 5, UNDO_BANNER, None)
        self.assertEqual(r.names, sorted([b"A - B.mid", LOG, UNDO_LOG]))
        os.rmdir(self.path(UNDO_LOG))
        # A console that takes nothing: the banner's first block fails, before
        # anything else is done.
        with open("/dev/full", "wb") as full:
            r = self.run_undo(stdout=full)
        self.assertEqual(r.status, 217)
        self.assertEqual(r.names, sorted([b"A - B.mid", LOG]))

    def test_own_log_on_a_full_disk(self):
        rows = [(b"song %02d.mid" % i, head(b"Artist %d" % i, b"Title %d" % i)) for i in range(30)]
        files = make_files(self, rows)
        before = self.snapshot()
        self.assertEqual(self.run_melotrim().status, 0)

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (600, 600))

        r = self.run_undo(preexec_fn=limited)
        text, report = split_report(r.stdout)
        self.assertEqual(r.status, 217)
        self.assertIsNotNone(report, r.stdout[-200:])
        self.assertEqual(report.group(3), b"Disk Full")
        self.assertEqual(len(r.log), 600, "its log holds every byte up to the limit")
        self.check_every_file_once(files)
        self.assertEqual(self.run_undo().status, 0)
        self.assertEqual(self.snapshot(), before)


class UndoOnExfat(images.MountedCase, UndoRoundTrip):
    """The round trips on exFAT through exfat-fuse, as older systems and some
    desktops mount a USB stick: names keep their letter case and are found
    without regard to it, as on Windows."""
    KIND = "exfat-fuse"


class UndoOnCaseBlindNtfs(images.MountedCase, UndoCase):
    """NTFS through lowntfs-3g -o ignore_case: names are found without regard
    to letter case and listed in small letters (so that melotrim there
    renames through small-letter names: a limit of the mount)."""
    KIND = "lowntfs-3g-ignore-case"
    LISTS_SMALL_LETTERS = True

    def test_a_second_undo_moves_no_file_to_a_name_never_its_own(self):
        # The tags of 09.mid give the other file's name in capitals: the
        # mount finds one for the other.
        files = make_files(self, [(b"abba - sos.mid", head(b"abba", b"sos")), (b"09.mid", head(b"ABBA", b"SOS"))])
        before = self.snapshot()
        run = self.run_melotrim()
        self.assertEqual(run.status, 0)
        self.assertNotEqual(self.snapshot(), before)
        for undo in (1, 2):
            with self.subTest(undo=undo):
                start = self.snapshot()
                r = self.run_undo()
                self.assertEqual(r.status, 0)
                self.check_lines(files, start, run.log, r.log)
                self.assertEqual(self.snapshot(), before)
