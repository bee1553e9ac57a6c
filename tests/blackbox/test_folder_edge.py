"""The folder's edge: folders from archives, shared disks and USB sticks hold
links, special files and names that forge lines; a log that is a link must
never be written through, an entry that is no plain file of this folder
never followed or renamed, and on a USB stick without the usual ways of
renaming the run must still name every file and lose none."""
import os
import stat
import sys

import harness
from harness import (BANNER, CRLF, LOG_NAME, NOT_FOUND, QUEUE_NOT_FOUND, QUEUED, RENAME_FAILED,
                     RENAMED, Case, NestedCase, con, head, split_report)
from images import MountedCase

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_demo  # noqa: E402

LOG = LOG_NAME.encode()
UNDO_LOG = b"_mid_undo_log.txt"
UNDO_BANNER_START = con(">>> Melotrim: отмена <<<") + CRLF


def snapshot(folder):
    """Every entry under `folder` (not following links): its kind and bytes,
    or where a link points."""
    out = {}
    for root, dirs, names in os.walk(folder.encode()):
        for name in dirs + names:
            path = os.path.join(root, name)
            st = os.lstat(path)
            key = os.path.relpath(path, folder.encode())
            if stat.S_ISLNK(st.st_mode):
                out[key] = ("link", os.readlink(path))
            elif stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    out[key] = ("file", f.read(), st.st_nlink)
            elif stat.S_ISDIR(st.st_mode):
                out[key] = ("dir",)
            else:
                out[key] = ("special", stat.S_IFMT(st.st_mode))
    return out


class LogThroughASecondName(NestedCase):
    """An existing log that is a link, that has a second hard link or that is
    no regular file: refused as Access denied at the log's creation, before
    anything is renamed, and nothing outside the folder opened or made."""

    def kinds(self):
        kinds = ["hard link"]  # Wine shows the link count
        if not harness.WINE:
            kinds += ["link to a file outside", "dangling link", "fifo"]
        return kinds

    def place(self, kind, log_name):
        target = os.path.join(self.outer, "outside.txt")
        if kind == "link to a file outside":
            os.symlink("../outside.txt", self.path(log_name))
        elif kind == "dangling link":
            os.remove(target)
            os.symlink("../made-outside.txt", self.path(log_name))
        elif kind == "hard link":
            os.link(target, self.path(log_name))
        elif kind == "fifo":
            os.mkfifo(self.path(log_name))

    def test_either_log_through_a_second_name_is_refused(self):
        if harness.WINE:
            print(f"\n  wine difference 'links': {harness.WINE_DIFFERENCES['links']}", flush=True)
        for program, log_name, banner_start in [(harness.PROGRAM, LOG, BANNER),
                                                (harness.UNDO_PROGRAM, UNDO_LOG, UNDO_BANNER_START)]:
            for kind in self.kinds():
                with self.subTest(program=os.path.basename(program), kind=kind):
                    with open(os.path.join(self.outer, "outside.txt"), "wb") as f:
                        f.write(b"echo the user's own start-up file\n")
                    self.make("a.mid", head(b"A", b"$(touch pwned)"))
                    self.make("b.mid._mlt_", head(b"B", b"b"))
                    self.place(kind, log_name)
                    self.hand_over_outer()
                    before = snapshot(self.outer)
                    r = self.run_program(program=program)
                    self.assertEqual(r.status, 217, r.stdout[-300:])
                    text, report = split_report(r.stdout)
                    self.assertTrue(text.startswith(banner_start), text)
                    self.assertIsNotNone(report, r.stdout)
                    self.assertEqual(report.group(3), b"Access denied")
                    self.assertEqual(snapshot(self.outer), before, "nothing changed, made or renamed anywhere")
                    self.reset()


class EntriesThatAreNoPlainFiles(NestedCase):
    """Links, FIFOs and names holding control bytes among the *.mid and
    *._mlt_ entries: each is reported as not found and left as it is, never
    followed, and the run goes on with the files after it."""

    def test_links_fifos_and_control_bytes_are_not_found(self):
        outside = os.path.join(self.outer, "outside.mid")
        with open(outside, "wb") as f:
            f.write(head(b"Out", b"side"))
        self.make("a.mid", head(b"A", b"a"))
        self.make("z.mid._mlt_", head(b"Z", b"z"))
        queue = [(b"a.mid", QUEUED)]
        rename = [(b"a.mid._mlt_", RENAMED(b"A - a.mid")), (b"z.mid._mlt_", RENAMED(b"Z - z.mid"))]
        if not harness.WINE:  # Wine shows a Unix link as the file it points to (WINE_DIFFERENCES 'links')
            os.symlink("../outside.mid", self.path("l.mid"))
            os.symlink("../outside.mid", self.path("q.mid._mlt_"))
            os.symlink("../nowhere", self.path("d.mid._mlt_"))
            os.mkfifo(self.path("p.mid"))
            os.mkfifo(self.path("f.mid._mlt_"))
            # A name that would forge a second, well-formed log line, and one
            # that would reach the terminal as an escape sequence.
            self.make(b"a\r\nb.mid", head(b"X", b"y"))
            self.make(b"esc\x1b]0;owned\x07.mid._mlt_", head(b"E", b"e"))
            queue += [(b"l.mid", QUEUE_NOT_FOUND), (b"p.mid", QUEUE_NOT_FOUND), (b"a??b.mid", QUEUE_NOT_FOUND)]
            rename += [(b"q.mid._mlt_", NOT_FOUND), (b"d.mid._mlt_", NOT_FOUND), (b"f.mid._mlt_", NOT_FOUND),
                       (b"esc?]0;owned?.mid._mlt_", NOT_FOUND)]
        self.hand_over_outer()
        before = snapshot(self.outer)
        r = self.run_program()
        self.assertRun(r, queue=queue, rename=rename)
        for line in r.log.split(CRLF) + r.stdout.split(CRLF):
            self.assertNotIn(b"\r", line)
            self.assertNotIn(b"\x1b", line)
        after = snapshot(self.outer)
        renamed = {b"work/a.mid": b"work/A - a.mid", b"work/z.mid._mlt_": b"work/Z - z.mid"}
        expected = {renamed.get(k, k): v for k, v in before.items() if k != b"work/" + LOG}
        self.assertEqual({k: v for k, v in after.items() if k != b"work/" + LOG}, expected)

        # The undo gives back what the run renamed, and no name the log
        # could have been made to forge.
        r = self.run_program(program=harness.UNDO_PROGRAM)
        self.assertEqual(r.status, 0, r.stdout)
        after_undo = {k: v for k, v in snapshot(self.outer).items() if k not in (b"work/" + LOG, b"work/" + UNDO_LOG)}
        self.assertEqual(after_undo, {k: v for k, v in before.items() if k != b"work/" + LOG})


class TargetsWindowsRefuses(Case):
    """A target holding ':', '*', '|' or a control byte is refused on both
    systems: the file stays queued, so a named folder copies to a Windows
    disk and both programs leave the same folder."""

    def test_refused_targets_stay_queued(self):
        for s, t in [(b"AC:DC", b"Back*In|Black"), (b"a*b|c", b"q"), (b"C:", b"x"), (b"Ctl\x01X", b"B"),
                     (b"Tab\there", b"t"), (b"line", b"break\r\n")]:
            with self.subTest(s=s, t=t):
                self.make("a.mid", head(s, t))
                target = s + b" - " + t + b".mid"
                # In the log, control bytes of the target are '?': no CR LF
                # from a file's tags forges a line.
                shown = bytes(b"?"[0] if 1 <= b <= 0x1F else b for b in target)
                r = self.run_program()
                self.assertRun(r, queue=[(b"a.mid", QUEUED)], rename=[(b"a.mid._mlt_", RENAME_FAILED(shown))])
                self.assertEqual(r.names, [LOG, b"a.mid._mlt_"])
                os.remove(self.path("a.mid._mlt_"))

    def test_names_with_those_bytes_are_still_queued(self):
        if harness.WINE:
            self.skipTest("Windows names hold no ':', '*' or '|'")
        self.make("AC:DC - Back*In|Black.mid", head(b"AC", b"DC"))
        r = self.run_program()
        self.assertRun(r, queue=[(b"AC:DC - Back*In|Black.mid", QUEUED)],
                       rename=[(b"AC:DC - Back*In|Black.mid._mlt_", RENAMED(b"AC - DC.mid"))])


def demo_folder():
    return {name.encode(): content for name, content in make_demo.SAMPLES}


class RenameWithoutTheSystemsWays(Case):
    """The test build's switch takes both of the usual ways of renaming
    without replacing away, as exFAT through FUSE has neither: the run names
    every file through a reservation, and the undo gives the folder back."""

    def test_demo_folder_named_and_given_back(self):
        if harness.WINE or not harness.FAULT_PROGRAM or not harness.UNDO_FAULT_PROGRAM:
            self.skipTest("the switch is in the native test build")
        env = dict(os.environ, MELOTRIM_NO_RENAME_WAYS="1")
        check_round_trip(self, lambda **kw: self.run_program(env=env, **kw),
                         harness.FAULT_PROGRAM, harness.UNDO_FAULT_PROGRAM)


def check_round_trip(case, run, program, undo_program):
    original = demo_folder()
    for name, content in original.items():
        case.make(name, content)
    r = run(program=program)
    case.assertEqual(r.status, 0, r.stdout)
    after = {n: case.content(n) for n in case.names() if n != LOG}
    # Named as the demo promises, every content kept, no reservation left.
    case.assertEqual(sorted(after.values()), sorted(original.values()))
    case.assertIn("Кино - Группа крови.mid".encode("cp1251"), after)
    case.assertIn(b"Queen - Bohemian Rhapsody.mid", after)
    case.assertTrue(any(n.endswith(b"._mlt_") for n in after), "the second Queen file stays queued")
    case.assertNotIn(b"", after.values(), "no empty reservation is left")
    case.assertEqual(r.stdout.count(con("Ошибка переименовывания")), 0)
    r = run(program=undo_program)
    case.assertEqual(r.status, 0, r.stdout)
    back = {n: case.content(n) for n in case.names() if n not in (LOG, UNDO_LOG)}
    case.assertEqual(back, original)


class OnExfatThroughFuse(MountedCase):
    """A USB stick as exfat-fuse mounts it: no no-replace rename (EINVAL), no
    hard links (EPERM)."""

    KIND = "exfat-fuse"

    def test_demo_folder_named_and_given_back(self):
        check_round_trip(self, self.run_program, harness.PROGRAM, harness.UNDO_PROGRAM)
