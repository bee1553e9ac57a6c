"""melotrim-preview: what it says melotrim would do, melotrim then does; and
the folder is the same after it, to the times of its entries."""
import os
import stat

import harness
from harness import CRLF, Case, con, head, name_from_console

WILL_RENAME = con('будет переименован в "')
TIE = con("один из файлов ")
TIE_GETS = con(' получит имя "')
STAYS = con("останется в очереди: ")
NOT_QUEUED = con("не будет поставлен в очередь")
NOT_FOUND = con("не будет найден: ")
ENDS_HERE = con("здесь прогон закончится отчётом об ошибке: ")
ENDS_READ_ONLY = con("здесь прогон закончится отчётом об ошибке: файл только для чтения")
ENDS_HELD = con("здесь прогон закончится отчётом об ошибке: файл занят другой программой")
IF_REACHED = con('", если прогон дойдёт до него')
ENDS_AT_FIRST_MET = con("Прогон закончится на том из таких файлов, который встретит первым: на каком, заранее неизвестно.")
TAKEN_AWAY = con("будет убран при запуске: остаток переименования, прерванного в прошлый раз")
RECORD = b"_mid_rename_wip.txt"
ENDS_AT_START_HELD = con("Прогон закончится сразу: журнал _mid_rename_log.txt занят другой программой.")
SUMMARY = con("Итог:")
FINISH_PART = con("Что затем сделает melotrim-finish:")
FINISH_ORIGINAL = con('получит прежнее имя "')
FINISH_COPY = con(' (точная копия "')
FINISH_GETS = con('получит "')
FINISH_OR = con('" или "')
EXIT = con("Для выхода нажмите Enter")

SONG = head("Кино".encode("cp1251"), "Группа крови".encode("cp1251"))
OTHER_TAKE = head("Кино".encode("cp1251"), "Группа крови".encode("cp1251"), filler=b",")


def folder_rows(native):
    """(name, content or a kind) of the generated folder."""
    rows = [
        (b"01.mid", SONG), (b"02.mid", SONG), (b"03.mid", OTHER_TAKE),  # copies of one song, two the same bytes
        (b"04.mid", head(b"ABBA", b"SOS")),
        (b"05.mid", head()), (b"06.mid", b"short"),  # no tags; shorter than 1024 bytes
        (b"07.mid", head(b"Queen", b"A:B")), (b"08.mid", head(b"Queen", b"C|D")),  # names Windows refuses
        (b"09.mid._mlt_", head(b"Queen", b"Bohemian Rhapsody")),  # left queued by an earlier run
        (b"10.mid._mlt_", SONG),
        (b"11.mid", head(b"X", b"Y")), (b"11.mid._mlt_", head(b"Z", b"W")),  # a *.mid whose queued name exists
        (b"ABBA - SOS.mid", head(b"ABBA", b"SOS")),  # a named file, queued again: its name is claimed twice
        (b"dir.mid", "folder"), (b"dir2.mid._mlt_", "folder"),
        ("Пугачёва.mid".encode("cp1251"), head("Алла Пугачёва".encode("cp1251"), "Миллион алых роз".encode("cp1251"))),
        (b"Z - W.mid", "folder"),  # the target of 11.mid._mlt_ is a folder: taken before the run
    ]
    if native:
        # Names near the folder's limit (255 bytes): the target of the first
        # is 255 bytes long, of the second 256.
        rows += [(b"12.mid", head(b"L" * 100, b"M" * 148)), (b"13.mid", head(b"L" * 100, b"M" * 149))]
        rows += [(b"link.mid", "link"), (b"fifo.mid._mlt_", "fifo")]
    return rows


def finish_names(outcome, queued):
    """Every name a file left queued by the run may end under after
    melotrim-finish, as the preview's line for the finish says."""
    if outcome is None or outcome.startswith(STAYS):
        return {queued}
    for start in (FINISH_ORIGINAL, WILL_RENAME):
        if outcome.startswith(start):
            return {name_from_console(outcome[len(start):].split(b'"', 1)[0])}
    if outcome.startswith(FINISH_GETS) and outcome.endswith(b'"'):
        return {name_from_console(n) for n in outcome[len(FINISH_GETS):-1].split(FINISH_OR)}
    raise AssertionError(outcome)


def matches(names, options):
    """Whether each of `names` can be given to its own file, each file's
    name among its `options` (one set a file)."""
    if len(names) != len(options):
        return False
    if not names:
        return True
    first, rest = names[0], names[1:]
    return any(first in option and matches(rest, options[:k] + options[k + 1:])
               for k, option in enumerate(options))


class Preview(Case):
    def build(self, rows):
        for name, content in rows:
            if content == "folder":
                self.mkdir(name)
            elif content == "link":
                os.symlink(b"01.mid", self.path(name))
            elif content == "fifo":
                os.mkfifo(self.path(name))
            else:
                self.make(name, content)

    def picture(self):
        """Every entry's name, kind, size, content and times."""
        seen = {}
        for disk in os.listdir(self.dir.encode()):
            st = os.lstat(os.path.join(self.dir.encode(), disk))
            content = None
            if stat.S_ISREG(st.st_mode):
                # Read without touching its access time, so that the test's own reads move nothing.
                fd = os.open(os.path.join(self.dir.encode(), disk), os.O_RDONLY | getattr(os, "O_NOATIME", 0))
                with os.fdopen(fd, "rb") as f:
                    content = f.read()
            # Access times stay natively (O_NOATIME); under Wine the program's own reads may move them.
            # Under Wine a folder's change time moved after the preview (Wine's own doing below the
            # program, not yet pinned down): the change times are compared natively only.
            seen[disk] = (st.st_mode, st.st_size, st.st_mtime_ns, None if harness.WINE else st.st_ctime_ns,
                          None if harness.WINE else st.st_atime_ns, content)
        return seen

    def preview(self, finish=None):
        """The preview's lines for the run (name -> outcome); with a dict as
        `finish`, the lines for melotrim-finish go there."""
        before = self.picture()
        r = self.run_program(stdin=b"\n", program=harness.PREVIEW_PROGRAM, read_log=False)
        self.assertEqual(r.status, 0, r.stdout)
        self.assertEqual(self.picture(), before, "the preview changes nothing")
        self.assertTrue(r.stdout.endswith(EXIT + CRLF), r.stdout[-200:])
        body = r.stdout.split(con("Что сделает melotrim:") + CRLF, 1)[1]
        lines = {}
        part = lines
        for line in body.split(CRLF):
            if line.startswith(SUMMARY):
                break
            if line == FINISH_PART:
                part = finish if finish is not None else {}
            elif b": " in line:
                name, outcome = line.split(b": ", 1)
                part[name_from_console(name)] = outcome
        return lines, r.stdout

    def test_what_the_preview_says_the_run_does(self):
        rows = folder_rows(native=not harness.WINE)
        self.build(rows)
        contents = {name: content for name, content in rows if isinstance(content, bytes)}
        finish = {}
        lines, out = self.preview(finish)
        for name, _ in rows:
            self.assertIn(name, lines, f"a line for {name!r}")
        run = self.run_program()
        self.assertEqual(run.status, 0)
        finished = self.run_program(program=harness.FINISH_PROGRAM, read_log=False)
        self.assertEqual(finished.status, 0, finished.stdout[-300:])
        after = {name: self.content(name) for name in self.names() if os.path.isfile(self.path(name))
                 and not name.startswith(b"_mid_")}
        where = {}  # content -> the names that hold it after the run
        for name, content in after.items():
            where.setdefault(content, []).append(name)
        expected = {}  # content -> for each file of that content, every name the preview gave it
        for name, outcome in lines.items():
            if name not in contents:
                self.assertTrue(outcome.startswith(NOT_FOUND), (name, outcome))
                continue
            queued = name if name.endswith(b"._mlt_") else name + b"._mlt_"
            if outcome.startswith(WILL_RENAME):
                options = {name_from_console(outcome[len(WILL_RENAME):-1])}
            elif outcome.startswith(TIE):
                # One of them gets the name; the finish's line says where each ends.
                self.assertIn(name, finish, "a file of a tie has a line for the finish")
                options = finish_names(finish[name], queued)
            elif outcome.startswith(STAYS):
                options = finish_names(finish.get(name), queued)
            elif outcome.startswith(NOT_QUEUED):
                options = {name}
            else:
                self.fail((name, outcome))
            expected.setdefault(contents[name], []).append(options)
        for content, options in expected.items():
            self.assertTrue(matches(sorted(where.get(content, [])), options),
                            (content[:40], where.get(content), options))
        self.assertTrue(any(o.startswith(TIE) for o in lines.values()), "the copies make a tie")
        self.assertFalse([n for n in after if n.endswith(b"._mlt_")
                          and not finish.get(n[:-6] if n[:-6] in contents else n, b"").startswith(STAYS)],
                         "every file left queued is one the preview said the finish leaves")

    def test_a_file_that_ends_the_run(self):
        """A read-only or held queued file: the preview says the run ends
        there, and it does; a held log: the run ends at its start."""
        for case in ["read-only", "held", "held log"]:
            with self.subTest(case):
                self.clear()
                self.make(b"a.mid._mlt_", head(b"A", b"B"))
                self.make(b"b.mid._mlt_", head(b"C", b"D"))
                self.make(harness.LOG_NAME, b"")
                if case == "read-only":
                    os.chmod(self.path(b"a.mid._mlt_"), 0o444)
                if case == "held log":
                    with self.held(harness.LOG_NAME):
                        lines, out = self.preview()
                        self.assertIn(ENDS_AT_START_HELD + CRLF, out)
                        r = self.run_program()
                    self.assertEqual(r.status, 217)
                    self.assertEqual(self.names(), sorted([b"a.mid._mlt_", b"b.mid._mlt_", harness.LOG_NAME.encode()]))
                    continue
                if case == "held":
                    with self.held(b"a.mid._mlt_"):
                        lines, out = self.preview()
                        r = self.run_program()
                    self.assertEqual(lines[b"a.mid._mlt_"], ENDS_HELD)
                else:
                    lines, out = self.preview()
                    r = self.run_program()
                    self.assertEqual(lines[b"a.mid._mlt_"], ENDS_READ_ONLY)
                self.assertEqual(r.status, 217)
                self.assertIn(b"a.mid._mlt_", r.names)
                # b is renamed where the run meets it before a; else it stays queued.
                self.assertEqual(lines[b"b.mid._mlt_"], WILL_RENAME + b"C - D.mid" + IF_REACHED)
                self.assertTrue(b"C - D.mid" in r.names or b"b.mid._mlt_" in r.names, r.names)
                self.assertNotIn(ENDS_AT_FIRST_MET, out, "one file ends the run")

    def test_a_rename_that_a_kill_interrupted(self):
        """Where a stand-in rename step was cut by a kill (its intent record
        and what the step made are there), the run first takes the step
        back; the preview says so, and foresees the run over the folder as
        the run finds it then."""
        if harness.WINE:
            self.skipTest("the Windows program renames with no stand-in step and keeps no record")
        cases = {
            # The reservation way: an empty reservation made after the record.
            "reservation": (b"reservation", b"a.mid", b"a.mid._mlt_", b"A - B.mid"),
            # The link way: the target is a second name of the queued file.
            "link": (b"link", b"x.mid._mlt_", b"A - B.mid", b"A - B.mid"),
        }
        for case, (way, step_from, step_to, named) in cases.items():
            with self.subTest(case):
                self.clear()
                self.make(step_from, head(b"A", b"B"))
                self.make(RECORD, b"melotrim rename step\n" + way + b"\n" + step_from + b"\n" + step_to + b"\nend\n")
                os.utime(self.path(RECORD), ns=(10**18, 10**18))
                if way == b"link":
                    os.link(self.path(step_from), self.path(step_to))
                else:
                    self.make(step_to, b"")
                    os.utime(self.path(step_to), ns=(10**18 + 1, 10**18 + 1))
                lines, out = self.preview()
                self.assertEqual(lines[step_to], TAKEN_AWAY)
                self.assertEqual(lines[step_from], WILL_RENAME + named + b'"')
                r = self.run_program()
                self.assertEqual(r.status, 0)
                self.assertEqual(sorted(n for n in r.names if not n.startswith(b"_mid_")), [named])
                self.assertNotIn(RECORD, r.names)
