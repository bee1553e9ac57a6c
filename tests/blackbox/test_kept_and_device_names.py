"""Names no user's file may get or be opened by: the names the programs keep
for their own files (each program opens its log by name, and the open
empties it), and the names Windows may take for a device.

A user's untagged file queued under a kept name goes through melotrim,
melotrim-finish, melotrim-undo and a second round, and its bytes stay under
a name that is none of the programs'. On Windows a listed file whose name
is a device's ("aux.mid._mlt_") is never opened: it is reported as not
found; natively it is an ordinary file and is named."""
import contextlib
import os
import re
import subprocess

import harness
from harness import CRLF, LOG_NAME, con, head, log
from test_finish import FINISH_LOG, FINISH_TAKEN_IN, FinishCase

KEPT = [b"_mid_rename_log.txt", b"_mid_finish_log.txt", b"_mid_undo_log.txt", b"_mid_rename_wip.txt",
        b"_mid_walk_log.txt"]


def is_kept(name):
    """Whether Windows would open one of the programs' own files by `name`:
    its dots and spaces at the end cut, letters compared without case."""
    return name.rstrip(b". ").lower() in KEPT


def quoted_names(stdout):
    return re.findall(rb'"([^"\r\n]*)"', stdout)


class KeptNames(FinishCase):
    # Three folders, so that no two names differ in letter case alone (a
    # case-blind folder holds one of them): each name of the programs, in
    # small and in capital letters, with a dot or a space before the queue
    # suffix, which Windows cuts from the name the finish would give.
    FOLDERS = [
        [b"_mid_undo_log.txt._mlt_", b"_mid_rename_wip.txt ._mlt_", b"_mid_finish_log.txt.._mlt_",
         b"_mid_rename_log.txt._mlt_", b"_mid_walk_log.txt._mlt_"],
        [b"_MID_UNDO_LOG.TXT ._mlt_", b"_MID_RENAME_WIP.TXT._mlt_", b"_Mid_Finish_Log.Txt ._mlt_",
         b"_MID_RENAME_LOG.TXT.._mlt_", b"_MID_WALK_LOG.TXT ._mlt_"],
        [b"_mid_undo_log.txt.._mlt_", b"_Mid_Rename_Wip.txt.._mlt_", b"_MID_FINISH_LOG.TXT._mlt_",
         b"_mid_rename_log.txt ._mlt_", b"_Mid_Walk_Log.txt.._mlt_"],
    ]

    def users_files_are_safe(self, users, when):
        """Every user's file is there with its bytes, under no kept name."""
        held = {}
        for name in self.names():
            content = self.content(name) if os.path.isfile(self.path(name)) else None
            if content in users.values():
                self.assertFalse(is_kept(name), f"{when}: a user's file is at {name!r}")
                held[content] = name
        self.assertEqual(set(held), set(users.values()), f"{when}: a user's file is lost: {self.names()}")

    def test_the_programs_own_names_are_never_given(self):
        for folder in self.FOLDERS:
            with self.subTest(folder=folder):
                self.make("a.mid", head(b"A", b"B"))
                users = {name: b"user's bytes of %s " % name * 60 for name in folder}  # no tags
                for name, content in users.items():
                    self.make(name, content)

                p = self.run_program(stdin=b"\n", program=harness.PREVIEW_PROGRAM, read_log=False)
                self.assertEqual(p.status, 0, p.stdout[-300:])
                for name in quoted_names(p.stdout):
                    self.assertFalse(is_kept(name), f"the preview gives {name!r}")

                for step, program in [("melotrim", None), ("melotrim-finish", harness.FINISH_PROGRAM),
                                      ("melotrim-undo", harness.UNDO_PROGRAM), ("melotrim", None),
                                      ("melotrim-finish", harness.FINISH_PROGRAM), ("melotrim", None),
                                      ("melotrim-undo", harness.UNDO_PROGRAM)]:
                    r = self.run_program(program=program, read_log=False)
                    self.assertEqual(r.status, 0, f"{step}: {r.stdout[-300:]}")
                    if program == harness.FINISH_PROGRAM:
                        for name in quoted_names(self.content(FINISH_LOG)):
                            self.assertFalse(is_kept(name), f"the finish gives {name!r}")
                    self.users_files_are_safe(users, step)
                self.clear()

    def test_an_edited_log_hands_over_no_kept_name_and_every_bad_line_is_said(self):
        """A finish's log with forged lines: a kept name (where the user's
        own file stands), a path, a control byte. The undo says each and
        touches none; a run's log line with a kept original is refused."""
        self.make("a.mid", head(b"A", b"B"))
        self.make("q.mid", head())
        self.assertEqual(self.run_program().status, 0)
        # The run's log edited before the finish, whose stamp then covers it.
        run_log = self.content(LOG_NAME)
        with open(self.path(LOG_NAME), "ab") as f:
            f.write(b"_mid_rename_wip.txt" + log(": добавлен в очередь") + CRLF)
        run_line = run_log.count(CRLF) + 1
        self.assertEqual(self.run_finish().status, 0)
        self.make("_mid_rename_wip.txt", b"the user's own file")
        self.make("x.mid._mlt_", b"queued x")
        finish_log = self.content(FINISH_LOG)
        self.assertTrue(finish_log.endswith(CRLF))
        first = finish_log.count(CRLF) + 1
        forged = [(b"x.mid._mlt_", b"_mid_rename_wip.txt"), (b"y.mid._mlt_", b"../y.mid"),
                  (b"z\x1b[2J.mid._mlt_", b"z.mid")]
        with open(self.path(FINISH_LOG), "ab") as f:
            for queued, target in forged:
                f.write(queued + log(': переименовывается в "') + target + b'"' + CRLF)

        r = self.run_undo()
        self.assertEqual(r.status, 0, r.stdout[-300:])
        said = [con(FINISH_TAKEN_IN.decode("cp1251"))] + [
            con("Журнал _mid_finish_log.txt, строка %d: недопустимое имя, пропущена" % (first + i))
            for i in range(len(forged))]
        self.assertIn(CRLF.join(said) + CRLF, r.stdout)
        self.assertIn(log("Журнал _mid_finish_log.txt, строка %d: недопустимое имя, пропущена" % first), r.log)
        # The run's line out of its place (after the renaming pass began) is
        # unreadable there, and refused anywhere for its name.
        self.assertIn(con("Строка %d: " % run_line), r.stdout)
        self.assertTrue(r.stdout.endswith(con("пропущено строк 4.") + CRLF), r.stdout[-200:])
        self.assertEqual(self.content("_mid_rename_wip.txt"), b"the user's own file")
        self.assertEqual(self.content("x.mid._mlt_"), b"queued x")
        self.assertEqual(sorted(n for n in self.names() if n.endswith(b".mid") or n.endswith(b"._mlt_")),
                         [b"a.mid", b"q.mid", b"x.mid._mlt_"])

    def test_the_finish_says_what_stands_at_the_runs_log(self):
        cases = [("missing", None, "Журнал _mid_rename_log.txt не найден: сначала запустите Melotrim."),
                 ("a folder", "dir", "Журнал _mid_rename_log.txt - папка, а не файл: ничего не изменено.")]
        for what, content, line in cases:
            with self.subTest(log=what):
                self.make("a.mid._mlt_", b"queued")
                if content == "dir":
                    self.mkdir(LOG_NAME)
                r = self.run_finish()
                self.assertEqual(r.status, 0)
                self.assertIn(CRLF + con(line) + CRLF, r.stdout)
                self.assertEqual(self.content("a.mid._mlt_"), b"queued")
                self.assertFalse(os.path.exists(self.path(FINISH_LOG)))
                if content == "dir":
                    os.rmdir(self.path(LOG_NAME))
                self.clear()


class DeviceNames(FinishCase):
    # Names whose base Windows may take for a device, each with tags of its own.
    DEVICES = [b"con.mid", b"CON.mid._mlt_", b"nul.mid", b"aux.mid._mlt_", b"com1.mid", b"lpt1.mid._mlt_",
               b"con .mid"]

    @contextlib.contextmanager
    def serial_ports_on_a_terminal_we_hold(self):
        """Under Wine: COM1 (through the prefix's Ports key, since Wine makes
        its dosdevices link anew at every start) and AUX (a dosdevices link)
        lead to a pseudo-terminal this test holds, never to the machine's
        own port; so a program that opened one would wait on it, not touch
        hardware."""
        if not harness.WINE:
            yield
            return
        master, slave = os.openpty()
        tty = os.ttyname(slave)
        if harness.RUN_AS is not None:
            os.chown(tty, harness.RUN_AS, harness.RUN_AS)
        key = r"HKLM\Software\Wine\Ports"
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=harness.TIMEOUT)
        subprocess.run(harness.EXEC_PREFIX + ["reg", "add", key, "/v", "COM1", "/d", tty, "/f"], check=True, **quiet)
        aux = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "aux")
        made_aux = not os.path.lexists(aux)
        if made_aux:
            os.symlink(tty, aux)
        try:
            yield
        finally:
            subprocess.run(harness.EXEC_PREFIX + ["reg", "delete", key, "/v", "COM1", "/f"], **quiet)
            if made_aux:
                os.remove(aux)
            os.close(master)
            os.close(slave)

    def test_a_devices_name_is_never_opened_on_windows_and_named_on_linux(self):
        contents = {name: head(b"Dev", b"%d" % i) for i, name in enumerate(self.DEVICES)}
        contents[b"ok.mid"] = head(b"Ok", b"Song")
        for name, content in contents.items():
            self.make(name, content)
        with self.serial_ports_on_a_terminal_we_hold():
            runs = {}
            for step, program in [("preview", harness.PREVIEW_PROGRAM), ("melotrim", None),
                                  ("finish", harness.FINISH_PROGRAM), ("undo", harness.UNDO_PROGRAM)]:
                stdin = b"\n" if step == "preview" else b"\n\n"
                runs[step] = r = self.run_program(program=program, stdin=stdin, read_log=False, timeout=60)
                self.assertEqual(r.status, 0, f"{step}: {r.stdout[-400:]}")
                if step == "melotrim":
                    after_run = self.names()
        if harness.WINE:
            # Every device's name stands for no file: left as it was.
            self.assertIn(b"Ok - Song.mid", after_run)
            for name in self.DEVICES:
                self.assertIn(name, after_run)
            out = runs["melotrim"].stdout
            for name in self.DEVICES:
                if name.endswith(b".mid"):
                    self.assertIn(name + b": " + con(" Файл не найден") + CRLF, out)
                else:
                    self.assertIn(name + b": " + con("файл не найден") + CRLF, out)
                self.assertIn(name + b": " + con("не будет"), runs["preview"].stdout)
        else:
            self.assertEqual(sorted(after_run), sorted([b"Dev - %d.mid" % i for i in range(len(self.DEVICES))]
                                                       + [b"Ok - Song.mid", LOG_NAME.encode()]))
        # The undo gives every name back: nothing was lost either way.
        self.assertEqual({n: self.content(n) for n in self.names() if n in contents}, contents)
