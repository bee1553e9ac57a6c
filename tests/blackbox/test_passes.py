"""The queueing pass and the renaming pass over real folders."""
import os

import harness
from harness import (BANNER, CRLF, LOG_HEADER, LOG_NAME, LOG_SECOND_PASS, NO_NAME, NOT_FOUND, QUEUE_FAILED,
                     QUEUE_NONE, QUEUE_NOT_FOUND, QUEUED, RENAME_FAILED, RENAMED, Case, head)

LOG = LOG_NAME.encode()


class Road(Case):
    def test_tagged_and_untagged_file(self):
        self.make("a.mid", head(b"Artist", b"Song"))
        self.make("b.mid", head())
        r = self.run_program()
        self.assertRun(r, queue=[(b"a.mid", QUEUED), (b"b.mid", QUEUED)],
                       rename=[(b"a.mid._mlt_", RENAMED(b"Artist - Song.mid")), (b"b.mid._mlt_", NO_NAME)])
        self.assertEqual(r.names, sorted([b"Artist - Song.mid", b"b.mid._mlt_", LOG]))
        self.assertEqual(self.content("Artist - Song.mid"), head(b"Artist", b"Song"), "content unchanged")

    def test_a_named_file_comes_back_to_the_same_name(self):
        self.make("Artist - Song.mid", head(b"Artist", b"Song"))
        r = self.run_program()
        self.assertRun(r, queue=[(b"Artist - Song.mid", QUEUED)],
                       rename=[(b"Artist - Song.mid._mlt_", RENAMED(b"Artist - Song.mid"))])
        self.assertEqual(r.names, [b"Artist - Song.mid", LOG])


class QueueingPass(Case):
    def test_entries_the_pass_meets(self):
        self.mkdir("b.mid")                                # a directory: not found, untouched
        self.make("c.mid", head(b"C", b"c"))
        self.make("c.mid._mlt_", head())                   # left by an earlier run: the queue rename fails
        self.make(".hidden.mid", head(b"H", b"h"))         # hidden files are queued like the others
        self.make("UPPER.MID", head(b"U", b"u"))           # letters match without regard to case
        self.make("d.mid._mlt_", head(b"D", b"d"))         # not this pass's
        self.make("caf\xe9 \x8f\xff.mid".encode("latin-1"), head(b"E", b"e"))  # raw bytes, untranslated
        r = self.run_program()
        odd = "caf\xe9 \x8f\xff.mid".encode("latin-1")
        self.assertRun(r, queue=[(b"b.mid", QUEUE_NOT_FOUND), (b"c.mid", QUEUE_FAILED), (b".hidden.mid", QUEUED),
                                 (b"UPPER.MID", QUEUED), (odd, QUEUED)],
                       rename=[(b"c.mid._mlt_", NO_NAME), (b".hidden.mid._mlt_", RENAMED(b"H - h.mid")),
                               (b"UPPER.MID._mlt_", RENAMED(b"U - u.mid")), (b"d.mid._mlt_", RENAMED(b"D - d.mid")),
                               (odd + b"._mlt_", RENAMED(b"E - e.mid"))])
        self.assertEqual(r.names, sorted([b"b.mid", b"c.mid", b"c.mid._mlt_", b"H - h.mid", b"U - u.mid",
                                          b"D - d.mid", b"E - e.mid", LOG]))
        self.assertEqual(self.content("c.mid"), head(b"C", b"c"))

    def test_thousands_of_files_each_queued_once(self):
        # On ext4 a renamed entry can come back in the same listing under its
        # new name; on a real disk this shows whether each file is met once.
        count = 3000
        for i in range(count):
            self.make("song %04d.mid" % i, b"")
        r = self.run_program()
        self.assertEqual(r.status, 0)
        lines = r.stdout[len(BANNER):].split(CRLF)
        queued = [line for line in lines[:count]]
        self.assertEqual(sorted(queued), sorted(b"song %04d.mid: " % i + QUEUED[0] for i in range(count)))
        renamed = lines[count:-1]
        self.assertEqual(sorted(renamed), sorted(b"song %04d.mid._mlt_: " % i + NO_NAME[0] for i in range(count)))
        self.assertEqual(len(r.names), count + 1)


class RenamingPass(Case):
    def test_heads_that_give_no_name(self):
        self.make("none.mid._mlt_", head())                          # no tags
        self.make("short.mid._mlt_", head(b"A", b"B", size=1023))    # tags, but shorter than 1024 bytes
        self.make("empty.mid._mlt_", b"")
        r = self.run_program()
        self.assertRun(r, queue=[], rename=[(b"none.mid._mlt_", NO_NAME), (b"short.mid._mlt_", NO_NAME),
                                            (b"empty.mid._mlt_", NO_NAME)])
        self.assertEqual(r.names, sorted([b"none.mid._mlt_", b"short.mid._mlt_", b"empty.mid._mlt_", LOG]))

    def test_two_files_with_the_same_target(self):
        self.make("one.mid", head(b"A", b"B") + b"1")
        self.make("two.mid", head(b"A", b"B") + b"2")
        r = self.run_program()
        lines = r.stdout[len(BANNER):].split(CRLF)
        first, second = lines[2].split(b":")[0], lines[3].split(b":")[0]
        self.assertRun(r, queue=[(b"one.mid", QUEUED), (b"two.mid", QUEUED)],
                       rename=[(first, RENAMED(b"A - B.mid")), (second, RENAME_FAILED(b"A - B.mid"))])
        self.assertEqual(r.names, sorted([b"A - B.mid", second, LOG]))
        self.assertEqual(self.content("A - B.mid")[-1:], b"1" if first == b"one.mid._mlt_" else b"2",
                         "the file first listed gets the name; nothing is overwritten")

    def test_target_that_exists_as_a_directory(self):
        self.mkdir("A - B.mid")
        self.make("a.mid._mlt_", head(b"A", b"B"))
        r = self.run_program()
        self.assertRun(r, queue=[(b"A - B.mid", QUEUE_NOT_FOUND)],
                       rename=[(b"a.mid._mlt_", RENAME_FAILED(b"A - B.mid"))])
        self.assertEqual(r.names, sorted([b"A - B.mid", b"a.mid._mlt_", LOG]))

    def test_directory_named_as_a_queued_file(self):
        self.mkdir("x._mlt_")
        r = self.run_program()
        self.assertRun(r, queue=[], rename=[(b"x._mlt_", NOT_FOUND)])
        self.assertEqual(r.names, [LOG, b"x._mlt_"])

    def test_target_names_are_bytes(self):
        cases = [
            (b"\xc0\xf0\xf2\xe8\xf1\xf2", b"\xcf\xe5\xf1\xed\xff", True),  # code page 1251 text, untranslated
            (b" lead", b"trail ", True),                                # spaces kept
            # Windows refuses an asterisk or a bar in a file name, and a colon
            # would make its rename read a drive or a stream of another file:
            # both programs refuse such a target, so that a folder named on
            # Linux copies to a Windows disk.
            (b"a*b|c", b"q", False),
            (b"C:", b"x", False),
        ]
        for s, t, renamed in cases:
            with self.subTest(s=s, t=t):
                self.make("a.mid._mlt_", head(s, t))
                target = s + b" - " + t + b".mid"
                r = self.run_program()
                if renamed:
                    self.assertRun(r, queue=[], rename=[(b"a.mid._mlt_", RENAMED(target))])
                    self.assertEqual(r.names, sorted([target, LOG]))
                    os.remove(self.path(target))
                else:
                    self.assertRun(r, queue=[], rename=[(b"a.mid._mlt_", RENAME_FAILED(target))])
                    self.assertEqual(r.names, [LOG, b"a.mid._mlt_"])
                    os.remove(self.path("a.mid._mlt_"))

    def test_target_names_the_rename_refuses(self):
        long_title = b"t" * 300  # longer than a file name may be
        cases = [
            (b"A", long_title, b"A - " + long_title + b".mid"),
            # A 0x00 byte would cut the name the system sees: the file would get
            # a name other than the one the log reports. The rename refuses it.
            (b"Art\x00ist", b"Song", b"Art\x00ist - Song.mid"),
            (b"\x00", b"", b"\x00 - .mid"),
        ]
        for s, t, target in cases:
            with self.subTest(target=target[:20]):
                self.make("a.mid._mlt_", head(s, t))
                r = self.run_program()
                self.assertRun(r, queue=[], rename=[(b"a.mid._mlt_", RENAME_FAILED(target))])
                self.assertEqual(r.names, [LOG, b"a.mid._mlt_"])
                os.remove(self.path("a.mid._mlt_"))

    def check_open_refused(self):
        r = self.run_program()
        self.assertFailure(r, 5, BANNER + QUEUE_NONE[0] + CRLF + b"x.mid._mlt_: ",
                           LOG_HEADER + QUEUE_NONE[1] + CRLF + LOG_SECOND_PASS + b"x.mid._mlt_: ")
        self.assertEqual(r.names, [LOG, b"x.mid._mlt_"])

    def test_read_only_queued_file_ends_the_run_at_its_open(self):
        self.make("x.mid._mlt_", head(b"A", b"B"))
        os.chmod(self.path("x.mid._mlt_"), 0o444)  # refused also when run as root
        self.check_open_refused()

    def test_queued_file_held_by_another_program_ends_the_run_at_its_open(self):
        self.make("x.mid._mlt_", head(b"A", b"B"))
        with self.held("x.mid._mlt_"):
            self.check_open_refused()
