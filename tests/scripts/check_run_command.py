"""Checks the run command on a terminal.

  check_run_command.py

Runs scripts/run.sh over its demo folder on a pseudo-terminal of its own (so
it needs no terminal and no standard input), answers both waits with Enter,
and checks that the terminal shows the Russian text as readable UTF-8, that
the run went through, and that no installed package was removed (nor luit
installed), and that a failed run ends it with the program's status; then
a companion in a given folder, and a folder that does not exist. The
programs themselves write UTF-8 to a terminal. Exits 1 on the first
failure.
"""
import errno
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BANNER = "Программа переименовывания MIDI-файлов, достатых из дисков Karaoke."
PROMPT = "Для начала процесса нажмите any key :)"
ENTER = b"\r"


class Failed(Exception):
    pass


def on_terminal(argv, answers, seconds, env=None, quiet=300):
    """Runs argv on a new pseudo-terminal (80x24); answers is a list of
    (condition on the text shown so far, bytes to type). Returns the bytes
    shown and the exit status. Fails when argv runs longer than seconds, or
    shows nothing for quiet seconds (a wait whose answer never came)."""
    pid, master = pty.fork()
    if pid == 0:
        if env is not None:
            os.environ.clear()
            os.environ.update(env)
        os.execvp(argv[0], argv)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    shown = b""
    answers = list(answers)
    deadline = time.monotonic() + seconds
    silence = time.monotonic() + quiet
    try:
        while True:
            now = time.monotonic()
            if now >= deadline or now >= silence:
                os.killpg(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                why = f"ran over {seconds} s" if now >= deadline else f"showed nothing for {quiet} s"
                raise Failed(f"{' '.join(argv)} {why}; it showed:\n" + shown.decode("utf-8", "replace"))
            ready, _, _ = select.select([master], [], [], min(deadline, silence) - now)
            if not ready:
                continue
            silence = time.monotonic() + quiet
            try:
                data = os.read(master, 65536)
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                break
            if not data:
                break
            shown += data
            text = shown.decode("utf-8", "replace")
            while answers and answers[0][0](text):
                os.write(master, answers.pop(0)[1])
    finally:
        os.close(master)
    _, status = os.waitpid(pid, 0)
    return shown, os.waitstatus_to_exitcode(status)


def installed_packages():
    listing = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status} ${binary:Package}\n"],
                             check=True, capture_output=True, text=True).stdout
    return {name for status, name in (line.split(" ", 1) for line in listing.splitlines()) if status == "installed"}


def demo_samples():
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    import make_demo  # noqa: E402
    return [name for name, _ in make_demo.SAMPLES]


def check_run_command():
    names = demo_samples()
    before = installed_packages()
    scratch = tempfile.mkdtemp(prefix="melotrim-run-check-")
    try:
        env = dict(os.environ, TMPDIR=scratch)
        answers = [
            (lambda text: PROMPT in text, ENTER),                                # the first wait
            # The second, after every result line is whole: a key typed while
            # the last line shows only its name would be echoed into it.
            (lambda text: text.count("._mlt_: ") == len(names) and text.endswith("\n"), ENTER),
        ]
        shown, status = on_terminal(["bash", os.path.join(ROOT, "scripts", "run.sh")], answers, 1200, env)
        try:
            text = shown.decode("utf-8")
        except UnicodeDecodeError as error:
            raise Failed(f"the terminal got bytes that are not UTF-8 ({error}):\n{shown!r}")
        lines = [line.rstrip("\r") for line in text.split("\n")]
        report = "\n".join(lines)
        if status != 0:
            raise Failed(f"scripts/run.sh ended with status {status}:\n{report}")
        for line in [BANNER, PROMPT, "melotrim: melotrim ended with status 0; its log is in code page 1251: "]:
            if not any(shown_line.startswith(line) for shown_line in lines):
                raise Failed(f"the terminal shows no line {line!r}:\n{report}")
        queued = {line for line in lines if line.endswith(": Добавлен в очередь")}
        if queued != {f"{name}: Добавлен в очередь" for name in names}:
            raise Failed(f"the queueing lines are not one for each demo file:\n{report}")
        results = {line.split("._mlt_: ")[0]: line.split("._mlt_: ")[1] for line in lines if "._mlt_: " in line}
        expected = {"01.mid": "успешно переименован.", "02.mid": "успешно переименован.",
                    "03.mid": "успешно переименован.", "06.mid": "ошибка получения имени!",
                    "07.mid": "ошибка получения имени!", "08.mid": "успешно переименован."}
        same_tags = sorted([results.pop("04.mid", None), results.pop("05.mid", None)], key=str)
        if results != expected or same_tags != ["не может быть переименован!", "успешно переименован."]:
            raise Failed(f"the renaming lines are not the demo folder's:\n{report}")
        folder = next((line.split("melotrim: demo folder ", 1)[1] for line in lines
                       if line.startswith("melotrim: demo folder ")), None)
        if folder is None or not os.path.isfile(os.path.join(folder, "ABBA - Dancing Queen.mid")):
            raise Failed(f"the demo folder holds no renamed file:\n{report}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    after = installed_packages()
    removed = sorted(before - after)
    if removed:
        raise Failed(f"the run command removed installed packages: {' '.join(removed)}")
    if "luit" not in before and "luit" in after:
        raise Failed("the run command installed luit")
    print(f"run command: readable banner and {len(names)} files' lines; no package removed")


def check_failing_run():
    """A run that fails (its log's name is taken by a folder) ends the run
    command with the program's own status."""
    scratch = tempfile.mkdtemp(prefix="melotrim-run-check-")
    try:
        plain, terminal = (os.path.join(scratch, name) for name in ("plain", "terminal"))
        for folder in (plain, terminal):
            os.makedirs(os.path.join(folder, "_mid_rename_log.txt"))
        program = os.path.join(ROOT, "build", "release", "melotrim")  # built by the run above
        expected = subprocess.run([program], cwd=plain, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode
        shown, status = on_terminal(["bash", os.path.join(ROOT, "scripts", "run.sh"), terminal], [], 600, quiet=120)
        text = shown.decode("utf-8", "replace")
        if expected == 0 or status != expected or f"melotrim: melotrim ended with status {expected};" not in text:
            raise Failed(f"a failed run (status {expected} on its own) ended the run command with status {status}:\n{text}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"run command: a failed run's status {expected} passed on")


def check_companion_and_folder():
    """The run command runs a companion in a given folder (the preview, over
    a folder of one Cyrillic-tagged file: its name readable), and stops at
    once, before any build, on a folder that does not exist."""
    scratch = tempfile.mkdtemp(prefix="melotrim-run-check-")
    try:
        folder = os.path.join(scratch, "disc")
        os.mkdir(folder)
        sys.path.insert(0, os.path.join(ROOT, "tests", "blackbox"))
        from harness import head  # noqa: E402
        with open(os.path.join(folder, "01.mid"), "wb") as f:
            f.write(head("Кино".encode("cp1251"), "Группа крови".encode("cp1251")))
        answers = [(lambda text: "Для выхода нажмите Enter" in text, ENTER)]
        shown, status = on_terminal(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--preview", folder],
                                    answers, 600, quiet=120)
        text = shown.decode("utf-8", "replace")
        if status != 0 or '01.mid: будет переименован в "Кино - Группа крови.mid"' not in text:
            raise Failed(f"scripts/run.sh --preview (status {status}) did not show the name to come:\n{text}")
        if os.listdir(folder) != ["01.mid"]:
            raise Failed(f"scripts/run.sh --preview changed the folder: {os.listdir(folder)}")
        missing = os.path.join(scratch, "no such folder")
        done = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run.sh"), missing], capture_output=True,
                              text=True, timeout=30)
        if done.returncode != 1 or done.stderr != f"melotrim: no such folder: {missing}\n" or done.stdout:
            raise Failed(f"scripts/run.sh on a missing folder: status {done.returncode}, said {done.stderr!r}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("run command: the preview in a given folder, readable; a missing folder refused before the build")


def main():
    try:
        check_run_command()
        check_failing_run()
        check_companion_and_folder()
    except Failed as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)


if __name__ == "__main__":
    main()
