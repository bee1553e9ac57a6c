"""The script a user might write for the same job: standard library only."""
import os
import re

TAG = re.compile(rb"<([ST]):([^>]*)>")

for name in os.listdir("."):
    if name.lower().endswith(".mid"):
        try:
            os.rename(name, name + "._mlt_")
        except OSError:
            pass
for name in os.listdir("."):
    if name.endswith("._mlt_") and os.path.isfile(name):
        with open(name, "rb") as f:
            data = f.read(1024)
        parts = {b"S": b"", b"T": b""}
        if len(data) == 1024:
            for kind, text in TAG.findall(data):
                parts[kind] += text
        if parts[b"S"] or parts[b"T"]:
            target = parts[b"S"] + b" - " + parts[b"T"] + b".mid"
            if not os.path.exists(target):
                os.rename(name, target)
