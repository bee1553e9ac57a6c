#!/usr/bin/env python3
"""Packs a folder into a zip that is the same bytes whenever the same files are
packed: the files in name order under one top folder, each with the same fixed
time and no owner, permission or extra field; then lists the SHA-256 of every
Melotrim zip and installer (melotrim-*-installer.exe) beside it in
SHA256SUMS, in the format of `sha256sum`.

  make_zip.py FOLDER TOP ZIP [--date YYYY-MM-DD] [--sums SHA256SUMS]

The time is SOURCE_DATE_EPOCH's when that is set, else --date's midnight.
"""
import argparse
import datetime
import hashlib
import os
import pathlib
import sys
import zipfile


def fixed_time(date):
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        moment = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    else:
        moment = datetime.datetime.strptime(date, "%Y-%m-%d")
    moment = max(moment.replace(tzinfo=None), datetime.datetime(1980, 1, 1))  # the zip format's first day
    return moment.timetuple()[:6]


def pack(folder, top, zip_path, date_time):
    files = sorted(p for p in folder.rglob("*") if p.is_file())
    if not files:
        sys.exit(f"make_zip: nothing to pack in {folder}")
    partial = zip_path.with_name(zip_path.name + ".part")
    with zipfile.ZipFile(partial, "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(f"{top}/{path.relative_to(folder).as_posix()}", date_time)
            entry.create_system = 0  # MS-DOS: no Unix owner or permissions
            entry.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE, as Windows itself packs a file
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, path.read_bytes(), compresslevel=9)
    partial.replace(zip_path)


def write_sums(sums_path):
    folder = sums_path.parent
    lines = []
    packages = list(folder.glob("melotrim-*.zip")) + list(folder.glob("melotrim-*-installer.exe"))
    for path in sorted(packages):
        digest = hashlib.sha256(path.read_bytes()).hexdigest()
        lines.append(f"{digest}  {path.name}\n")
    partial = sums_path.with_name(sums_path.name + ".part")
    partial.write_text("".join(lines), encoding="ascii", newline="\n")
    partial.replace(sums_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("top")
    parser.add_argument("zip", type=pathlib.Path)
    parser.add_argument("--date", default="1980-01-01")
    parser.add_argument("--sums", type=pathlib.Path)
    args = parser.parse_args()
    pack(args.folder, args.top, args.zip, fixed_time(args.date))
    if args.sums:
        write_sums(args.sums)


if __name__ == "__main__":
    main()
