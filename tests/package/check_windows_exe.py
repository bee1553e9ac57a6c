#!/usr/bin/env python3
"""Checks a Windows program as Windows XP and later would load it, by reading
the PE file itself: the header (machine, PE32 or PE32+, console subsystem, no
newer system asked for than Windows XP, no link time), every imported
DLL!function against the list of calls Windows XP has, the version resource
(its English and Russian string tables) and the application manifest.

  check_windows_exe.py --machine x86|x64 --version 0.2 --imports xp_imports.txt EXE...

Prints one line per program; exits 1 with every fault found.
"""
import argparse
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

MACHINES = {  # --machine: (COFF machine, optional header magic, manifest architecture, oldest Windows)
    "x86": (0x14C, 0x10B, "x86", (5, 1)),  # Windows XP
    "x64": (0x8664, 0x20B, "amd64", (5, 2)),  # Windows XP Professional x64 Edition
}
# The Windows versions an allowed call may have come with, per build: a call
# of the list that came with the first 64-bit Windows is no call 32-bit
# Windows XP has.
ALLOWED_SINCE = {"x86": {"NT4", "2000", "XP"}, "x64": {"NT4", "2000", "XP", "XPx64"}}
# The version resource's string tables: key, (language, code page), the
# language the strings are in. Windows shows the table of the user's language.
STRING_TABLES = {"040904B0": (0x409, 1200, "English"), "041904B0": (0x419, 1200, "Russian")}
COMPANY = {"English": "Melotrim developers", "Russian": "Разработчики Melotrim"}
CYRILLIC = re.compile("[\u0400-\u04ff]")
SUBSYSTEM_CONSOLE = 3
RT_VERSION, RT_MANIFEST = 16, 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


class Image:
    """A PE file's headers and a reader of its mapped addresses (RVAs)."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, self.timestamp, _, _, optional_size, _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.os_version = struct.unpack_from("<HH", data, optional + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset, raw_size))

    def offset(self, rva):
        for address, size, raw_offset, raw_size in self.sections:
            if address <= rva < address + size:
                if rva - address >= raw_size:
                    raise ValueError(f"address {rva:#x} lies in no stored bytes")
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def bytes_at(self, rva, size):
        start = self.offset(rva)
        return self.data[start : start + size]

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start : self.data.index(b"\0", start)].decode("ascii")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)


def imports(image):
    """Every (DLL, function) the image imports; a function by ordinal reads '#N'."""
    rva, _ = image.directory(1)
    wide = image.magic == 0x20B
    thunk_size, ordinal_flag = (8, 1 << 63) if wide else (4, 1 << 31)
    found = []
    while rva:
        lookup, _, _, name, first_thunk = struct.unpack("<IIIII", image.bytes_at(rva, 20))
        if not (lookup or name or first_thunk):
            break
        dll = image.c_string(name)
        thunk = lookup or first_thunk
        while True:
            (entry,) = struct.unpack("<Q" if wide else "<I", image.bytes_at(thunk, thunk_size))
            if not entry:
                break
            if entry & ordinal_flag:
                found.append((dll, f"#{entry & 0xFFFF}"))
            else:
                found.append((dll, image.c_string((entry & 0x7FFFFFFF) + 2)))
            thunk += thunk_size
        rva += 20
    return found


def resources(image):
    """{(type, name): [data, ...]} of the image's resources; ids as numbers."""
    base, size = image.directory(2)
    found = {}
    if not size:
        return found

    def entries(offset):
        named, numbered = struct.unpack("<HH", image.bytes_at(base + offset + 12, 4))
        for i in range(named + numbered):
            key, target = struct.unpack("<II", image.bytes_at(base + offset + 16 + 8 * i, 8))
            if key & 0x80000000:
                length = struct.unpack("<H", image.bytes_at(base + (key & 0x7FFFFFFF), 2))[0]
                key = image.bytes_at(base + (key & 0x7FFFFFFF) + 2, 2 * length).decode("utf-16-le")
            yield key, target

    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for _, leaf in entries(name_target & 0x7FFFFFFF):
                data_rva, data_size = struct.unpack("<II", image.bytes_at(base + leaf, 8))
                found.setdefault((kind, name), []).append(image.bytes_at(data_rva, data_size))
    return found


def version_blocks(data, offset=0, end=None):
    """The blocks of a VS_VERSIONINFO tree: (key, value bytes, is_text, children)."""
    end = len(data) if end is None else end
    blocks = []
    while offset + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        block_end = offset + length
        key_end = offset + 6
        while data[key_end : key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6 : key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_start : min(value_start + value_size, block_end)]
        children_start = (value_start + value_size + 3) & ~3
        children = version_blocks(data, children_start, block_end) if children_start < block_end else []
        blocks.append((key, value, is_text, children))
        offset = (block_end + 3) & ~3
    return blocks


def check_version(data, exe_name, version, faults):
    (root,) = version_blocks(data)
    key, fixed, _, children = root
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        faults.append("RT_VERSION holds no VS_VERSION_INFO with a VS_FIXEDFILEINFO")
        return
    numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
    wanted = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    file_version = struct.unpack_from("<II", fixed, 8)
    product_version = struct.unpack_from("<II", fixed, 16)
    for label, got in (("FILEVERSION", file_version), ("PRODUCTVERSION", product_version)):
        if got != wanted:
            faults.append(f"{label} is {got[0] >> 16}.{got[0] & 0xFFFF}.{got[1] >> 16}.{got[1] & 0xFFFF}, not {version}")
    tables, translations = {}, []
    for block_key, _, _, blocks in children:
        if block_key == "StringFileInfo":
            for table_key, _, _, entries in blocks:
                tables[table_key.upper()] = {
                    name: value.decode("utf-16-le").split("\0")[0] for name, value, _, _ in entries}
        elif block_key == "VarFileInfo":
            for name, value, _, _ in blocks:
                if name == "Translation":
                    translations += [struct.unpack_from("<HH", value, at) for at in range(0, len(value) - 3, 4)]
    if sorted(tables) != sorted(STRING_TABLES):
        faults.append(f"version resource: the string tables are {sorted(tables)}, not {sorted(STRING_TABLES)}")
    wanted_translations = sorted((language, code_page) for language, code_page, _ in STRING_TABLES.values())
    if sorted(translations) != wanted_translations:
        faults.append("version resource: VarFileInfo's Translation lists "
                      f"{[f'{language:#06x}/{code_page}' for language, code_page in translations]}, not "
                      f"{[f'{language:#06x}/{code_page}' for language, code_page in wanted_translations]}")
    expected = {
        "ProductName": "Melotrim",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": exe_name,
        "InternalName": exe_name.rsplit(".", 1)[0],
    }
    for table_key, (_, _, language) in STRING_TABLES.items():
        strings = tables.get(table_key)
        if strings is None:
            continue
        for name, value in expected.items():
            if strings.get(name) != value:
                faults.append(f"version resource {table_key}: {name} is {strings.get(name)!r}, not {value!r}")
        for name in ("FileDescription", "CompanyName", "LegalCopyright"):
            text = strings.get(name, "")
            if not text.strip() or "\ufffd" in text:
                faults.append(f"version resource {table_key}: {name} is missing, empty or garbled ({text!r})")
            elif (language == "Russian") != bool(CYRILLIC.search(text)):
                faults.append(f"version resource {table_key}: {name} {text!r} is not in {language}")
        company = COMPANY[language]
        if strings.get("CompanyName") != company:
            faults.append(f"version resource {table_key}: CompanyName is {strings.get('CompanyName')!r}, not {company!r}")
    return tables.get("040904B0", {}).get("FileDescription")


def check_manifest(data, architecture, faults):
    text = data.decode("utf-8-sig")
    # Windows XP SP2 restarts on an element that declares one namespace twice
    # (support.microsoft.com/kb/921337).
    for tag in re.findall(r"<[^!?][^>]*>", text):
        spaces = re.findall(r'xmlns(?::\w+)?\s*=\s*["\']([^"\']*)', tag)
        if len(spaces) != len(set(spaces)):
            faults.append(f"manifest: an element declares one namespace twice: {tag}")
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        faults.append(f"manifest: not well-formed XML: {error}")
        return
    if root.tag != f"{{{ASM_V1}}}assembly":
        faults.append(f"manifest: the root is {root.tag}, not an asm.v1 assembly")
    identity = root.find(f"{{{ASM_V1}}}assemblyIdentity")
    identity = {} if identity is None else identity.attrib
    if identity.get("processorArchitecture") != architecture:
        faults.append(f"manifest: assemblyIdentity's processorArchitecture is "
                      f"{identity.get('processorArchitecture')!r}, not {architecture!r}")
    # Windows refuses a manifest whose identity lacks its type, name or a
    # four-part version.
    if identity.get("type") != "win32" or not identity.get("name"):
        faults.append(f"manifest: assemblyIdentity has no type win32 and name: {identity}")
    if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", identity.get("version", "")):
        faults.append(f"manifest: assemblyIdentity's version {identity.get('version')!r} is not four numbers")
    # Windows XP refuses a trustInfo in the assembly's own namespace; asm.v2
    # is the one every Windows since XP reads.
    levels = [e.get("level") for e in root.iter(f"{{{ASM_V2}}}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        faults.append(f"manifest: requestedExecutionLevel in asm.v2 trustInfo is {levels}, not ['asInvoker']")
    ids = {e.get("Id", "").lower() for e in root.iter(f"{{{COMPATIBILITY}}}supportedOS")}
    for guid, system in SUPPORTED_OS.items():
        if guid not in ids:
            faults.append(f"manifest: no supportedOS for {system} {guid}")


def read_allowed(path, machine):
    """{(dll, function): line} of the calls the list allows for this build."""
    allowed = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split(None, 2)
        if len(words) < 3 or "!" not in words[0]:
            sys.exit(f"{path}:{number}: not 'DLL!function SINCE SOURCE': {line}")
        dll, function = words[0].split("!", 1)
        if words[1] not in ALLOWED_SINCE["x64"]:
            sys.exit(f"{path}:{number}: {words[1]} is no Windows this list allows (NT4, 2000, XP, XPx64)")
        if words[1] in ALLOWED_SINCE[machine]:
            allowed[(dll.lower(), function)] = number
    return allowed


def check(exe, machine, version, allowed):
    faults = []
    coff_machine, magic, architecture, oldest = MACHINES[machine]
    image = Image(exe.read_bytes())
    if image.machine != coff_machine:
        faults.append(f"machine {image.machine:#x}, not {coff_machine:#x}")
    if image.magic != magic:
        faults.append(f"optional header magic {image.magic:#x}, not {magic:#x}")
    if image.subsystem != SUBSYSTEM_CONSOLE:
        faults.append(f"subsystem {image.subsystem}, not the console (3)")
    for label, got in (("operating system", image.os_version), ("subsystem", image.subsystem_version)):
        if got > oldest:
            faults.append(f"{label} version {got[0]}.{got[1]}: Windows {oldest[0]}.{oldest[1]} would not load it")
    if image.timestamp:
        faults.append(f"link time stamp {image.timestamp:#x}: two builds of one commit differ")
    if image.directory(13)[1]:
        faults.append("delay-load imports, which this check does not read")

    calls = imports(image)
    for dll, function in calls:
        if (dll.lower(), function) not in allowed:
            faults.append(f"imports {dll}!{function}, which the list of Windows XP calls does not allow")

    found = resources(image)
    description = None
    if (RT_VERSION, 1) in found:
        description = check_version(found[(RT_VERSION, 1)][0], exe.name, version, faults)
    else:
        faults.append("no version resource (RT_VERSION 1)")
    if (RT_MANIFEST, 1) in found:
        check_manifest(found[(RT_MANIFEST, 1)][0], architecture, faults)
    else:
        faults.append("no application manifest (RT_MANIFEST 1)")

    for fault in faults:
        print(f"{exe}: {fault}")
    if not faults:
        dlls = sorted({dll for dll, _ in calls})
        print(f"{exe}: {machine}, loads on Windows {oldest[0]}.{oldest[1]}, {len(calls)} imports from "
              f"{', '.join(dlls)} all on the list, {description!r} {version} in English and Russian, "
              "manifest asInvoker")
    return not faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--imports", type=pathlib.Path, required=True, help="the list of allowed DLL!function")
    parser.add_argument("programs", type=pathlib.Path, nargs="+")
    args = parser.parse_args()
    allowed = read_allowed(args.imports, args.machine)
    results = [check(exe, args.machine, args.version, allowed) for exe in args.programs]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
