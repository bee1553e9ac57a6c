"""The console's text as a user reads it: on a Linux terminal in UTF-8 (the
same lines as through a pipe, once converted from code page 866), and the
companions' names in code page 866 everywhere, where melotrim writes a
name's code page 1251 bytes as they are."""
import shutil

import harness
from harness import CRLF, Case, con, console_name, head, log

CY = lambda text: text.encode("cp1251")  # noqa: E731
SONG = CY("Кино - Группа крови.mid")
UNTAGGED = CY("Пугачёва.mid")


class ConsoleText(Case):
    def build(self):
        self.make("01.mid", head(CY("Кино"), CY("Группа крови")))
        self.make(UNTAGGED, head() + b"untagged")

    # Each program in the order of use, with what its console says of the
    # folder's Cyrillic names (code page 866 bytes through a pipe).
    STEPS = [
        ("melotrim-preview", b"\n", [b"01.mid: " + con('будет переименован в "') + console_name(SONG) + b'"']),
        ("melotrim", b"\n\n", [UNTAGGED + b": " + con("Добавлен в очередь")]),  # the name's own bytes
        ("melotrim-finish", b"\n\n", [console_name(UNTAGGED) + b"._mlt_: " + con('переименован в "')
                                      + console_name(UNTAGGED) + b'"']),
        ("melotrim-undo", b"\n\n", [console_name(SONG) + b": " + con('переименован обратно в "01.mid._mlt_"'),
                                    console_name(UNTAGGED) + b": " + con("уже возвращён")]),
    ]

    def program(self, name):
        return {"melotrim": harness.PROGRAM, "melotrim-preview": harness.PREVIEW_PROGRAM,
                "melotrim-finish": harness.FINISH_PROGRAM, "melotrim-undo": harness.UNDO_PROGRAM}[name]

    def test_companions_show_names_in_the_consoles_code_page_and_logs_keep_them(self):
        self.build()
        for name, stdin, lines in self.STEPS:
            with self.subTest(program=name):
                r = self.run_program(program=self.program(name), stdin=stdin, read_log=False)
                self.assertEqual(r.status, 0, r.stdout[-300:])
                for line in lines:
                    self.assertIn(CRLF + line + CRLF, r.stdout)
        # The logs keep the names' code page 1251 bytes.
        self.assertIn(UNTAGGED + b"._mlt_: " + log('переименовывается в "') + UNTAGGED + b'"',
                      self.content(b"_mid_finish_log.txt"))
        self.assertIn(SONG + b": " + log('переименован обратно в "01.mid._mlt_"') + CRLF,
                      self.content(b"_mid_undo_log.txt"))

    def test_a_terminal_gets_utf8_and_a_pipe_code_page_866(self):
        if harness.WINE:
            self.skipTest("the Windows programs write code page 866 bytes to any console; Wine's own "
                          "console stands between them and a Linux terminal")
        # Two copies of one folder: one runs through a pipe, one on a terminal.
        self.build()
        twin = self.dir + "-twin"
        shutil.copytree(self.dir, twin)
        try:
            for name, stdin, _ in self.STEPS:
                with self.subTest(program=name):
                    piped = self.run_program(program=self.program(name), stdin=stdin, read_log=False)
                    self.assertEqual(piped.status, 0)
                    here, self.dir = self.dir, twin
                    try:
                        terminal = self.run_on_terminal(program=self.program(name), stdin=stdin, read_log=False)
                        self.assertEqual(terminal.status, 0, terminal.stdout[-300:])
                        shown = terminal.stdout
                    finally:
                        self.dir = here
                    text = shown.decode("utf-8")  # fails on any byte that is not UTF-8
                    self.assertIn("Melotrim", text)
                    self.assertRegex(text, "(Для начала|Для выхода)")
                    # The same lines, in any order (two folders list in their own order).
                    self.assertEqual(sorted(text.encode("cp866").split(CRLF)), sorted(piped.stdout.split(CRLF)))
            self.assertIn("Кино - Группа крови.mid", text)  # the undo's names, readable
        finally:
            shutil.rmtree(twin, ignore_errors=True)
