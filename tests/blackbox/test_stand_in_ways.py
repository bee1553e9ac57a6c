"""The folder's edge, where the file system has no rename that refuses to
replace: a run or an undo killed at each system call of a rename's stand-in
step leaves what the next start of either program settles, with nothing
lost, no second name and no empty file left; no name longer than the folder
takes is made; and no FIFO or device under a file's name is ever opened."""
import os
import re
import shutil
import stat
import subprocess

import harness
from harness import (LOG_NAME, NOT_FOUND, QUEUE_FAILED, QUEUED, RENAME_FAILED, RENAMED, Case, head,
                     split_report)
from images import MountedCase

STRACE = shutil.which("strace")
RECORD = b"_mid_rename_wip.txt"
UNDO_LOG = "_mid_undo_log.txt"
# The calls of a stand-in step, on which a kill is injected.
STEP_CALLS = ["openat", "write", "close", "link", "unlink", "rename"]
# A user's own empty file, and files the run names or leaves queued.
FILES = {
    b"a.mid": b"",
    b"b.mid": head(b"B", b"b"),
    b"c.mid": head(b"C", b"c"),
    b"d.mid": head() + b"untagged",
}


def strace_missing(case):
    if harness.WINE:
        case.skipTest("strace follows the Linux program")
    if STRACE is None:
        print("\n  skipped: strace is missing", flush=True)
        case.skipTest("strace is missing")


def under_strace(env=None):
    """The environment of a run under strace. LeakSanitizer refuses to run
    a program that is traced (ptrace), so a sanitized build's traced runs go
    without the leak check; its untraced runs keep it."""
    env = dict(os.environ if env is None else env)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def traced_calls(case, command, env):
    """Runs `command` to its end under strace; returns its calls of
    STEP_CALLS as (call, its count among calls of that name so far, line)."""
    trace = os.path.join(case.dir, "..", os.path.basename(case.dir) + ".trace")
    subprocess.run([STRACE, "-qq", "-o", trace, "-e", "trace=" + ",".join(STEP_CALLS)] + command,
                   cwd=case.dir, input=b"\n\n", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=under_strace(env),
                   check=True, timeout=harness.TIMEOUT)
    with open(trace, "rb") as f:
        lines = f.read().splitlines()
    os.remove(trace)
    calls, counts = [], {}
    for line in lines:
        m = re.match(rb"(\w+)\(", line)
        if m and m.group(1).decode() in STEP_CALLS:
            name = m.group(1).decode()
            counts[name] = counts.get(name, 0) + 1
            calls.append((name, counts[name], line))
    return calls


def steps(calls):
    """The calls of each stand-in step: from the record's creation to its
    deletion."""
    out, current = [], None
    for call in calls:
        if call[0] == "openat" and RECORD in call[2] and b"O_EXCL" in call[2]:
            current = []
        if current is not None:
            current.append(call)
            if call[0] == "unlink" and RECORD in call[2]:
                out.append(current)
                current = None
    return out


def kill_points(case, command, env):
    """Each call of the first step that the run makes, of its first step
    from a queued name, as (call, count)."""
    chosen = []
    all_steps = steps(traced_calls(case, command, env))
    case.assertTrue(all_steps, "the run takes a stand-in way")
    from_queued = [s for s in all_steps if any(c[0] in ("rename", "link") and b"._mlt_\", " in c[2] for c in s)]
    for step in [all_steps[0]] + from_queued[:1]:
        chosen += [(name, count) for name, count, _ in step]
    return sorted(set(chosen), key=chosen.index)


def check_kills(case, env, program, undo_program, reset):
    """For a run and an undo killed at each call of a stand-in step: the
    next start of melotrim, and separately of melotrim-undo, leaves every
    file's content once, no second name, no empty file but the user's own
    (still under one of its names), and no record."""
    def fill():
        reset()
        for name, content in FILES.items():
            case.make(name, content)

    def run(prog):
        return case.run_program(program=prog, env=env)

    for killed, before in [(program, []), (undo_program, [program])]:
        fill()
        for prog in before:
            run(prog)
        points = kill_points(case, [killed], env)
        for call, count in points:
            for next_program in (program, undo_program):
                with case.subTest(killed=os.path.basename(killed), call=call, count=count,
                                  next=os.path.basename(next_program)):
                    fill()
                    for prog in before:
                        run(prog)
                    case.hand_over()
                    done = subprocess.run([STRACE, "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                           f"inject={call}:signal=SIGKILL:when={count}", killed], cwd=case.dir,
                                          input=b"\n\n", stdout=subprocess.DEVNULL, env=under_strace(env),
                                          timeout=harness.TIMEOUT)
                    case.assertNotEqual(done.returncode, 0, "the kill came")
                    r = run(next_program)
                    case.assertEqual(r.status, 0, r.stdout[-300:])
                    check_folder(case)


def check_folder(case):
    files = {}
    for disk in case.listed():
        st = os.lstat(os.path.join(case.dir.encode(), disk))
        if stat.S_ISDIR(st.st_mode) or disk in (LOG_NAME.encode(), UNDO_LOG.encode()):
            continue  # lost+found; the logs, which a killed run leaves empty
        case.assertEqual(st.st_nlink, 1, f"{disk!r} has no second name")
        files[disk] = case.content(case.program_name(disk))
    case.assertNotIn(RECORD, files, "no record is left")
    contents = sorted(files.values())
    case.assertEqual(contents, sorted(FILES.values()), f"every content once: {sorted(files)}")
    empty = [k for k, v in files.items() if v == b""]
    case.assertEqual(len(empty), 1, f"only the user's own empty file: {empty}")
    case.assertIn(empty[0], (b"a.mid", b"a.mid._mlt_"))


class KilledInAStandInStep(Case):
    """The test build's switch forces either stand-in way on this folder."""

    def test_each_call_of_either_way(self):
        strace_missing(self)
        if not harness.FAULT_PROGRAM or not harness.UNDO_FAULT_PROGRAM:
            self.skipTest("the switch is in the native test build")
        for way in ("1", "link"):
            with self.subTest(way=way):
                env = dict(os.environ, MELOTRIM_NO_RENAME_WAYS=way)
                check_kills(self, env, harness.FAULT_PROGRAM, harness.UNDO_FAULT_PROGRAM, self.clear)


class KilledOnExfat(MountedCase):
    """exfat-fuse: the reservation way."""

    KIND = "exfat-fuse"

    def test_each_call_of_the_way(self):
        strace_missing(self)
        check_kills(self, dict(os.environ), harness.PROGRAM, harness.UNDO_PROGRAM, self.clear)


class KilledOnNtfs(MountedCase):
    """ntfs-3g: hard links, no no-replace rename: the link way."""

    KIND = "ntfs-3g"

    def test_each_call_of_the_way(self):
        strace_missing(self)
        check_kills(self, dict(os.environ), harness.PROGRAM, harness.UNDO_PROGRAM, self.clear)


def check_long_names(case, run, limit):
    """A queued name and a target one byte longer than `limit`: refused as
    the system refuses them, the files left where they were."""
    original = b"q" * (limit - 9) + b".mid"  # queued, limit + 1 bytes
    s = b"s" * (limit - 7)                   # the target "s... - y.mid", limit + 1 bytes
    case.make(original, head(b"A", b"a"))
    case.make("t.mid", head(s, b"y"))
    r = run()
    case.assertRun(r, queue=[(original, QUEUE_FAILED), (b"t.mid", QUEUED)],
                   rename=[(b"t.mid._mlt_", RENAME_FAILED(s + b" - y.mid"))])
    names = [n for n in r.names if n != b"lost+found"]
    case.assertEqual(names, sorted([LOG_NAME.encode(), original, b"t.mid._mlt_"]))


class NamesLongerThanTheFolderTakes(Case):
    """With the test build's switch lowering the folder's limit below what
    the disk takes, a name one byte too long is refused in every way."""

    def test_queued_name_and_target_one_byte_too_long(self):
        if harness.WINE or not harness.FAULT_PROGRAM:
            self.skipTest("the switch is in the native test build")
        for way in ("", "link", "1"):
            with self.subTest(way=way):
                env = dict(os.environ, MELOTRIM_NAME_MAX="200", MELOTRIM_NO_RENAME_WAYS=way)
                check_long_names(self, lambda: self.run_program(program=harness.FAULT_PROGRAM, env=env), 200)
                self.clear()


class NamesLongerThanExt4TakesThroughFuse(MountedCase):
    """ext4 through fuse2fs takes a 256-byte name and breaks the folder:
    the programs never make one, and e2fsck finds the disk clean."""

    KIND = "fuse2fs"

    def test_queued_name_and_target_of_256_bytes(self):
        check_long_names(self, self.run_program, 255)
        self.unmount()
        fsck = subprocess.run(["e2fsck", "-fn", self.device], capture_output=True)
        self.assertEqual(fsck.returncode, 0, fsck.stdout.decode(errors="replace"))


class SpecialFilesNeverOpened(Case):
    """A FIFO or a device node under either log's name or a queued file's
    name is looked at through an O_PATH descriptor only, never opened, and
    refused as before."""

    def test_fifo_and_device_under_file_names(self):
        if harness.WINE:
            print(f"\n  wine difference 'special files': {harness.WINE_DIFFERENCES['special files']}", flush=True)
        strace_missing(self)
        kinds = ["fifo"] + (["device"] if os.geteuid() == 0 else [])
        rows = [(harness.PROGRAM, LOG_NAME, "refused"), (harness.UNDO_PROGRAM, UNDO_LOG, "refused"),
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
