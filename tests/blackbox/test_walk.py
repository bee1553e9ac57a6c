"""melotrim-all and melotrim-all-undo over a generated tree of folders.

The tree: the working folder itself with a song; nested folders, some with
songs and some only passed through; an empty folder; a folder holding only
a .txt file; Cyrillic folder names; tags giving a copy, no tags, a short
file, a file queued before and one the finish cannot name; natively a link
to a folder outside the tree. A copy of the same tree, laid the same way
beside it, gets single runs of melotrim and melotrim-finish started in each
folder by hand: each folder the walk ran in must then hold the same names,
bytes and logs, byte for byte."""
import os
import pty
import re
import select
import signal
import subprocess
import time
import tty

import harness
from harness import CRLF, NestedCase, con, head, log, to_disk

WALK_LOG = b"_mid_walk_log.txt"
RUN_LOG = b"_mid_rename_log.txt"
FINISH_LOG = b"_mid_finish_log.txt"
UNDO_LOG = b"_mid_undo_log.txt"
PROGRAMS_LOGS = {RUN_LOG, FINISH_LOG, UNDO_LOG, WALK_LOG}


def cp(text):
    return text.encode("cp1251")


# Each folder (its path from the tree's top, code page 1251, '/' between
# names) and its files, laid in this order.
TREE = {
    b"": [(b"top.mid", head(b"Top", b"Song")), (b"notes.txt", b"not a song")],
    cp("Полка 1"): [],
    cp("Полка 1/Диск 1"): [(b"01.mid", head(b"ABBA", b"SOS")), (b"02.mid", head(b"ABBA", b"SOS")),
                           (b"03.mid", head()), (b"04.mid", b"short")],
    cp("Полка 1/Диск 2"): [(b"a.mid", head(cp("Кино"), cp("Звезда"))), (b"b.mid._mlt_", head(b"B", b"Queued")),
                           (b"._mlt_", b"no tags and no name before the queue")],
    cp("Полка 1/Пустая"): [],
    cp("Тексты"): [(b"readme.txt", b"only text here")],
    cp("Диск 3"): [],
    cp("Диск 3/вложенная"): [],
    cp("Диск 3/вложенная/глубже"): [(b"z.mid", head(b"Z", b"Deep"))],
}
# The folders the walk works in, in its order: a folder, then the folders
# in it by their names' code page 1251 bytes.
WALKED = [b"", cp("Диск 3/вложенная/глубже"), cp("Полка 1/Диск 1"), cp("Полка 1/Диск 2")]

SKIPPED_LINK = con("пропущена: ссылка (или точка соединения), не пройдена")
REPORT_ROW = "melotrim закончилась отчётом об ошибке"
FAILED_COUNT = "Папок, где программа закончилась отчётом об ошибке: "
NO_FOLDERS = "Папки с *.mid файлами не найдены."
PROMPT = con("Для начала нажмите Enter (Ctrl+C - выйти, ничего не меняя)")


class WalkCase(NestedCase):
    def sep(self):
        return b"\\" if harness.WINE else b"/"

    def shown(self, folder):
        """A folder's name as the walk writes it (code page 1251)."""
        return folder.replace(b"/", self.sep()) if folder else b"."

    def folder_path(self, root, folder):
        return os.path.join(root.encode(), to_disk(folder)) if folder else root.encode()

    def lay(self, root, tree=TREE):
        for folder, files in tree.items():
            path = self.folder_path(root, folder)
            os.makedirs(path, exist_ok=True)
            for name, content in files:
                with open(os.path.join(path, to_disk(name)), "wb") as f:
                    f.write(content)

    def snapshot(self, root, skip=()):
        """Every folder and file under `root` by its path from there, with
        the file's bytes (None for a folder, the target for a link)."""
        found = {}
        for top, dirs, files in os.walk(root.encode()):
            for name in dirs + files:
                path = os.path.join(top, name)
                rel = os.path.relpath(path, root.encode())
                if os.path.islink(path):
                    found[rel] = ("link", os.readlink(path))
                elif os.path.isdir(path):
                    found[rel] = None
                elif name not in skip:
                    with open(path, "rb") as f:
                        found[rel] = f.read()
        return found

    def run_in(self, folder_path, program, stdin=b"\n\n"):
        """A program started by hand in a folder (native path, bytes)."""
        self.hand_over_outer()
        r = self.run_program(program=program, cwd=folder_path, stdin=stdin, read_log=False)
        return r

    def walk(self, program=None, stdin=b"\n\n"):
        self.hand_over_outer()
        r = self.run_program(program=program or harness.WALK_PROGRAM, stdin=stdin, read_log=False)
        walk_log = os.path.join(self.dir, WALK_LOG.decode())
        r.walk_log = open(walk_log, "rb").read() if os.path.exists(walk_log) else None
        return r

    def lines(self, data):
        self.assertTrue(data.endswith(CRLF), data[-200:])
        return data[:-2].split(CRLF)

    def row(self, folder, single_root):
        """The table's row that a folder's single runs give (code page 1251):
        named from its run's log, the finish's counts from its closing
        line; and the finish's reasons for files it left."""
        path = self.folder_path(single_root, folder)
        run_log = open(os.path.join(path, RUN_LOG), "rb").read()
        finish_log = open(os.path.join(path, FINISH_LOG), "rb").read()
        named = run_log.count(cp(': переименован в "'))
        m = re.search(cp(r"Итого: переименовано (\d+), из них точных копий \d+, оставлено (\d+)\.") + b"\r\n",
                      finish_log)
        self.assertIsNotNone(m, finish_log)
        reasons = re.findall(cp(": оставлен: ") + rb"([^\r]*)\r\n", finish_log)
        return (self.shown(folder) + cp(": названо %d, при завершении %s, оставлено %s" %
                                        (named, m.group(1).decode(), m.group(2).decode())), reasons)


def look_from_preview(stdout):
    """What the walk's look says of a folder, made from melotrim-preview's
    summary there (code page 866): "; назовёт melotrim N, melotrim-finish N
    (точных копий N), останется N", or that the run ends with the report."""
    summary = {}
    for line in stdout.split(CRLF):
        text = line.decode("cp866")
        if text.startswith("  ") and ": " in text:
            label, value = text.rsplit(": ", 1)
            summary[label.strip()] = value
    if "прогон закончится отчётом об ошибке" in summary or "переименует затем melotrim-finish" not in summary:
        return con("; запуск закончится отчётом об ошибке")
    return con("; назовёт melotrim %s, melotrim-finish %s (точных копий %s), останется %s" % (
        summary["переименует melotrim"], summary["переименует затем melotrim-finish"],
        summary.get("из них точных копий файла с тем же именем без номера", "0"),
        summary["останутся в очереди и после melotrim-finish"]))


class Walk(WalkCase):
    def lay_both(self):
        """The tree in the case folder, its copy for the single runs, and
        natively a link in the tree to a folder of songs outside it."""
        self.single = os.path.join(self.outer, "single")
        self.lay(self.dir)
        self.lay(self.single)
        self.outside = os.path.join(self.outer, "outside")
        os.mkdir(self.outside)
        with open(os.path.join(self.outside, "o.mid"), "wb") as f:
            f.write(head(b"Outside", b"Song"))
        if not harness.WINE:  # WINE_DIFFERENCES["links"]
            os.symlink(self.outside, os.path.join(self.dir.encode(), to_disk(cp("ссылка"))))

    def single_runs(self, programs=None):
        """melotrim and melotrim-finish (or `programs`) started by hand in
        each folder of the copy."""
        for folder in WALKED:
            path = self.folder_path(self.single, folder)
            for program in programs or [harness.PROGRAM, harness.FINISH_PROGRAM]:
                r = self.run_in(path, program)
                self.assertEqual(r.status, 0, r.stdout[-300:])

    def assertFoldersAsSingleRuns(self, when):
        walked = self.snapshot(self.dir, skip={WALK_LOG})
        single = self.snapshot(self.single)
        if not harness.WINE:
            link = to_disk(cp("ссылка"))
            self.assertEqual(walked.pop(link), ("link", self.outside.encode()), when)
        self.assertEqual(sorted(walked), sorted(single), f"{when}: the same folders and files")
        for path in walked:
            self.assertEqual(walked[path], single[path], f"{when}: {path!r} as a run started there leaves it")
        for folder in WALKED:  # the comparison above holds something
            path = self.folder_path(self.dir, folder)
            self.assertTrue(os.path.isfile(os.path.join(path, FINISH_LOG)), f"{when}: {folder!r}")
        for folder in [cp("Полка 1/Пустая"), cp("Тексты"), cp("Полка 1"), cp("Диск 3")]:
            names = os.listdir(self.folder_path(self.dir, folder))
            self.assertFalse(set(names) & PROGRAMS_LOGS, f"{when}: nothing runs in {folder!r}")

    def test_each_folder_is_named_and_logged_as_a_run_started_there_and_the_take_back_restores_the_tree(self):
        self.lay_both()
        before = self.snapshot(self.dir)
        outside_before = self.snapshot(self.outside)

        r = self.walk()
        self.assertEqual(r.status, 0, r.stdout[-500:])
        # What melotrim-preview started by hand in each folder of the copy
        # foresees, before the single runs there.
        previews = {folder: look_from_preview(self.run_in(self.folder_path(self.single, folder),
                                                          harness.PREVIEW_PROGRAM, stdin=b"\n").stdout)
                    for folder in WALKED}
        self.single_runs()
        self.assertFoldersAsSingleRuns("first walk")
        self.assertEqual(self.snapshot(self.outside), outside_before, "nothing behind the link is touched")

        # The look: each folder's counts and the preview's numbers there,
        # the link, the totals, then the wait.
        out = self.lines(r.stdout)
        look = [self.shown(f) for f in WALKED]
        looked = {}
        for folder in WALKED:
            files = dict(TREE[folder])
            mids = sum(1 for n in files if n.lower().endswith(b".mid"))
            queued = sum(1 for n in files if n.endswith(b"._mlt_"))
            start = harness.console_name(self.shown(folder)) + con(": *.mid %d, *._mlt_ %d" % (mids, queued))
            line = next((line for line in out if line.startswith(start + b";")), None)
            self.assertIsNotNone(line, (start, out[:12]))
            self.assertTrue(line.startswith(start + previews[folder]), (line, previews[folder]))
            looked[folder] = line
        # The file the finish cannot name, with the finish's reason.
        self.assertTrue(looked[cp("Полка 1/Диск 2")].endswith(
            con("останется 1 (нет ни тегов, ни допустимого прежнего имени: 1)")), looked[cp("Полка 1/Диск 2")])
        if not harness.WINE:
            self.assertIn(harness.console_name(cp("ссылка")) + b": " + SKIPPED_LINK, out)
        total = next(line for line in out if line.startswith(con("Всего папок: 4; в них *.mid 7, *._mlt_ 2")))
        # Each folder's numbers are certain here: the look's total is the table's.
        prompt = out.index(PROMPT)

        # On a pipe, one progress line per folder, in the walk's order.
        progress = [line for line in out[prompt:] if line.startswith(con("Папка "))]
        self.assertEqual([line.split(b": ", 1)[1] for line in progress], [harness.console_name(n) for n in look])
        self.assertEqual([line.split(b",", 1)[0] for line in progress],
                         [con("Папка %d из 4" % k) for k in range(1, 5)])

        # The walk's log: the folders in order, then the table, as on the console.
        lines = self.lines(r.walk_log)
        self.assertEqual(lines[0], b"Melotrim 0.2 walk log")
        self.assertEqual(lines[1:5], [cp("Папка %d из 4: " % k) + n for k, n in enumerate(look, 1)])
        self.assertEqual(lines[5], cp("Итоги по папкам:"))
        rows = lines[6:10]
        left_somewhere = False
        for folder, row in zip(WALKED, rows):
            expected, reasons = self.row(folder, self.single)
            self.assertTrue(row.startswith(expected), (row, expected))
            for reason in reasons:
                self.assertIn(reason, row)
                left_somewhere = True
        self.assertTrue(left_somewhere, "a file left with its reason is in the table")
        table_end = lines[10:]
        if not harness.WINE:
            self.assertEqual(table_end[0], cp("ссылка: пропущена: ссылка (или точка соединения), не пройдена"))
            table_end = table_end[1:]
        counts = [[int(n) for n in re.findall(rb"\d+", row.split(b": ", 1)[1][:60])[:3]] for row in rows]
        sums = [sum(column) for column in zip(*counts)]
        self.assertEqual(sums[2], 1, rows)
        self.assertRegex(total, re.escape(con("; назовёт melotrim %d, melotrim-finish %d (точных копий " % tuple(sums[:2])))
                         + rb"\d+" + re.escape(con("), останется %d (" % sums[2])))
        self.assertEqual(table_end, [cp("Всего: папок 4, названо %d, при завершении %d, оставлено %d." % tuple(sums))])
        console_table = out[out.index(con("Итоги по папкам:")):]
        self.assertEqual(console_table, [harness.console_name(line) for line in lines[5:]],
                         "the console shows the log's table")

        # The take-back: each folder's undo, last walked first; the tree as
        # before the walk, and each folder as an undo started there by hand
        # leaves it.
        u = self.walk(program=harness.WALK_UNDO_PROGRAM)
        self.assertEqual(u.status, 0, u.stdout[-500:])
        out = self.lines(u.stdout)
        table = out[out.index(con("Итоги по папкам:")) + 1:]
        self.assertEqual([line.split(b": ", 1)[0] for line in table],
                         [harness.console_name(n) for n in reversed(look)])
        for line in table:
            self.assertRegex(line, con(r": возвращено \d+, уже на месте \d+, оставлено 0$"))
        self.assertEqual(self.snapshot(self.dir, skip=PROGRAMS_LOGS), before, "the tree as before the walk")
        self.single_runs([harness.UNDO_PROGRAM])
        self.assertFoldersAsSingleRuns("take-back")

        # Walked again over the tree taken back (its logs stay and a finish
        # goes on in its own log), and again over the named tree: each time
        # as runs started again by hand.
        for when in ["walk after the take-back", "walk over the named tree"]:
            r = self.walk()
            self.assertEqual(r.status, 0, r.stdout[-500:])
            self.single_runs()
            self.assertFoldersAsSingleRuns(when)
        self.assertEqual(self.snapshot(self.outside), outside_before)

    def test_a_folder_whose_run_ends_with_the_report_stops_no_other(self):
        tree = {b"": [(b"t.mid", head(b"T", b"T"))], b"held": [(b"h.mid", head(b"H", b"H"))],
                b"next": [(b"n.mid", head(b"N", b"N"))]}
        self.lay(self.dir, tree)
        # Another program holds the folder's run log: melotrim cannot create it.
        with open(os.path.join(self.dir, "held", RUN_LOG.decode()), "wb") as f:
            f.write(b"another program's log")
        with self.held(os.path.join("held", RUN_LOG.decode())):
            r = self.walk()
        self.assertEqual(r.status, 217, r.stdout[-500:])
        lines = self.lines(r.walk_log)
        table = lines[lines.index(cp("Итоги по папкам:")) + 1:]
        self.assertEqual(table[0], cp(".: названо 1, при завершении 0, оставлено 0"))
        self.assertEqual(table[1], b"held: " + cp(REPORT_ROW))
        self.assertEqual(table[2], cp("next: названо 1, при завершении 0, оставлено 0"))
        self.assertEqual(table[-1], cp(FAILED_COUNT + "1."))
        self.assertEqual(self.lines(r.stdout)[-1], con(FAILED_COUNT + "1."))
        # The look foresaw it: that folder's line, and the totals of the others.
        out = self.lines(r.stdout)
        self.assertIn(b"held: " + con("*.mid 1, *._mlt_ 0; запуск закончится отчётом об ошибке"), out)
        self.assertIn(con("Всего папок: 3; в них *.mid 3, *._mlt_ 0; назовёт melotrim 2, melotrim-finish 0 "
                          "(точных копий 0), останется 0; папок, где запуск закончится отчётом об ошибке: 1"), out)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "held"))), [RUN_LOG.decode(), "h.mid"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "next"))),
                         ["N - N.mid", FINISH_LOG.decode(), RUN_LOG.decode()])

    def test_a_tree_without_songs_is_left_as_it_is(self):
        self.lay(self.dir, {b"": [(b"a.txt", b"text")], b"empty": [], cp("Тексты"): [(b"b.txt", b"more")]})
        before = self.snapshot(self.dir)
        r = self.walk()
        self.assertEqual(r.status, 0)
        self.assertEqual(self.lines(r.stdout)[-1], con(NO_FOLDERS))
        self.assertEqual(self.snapshot(self.dir), before, "no log, nothing run")

    def test_ctrl_c_at_the_first_wait_changes_nothing(self):
        if harness.WINE:
            self.skipTest("a signal to the Wine process is not Ctrl+C at a Windows console")
        self.lay(self.dir, {b"": [(b"a.mid", head(b"A", b"B"))], b"sub": [(b"b.mid", head(b"C", b"D"))]})
        before = self.snapshot(self.dir)
        # On a terminal the console writes out at once: the prompt shows
        # while the walk waits (on a pipe it would stay in the buffer).
        master, slave = pty.openpty()
        tty.setraw(slave)
        proc = self.start(stdout=slave, program=harness.WALK_PROGRAM)
        os.close(slave)
        try:
            shown = b""
            prompt = "Для начала нажмите Enter".encode("utf-8")
            deadline = time.monotonic() + harness.TIMEOUT
            while prompt not in shown:
                self.assertLess(time.monotonic(), deadline)
                if select.select([master], [], [], 1)[0]:
                    shown += os.read(master, 4096)
            time.sleep(0.2)
            proc.send_signal(signal.SIGINT)
            proc.wait(timeout=harness.TIMEOUT)
        finally:
            proc.kill()
            proc.wait()
            os.close(master)
            proc.stdin.close()
            proc.stderr.close()
        self.assertNotEqual(proc.returncode, 0)
        self.assertEqual(self.snapshot(self.dir), before)

    def test_the_take_back_without_a_walk_log_changes_nothing(self):
        self.lay(self.dir, {b"": [(b"a.mid", head(b"A", b"B"))]})
        self.assertEqual(self.run_in(self.dir, harness.PROGRAM).status, 0)
        before = self.snapshot(self.dir)
        u = self.walk(program=harness.WALK_UNDO_PROGRAM)
        self.assertEqual(u.status, 0)
        self.assertEqual(self.lines(u.stdout)[-1],
                         con("Журнал _mid_walk_log.txt не найден или не прочитан: отменять нечего."))
        self.assertEqual(self.snapshot(self.dir), before, "no undo without the walk's log")


class WalkSkips(WalkCase):
    def skipped_rows(self, walk_log):
        lines = self.lines(walk_log)
        return [line for line in lines if cp(": пропущена: ") in line]

    def test_folders_the_programs_cannot_hold_are_skipped_with_their_reason(self):
        """A folder named with letters outside code page 1251, natively also
        one with a line feed in its name: each is skipped, shown with '?',
        its songs untouched; the folders beside are walked."""
        foreign = "日本".encode("utf-8")
        folders = [foreign] + ([] if harness.WINE else [b"line\nfeed"])
        self.lay(self.dir, {b"": [(b"a.mid", head(b"A", b"B"))]})
        for disk in folders:
            os.mkdir(os.path.join(self.dir.encode(), disk))
            with open(os.path.join(self.dir.encode(), disk, b"x.mid"), "wb") as f:
                f.write(head(b"X", b"Y"))
        os.mkdir(os.path.join(self.dir, "zz"))
        with open(os.path.join(self.dir, "zz", "z.mid"), "wb") as f:
            f.write(head(b"Z", b"Z"))
        r = self.walk()
        self.assertEqual(r.status, 0, r.stdout[-500:])
        reason = cp("пропущена: имя с буквами вне кодовой страницы 1251")
        expected = [b"??: " + reason] + ([] if harness.WINE else [b"line?feed: " + reason])
        self.assertEqual(sorted(self.skipped_rows(r.walk_log)), sorted(expected))
        for disk in folders:
            self.assertEqual(os.listdir(os.path.join(self.dir.encode(), disk)), [b"x.mid"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "zz"))),
                         ["Z - Z.mid", FINISH_LOG.decode(), RUN_LOG.decode()])

    def test_a_folder_whose_path_is_longer_than_a_working_directory_may_be_is_skipped_on_windows(self):
        """Two folders beside each other, their Windows paths 258 and 259
        characters long (MAX_PATH less the closing backslash and the
        terminating zero is the longest working directory). The Windows walk
        runs in the first and skips the second with its reason; the Linux
        walk, which has no such limit, runs in both."""
        windows_path = 2 + len(self.dir)  # Wine's drive Z: is the root
        at_limit = 258 - windows_path - 1
        self.assertLess(at_limit + 1, 256, "the case folder's path is short enough")
        names = [b"a" * at_limit, b"b" * (at_limit + 1)]
        self.lay(self.dir, {b"": [], names[0]: [(b"a.mid", head(b"A", b"B"))], names[1]: [(b"b.mid", head(b"C", b"D"))]})
        r = self.walk()
        self.assertEqual(r.status, 0, r.stdout[-500:])
        logs_in = [RUN_LOG.decode() in os.listdir(os.path.join(self.dir, n.decode())) for n in names]
        if harness.WINE:
            self.assertEqual(logs_in, [True, False])
            self.assertEqual(self.skipped_rows(r.walk_log),
                             [names[1] + cp(": пропущена: путь длиннее, чем принимают программы")])
            self.assertEqual(os.listdir(os.path.join(self.dir, names[1].decode())), ["b.mid"])
        else:
            self.assertEqual(logs_in, [True, True])
            self.assertEqual(self.skipped_rows(r.walk_log), [])


class WalkKilled(WalkCase):
    FOLDERS = [b"", b"one", cp("два"), b"one/three", cp("два/четыре")]

    def contents(self):
        """Every file's bytes under the tree, as a sorted list, without the
        programs' own files: what must never be lost or changed."""
        kept = PROGRAMS_LOGS | {b"_mid_rename_wip.txt"}
        return sorted(v for k, v in self.snapshot(self.dir, skip=kept).items() if isinstance(v, bytes))

    def test_a_walk_or_take_back_killed_at_random_moments_loses_nothing(self):
        """The walk and its programs killed together (a Ctrl+C or a closed
        console window kills the whole group) at moments spread over a
        whole walk's time; then a whole walk, and at the end a whole
        take-back: every file is there with its bytes."""
        tree = {}
        for i, folder in enumerate(self.FOLDERS):
            # Songs in pairs (a copy the finish numbers), some without tags.
            tree[folder] = [(b"%02d.mid" % n, head(b"Artist %d" % i, b"Song %d" % (n // 2)) if n % 5 else
                             head(size=2048, filler=b"%d" % n)) for n in range(40)]
        self.lay(self.dir, tree)
        original = self.contents()
        self.hand_over_outer()
        started = time.monotonic()
        r = self.walk()
        self.assertEqual(r.status, 0)
        whole = time.monotonic() - started
        u = self.walk(program=harness.WALK_UNDO_PROGRAM)
        self.assertEqual(u.status, 0)
        self.assertEqual(self.contents(), original)

        # Twelve tries at least, at moments spread over a whole walk's time,
        # and on until four were killed before their end: under load a walk
        # may run slower or faster than the one timed, and a fixed number of
        # tries then kills too few by chance. Later tries kill earlier.
        killed = attempt = 0
        while attempt < 12 or killed <= 3:
            self.assertLess(attempt, 48, f"only {killed} of the walks tried were killed before their end")
            program = harness.WALK_UNDO_PROGRAM if attempt % 3 == 2 else harness.WALK_PROGRAM
            moment = whole * ((attempt % 12) + 1) / 12 / (1 + attempt // 12)
            attempt += 1
            with self.subTest(attempt=attempt):
                self.hand_over_outer()
                proc = subprocess.Popen(self.command(program), cwd=self.dir, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
                proc.stdin.write(b"\n\n")
                proc.stdin.close()
                time.sleep(moment)
                if proc.poll() is None:
                    os.killpg(proc.pid, signal.SIGKILL)
                    killed += 1
                proc.wait()
                time.sleep(0.2)  # the group's last processes end
                self.assertEqual(self.contents(), original, "after the kill")
                again = self.walk()
                self.assertIn(again.status, (0,), again.stdout[-300:])
                self.assertEqual(self.contents(), original, "after the walk that followed")
        self.assertGreater(killed, 3, "enough walks were killed before their end")
        u = self.walk(program=harness.WALK_UNDO_PROGRAM)
        self.assertEqual(u.status, 0)
        self.assertEqual(self.contents(), original)


class WalkOnTerminal(WalkCase):
    def test_one_progress_line_rewritten_in_place(self):
        """On a terminal the walk shows one line, rewritten with a carriage
        return as the files go by and blanked where a shorter line follows
        a longer; it ends once, before the table."""
        if harness.WINE:
            self.skipTest("the pseudo-terminal is a Linux one; under Wine the output is a pipe")
        self.lay(self.dir, {b"a-long-folder-name": [(b"%d.mid" % n, head(b"A", b"S%d" % n)) for n in range(3)],
                            b"b": [(b"%d.mid" % n, head(b"B", b"S%d" % n)) for n in range(2)]})
        r = self.run_on_terminal(program=harness.WALK_PROGRAM, read_log=False)
        self.assertEqual(r.status, 0)
        shown = r.stdout.decode("utf-8")
        after_prompt = shown[shown.index("ничего не меняя)\r\n") + len("ничего не меняя)\r\n"):]
        progress = after_prompt[:after_prompt.index("Итоги по папкам:")]
        self.assertTrue(progress.startswith("\r") and progress.endswith("\r\n"), repr(progress))
        self.assertEqual(progress.count("\n"), 1, repr(progress))
        pieces = progress[1:-2].split("\r")
        self.assertEqual(pieces[-1].rstrip(" "), "Папка 2 из 2, файлов 2: b")
        self.assertIn("Папка 1 из 2, файлов 3: a-long-folder-name", pieces)
        for before, after in zip(pieces, pieces[1:]):
            self.assertGreaterEqual(len(after), len(before.rstrip(" ")), "a shorter line blanks the longer one")
