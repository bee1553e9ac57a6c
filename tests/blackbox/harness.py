"""Runs the built program in a fresh folder and checks what it leaves.

Every case gives a folder, a standard input and the exact bytes expected on
standard output and in the log, the exit status and the folder afterwards.
The program runs through an exec prefix (empty, or wine, or valgrind), so
that the same cases check every build of it.
"""
import contextlib
import os
import pty
import re
import shutil
import subprocess
import tempfile
import time
import tty
import unittest

PROGRAM = None          # path of the program under test
HOLD_PROGRAM = None     # path of the helper that holds a file open (same platform)
NATIVE_PROGRAM = None   # with WINE: the Linux program, to compare the two
FAULT_PROGRAM = None    # the program built with counted fault points (native)
UNDO_PROGRAM = None     # melotrim-undo of the same build as the program
PREVIEW_PROGRAM = None  # melotrim-preview of the same build as the program
UNDO_FAULT_PROGRAM = None  # melotrim-undo with counted fault points (native)
FINISH_PROGRAM = None   # melotrim-finish of the same build as the program
FINISH_FAULT_PROGRAM = None  # melotrim-finish with counted fault points (native)
WALK_PROGRAM = None     # melotrim-all of the same build, beside the programs it starts
WALK_UNDO_PROGRAM = None  # melotrim-all-undo of the same build
EXEC_PREFIX = []        # words before it on the command line
WORK_ROOT = None        # where the case folders are made: a real disk, not tmpfs
WINE = False            # the program is the Windows build, run under Wine
RUN_AS = None           # uid that the programs run as (Wine as root: see WINE_DIFFERENCES)
TIMEOUT = 120

# Where the Windows program under Wine differs from Windows itself, for a
# reason of Wine's own. Each case that meets one of these says so by name.
WINE_DIFFERENCES = {
    "root": "Wine running as root ignores the read-only attribute (it maps it to the Unix write bits, which "
            "bind no root): when the tests run as root, every Wine program runs as the user nobody, with a "
            "prefix of its own, from a folder in the system's temporary space that nobody can reach, and the "
            "case folders are handed to that user.",
    "closed stdin": "Wine turns a closed descriptor 0 into a handle whose ReadFile fails with error 1 "
                    "(ERROR_INVALID_FUNCTION) instead of no handle at all: the report names code 001.",
    "names": "Wine keeps names on the disk in UTF-8 and shows them to the program in the ANSI code page, "
             "1251 here, as the Linux program does; unlike the Linux program, it gives a name that code page "
             "1251 cannot hold a best-fit stand-in where one exists, as Windows does.",
    "console keys": "Wine's console gives no interrupted read for Ctrl+C or Ctrl+Break (Windows 8 and later "
                    "leave ERROR_OPERATION_ABORTED, which the program reads again after), and answers Ctrl+Z at "
                    "the start of a line with CR LF where Windows gives the byte 0x1A: the interrupted read is "
                    "tested with a fault point, and by hand on Windows (README).",
    "read-only mount": "A log on a read-only mount fails with 5 (Access denied) under Wine; Windows gives "
                       "error 19, a write-protected medium, which the report shows as code 150.",
    "links": "Wine shows a Unix symbolic link as the file it points to (a plain file, attributes 0x20) and a "
             "dangling one not at all, where Windows lists a link as a reparse point with its tag: the Windows "
             "program's verdict on links is unit-tested as a pure function, and the link cases run natively.",
    "special files": "Wine opens a Unix FIFO or device node that stands under a file's name to find out what "
                     "it is (Windows folders hold no such entries): the cases that check no such entry is "
                     "opened run natively only.",
    "name length": "Wine keeps names as UTF-8 on a Linux filesystem, so its names are limited to 255 UTF-8 "
                   "bytes (a long Cyrillic name fails earlier than on NTFS, which counts 255 UTF-16 units), "
                   "and its paths by Linux's limit rather than MAX_PATH alone.",
}

LOG_NAME = "_mid_rename_log.txt"
CRLF = b"\r\n"

# Code page 1251 as Windows maps it: 0x98, which the code page leaves
# undefined (and Python's codec refuses), is U+0098.
CP1251_CHARS = [chr(b) if b < 0x80 else ("\u0098" if b == 0x98 else bytes([b]).decode("cp1251"))
                for b in range(256)]
CP1251_BYTES = {c: b for b, c in enumerate(CP1251_CHARS)}


def to_disk(name):
    """The UTF-8 disk name of a code page 1251 name (bytes)."""
    return "".join(CP1251_CHARS[b] for b in name).encode("utf-8")


def to_program(disk):
    """The code page 1251 name that the program sees for a disk name (bytes):
    '?' for each character the code page lacks (two beyond U+FFFF) and for
    each byte that is not UTF-8."""
    out = bytearray()
    for c in disk.decode("utf-8", "surrogateescape"):
        if c in CP1251_BYTES:
            out.append(CP1251_BYTES[c])
        else:
            out += b"??" if ord(c) > 0xFFFF else b"?"
    return bytes(out)


def con(text):
    """A console text: code page 866 bytes."""
    return text.encode("cp866")


def console_name(name):
    """A name (code page 1251 bytes) as a companion's console shows it: the
    code page 866 bytes of its characters, '?' where 866 lacks one."""
    return "".join(CP1251_CHARS[b] for b in name).encode("cp866", "replace")


def name_from_console(shown):
    """The code page 1251 name that a companion's console shows as `shown`
    (every name of the cases is one code page 866 holds)."""
    return shown.decode("cp866").encode("cp1251")


def log(text):
    """A log text: code page 1251 bytes."""
    return text.encode("cp1251")


BANNER = b"".join(con(line) + CRLF for line in [
    ">>> Melotrim <<<",
    "Программа переименовывания MIDI-файлов, достатых из дисков Karaoke.",
    "Версия 0.2",
    "Должна быть запущена из папки с *.mid файлами!",
    "Автор: команда Melotrim",
    "e-mail: melotrim@example.org",
    "WWW: https://melotrim.example.org/",
    "",
    "Для начала процесса нажмите any key :)",
])
LOG_HEADER = log("Melotrim 0.2 log") + CRLF
LOG_SECOND_PASS = log("обработка имеющихся файлов...") + CRLF

# Outcomes, one line each: (console line tail, log line tail).
QUEUED = (con("Добавлен в очередь"), log("добавлен в очередь"))
QUEUE_NOT_FOUND = (con(" Файл не найден"), log(" Файл не найден"))
QUEUE_FAILED = (con("Ошибка переименовывания") + b"\xff!", log("ошибка обработки!"))
QUEUE_NONE = (con("Файлы не найдены!"), log("Исходные файлы не найдены!"))
NOT_FOUND = (con("файл не найден"), log("файл не найден"))
NO_NAME = (con("ошибка получения имени!"), log("ошибка получения имени!"))
RENAME_NONE = (con("Файлы не найдены!"), log("файлv не найденv!"))


def RENAMED(target):
    return (con("успешно переименован."), log('переименован в "') + target + b'"')


def RENAME_FAILED(target):
    return (con("не может быть переименован!"), log('не может быть переименован в "') + target + b'"!')


REPORT_RE = re.compile(
    rb"An unhandled exception occurred at \$([0-9A-F]{8}) :\r\n"
    rb"(EInOutError|Exception) : ([^\r\n]*)\r\n"
    rb"  \$([0-9A-F]{8})\r\n\r\n\Z")


def split_report(stdout):
    """(text before the report, the report's match or None)."""
    m = re.search(rb"An unhandled exception occurred at .*\Z", stdout, re.S)
    if not m:
        return stdout, None
    return stdout[:m.start()], REPORT_RE.match(m.group(0))

MESSAGES = {2: "File not found", 3: "Invalid filename", 4: "Too many open files", 5: "Access denied",
            6: "Invalid file handle", 101: "Disk Full"}


def head(s=None, t=None, size=2048, filler=b"."):
    """File content whose first bytes hold an S tag and a T tag (bytes)."""
    body = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk"
    if s is not None:
        body += b"<S:" + s + b">"
    if t is not None:
        body += b"<T:" + t + b">"
    return (body + filler * size)[:size] if size >= len(body) else body[:size]


class Result:
    def __init__(self, stdout, status, log_bytes, names):
        self.stdout = stdout
        self.status = status
        self.log = log_bytes
        self.names = names


class Case(unittest.TestCase):
    """A test with a fresh folder of its own, removed afterwards."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="case-", dir=WORK_ROOT)

    def tearDown(self):
        for root, dirs, files in os.walk(self.dir):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.dir, ignore_errors=True)

    # ---- the folder ----
    # Tests name entries by the bytes the program sees: code page 1251 names,
    # which the disk holds in their UTF-8 form, on Linux as under Wine.
    @staticmethod
    def disk_name(name):
        return to_disk(name if isinstance(name, bytes) else name.encode())

    @staticmethod
    def program_name(disk):
        return to_program(disk)

    def path(self, name):
        return os.path.join(self.dir.encode(), self.disk_name(name))

    def make(self, name, content=b""):
        with open(self.path(name), "wb") as f:
            f.write(content)

    def mkdir(self, name):
        os.mkdir(self.path(name))

    def listed(self):
        """The folder's entries as the disk names them (a case on a FUSE
        image leaves out the names its daemon makes of its own)."""
        return os.listdir(self.dir.encode())

    def names(self):
        return sorted(self.program_name(n) for n in self.listed())

    def disk_names(self):
        """The names as the disk holds them (UTF-8, or any bytes)."""
        return sorted(self.listed())

    def make_on_disk(self, disk, content=b""):
        """A file named by its disk name as it stands."""
        with open(os.path.join(self.dir.encode(), disk), "wb") as f:
            f.write(content)

    def clear(self):
        """Removes every entry of the folder (files only are made there)."""
        for name in os.listdir(self.dir.encode()):
            os.remove(os.path.join(self.dir.encode(), name))

    def start(self, stdout=subprocess.PIPE, program=None):
        """Starts the program in the folder with a standard input to write to."""
        self.hand_over()
        return subprocess.Popen(self.command(program), cwd=self.dir, stdin=subprocess.PIPE, stdout=stdout,
                                stderr=subprocess.PIPE)

    @contextlib.contextmanager
    def melotrim_at_first_enter(self):
        """melotrim started in the folder and waiting at its first Enter, its
        log created (or emptied) and held. Afterwards both waits are
        answered; the yielded process then has `out` and `err`."""
        proc = self.start()
        try:
            deadline = time.monotonic() + TIMEOUT
            log_path = self.path(LOG_NAME)
            # Its header stays in the channel's buffer: the file is empty.
            while not (os.path.exists(log_path) and os.path.getsize(log_path) == 0):
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            time.sleep(0.3)
            yield proc
            proc.out, proc.err = proc.communicate(b"\n\n", timeout=TIMEOUT)
        finally:
            proc.kill()
            proc.wait()

    def fault_plan(self, n, persistent):
        """The environment of a fault build's run whose Nth fault point fails
        (and, when `persistent`, every later one), and the file that gets
        the first failure's code; removed first, so that it exists only if
        a fault point failed."""
        record = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".fault")
        if os.path.exists(record):
            os.remove(record)
        env = dict(os.environ, MELOTRIM_FAULT="%d%s" % (n, "+" if persistent else ""), MELOTRIM_FAULT_RECORD=record)
        return env, record

    def counted_faults(self, persistent, limit, prepare, run, check):
        """The counted-fault loop of a fault build: its Nth checked operation
        fails (once, or from N on when `persistent`), for N = 1, 2, ...
        until a run meets no Nth fault point. For each N, `prepare()` lays
        the folder, `run(env)` runs the fault build with the plan's
        environment and gives its result, and `check(result, faulted,
        record)` checks what it left, inside a subtest for N (`faulted`: a
        fault point failed, its code in the file `record`). Returns how
        many faults were injected."""
        n = 0
        while True:
            n += 1
            self.assertLess(n, limit, "the runs never complete")
            prepare()
            env, record = self.fault_plan(n, persistent)
            result = run(env)
            faulted = os.path.exists(record)
            with self.subTest(n=n, persistent=persistent):
                check(result, faulted, record)
            if not faulted:
                return n - 1

    def run_killed_after(self, seconds, program=None):
        """Starts the program with both Enters typed ahead and kills it
        (SIGKILL) after `seconds` unless it has ended. Returns its exit
        status (negative for the signal) and whether it was killed."""
        proc = self.start(stdout=subprocess.DEVNULL, program=program)
        proc.stdin.write(b"\n\n")
        proc.stdin.flush()
        time.sleep(seconds)
        killed = proc.poll() is None
        if killed:
            proc.kill()
        proc.wait()
        proc.stdin.close()
        proc.stderr.close()
        return proc.returncode, killed

    @contextlib.contextmanager
    def held(self, name):
        """Another running program holds the file open, exclusively."""
        self.hand_over()
        proc = subprocess.Popen(EXEC_PREFIX + [HOLD_PROGRAM, name], cwd=self.dir, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
        try:
            self.assertEqual(proc.stdout.readline().strip(), b"held")
            yield
        finally:
            proc.stdin.close()
            proc.wait(timeout=TIMEOUT)

    def content(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    # ---- running ----
    def command(self, program=None):
        return EXEC_PREFIX + [program or PROGRAM]

    def hand_over(self):
        """Gives the folder to the user the programs run as, if not us."""
        if RUN_AS is None:
            return
        for root, dirs, files in os.walk(self.dir):
            for entry in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(entry, RUN_AS, RUN_AS)

    def run_program(self, stdin=b"\n\n", stdout=None, program=None, read_log=True, **kwargs):
        """Runs the program in the folder; stdout is captured unless given.
        The result holds the log's bytes, unless `read_log` is false (a log
        too large to read)."""
        options = dict(cwd=self.dir, timeout=TIMEOUT)
        options.update(kwargs)
        if isinstance(stdin, bytes):
            options["input"] = stdin
        else:
            options["stdin"] = stdin
        options["stdout"] = subprocess.PIPE if stdout is None else stdout
        self.hand_over()
        done = subprocess.run(self.command(program), stderr=subprocess.PIPE, **options)
        self.assertEqual(done.stderr, b"", "the program writes nothing on standard error")
        log_path = self.path(LOG_NAME)
        log_bytes = None
        if read_log and os.path.isfile(log_path):
            with open(log_path, "rb") as f:
                log_bytes = f.read()
        return Result(done.stdout, done.returncode, log_bytes, self.names())

    def run_on_terminal(self, **kwargs):
        """Runs the program (run_program's arguments) with a pseudo-terminal
        as its standard output, raw (the bytes as the program writes them,
        no LF to CR LF on the way); the result's stdout is what the terminal
        got."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        try:
            r = self.run_program(stdout=slave, **kwargs)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO: the program's side is closed
                    break
                if not chunk:
                    break
                shown += chunk
            r.stdout = shown
            return r
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)

    # ---- expectations ----
    def assertLines(self, actual, expected, what):
        """`actual` holds exactly the lines of `expected`, in the listing's
        order, which the platform decides: each line names its entry."""
        lines = actual.split(CRLF)
        self.assertEqual(lines[-1], b"", f"{what} ends with a line end")
        self.assertEqual(sorted(lines[:-1]), sorted(expected), what)

    def assertRun(self, result, queue, rename, status=0):
        """A whole run: `queue` and `rename` list (name, outcome) for each
        entry of the two passes, in any order."""
        self.assertEqual(result.status, status)
        out, lg = result.stdout, result.log
        self.assertTrue(out.startswith(BANNER), out[:200])
        self.assertIsNotNone(lg, "the log exists")
        self.assertTrue(lg.startswith(LOG_HEADER), lg[:100])
        out, lg = out[len(BANNER):], lg[len(LOG_HEADER):]
        split = lg.index(LOG_SECOND_PASS)
        lg_queue, lg_rename = lg[:split], lg[split + len(LOG_SECOND_PASS):]
        q_lines = self.pass_lines(queue, QUEUE_NONE)
        r_lines = self.pass_lines(rename, RENAME_NONE)
        out_lines = out.split(CRLF)
        self.assertEqual(len(out_lines), len(q_lines) + len(r_lines) + 1, out)
        cut = sum(len(line) + 2 for line in out_lines[:len(q_lines)])
        self.assertLines(out[:cut], [c for c, _ in q_lines], "queueing pass on the console")
        self.assertLines(out[cut:], [c for c, _ in r_lines], "renaming pass on the console")
        self.assertLines(lg_queue, [g for _, g in q_lines], "queueing pass in the log")
        self.assertLines(lg_rename, [g for _, g in r_lines], "renaming pass in the log")

    @staticmethod
    def pass_lines(entries, none):
        if not entries:
            return [none]
        return [(name + b": " + c, name + b": " + g) for name, (c, g) in entries]

    def assertFailure(self, result, code, console_before, log_before):
        """A run that a failure ended: the console holds `console_before`
        then the report; the log holds `log_before` exactly."""
        self.assertEqual(result.status, 217)
        self.assertTrue(result.stdout.startswith(console_before), result.stdout)
        report = result.stdout[len(console_before):]
        m = REPORT_RE.match(report)
        self.assertIsNotNone(m, report)
        self.assertEqual(m.group(1), m.group(4), "the same address in lines 1 and 3")
        if code in MESSAGES:
            self.assertEqual((m.group(2), m.group(3)), (b"EInOutError", MESSAGES[code].encode()))
        else:
            self.assertEqual((m.group(2), m.group(3)), (b"Exception", b"Unknown Run-Time error : %03d" % code))
        self.assertEqual(result.log, log_before)


class NestedCase(Case):
    """A case whose folder is "work" inside a folder of its own: the parent
    and sibling folders can hold files that a hostile name points at, and
    the test can show that nothing there changed."""

    def setUp(self):
        self.outer = tempfile.mkdtemp(prefix="case-", dir=WORK_ROOT)
        self.reset()

    def tearDown(self):
        shutil.rmtree(self.outer, ignore_errors=True)

    def reset(self):
        """An empty outer folder holding an empty case folder."""
        shutil.rmtree(self.outer, ignore_errors=True)
        os.mkdir(self.outer)
        os.chmod(self.outer, 0o755)
        self.dir = os.path.join(self.outer, "work")
        os.mkdir(self.dir)

    def files_under_outer(self, case_folder=True, skip=()):
        """Every file under the outer folder, with its bytes, by its path from
        there; without the case folder's files unless `case_folder`, and
        without the names in `skip`."""
        files = {}
        for root, dirs, names in os.walk(self.outer.encode()):
            if not case_folder:
                dirs[:] = [d for d in dirs if os.path.join(root, d) != self.dir.encode()]
            for name in names:
                if name not in skip:
                    with open(os.path.join(root, name), "rb") as f:
                        files[os.path.relpath(os.path.join(root, name), self.outer.encode())] = f.read()
        return files

    def hand_over_outer(self):
        """Gives the outer folder and all in it to the user the programs run
        as, if not us: only the program itself keeps off the files there."""
        if RUN_AS is None:
            return
        for root, dirs, names in os.walk(self.outer):
            for entry in [root] + [os.path.join(root, n) for n in dirs + names]:
                os.chown(entry, RUN_AS, RUN_AS)
