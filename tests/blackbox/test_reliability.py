"""Nothing is lost: whatever happens to a run (a full disk, a failed
operation, a kill, a second copy, any bytes in any name), every file ends
under one of its names with its content unchanged, the log holds every byte
written to it before the end, and a later run finishes the job."""
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import (BANNER, CRLF, LOG_HEADER, LOG_NAME, LOG_SECOND_PASS, QUEUED, QUEUE_FAILED, QUEUE_NOT_FOUND,
                     RENAMED, Case, head, split_report)

LOG = LOG_NAME.encode()
FIGURES = {}  # what the suite measured, printed at its end


class Library:
    """A folder's files: their contents, which are all different, and the
    names each may bear."""

    def __init__(self, case, tagged, untagged=0, short=0, clashes=0):
        self.case = case
        self.files = {}    # content -> (original name, target name or None)
        for i in range(tagged):
            self.add(b"song %03d.mid" % i, head(b"Artist %d" % i, b"Title %d" % i))
        for i in range(untagged):
            self.add(b"plain %03d.mid" % i, head() + b"%d" % i)
        for i in range(short):
            self.add(b"short %03d.mid" % i, head(b"Short", b"%d" % i, size=500), named=False)
        for i in range(clashes):
            for side in (b"a", b"b"):
                self.add(b"clash %d%s.mid" % (i, side), head(b"Clash", b"%d" % i) + side)

    def add(self, name, content, named=True):
        target = None
        if named and (b"<S:" in content or b"<T:" in content):
            s = re.search(rb"<S:([^>]*)>", content)
            t = re.search(rb"<T:([^>]*)>", content)
            target = (s.group(1) if s else b"") + b" - " + (t.group(1) if t else b"") + b".mid"
        self.files[content] = (name, target)

    def make(self):
        for content, (name, _) in self.files.items():
            self.case.make(name, content)

    def names_of(self, content):
        name, target = self.files[content]
        names = {name, name + b"._mlt_"}
        if target:
            names |= {target, target + b"._mlt_"}
        return names

    def check_nothing_lost(self):
        """Every file is there once, under one of its names, unchanged."""
        seen = set()
        for name in self.case.names():
            if name == LOG:
                continue
            content = self.case.content(name)
            self.case.assertIn(content, self.files, f"{name!r} holds no file's content")
            self.case.assertNotIn(content, seen, f"{name!r}: a file is there twice")
            self.case.assertIn(name, self.names_of(content), "a file under a name not its own")
            seen.add(content)
        self.case.assertEqual(len(seen), len(self.files), "files are missing")

    def check_done(self):
        """After a complete run: every file with a target of its own bears it;
        of files with the same target one bears it, the others stay queued."""
        self.check_nothing_lost()
        names = set(self.case.names())
        by_target = {}
        for content, (name, target) in self.files.items():
            by_target.setdefault(target, []).append(name)
        for target, originals in by_target.items():
            if target is None:
                for name in originals:
                    self.case.assertIn(name + b"._mlt_", names)
                continue
            self.case.assertIn(target, names)
            queued = [n for n in originals if n + b"._mlt_" in names] + ([target] if target + b"._mlt_" in names else [])
            self.case.assertEqual(len(queued), len(originals) - 1, target)


def run_writes(console, log):
    """The writes of a complete run, in the order the program made them, as
    (channel, bytes): the banner, the log header, then for every entry its
    name on the console and in the log, then its outcome on each."""
    writes = [("c", BANNER), ("l", LOG_HEADER)]
    con_lines = console[len(BANNER):].split(CRLF)[:-1]
    log_body = log[len(LOG_HEADER):]
    cut = log_body.index(LOG_SECOND_PASS)
    passes = [log_body[:cut].split(CRLF)[:-1], log_body[cut + len(LOG_SECOND_PASS):].split(CRLF)[:-1]]
    for number, log_lines in enumerate(passes):
        if number == 1:
            writes.append(("l", LOG_SECOND_PASS))
        for log_line in log_lines:
            con_line = con_lines.pop(0)
            if b": " in con_line and con_line.split(b": ")[0] == log_line.split(b": ")[0]:
                name = con_line.split(b": ")[0] + b": "
                writes += [("c", name), ("l", name), ("c", con_line[len(name):] + CRLF),
                           ("l", log_line[len(name):] + CRLF)]
            else:  # no entry: the pass's one line
                writes += [("c", con_line + CRLF), ("l", log_line + CRLF)]
    return writes


def is_cut_of(console, log, writes):
    """True when `console` and `log` are what the writes give up to some
    point, the write at that point perhaps in part: a run that ended there
    lost no byte it had written."""
    done = {"c": b"", "l": b""}
    out = {"c": console, "l": log}
    for channel, data in writes + [(None, b"")]:
        other = "l" if channel == "c" else "c"
        if channel is None:
            return out["c"] == done["c"] and out["l"] == done["l"]
        if (out[other] == done[other] and out[channel].startswith(done[channel])
                and (done[channel] + data).startswith(out[channel])):
            return True
        done[channel] += data
    return False


@unittest.skipIf(harness.WINE, "the fault build and the kills are of the Linux program")
class CountedFaults(Case):
    """The Nth checked operation fails, for N = 1, 2, ... until a run
    completes without reaching N; once, and from N on."""

    def reference(self, library, stdout=None):
        library.make()
        r = self.run_program(program=harness.PROGRAM)
        self.assertEqual(r.status, 0)
        self.clear()
        return r

    def run_faulted(self, env, tty_out):
        if not tty_out:
            return self.run_program(program=harness.FAULT_PROGRAM, env=env)
        # A terminal: the device flag is set, and every end of a write is a
        # write-out, so every one of them becomes a fault point. It gets the
        # console's code page 866 text as UTF-8: compared with the reference
        # run's bytes in that form.
        r = self.run_on_terminal(program=harness.FAULT_PROGRAM, env=env)
        r.stdout = r.stdout.decode("utf-8").encode("cp866")
        return r

    def fault_loop(self, persistent, tty_out):
        library = Library(self, tagged=4, untagged=2, short=1, clashes=1)
        ref = self.reference(library)
        writes = run_writes(ref.stdout, ref.log)
        def check(r, faulted, record):
            if r.status == 0:
                self.assertEqual(r.log, ref.log)
                library.check_done()
                if not faulted:
                    self.assertEqual(r.stdout, ref.stdout, "a run with no fault is the reference run")
                else:
                    # The console's last write-out at the end of the process is
                    # not checked: its failure loses the tail, and nothing else.
                    self.assertTrue(ref.stdout.startswith(r.stdout))
                return
            self.assertEqual(r.status, 217)
            with open(record) as f:
                code = int(f.read())
            text, report = split_report(r.stdout)
            log = r.log or b""
            if persistent:
                # The disk stays broken: what had gone out before is there.
                self.assertTrue(ref.stdout.startswith(text))
                self.assertTrue(ref.log.startswith(log))
            else:
                self.assertIsNotNone(report, r.stdout)
                self.assertEqual(report.group(1), report.group(4))
                expected = harness.MESSAGES.get(code, "Unknown Run-Time error : %03d" % code).encode()
                self.assertEqual(report.group(3), expected)
                self.assertTrue(is_cut_of(text, log, writes), (text[-80:], log[-80:]))
            library.check_nothing_lost()
            r = self.run_program(program=harness.PROGRAM)
            self.assertEqual(r.status, 0)
            library.check_done()

        def prepare():
            self.clear()
            library.make()

        injected = self.counted_faults(persistent, 500, prepare, lambda env: self.run_faulted(env, tty_out), check)
        FIGURES.setdefault("fault points injected", 0)
        FIGURES["fault points injected"] += injected
        return injected

    def test_each_operation_failing_once(self):
        self.assertGreater(self.fault_loop(persistent=False, tty_out=False), 5)

    def test_each_operation_failing_for_good(self):
        self.assertGreater(self.fault_loop(persistent=True, tty_out=False), 5)

    def test_each_console_write_failing_on_a_terminal(self):
        self.assertGreater(self.fault_loop(persistent=False, tty_out=True), 30)


class FullDisk(Case):
    """The log on a disk that fills at a given size (a file-size limit)."""

    def test_log_cut_at_every_kind_of_place(self):
        library = Library(self, tagged=8, untagged=3, short=1, clashes=1)
        library.make()
        ref = self.run_program()
        self.assertEqual(ref.status, 0)
        size = len(ref.log)
        self.assertGreater(size, 600)
        self.clear()
        # Inside a block, at its edges, and at the close (the last bytes).
        for limit in [1, 255, 256, 257, 511, 512, size - 1]:
            with self.subTest(limit=limit):
                library.make()

                def limited():
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

                r = self.run_program(preexec_fn=limited)
                text, report = split_report(r.stdout)
                self.assertEqual(r.status, 217)
                self.assertIsNotNone(report, r.stdout[-200:])
                self.assertEqual(report.group(3), b"Disk Full")
                self.assertEqual(r.log, ref.log[:limit], "the log holds every byte up to the limit")
                self.assertTrue(ref.stdout.startswith(text))
                library.check_nothing_lost()
                r = self.run_program()
                self.assertEqual(r.status, 0)
                library.check_done()
                self.clear()


@unittest.skipIf(harness.WINE, "the fault build and the kills are of the Linux program")
class Kills(Case):
    """SIGKILL at random moments of runs over a few hundred files."""

    def test_killed_runs_lose_nothing(self):
        rng = random.Random(20261212)
        library = Library(self, tagged=240, untagged=40, short=20)
        library.make()
        start = time.monotonic()
        probe = self.run_program()  # a whole run, for how long one takes
        whole = time.monotonic() - start
        self.assertEqual(probe.status, 0)
        kills = 0
        previous_log = probe.log
        twin = tempfile.mkdtemp(prefix="twin-", dir=harness.WORK_ROOT)
        # Bounded by the runs tried, not by the clock: on a loaded machine
        # the kills come slower, never fewer. A run that ends before its
        # kill counts as no kill.
        tries = 0
        while kills < 200:
            tries += 1
            self.assertLess(tries, 2000, f"only {kills} of the runs tried were killed before their end")
            # What this run would write to the log if nothing stopped it: the
            # same run in a twin folder with the same files.
            shutil.rmtree(twin)
            os.mkdir(twin)
            for name in self.names():
                if name != LOG:
                    with open(os.path.join(twin.encode(), name), "wb") as f:
                        f.write(self.content(name))
            subprocess.run(self.command(), cwd=twin, input=b"\n\n", stdout=subprocess.DEVNULL, check=True)
            with open(os.path.join(twin, LOG_NAME), "rb") as f:
                whole_log = f.read()

            status, killed = self.run_killed_after(rng.uniform(0, whole))
            kills += killed
            library.check_nothing_lost()
            log = self.content(LOG)
            if status == -signal.SIGKILL and log != previous_log:
                # Before its close, only whole blocks of 256 bytes reach the
                # log: a kill loses at most the 255 bytes held.
                self.assertTrue(whole_log.startswith(log))
                self.assertTrue(len(log) % 256 == 0 or log == whole_log, len(log))
            previous_log = log
        shutil.rmtree(twin)
        self.assertGreaterEqual(kills, 200)
        r = self.run_program()
        self.assertEqual(r.status, 0)
        library.check_done()
        FIGURES["kills survived"] = kills


class SecondCopy(Case):
    def test_a_second_copy_finds_the_log_held(self):
        library = Library(self, tagged=3, untagged=1)
        library.make()
        with self.melotrim_at_first_enter() as first:
            before = self.names()
            second = self.run_program()
            self.assertFailure(second, 5, BANNER, b"")
            self.assertEqual(self.names(), before, "the second copy renames nothing")
        self.assertEqual((first.returncode, first.err), (0, b""))
        self.assertTrue(first.out.startswith(BANNER))
        library.check_done()


class HostileNames(Case):
    def test_names_with_every_byte_a_name_may_hold(self):
        if harness.WINE:
            # A Windows name holds no control byte, none of <>:"/\|?*, and
            # here only bytes that code page 1251 defines; its whole path
            # stays under 260 bytes.
            allowed = [b for b in range(0x20, 0x100) if chr(b) not in '<>:"/\\|?*' and b != 0x98]
            chunks = [bytes(allowed[i:i + 50]) for i in range(0, len(allowed), 50)]
            extra = [b" spaced  name", b"-leading-dash", b"--"]
        else:
            # Every byte but '/' and the control bytes, which the listing
            # shows as '?' and takes for no file (below).
            allowed = [b for b in range(0x20, 0x100) if b != 0x2F]
            chunks = [bytes(allowed[i:i + 64]) for i in range(0, len(allowed), 64)]
            extra = [b" spaced  name", b"-leading-dash", b"--", b"-", b"m" * 245]
        entries = []
        for i, stem in enumerate(chunks + extra):
            name = stem + b".mid"
            self.make(name, head(b"S%d" % i, b"T%d" % i))
            entries.append((name, b"S%d - T%d.mid" % (i, i)))
        kept = []  # names the run leaves as they are
        queue = [(name, QUEUED) for name, _ in entries]
        if not harness.WINE:
            longest = b"n" * 251 + b".mid"  # 255 bytes: its queued name is too long
            self.make(longest, head(b"L", b"L"))
            queue.append((longest, QUEUE_FAILED))
            controls = bytes(range(1, 0x20)) + b".mid"
            self.make(controls, head(b"C", b"C"))
            queue.append((b"?" * 31 + b".mid", QUEUE_NOT_FOUND))
            kept += [longest, controls]
        r = self.run_program()
        rename = [(name + b"._mlt_", RENAMED(target)) for name, target in entries]
        self.assertRun(r, queue=queue, rename=rename)
        self.assertEqual(sorted(self.program_name(n) for n in self.disk_names()),
                         sorted([target for _, target in entries] + [LOG] + [self.program_name(self.disk_name(n))
                                                                             for n in kept]))
        for name in kept:
            self.assertTrue(os.path.exists(self.path(name)), name)


def tearDownModule():
    for name, value in FIGURES.items():
        print(f"figure: {name}: {value}")
