"""Makes a folder of sample karaoke files for trying the program.

  make_demo.py FOLDER

Each file is a valid Standard MIDI File (format 0, one track) whose first
text events hold <S:artist> and <T:title> tags in code page 1251, followed by
enough notes to make it longer than 1 KiB. A few files have no tags, one is
shorter than 1024 bytes, and two carry the same tags.
"""
import os
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def text_event(kind, text):
    return b"\x00\xff" + bytes([kind]) + vlq(len(text)) + text


def midi(artist=None, title=None, notes=200):
    events = b""
    if artist is not None:
        events += text_event(0x01, b"<S:" + artist.encode("cp1251") + b">")
    if title is not None:
        events += text_event(0x01, b"<T:" + title.encode("cp1251") + b">")
    events += b"\x00\xff\x51\x03\x07\xa1\x20"  # tempo: 120 beats a minute
    events += b"\x00\xc0\x00"                  # piano
    for i in range(notes):
        pitch = 60 + (i * 7) % 24
        events += b"\x00\x90" + bytes([pitch, 0x50]) + vlq(48) + b"\x80" + bytes([pitch, 0x40])
    events += b"\x00\xff\x2f\x00"
    header = b"MThd" + (6).to_bytes(4, "big") + b"\x00\x00\x00\x01\x00\x60"
    return header + b"MTrk" + len(events).to_bytes(4, "big") + events


SAMPLES = [
    ("01.mid", midi("Кино", "Группа крови")),
    ("02.mid", midi("ABBA", "Dancing Queen")),
    ("03.mid", midi("Алла Пугачёва", "Миллион алых роз")),
    ("04.mid", midi("Queen", "Bohemian Rhapsody")),
    ("05.mid", midi("Queen", "Bohemian Rhapsody")),   # the same tags: one of the two keeps its queued name
    ("06.mid", midi()),                                # no tags
    ("07.mid", midi("Ленинград", "WWW", notes=20)),    # shorter than 1024 bytes
    ("08.mid", midi(None, "Калинка")),                 # a title alone
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in SAMPLES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
