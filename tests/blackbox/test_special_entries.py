"""Entries that are no plain file of this folder: links, FIFOs, devices and
names that hold control bytes, among the *.mid and *._mlt_ entries and
under either log's name. Each is reported as not found (or refused, for a
log), never followed, opened or renamed, and the run goes on with the
files after it."""
import os
import stat
import subprocess

import harness
from harness import (CRLF, LOG_NAME, NOT_FOUND, QUEUE_NOT_FOUND, QUEUED, RENAMED, Case, NestedCase, head,
                     split_report)
from test_folder_edge import LOG, UNDO_LOG, snapshot
from test_stand_in_ways import STRACE, strace_missing, under_strace

UNDO_LOG_NAME = UNDO_LOG.decode()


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


class SpecialFilesNeverOpened(Case):
    """A FIFO or a device node under either log's name or a queued file's
    name is looked at through an O_PATH descriptor only, never opened, and
    refused as before."""

    def test_fifo_and_device_under_file_names(self):
        if harness.WINE:
            print(f"\n  wine difference 'special files': {harness.WINE_DIFFERENCES['special files']}", flush=True)
        strace_missing(self)
        kinds = ["fifo"] + (["device"] if os.geteuid() == 0 else [])
        rows = [(harness.PROGRAM, LOG_NAME, "refused"), (harness.UNDO_PROGRAM, UNDO_LOG_NAME, "refused"),
                (harness.UNDO_PROGRAM, LOG_NAME, "answered"), (harness.PROGRAM, "q.mid._mlt_", "not found")]
        for program, name, outcome in rows:
            for kind in kinds:
                with self.subTest(program=os.path.basename(program), name=name, kind=kind):
                    self.clear()
                    if kind == "fifo":
                        os.mkfifo(self.path(name))
                    else:
                        os.mknod(self.path(name), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
                    self.make("a.mid", head(b"A", b"a"))
                    trace = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".opens")
                    done = subprocess.run([STRACE, "-f", "-qq", "-o", trace, "-e", "trace=open,openat", program],
                                          cwd=self.dir, input=b"\n\n", capture_output=True, env=under_strace(),
                                          timeout=harness.TIMEOUT)
                    with open(trace, "rb") as f:
                        opens = [line for line in f.read().splitlines() if b'"' + name.encode() + b'"' in line]
                    os.remove(trace)
                    # The listing says what a queued name is: it needs no look.
                    self.assertTrue(opens or outcome == "not found", "the name was looked at")
                    for line in opens:
                        self.assertIn(b"O_PATH", line, line)
                    if outcome == "refused":
                        self.assertEqual(done.returncode, 217)
                        self.assertEqual(split_report(done.stdout)[1].group(3), b"Access denied")
                    else:
                        self.assertEqual(done.returncode, 0, done.stdout[-300:])
                    if outcome == "not found":
                        self.assertIn(b"q.mid._mlt_: " + NOT_FOUND[0], done.stdout)
