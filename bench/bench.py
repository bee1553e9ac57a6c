"""Times melotrim against the floor (the same job with only the system calls
it needs) and a naive Python script, over folders of realistic files.

  bench.py --build DIR [--work DIR] [--sizes 1000 10000 100000] [--runs 5]

For each size it prints the median wall time of several runs, files per
second, system calls per file (strace -f -c) and peak resident memory
(/usr/bin/time -v), for the program and the floor, and the program's time
over the floor's, pair by pair, so that the machine's noise cancels. For the
largest size it also times melotrim-undo taking a first run over a fresh
folder back (the columns undo s and undo peak KiB).

With --finish it measures melotrim-finish instead, against its own floor
(bench/finish_floor: the finish's job with only the system calls it needs),
over folders where melotrim leaves most files queued (copies of one song,
files without tags), then over collections as users keep them (about 10%
copies of a song, 5% untagged): each timed run of the finish, or of its
floor, comes after an untimed run of melotrim over the same folder, which
queues every file again (from the second pair on, over a named folder,
where the finish takes files the run named back into the queue).

With --preview it measures melotrim-preview instead, against its own floor
(bench/preview_floor: the listing once, the entry kinds, a read-only look at
the first 1024 bytes of every file the run would take up, each opened as
every reader of the programs opens a file, an O_PATH look and its status
before the open through /proc/self/fd; a second look at the head of every
file the run leaves queued, as the finish reads it; the copies compared;
the preview's bytes written; nothing renamed),
over the same realistic folders. Neither changes the folder, so both run
over one folder, pair by pair, with no run between (the folder's listing is
checked unchanged at the end).

With --walk it measures melotrim-all instead, against its own floor
(bench/walk_floor: the tree found with a call per folder, the preview's
floor's look in process in every folder, and the floors of melotrim and
melotrim-finish started as child processes in each folder), over trees of
realistic folders (shelves of discs; --trees 200x500 20x5000: 200 folders of
500 files, 20 of 5,000), each half like make_folder's and half like
make_collection_folder's. The walk and the floor each go over a tree of
their own, made alike; a first run of each, not counted, queues and names
every file, and every later run does the same work again over the named
files (the two trees are checked to hold the same names after it and at the
end). Then pair by pair: median times, the median of the pairs' ratios
(and their least and greatest), files per second, system calls per file
(strace -f -c, children included), and peak resident memory: the walk's
own (VmHWM, read from /proc while the walk waits for its last Enter, all
its work done) and the walk's with its children (the kernel's rusage of
the walk, whose peak covers the children it waited for: the largest of
them all). --memory-trees 400x500 1000x100: trees measured for memory
alone (one run of each over one tree, after a first run of the walk that
names it), to show what the walk's memory grows with.
"""
import argparse
import array
import fcntl
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from make_demo import midi  # noqa: E402

NAIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "naive_rename.py")


def make_folder(folder, count):
    """Realistic files: most tagged (some in Cyrillic), a few untagged, a
    few short, a few pairs with the same tags."""
    os.makedirs(folder)
    for i in range(count):
        kind = i % 100
        if kind < 90:
            artist = ("Исполнитель %d" if i % 3 == 0 else "Artist %d") % i
            content = midi(artist, "Song %d" % i)
        elif kind < 97:
            content = midi()
        elif kind < 98:
            content = midi("Short", "%d" % i, notes=10)
        else:
            content = midi("Same", "Tags %d" % (i // 200))
        with open(os.path.join(folder, "track %06d.mid" % i), "wb") as f:
            f.write(content)


def timed(command, folder):
    with open(os.path.join(folder, "..", "stdout"), "wb") as out:
        start = time.perf_counter()
        subprocess.run(command, cwd=folder, input=b"\n\n", stdout=out, check=True)
        return time.perf_counter() - start


def syscalls(command, folder):
    report = os.path.join(folder, "..", "strace.txt")
    with open(os.path.join(folder, "..", "stdout"), "wb") as out:
        subprocess.run(["strace", "-f", "-c", "-o", report] + command, cwd=folder, input=b"\n\n", stdout=out,
                       check=True)
    with open(report) as f:
        for line in f:
            if line.strip().endswith("total"):
                return int(line.split()[3])
    raise RuntimeError("no total in strace's report")


def peak_kib(command, folder):
    with open(os.path.join(folder, "..", "stdout"), "wb") as out:
        done = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=folder, input=b"\n\n", stdout=out,
                              stderr=subprocess.PIPE, check=True)
    return int(re.search(rb"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000, 100000])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--naive-up-to", type=int, default=10000)
    parser.add_argument("--finish", action="store_true", help="measure melotrim-finish against its floor")
    parser.add_argument("--preview", action="store_true", help="measure melotrim-preview against its floor")
    parser.add_argument("--walk", action="store_true", help="measure melotrim-all against its floor")
    parser.add_argument("--trees", nargs="+", default=["200x500", "20x5000"],
                        help="--walk: FOLDERSxFILES trees timed pair by pair")
    parser.add_argument("--memory-trees", nargs="*", default=["400x500", "1000x100"],
                        help="--walk: FOLDERSxFILES trees measured for memory alone")
    args = parser.parse_args()
    if args.work is not None:
        args.work = os.path.abspath(args.work)  # the runs' folders are their working directories
    if args.finish:
        return finish_main(args)
    if args.preview:
        return preview_main(args)
    if args.walk:
        return walk_main(args)
    program = [os.path.abspath(os.path.join(args.build, "melotrim"))]
    undo = [os.path.abspath(os.path.join(args.build, "melotrim-undo"))]
    floor = [os.path.abspath(os.path.join(args.build, "bench", "floor"))]
    naive = [sys.executable, NAIVE]
    work = tempfile.mkdtemp(prefix="melotrim-bench-", dir=args.work)
    rows = []
    try:
        for count in args.sizes:
            folders = {}
            for who in ["program", "floor", "naive"]:
                if who == "naive" and count > args.naive_up_to:
                    continue
                folders[who] = os.path.join(work, "%d-%s" % (count, who), "files")
                make_folder(folders[who], count)
            # The first run queues and names every file; every later run does
            # the same work again on the named files.
            timed(program, folders["program"])
            timed(floor, folders["floor"])
            pairs = []
            for _ in range(args.runs):
                p = timed(program, folders["program"])
                f = timed(floor, folders["floor"])
                pairs.append((p, f))
            row = {
                "files": count,
                "program s": statistics.median(p for p, _ in pairs),
                "floor s": statistics.median(f for _, f in pairs),
                "ratio": statistics.median(p / f for p, f in pairs),
                "program calls/file": syscalls(program, folders["program"]) / count,
                "floor calls/file": syscalls(floor, folders["floor"]) / count,
                "program peak KiB": peak_kib(program, folders["program"]),
                "floor peak KiB": peak_kib(floor, folders["floor"]),
            }
            if count == max(args.sizes):
                row.update(undo_figures(program, undo, os.path.join(work, "%d-undo" % count, "files"), count, args.runs))
            if "naive" in folders:
                timed(naive, folders["naive"])
                row["naive s"] = statistics.median(timed(naive, folders["naive"]) for _ in range(args.runs))
            rows.append(row)
            for folder in folders.values():
                shutil.rmtree(os.path.dirname(folder))
            print_row(row, header=len(rows) == 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def undo_figures(program, undo, folder, count, runs):
    """The undo of a first run over a fresh folder: its median time and peak
    memory. Each undo gives the folder back, and a run (not timed) names it
    again for the next."""
    make_folder(folder, count)
    times = []
    for _ in range(runs):
        timed(program, folder)
        times.append(timed(undo, folder))
    timed(program, folder)
    peak = peak_kib(undo, folder)
    shutil.rmtree(os.path.dirname(folder))
    return {"undo s": statistics.median(times), "undo peak KiB": peak}


def make_queued_folder(folder, count):
    """A folder where melotrim leaves most files queued: songs in three
    copies each (byte for byte, or from another disc), files without tags,
    and a few files of their own."""
    os.makedirs(folder)
    for i in range(count):
        kind = i % 10
        if kind < 6:
            song = i // 3
            artist = ("Исполнитель %d" if song % 3 == 0 else "Artist %d") % song
            content = midi(artist, "Song %d" % song) + (b"" if i % 2 else b"disc %d" % i)
        elif kind < 9:
            content = midi() + b"%d" % i
        else:
            content = midi("Own", "Song %d" % i)
        with open(os.path.join(folder, "track %06d.mid" % i), "wb") as f:
            f.write(content)


def make_collection_folder(folder, count):
    """A collection as users keep it: most files songs of their own, about
    10% copies of a song (byte for byte, or from another disc) and 5%
    without tags."""
    os.makedirs(folder)
    for i in range(count):
        kind = i % 20
        if kind < 2:
            song = i // 20
            content = midi("Artist %d" % song, "Song %d" % song) + (b"" if kind == 0 else b"disc %d" % i)
        elif kind < 3:
            content = midi() + b"%d" % i
        else:
            artist = ("Исполнитель %d" if i % 3 == 0 else "Artist %d") % i
            content = midi(artist, "Song %d" % i)
        with open(os.path.join(folder, "track %06d.mid" % i), "wb") as f:
            f.write(content)


def queued_count(folder):
    return sum(name.endswith("._mlt_") for name in os.listdir(folder))


def finish_main(args):
    program = [os.path.abspath(os.path.join(args.build, "melotrim"))]
    finish = [os.path.abspath(os.path.join(args.build, "melotrim-finish"))]
    floor = [os.path.abspath(os.path.join(args.build, "bench", "finish_floor"))]
    work = tempfile.mkdtemp(prefix="melotrim-bench-finish-", dir=args.work)
    columns = [("folder", "%10s"), ("files", "%8d"), ("queued", "%8d"), ("finish s", "%9.4f"), ("floor s", "%9.4f"),
               ("ratio", "%6.3f"),
               ("queued/s", "%9.0f"), ("finish calls/file", "%8.2f"), ("floor calls/file", "%8.2f"),
               ("finish peak KiB", "%8d"), ("floor peak KiB", "%8d")]
    print(" | ".join(name for name, _ in columns))
    try:
        for count, kind in [(count, kind) for kind in ("queued", "collection") for count in args.sizes]:
            folders = {who: os.path.join(work, "%d-%s" % (count, who), "files") for who in ("finish", "floor")}
            for folder in folders.values():
                (make_queued_folder if kind == "queued" else make_collection_folder)(folder, count)
            # Both give the same names, so the two folders stay alike; the
            # ratio is of the time per queued file all the same.
            pairs = []
            queued = 0
            for _ in range(args.runs + 1):  # the first pair warms the caches and is not counted
                timed(program, folders["finish"])
                queued = queued_count(folders["finish"])
                f = timed(finish, folders["finish"])
                timed(program, folders["floor"])
                floor_queued = queued_count(folders["floor"])
                g = timed(floor, folders["floor"])
                pairs.append((f, g, queued, floor_queued))
            pairs = pairs[1:]
            row = {"folder": kind, "files": count, "queued": queued,
                   "finish s": statistics.median(p[0] for p in pairs),
                   "floor s": statistics.median(p[1] for p in pairs),
                   "ratio": statistics.median((f / q) / (g / fq) for f, g, q, fq in pairs)}
            row["queued/s"] = queued / row["finish s"]
            timed(program, folders["finish"])
            row["finish calls/file"] = syscalls(finish, folders["finish"]) / queued
            timed(program, folders["floor"])
            row["floor calls/file"] = syscalls(floor, folders["floor"]) / queued
            timed(program, folders["finish"])
            row["finish peak KiB"] = peak_kib(finish, folders["finish"])
            timed(program, folders["floor"])
            row["floor peak KiB"] = peak_kib(floor, folders["floor"])
            print(" | ".join(fmt % row[name] for name, fmt in columns), flush=True)
            for folder in folders.values():
                shutil.rmtree(os.path.dirname(folder))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def folder_state(folder):
    """Every entry's name, size and modification time."""
    return sorted((e.name, e.stat(follow_symlinks=False).st_size, e.stat(follow_symlinks=False).st_mtime_ns)
                  for e in os.scandir(folder))


def preview_main(args):
    preview = [os.path.abspath(os.path.join(args.build, "melotrim-preview"))]
    floor = [os.path.abspath(os.path.join(args.build, "bench", "preview_floor"))]
    work = tempfile.mkdtemp(prefix="melotrim-bench-preview-", dir=args.work)
    columns = [("files", "%8d"), ("preview s", "%10.4f"), ("floor s", "%9.4f"), ("ratio", "%6.3f"),
               ("files/s", "%9.0f"), ("preview calls/file", "%8.2f"), ("floor calls/file", "%8.2f"),
               ("preview peak KiB", "%8d"), ("floor peak KiB", "%8d")]
    print(" | ".join(name for name, _ in columns))
    try:
        for count in args.sizes:
            folder = os.path.join(work, "%d" % count, "files")
            make_folder(folder, count)
            before = folder_state(folder)
            pairs = []
            for _ in range(args.runs + 1):  # the first pair warms the caches and is not counted
                pairs.append((timed(preview, folder), timed(floor, folder)))
            pairs = pairs[1:]
            row = {"files": count,
                   "preview s": statistics.median(p for p, _ in pairs),
                   "floor s": statistics.median(f for _, f in pairs),
                   "ratio": statistics.median(p / f for p, f in pairs),
                   "preview calls/file": syscalls(preview, folder) / count,
                   "floor calls/file": syscalls(floor, folder) / count,
                   "preview peak KiB": peak_kib(preview, folder),
                   "floor peak KiB": peak_kib(floor, folder)}
            row["files/s"] = count / row["preview s"]
            if folder_state(folder) != before:
                raise RuntimeError("the folder changed under the preview or its floor")
            print(" | ".join(fmt % row[name] for name, fmt in columns), flush=True)
            shutil.rmtree(os.path.dirname(folder))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tree_size(text):
    folders, files = text.split("x")
    return int(folders), int(files)


def make_tree(root, folders, files, templates):
    """A collection on shelves: shelves of discs ("Полка NN/Диск NN", ten
    discs a shelf, five when there are fewer than 100 discs), every disc a
    folder of `files` files, half like make_folder's (each second disc),
    half like make_collection_folder's. Each disc is a copy of one folder
    made once for its kind and size (under `templates`)."""
    per_shelf = 10 if folders >= 100 else 5
    for kind, make in (("plain", make_folder), ("collection", make_collection_folder)):
        template = os.path.join(templates, "%s-%d" % (kind, files))
        if not os.path.isdir(template):
            make(template, files)
    os.makedirs(root)
    for i in range(folders):
        shelf = os.path.join(root, "Полка %02d" % (i // per_shelf + 1))
        os.makedirs(shelf, exist_ok=True)
        kind = "plain" if i % 2 == 0 else "collection"
        subprocess.run(["cp", "-a", os.path.join(templates, "%s-%d" % (kind, files)),
                        os.path.join(shelf, "Диск %02d" % (i % per_shelf + 1))], check=True)


def tree_names(root):
    """Every file's path below `root`, but the programs' own logs."""
    return sorted(os.path.relpath(os.path.join(folder, name), root) for folder, _, names in os.walk(root)
                  for name in names if not name.startswith("_mid_"))


def bytes_waiting(fd):
    """The bytes a pipe holds (FIONREAD, asked on its write end)."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count, True)
    return count[0]


def wait_for_enter_wait(process, pid, fd):
    """Returns once the process `pid` (run under `process`) has read every
    byte given on its standard input (the pipe `fd`) and waits in a read of
    it again."""
    while True:
        if process.poll() is not None:
            raise RuntimeError("the walk ended before its last Enter")
        try:
            with open("/proc/%d/syscall" % pid) as f:
                call = f.read().split()
        except OSError:
            call = []
        if bytes_waiting(fd) == 0 and call[:2] == ["0", "0x0"]:  # read(0, ...) on x86-64
            return
        time.sleep(0.005)


def walk_peaks(command, folder):
    """The walk's own peak resident memory in KiB (VmHWM, read while it waits
    for its last Enter, with all its work done), and the peak of the walk and
    its children together: /usr/bin/time's, the rusage of the walk as wait4
    gives it, whose peak covers the children it waited for. (Started from
    this script, the walk's rusage would count the peak of the script's own
    memory it was forked with; /usr/bin/time is small.)"""
    with open(os.path.join(folder, "..", "stdout"), "wb") as out:
        process = subprocess.Popen(["/usr/bin/time", "-v"] + command, cwd=folder, stdin=subprocess.PIPE, stdout=out,
                                   stderr=subprocess.PIPE)
        fd = process.stdin.fileno()
        pid = None
        while pid is None:
            with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
                pids = f.read().split()
            if pids:
                pid = int(pids[0])
            elif process.poll() is not None:
                raise RuntimeError("/usr/bin/time started nothing")
            else:
                time.sleep(0.001)
        wait_for_enter_wait(process, pid, fd)  # the look is shown
        os.write(fd, b"\n")
        wait_for_enter_wait(process, pid, fd)  # every folder done, the table written
        with open("/proc/%d/status" % pid) as f:
            own = int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))
        os.write(fd, b"\n")
        process.stdin.close()
        report = process.stderr.read()
        process.wait()
    status = re.search(rb"Exit status: (\d+)", report)
    if process.returncode != 0 or status is None or int(status.group(1)) != 0:
        raise RuntimeError("%s failed: %s" % (command[0], report.decode(errors="replace")))
    return own, int(re.search(rb"Maximum resident set size \(kbytes\): (\d+)", report).group(1))


def walk_main(args):
    program = [os.path.abspath(os.path.join(args.build, "melotrim-all"))]
    floor = [os.path.abspath(os.path.join(args.build, "bench", "walk_floor"))]
    work = tempfile.mkdtemp(prefix="melotrim-bench-walk-", dir=args.work)
    templates = os.path.join(work, "templates")
    columns = [("tree", "%8s"), ("files", "%7d"), ("walk s", "%8.3f"), ("floor s", "%8.3f"), ("ratio", "%6.3f"),
               ("pair ratios", "%11s"), ("files/s", "%7.0f"), ("walk calls/file", "%6.2f"),
               ("floor calls/file", "%6.2f"), ("walk own KiB", "%7d"), ("floor own KiB", "%7d"), ("walk+children KiB", "%7d"),
               ("floor+children KiB", "%7d")]
    try:
        print(" | ".join(name for name, _ in columns), flush=True)
        for tree in args.trees:
            count, size = tree_size(tree)
            files = count * size
            roots = {who: os.path.join(work, "%s-%s" % (tree, who), "tree") for who in ("walk", "floor")}
            make_tree(roots["walk"], count, size, templates)
            subprocess.run(["cp", "-a", os.path.dirname(roots["walk"]), os.path.dirname(roots["floor"])], check=True)
            pairs = []
            for _ in range(args.runs + 1):  # the first pair names every file and is not counted
                pairs.append((timed(program, roots["walk"]), timed(floor, roots["floor"])))
                if len(pairs) == 1 and tree_names(roots["walk"]) != tree_names(roots["floor"]):
                    raise RuntimeError("the walk and its floor named the files of %s apart" % tree)
            pairs = pairs[1:]
            row = {"tree": tree, "files": files,
                   "walk s": statistics.median(p for p, _ in pairs),
                   "floor s": statistics.median(f for _, f in pairs),
                   "ratio": statistics.median(p / f for p, f in pairs),
                   "pair ratios": "%.2f-%.2f" % (min(p / f for p, f in pairs), max(p / f for p, f in pairs)),
                   "walk calls/file": syscalls(program, roots["walk"]) / files,
                   "floor calls/file": syscalls(floor, roots["floor"]) / files}
            row["files/s"] = files / row["walk s"]
            row["walk own KiB"], row["walk+children KiB"] = walk_peaks(program, roots["walk"])
            row["floor own KiB"], row["floor+children KiB"] = walk_peaks(floor, roots["floor"])
            if tree_names(roots["walk"]) != tree_names(roots["floor"]):
                raise RuntimeError("the walk and its floor left the files of %s apart" % tree)
            print(" | ".join(fmt % row[name] for name, fmt in columns), flush=True)
            for root in roots.values():
                shutil.rmtree(os.path.dirname(root))
        if args.memory_trees:
            memory_columns = [("tree", "%8s"), ("folders", "%7d"), ("files", "%7d"), ("largest", "%7d"),
                              ("walk own KiB", "%7d"), ("walk+children KiB", "%7d"), ("floor own KiB", "%7d"),
                              ("floor+children KiB", "%7d")]
            print()
            print(" | ".join(name for name, _ in memory_columns), flush=True)
        for tree in args.memory_trees:
            count, size = tree_size(tree)
            root = os.path.join(work, "%s-memory" % tree, "tree")
            make_tree(root, count, size, templates)
            row = {"tree": tree, "folders": count, "files": count * size, "largest": size}
            timed(program, root)  # names every file, so that both measure a run over named files
            row["walk own KiB"], row["walk+children KiB"] = walk_peaks(program, root)
            row["floor own KiB"], row["floor+children KiB"] = walk_peaks(floor, root)
            print(" | ".join(fmt % row[name] for name, fmt in memory_columns), flush=True)
            shutil.rmtree(os.path.dirname(root))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def print_row(row, header):
    columns = [("files", "%8d"), ("program s", "%10.4f"), ("floor s", "%9.4f"), ("ratio", "%6.3f"),
               ("files/s", "%9.0f"), ("program calls/file", "%8.2f"), ("floor calls/file", "%8.2f"),
               ("program peak KiB", "%8d"), ("floor peak KiB", "%8d"), ("naive s", "%8.3f"), ("naive/program", "%6.1f"),
               ("undo s", "%8.3f"), ("undo peak KiB", "%8d")]
    row = dict(row)
    row["files/s"] = row["files"] / row["program s"]
    if "naive s" in row:
        row["naive/program"] = row["naive s"] / row["program s"]
    if header:
        print(" | ".join(name for name, _ in columns))
    print(" | ".join((fmt % row[name]) if name in row else "-" for name, fmt in columns), flush=True)


if __name__ == "__main__":
    main()
