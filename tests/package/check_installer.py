#!/usr/bin/env python3
"""Checks a Windows Release build's installer as a user gets it
(melotrim-VERSION-windows-MACHINE-installer.exe, made by cpack beside the zip).

  check_installer.py --machine x64|x86 --version 0.2 BUILD SOURCE

Both machines: SHA256SUMS lists it; its name holds no "setup"; its payload,
read with 7-Zip, is the zip's programs, guide and licence and the build's
launcher melotrim-menu.exe, byte for byte; the file itself passes those
checks of check_windows_exe.py that apply to an installer (see
check_installer_file). The launcher is checked as a program of the family
by check_windows_exe.py (check_reproducible.sh).

x64 only, under Wine in a fresh 64-bit prefix (no 32-bit code runs here):
the silent install; every registry value it writes, read back with
`reg query`; each menu entry's command, with %V replaced by a folder whose
name holds blanks, &, %, ^, ! and Cyrillic letters (and by a drive's root, a
name outside the ANSI code page, a path longer than 260 characters), run as
Explorer runs it (tests/helpers/run_command_line.cpp: CreateProcessW, no
command interpreter, Explorer's working directory), does the program's job
in that folder and nothing outside it, while a planted melotrim.exe
(tests/helpers/planted_program.cpp) in the folder and in the working
directory never runs; a file, a missing folder, a drive that is gone and
other command lines get the launcher's message, which waits for Enter, and
nothing is done; the silent uninstall (QuietUninstallString), which returns
at once and finishes from %TEMP%, leaves the prefix's user registry and its
files outside %TEMP% as they were before the install. Then the same with
Wine posing as Windows XP: the menu's entries side by side; installed again
over them on Windows 10, the cascading entries alone; and an uninstall that
leaves a log lying in the program's folder, and the folder.

Prints what it checked; exits 1 with every fault found.
"""
import argparse
import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_windows_exe as pe  # noqa: E402

PROGRAMS = ["melotrim-preview.exe", "melotrim.exe", "melotrim-finish.exe", "melotrim-undo.exe"]
LAUNCHER = "melotrim-menu.exe"
# The walks over a whole collection.
WALKS = ["melotrim-all.exe", "melotrim-all-undo.exe"]
PAYLOAD = sorted(PROGRAMS + WALKS + [LAUNCHER, "readme.txt", "LICENSE.txt"])
# The menu's entries: key, label, program.
ENTRIES = [
    ("1-preview", "Melotrim: посмотреть заранее", "melotrim-preview"),
    ("2-rename", "Melotrim: переименовать", "melotrim"),
    ("3-finish", "Melotrim: доделать", "melotrim-finish"),
    ("4-undo", "Melotrim: отменить", "melotrim-undo"),
    ("5-all", "Melotrim: вся коллекция", "melotrim-all"),
    ("6-all-undo", "Melotrim: отменить во всей коллекции", "melotrim-all-undo"),
]
SHELLS = ["Directory\\shell", "Directory\\Background\\shell", "Drive\\shell"]
CLASSES = "HKEY_CURRENT_USER\\Software\\Classes"
UNINSTALL = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Melotrim"
GUIDE_LINK = "Melotrim — руководство.lnk"
# DLLs of Windows itself, the only ones the installer's stub may import.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "ole32.dll", "shell32.dll",
               "user32.dll", "version.dll", "shlwapi.dll"}
SUBSYSTEM_GUI = 2
# The launcher's messages, as they start (launcher/launcher_texts.h), and
# the line after each.
PRESS_ENTER = "\r\nНажмите Enter, чтобы закрыть окно.\r\n"
NOT_A_FOLDER = "Melotrim: это файл, а не папка, ничего не сделано: "
NO_SUCH_FOLDER = "Melotrim: папка не найдена, ничего не сделано: "
NOT_FULL_PATH = "Melotrim: это не полный путь к папке, ничего не сделано: "
UNKNOWN_PROGRAM = "Melotrim: меню назвало незнакомую программу, ничего не сделано: "
NO_FOLDER = "Melotrim: меню не назвало папку, ничего не сделано."
NO_ARGUMENTS = "Melotrim: эта программа запускается из меню папки"
START_FAILED = "Melotrim: не удалось запустить "
PATH_TOO_LONG = "Melotrim: путь к папке длиннее 258 знаков"
MARK = "planted-program-ran.txt"

faults = []


def fault(text):
    print(f"FAULT: {text}")
    faults.append(text)


# ---- The installer file, on both machines ----

def check_installer_file(path, machine, version):
    """The checks of check_windows_exe.py that apply to an installer made by
    makensis: the machine, the header's magic and oldest Windows, no
    delay-load imports, the version resource (one per language: makensis
    writes each language's table as a resource of that language, in the
    code page of its language file, 1251 for Russian) and the manifest's
    asInvoker and supported systems. Not the console subsystem (it is a
    graphical program), not a zero link time (the stub is Debian's build,
    with its fixed link time: the same bytes from every build, which
    check_reproducible.sh compares), not the list of Windows XP calls (the
    stub imports what NSIS needs, from Windows's own DLLs only), not the
    manifest's machine (makensis writes "*") or its trustInfo's namespace
    (asm.v3; Windows XP, without UAC, reads none)."""
    coff_machine, magic, _, oldest = pe.MACHINES[machine]
    image = pe.Image(path.read_bytes())
    if image.machine != coff_machine or image.magic != magic:
        fault(f"{path.name}: machine {image.machine:#x}, magic {image.magic:#x}: not {machine}")
    if image.subsystem != SUBSYSTEM_GUI:
        fault(f"{path.name}: subsystem {image.subsystem}, not the graphical one")
    for label, got in (("operating system", image.os_version), ("subsystem", image.subsystem_version)):
        if got > oldest:
            fault(f"{path.name}: {label} version {got[0]}.{got[1]}: Windows {oldest[0]}.{oldest[1]} would not load it")
    if image.directory(13)[1]:
        fault(f"{path.name}: delay-load imports")
    dlls = {dll.lower() for dll, _ in pe.imports(image)}
    if not dlls <= SYSTEM_DLLS:
        fault(f"{path.name}: imports from {sorted(dlls - SYSTEM_DLLS)}, which are no DLLs of Windows itself")

    found = pe.resources(image)
    tables = {}
    numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
    wanted_version = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    for data in found.get((pe.RT_VERSION, 1), []):
        (root,) = pe.version_blocks(data)
        key, fixed, _, children = root
        if key != "VS_VERSION_INFO" or struct_version(fixed) != (wanted_version, wanted_version):
            fault(f"{path.name}: a version resource without FILEVERSION and PRODUCTVERSION {version}")
        for block_key, _, _, blocks in children:
            if block_key == "StringFileInfo":
                for table_key, _, _, entries in blocks:
                    tables[table_key.upper()] = {
                        name: value.decode("utf-16-le").split("\0")[0] for name, value, _, _ in entries}
    expected = {"ProductName": "Melotrim", "FileVersion": version, "ProductVersion": version,
                "OriginalFilename": path.name, "InternalName": path.stem}
    for table_key, language in (("040904B0", "English"), ("041904E3", "Russian")):
        strings = tables.get(table_key)
        if strings is None:
            fault(f"{path.name}: no {language} string table {table_key} (found {sorted(tables)})")
            continue
        for name, value in expected.items():
            if strings.get(name) != value:
                fault(f"{path.name}: {table_key} {name} is {strings.get(name)!r}, not {value!r}")
        if strings.get("CompanyName") != pe.COMPANY[language]:
            fault(f"{path.name}: {table_key} CompanyName is {strings.get('CompanyName')!r}")
        for name in ("FileDescription", "LegalCopyright"):
            text = strings.get(name, "")
            if not text.strip() or (language == "Russian") != bool(pe.CYRILLIC.search(text)):
                fault(f"{path.name}: {table_key} {name} {text!r} is not in {language}")

    manifests = found.get((pe.RT_MANIFEST, 1), [])
    if len(manifests) != 1:
        fault(f"{path.name}: {len(manifests)} manifests")
        return
    text = manifests[0].decode("utf-8-sig")
    for tag in re.findall(r"<[^!?][^>]*>", text):
        spaces = re.findall(r'xmlns(?::\w+)?\s*=\s*["\']([^"\']*)', tag)
        if len(spaces) != len(set(spaces)):
            fault(f"{path.name}: manifest: an element declares one namespace twice: {tag}")
    levels = re.findall(r'<requestedExecutionLevel\s+level="(\w+)"', text)
    if levels != ["asInvoker"]:
        fault(f"{path.name}: manifest: requestedExecutionLevel {levels}, not asInvoker (no UAC prompt)")
    for guid, system in pe.SUPPORTED_OS.items():
        if guid not in text.lower():
            fault(f"{path.name}: manifest: no supportedOS for {system}")
    print(f"{path.name}: {machine} NSIS installer, version {version} in English and Russian, manifest asInvoker, "
          f"imports from {', '.join(sorted(dlls))}")


def struct_version(fixed):
    return struct.unpack_from("<II", fixed, 8), struct.unpack_from("<II", fixed, 16)


def check_payload(installer, build, source, machine, version, scratch):
    """The installer carries the zip's files and the launcher, byte for byte;
    the launcher it carries is a program of the family for MACHINE."""
    listing = subprocess.run(["7zz", "l", "-slt", str(installer)], capture_output=True, text=True, check=True).stdout
    names = sorted(re.findall(r"^Path = (.+)$", listing, re.MULTILINE)[1:])  # the first is the archive
    if names != sorted(PAYLOAD + ["uninstall.exe"]):
        fault(f"{installer.name} carries {names}, not {sorted(PAYLOAD)} and uninstall.exe")
    if re.search(r"^Modified = \S", listing, re.MULTILINE):
        fault(f"{installer.name} stores a file's time (SetDateSave off)")
    unpacked = scratch / "payload"
    subprocess.run(["7zz", "x", "-y", f"-o{unpacked}", str(installer), *PAYLOAD], check=True,
                   stdout=subprocess.DEVNULL)
    zips = list(build.glob("melotrim-*-windows-*.zip"))
    with zipfile.ZipFile(zips[0]) as archive:
        for entry in archive.namelist():
            name = entry.split("/", 1)[1]
            if (unpacked / name).read_bytes() != archive.read(entry):
                fault(f"{installer.name}: {name} differs from the zip's")
    launcher = unpacked / LAUNCHER
    built = build / "launcher" / LAUNCHER
    if not launcher.exists() or launcher.stat().st_size >= built.stat().st_size:
        fault(f"{installer.name}: its {LAUNCHER} is not the build's, stripped")
    elif not pe.check(launcher, machine, version, pe.read_allowed(source / "packaging/windows/xp_imports.txt", machine)):
        fault(f"{installer.name}: its {LAUNCHER} fails check_windows_exe.py")
    print(f"{installer.name}: carries {', '.join(PAYLOAD)} (the zip's bytes) and its uninstaller, no file times")
    return unpacked


# ---- Under Wine ----

class Wine:
    def __init__(self, scratch):
        self.prefix = scratch / "prefix"
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all", LANG="ru_RU.UTF-8",
                        LC_ALL="ru_RU.UTF-8",
                        # Wine alone: its menu builder would write Linux desktop
                        # entries for the Start menu's shortcut, outside the prefix.
                        WINEDLLOVERRIDES="winemenubuilder.exe=d")
        self.env.pop("DISPLAY", None)
        self.run_plain(["wineboot", "-i"])
        self.wait()
        users = [p for p in (self.prefix / "drive_c" / "users").iterdir() if p.name != "Public" and p.is_dir()]
        assert len(users) == 1, users
        self.profile = users[0]
        self.install_dir = f"C:\\users\\{self.profile.name}\\AppData\\Local\\Programs\\Melotrim"

    def run_plain(self, words, **options):
        return subprocess.run(words, env=self.env, capture_output=True, timeout=300, **options)

    def run(self, *words, input=b""):
        return self.run_plain(["wine", *words], input=input)

    def wait(self):
        """Until every Windows process of the prefix has ended."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def unix(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        assert drive.upper() == "C", windows_path
        return self.prefix / "drive_c" / rest.strip("\\").replace("\\", "/")

    def registry(self, key):
        """{key: {value name: (type, data)}} of KEY and every key below it;
        the default value is named ""."""
        done = self.run("reg", "query", key, "/s")
        if done.returncode != 0:
            return {}
        tree, current = {}, None
        for line in done.stdout.decode("cp866").replace("\r\n", "\n").split("\n"):
            if line.startswith("HKEY_"):
                current = tree.setdefault(line.strip(), {})
            elif line.startswith("    ") and current is not None:
                match = re.match(r"^    (.*?)    (REG_[A-Z_]+)(?:    (.*))?$", line)
                if match:
                    name = "" if re.fullmatch(r"\(.*\)", match.group(1)) else match.group(1)
                    current[name] = (match.group(2), match.group(3) or "")
        return tree

    def snapshot(self, scratch):
        """The user's registry (an export of HKCU) and the files of drive C:
        outside the Temp folders, with their sizes and contents."""
        export = scratch / "hkcu.reg"
        done = self.run("reg", "export", "HKCU", windows(export), "/y")
        assert done.returncode == 0, done
        registry = export.read_bytes().decode("utf-16").splitlines()
        files = {}
        drive = self.prefix / "drive_c"
        for path in sorted(drive.rglob("*")):
            relative = path.relative_to(drive).as_posix()
            if re.match(r"users/[^/]+/(AppData/Local/)?Temp(/|$)", relative):
                continue
            if path.is_symlink():
                files[relative] = ("link", os.readlink(path))
            elif path.is_dir():
                files[relative] = ("folder",)
            else:
                files[relative] = ("file", hashlib.sha256(path.read_bytes()).hexdigest())
        return registry, files


def windows(path):
    """The Windows path of a Linux path, on Wine's drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def compare_snapshots(label, before, after):
    """Whether the two snapshots are the same; each difference is a fault."""
    (registry_before, files_before), (registry_after, files_after) = before, after
    same = before == after
    if registry_before != registry_after:
        gone = [line for line in registry_before if line not in registry_after]
        new = [line for line in registry_after if line not in registry_before]
        fault(f"{label}: the user's registry differs: gone {gone[:10]}, new {new[:10]}")
    if files_before != files_after:
        changed = sorted(name for name in set(files_before) | set(files_after)
                         if files_before.get(name) != files_after.get(name))
        fault(f"{label}: files of drive C: differ outside %TEMP%: {changed[:10]}")
    return same


def folder_state(folder):
    return sorted((path.relative_to(folder).as_posix(), path.is_dir(),
                   None if path.is_dir() else hashlib.sha256(path.read_bytes()).hexdigest())
                  for path in folder.rglob("*"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machine", choices=["x64", "x86"], required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("source", type=pathlib.Path)
    args = parser.parse_args()
    build, source = args.build.resolve(), args.source.resolve()
    installer = build / f"melotrim-{args.version}-windows-{args.machine}-installer.exe"
    if not installer.exists():
        sys.exit(f"FAILED: the build made no {installer.name}")
    if "setup" in installer.name.lower():
        fault(f"{installer.name}: the name holds \"setup\"")
    digest = hashlib.sha256(installer.read_bytes()).hexdigest()
    if f"{digest}  {installer.name}" not in (build / "SHA256SUMS").read_text().splitlines():
        fault(f"SHA256SUMS does not list {installer.name} with its checksum")
    check_installer_file(installer, args.machine, args.version)
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="melotrim-installer-"))
    try:
        check_payload(installer, build, source, args.machine, args.version, scratch)
        if args.machine == "x64":
            under_wine(installer, source, args.version, scratch)
        else:
            print(f"{installer.name}: not run (no 32-bit code runs here)")
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(scratch / "prefix")),
                       capture_output=True)
        shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        print(f"FAILED: {len(faults)} faults")
        sys.exit(1)
    print("the installer passed every check")


def build_helpers(source, scratch):
    helpers = {}
    for name in ("run_command_line", "planted_program"):
        exe = scratch / f"{name}.exe"
        subprocess.run(["x86_64-w64-mingw32-g++", "-std=c++20", "-O2", "-static", "-o", str(exe),
                        str(source / "tests" / "helpers" / f"{name}.cpp")], check=True)
        helpers[name] = exe
    return helpers


class Session:
    """An installed Melotrim in a Wine prefix, and the folders it is used on."""

    def __init__(self, wine, helpers, scratch, source, version):
        self.wine, self.helpers, self.scratch = wine, helpers, scratch
        self.source, self.version = source, version
        self.cases = scratch / "cases"
        self.cases.mkdir(exist_ok=True)
        self.count = 0

    def command_line(self, working_directory, command, input=b""):
        """Runs COMMAND as Explorer runs a menu entry's: (status, output)."""
        self.count += 1
        file = self.scratch / f"command-{self.count}.txt"
        file.write_text(f"{working_directory}\n{command}\n", encoding="utf-8")
        done = self.wine.run(str(self.helpers["run_command_line"]), windows(file), input=input)
        return done.returncode, done.stdout

    def plant(self, folder):
        for name in PROGRAMS + WALKS:
            shutil.copy(self.helpers["planted_program"], folder / name)

    def demo(self, folder):
        folder.mkdir(parents=True)
        subprocess.run([sys.executable, str(self.source / "scripts" / "make_demo.py"), str(folder)], check=True,
                       stdout=subprocess.DEVNULL)
        self.plant(folder)

    def marks(self):
        return [str(p) for root in (self.cases, self.wine.prefix / "drive_c") for p in root.rglob(MARK)]


STEPS = [  # entry, the keys it is answered with, what its folder must hold afterwards
    ("1-preview", b"\n", None),
    ("2-rename", b"\n\n", ["ABBA - Dancing Queen.mid", "Queen - Bohemian Rhapsody.mid", "_mid_rename_log.txt"]),
    ("3-finish", b"\n\n", ["Queen - Bohemian Rhapsody (2).mid", "06.mid", "_mid_finish_log.txt"]),
    ("4-undo", b"\n\n", ["01.mid", "02.mid", "03.mid", "04.mid", "05.mid", "06.mid", "07.mid", "08.mid"]),
    # The walk in that folder, with the programs planted there beside the
    # songs: it starts the installed ones, never those.
    ("5-all", b"\n\n", ["ABBA - Dancing Queen.mid", "Queen - Bohemian Rhapsody (2).mid", "_mid_walk_log.txt"]),
    ("6-all-undo", b"\n\n", ["01.mid", "02.mid", "03.mid", "04.mid", "05.mid", "06.mid", "07.mid", "08.mid"]),
]


def run_steps(session, label, shell_key, steps, folder, percent_v, working_directory, registry, outside):
    """Runs the menu entries of SHELL_KEY on FOLDER (%V = PERCENT_V) from
    WORKING_DIRECTORY, one after another; checks each did its job there and
    nothing else changed (OUTSIDE: a folder beside it, planted programs)."""
    outside_before = folder_state(outside)
    drive_before = session.wine.snapshot(session.scratch)[1]
    originals = {p.name: p.read_bytes() for p in folder.glob("*.mid")}
    for entry, keys, wanted in steps:
        key = next(k for k in registry if re.search(rf"[.\\]{entry}\\command$", k) and f"\\{shell_key}\\" in k)
        template = registry[key][""][1]
        if template.count("%V") != 1 or not template.startswith(f'"{session.wine.install_dir}\\{LAUNCHER}" '):
            fault(f"{label}: the command {template!r} is not the launcher's with one %V")
            return
        before = folder_state(folder)
        status, output = session.command_line(working_directory, template.replace("%V", percent_v), keys)
        where = f"{label}, {entry} ({key.rsplit(chr(92), 2)[-2]})"
        if PATH_TOO_LONG.encode("cp866") in output:
            # Windows without short names on that volume: the message, and
            # nothing done. (Wine gives every long name a short one.)
            if status != 2 or folder_state(folder) != before:
                fault(f"{where}: the long path's message, yet status {status} or a change")
            print(f"{where}: the long path's message")
            return
        if status != 0:
            fault(f"{where}: status {status}: {output.decode('cp866', 'replace')[-400:]}")
            return
        if wanted is None:
            if folder_state(folder) != before or b'"ABBA - Dancing Queen.mid"' not in output:
                fault(f"{where}: the preview changed the folder or foretold no name")
        else:
            missing = [name for name in wanted if not (folder / name).is_file()]
            if missing:
                fault(f"{where}: missing afterwards: {missing}")
        if entry in ("4-undo", "6-all-undo"):
            back = {p.name: p.read_bytes() for p in folder.glob("*.mid")}
            if back != originals:
                fault(f"{where}: the undo did not give back the folder's files")
        if folder_state(outside) != outside_before:
            fault(f"{where}: a change outside the folder, in {outside}")
        if session.marks():
            fault(f"{where}: a planted program ran: {session.marks()}")
    if session.wine.snapshot(session.scratch)[1] != drive_before:
        fault(f"{label}: the entries changed files of drive C:")
    print(f"{label}: {', '.join(step[0] for step in steps)} did the job in the folder alone; "
          "no planted program ran")


def expected_menu(install_dir, layout):
    """{key: {name: (type, data)}} that the install writes under each shell."""
    tree = {}
    for shell in SHELLS:
        base = f"{CLASSES}\\{shell}"
        if layout == "cascade":
            tree[f"{base}\\Melotrim"] = {"MUIVerb": ("REG_SZ", "Melotrim"), "SubCommands": ("REG_SZ", ""),
                                        "MultiSelectModel": ("REG_SZ", "Single")}
            tree[f"{base}\\Melotrim\\shell"] = {}
        for key, label, program in ENTRIES:
            verb = f"{base}\\Melotrim\\shell\\{key}" if layout == "cascade" else f"{base}\\Melotrim.{key}"
            tree[verb] = {"MUIVerb": ("REG_SZ", label), "MultiSelectModel": ("REG_SZ", "Single")}
            if layout == "flat":
                tree[verb][""] = ("REG_SZ", label)
            tree[f"{verb}\\command"] = {"": ("REG_SZ", f'"{install_dir}\\{LAUNCHER}" {program} "%V"')}
    return tree


def check_install(session, payload, layout):
    """The files, the shortcut and the registry values of an install."""
    wine = session.wine
    folder = wine.unix(wine.install_dir)
    names = sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []
    if names != sorted(PAYLOAD + ["uninstall.exe"]):
        fault(f"installed: {names}")
    for name in PAYLOAD:
        if (folder / name).is_file() and (folder / name).read_bytes() != (payload / name).read_bytes():
            fault(f"installed {name} differs from the installer's")
    link = wine.profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" / GUIDE_LINK
    if not link.is_file() or ("readme.txt".encode("utf-16-le") not in link.read_bytes()
                              and b"readme.txt" not in link.read_bytes()):
        fault(f"no Start menu shortcut {GUIDE_LINK} to the guide")
    registry = {}
    for shell in SHELLS:
        registry.update(wine.registry(f"{CLASSES}\\{shell}"))
    expected = expected_menu(wine.install_dir, layout)
    if registry != expected:
        for key in sorted(set(registry) | set(expected)):
            if registry.get(key) != expected.get(key):
                fault(f"menu ({layout}): {key}: {registry.get(key)} instead of {expected.get(key)}")
    entry = wine.registry(UNINSTALL).get(UNINSTALL, {})
    size = sum((folder / name).stat().st_size for name in names) // 1024
    uninstaller = f"{wine.install_dir}\\uninstall.exe"
    wanted = {
        "DisplayName": ("REG_SZ", "Melotrim"), "DisplayVersion": ("REG_SZ", session.version),
        "Publisher": ("REG_SZ", pe.COMPANY["English"]), "InstallLocation": ("REG_SZ", wine.install_dir),
        "UninstallString": ("REG_SZ", f'"{uninstaller}"'), "QuietUninstallString": ("REG_SZ", f'"{uninstaller}" /S'),
        "DisplayIcon": ("REG_SZ", uninstaller), "NoModify": ("REG_DWORD", "0x1"), "NoRepair": ("REG_DWORD", "0x1"),
    }
    for name, value in wanted.items():
        if entry.get(name) != value:
            fault(f"the list of programs: {name} is {entry.get(name)}, not {value}")
    kind, estimated = entry.get("EstimatedSize", ("", "0"))
    if kind != "REG_DWORD" or not size <= int(estimated, 16) <= 2 * size:
        fault(f"the list of programs: EstimatedSize {estimated} KiB for {size} KiB of files")
    print(f"installed ({layout} menu): {len(names)} files, the guide's shortcut, {len(registry)} menu keys as "
          f"expected, the list of programs' entry with its silent uninstall")
    return registry, entry


def check_refusals(session, folder):
    """The launcher's messages: nothing runs, nothing changes."""
    launcher = f"{session.wine.install_dir}\\{LAUNCHER}"
    lonely = session.cases / "lonely"
    lonely.mkdir()
    shutil.copy(session.wine.unix(launcher), lonely / LAUNCHER)
    path = windows(folder)
    rows = [  # what, working directory, command line, message start, path shown
        ("a file", path, f'"{launcher}" melotrim "{path}\\01.mid"', NOT_A_FOLDER, f"{path}\\01.mid"),
        ("a missing folder", path, f'"{launcher}" melotrim "{path}\\нет такой"', NO_SUCH_FOLDER,
         f"{path}\\нет такой"),
        ("a drive that is gone", path, f'"{launcher}" melotrim "Q:\\Караоке"', NO_SUCH_FOLDER, "Q:\\Караоке"),
        ("a relative path", path, f'"{launcher}" melotrim "Караоке"', NOT_FULL_PATH, "Караоке"),
        ("a program not of the four", path, f'"{launcher}" cmd "{path}"', UNKNOWN_PROGRAM, "cmd"),
        ("no folder", path, f'"{launcher}" melotrim', NO_FOLDER, ""),
        ("nothing but the launcher", path, f'"{launcher}"', NO_ARGUMENTS, ""),
        ("no program beside the launcher, a planted one in the folder", path,
         f'"{windows(lonely)}\\{LAUNCHER}" melotrim "{path}"', START_FAILED, f"{windows(lonely)}\\melotrim.exe"),
    ]
    before = folder_state(session.cases)
    for what, directory, command, message, shown in rows:
        status, output = session.command_line(directory, command, b"\n")
        text = output.decode("cp866", "replace")
        if (status != 2 or not text.startswith(message) or shown.encode("cp866") not in output
                or not text.endswith(PRESS_ENTER)):
            fault(f"launcher, {what}: status {status}, printed {text!r}")
        if folder_state(session.cases) != before or session.marks():
            fault(f"launcher, {what}: something changed or ran")
    print(f"launcher: {len(rows)} paths and command lines it refuses get their message, and nothing runs")

    # The message waits for Enter: the window would close with it.
    command = session.scratch / "wait.txt"
    command.write_text(f'{path}\n"{launcher}" melotrim "{path}\\01.mid"\n', encoding="utf-8")
    running = subprocess.Popen(["wine", str(session.helpers["run_command_line"]), windows(command)],
                               env=session.wine.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    lines = [running.stdout.readline(), running.stdout.readline()]
    time.sleep(2)
    waiting = running.poll() is None
    running.stdin.write(b"\n")
    running.stdin.close()
    status = running.wait(timeout=120)
    if not waiting or status != 2 or "Нажмите Enter".encode("cp866") not in lines[1]:
        fault(f"launcher: no wait for Enter after its message ({lines}, status {status})")
    else:
        print("launcher: after its message it waits for Enter")


def uninstall(session, entry):
    """Runs the list of programs' silent uninstall, and waits for the copy
    that it starts from %TEMP%."""
    status, output = session.command_line("C:\\", entry["QuietUninstallString"][1])
    if status != 0:
        fault(f"the silent uninstall ended with {status}: {output!r}")
    session.wine.wait()


def under_wine(installer, source, version, scratch):
    helpers = build_helpers(source, scratch)
    payload = scratch / "payload"
    wine = Wine(scratch)
    session = Session(wine, helpers, scratch, source, version)
    before = wine.snapshot(scratch)
    done = wine.run(str(installer), "/S")
    wine.wait()
    if done.returncode != 0:
        fault(f"the silent install ended with {done.returncode}")
        return
    registry, entry = check_install(session, payload, "cascade")

    # Each shell's entries on hard names, from Explorer's working directory:
    # a folder's parent for a folder, the folder itself for its background.
    parent = session.cases / "Караоке & 100% ^хиты!"
    session.demo(parent / "рядом")  # a folder beside: it must stay as it is
    session.plant(parent)
    # The long path's parent is too long a working directory for Wine's
    # CreateProcessW: there the working directory is the collection's.
    rows = [  # label, shell, folder, %V, working directory
        ("a folder", "Directory\\shell", parent / "Диск 1 & 100% ^хиты! (ёлка)", None, parent),
        ("a folder's background", "Directory\\Background\\shell", parent / "Фон %PATH% & ^!x! Ёж", None, None),
        ("a drive", "Drive\\shell", parent / "Диск & ^ % ! Я", "M:\\", parent),
        ("a name outside the ANSI code page", "Directory\\shell", parent / "歌 Ωδή ✓ & Ñ", None, parent),
        ("a path over 260 characters", "Directory\\shell",
         parent.joinpath(*["Длинное имя папки & ещё ^" + str(i) for i in range(12)]), None, parent),
    ]
    for label, shell, folder, percent_v, directory in rows:
        session.demo(folder)
        if percent_v == "M:\\":
            (wine.prefix / "dosdevices" / "m:").symlink_to(folder)
        run_steps(session, label, shell, STEPS, folder, percent_v or windows(folder), windows(directory or folder),
                  registry, parent / "рядом")
    check_refusals(session, rows[0][2])
    (wine.prefix / "dosdevices" / "m:").unlink()

    uninstall(session, entry)
    if compare_snapshots("the uninstall", before, wine.snapshot(scratch)):
        print("the silent uninstall left the user's registry and drive C: outside %TEMP% as before the install")

    # Windows XP: no cascading menus. And a log that a program wrote in the
    # program's folder stays, with its folder.
    wine.run("winecfg", "-v", "winxp64")
    wine.wait()
    before = wine.snapshot(scratch)
    wine.run(str(installer), "/S")
    wine.wait()
    registry, entry = check_install(session, payload, "flat")
    xp_folder = parent / "XP & %x% ^ !"
    session.demo(xp_folder)
    run_steps(session, "Windows XP, a folder", "Directory\\shell", STEPS[1:2], xp_folder, windows(xp_folder),
              windows(parent), registry, parent / "рядом")
    # Installed again over it on Windows 10: the cascading entries alone,
    # and the uninstall still knows what the first install made.
    wine.run("winecfg", "-v", "win10")
    wine.wait()
    wine.run(str(installer), "/S")
    wine.wait()
    registry, entry = check_install(session, payload, "cascade")
    wine.run("winecfg", "-v", "winxp64")
    wine.wait()
    folder = wine.unix(wine.install_dir)
    (folder / "_mid_rename_log.txt").write_bytes(b"Melotrim 0.2 log\r\n")
    uninstall(session, entry)
    left = sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []
    if left != ["_mid_rename_log.txt"]:
        fault(f"the uninstall with a log in the program's folder left {left}, not the log alone")
    else:
        (folder / "_mid_rename_log.txt").unlink()
        folder.rmdir()
        folder.parent.rmdir()  # Programs, which the install made and the log kept
        if compare_snapshots("the uninstall on Windows XP", before, wine.snapshot(scratch)):
                print("Windows XP, then installed again on Windows 10: the uninstall kept a log in the program's "
                  "folder, and took away everything else")


if __name__ == "__main__":
    main()
