"""The folder's edge: folders from archives and shared disks hold links and
names that forge lines; a log that is a link must never be written
through, and a target Windows refuses is refused here too. (Entries that
are no plain file: test_special_entries.py; folders without the usual ways
of renaming: test_stand_in_ways.py.)"""
import os
import stat

import harness
from harness import BANNER, CRLF, LOG_NAME, QUEUED, RENAME_FAILED, RENAMED, Case, NestedCase, con, head, split_report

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

