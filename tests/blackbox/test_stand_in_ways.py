"""Where the file system has no rename that refuses to replace (exFAT and
NTFS through FUSE, or the test build's switch taking the ways away): the
run names every file through a stand-in way and the undo gives the folder
back; a run or an undo killed at each system call of a rename's stand-in
step leaves what the next start of either program settles, with nothing
lost, no second name and no empty file left."""
import os
import re
import shutil
import stat
import subprocess
import sys

import harness
from harness import LOG_NAME, Case, con, head
from images import MountedCase

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_demo  # noqa: E402

STRACE = shutil.which("strace")
RECORD = b"_mid_rename_wip.txt"
UNDO_LOG = "_mid_undo_log.txt"
LOG = LOG_NAME.encode()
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
    back = {n: case.content(n) for n in case.names() if n not in (LOG, UNDO_LOG.encode())}
    case.assertEqual(back, original)


class OnExfatThroughFuse(MountedCase):
    """A USB stick as exfat-fuse mounts it: no no-replace rename (EINVAL), no
    hard links (EPERM)."""

    KIND = "exfat-fuse"

    def test_demo_folder_named_and_given_back(self):
        check_round_trip(self, self.run_program, harness.PROGRAM, harness.UNDO_PROGRAM)
