"""Names on the disk: the program works with code page 1251 names (the
console and the log hold them), and the disk holds them as UTF-8, on Linux
as on Windows."""
import os

import harness
from harness import LOG_NAME, NOT_FOUND, QUEUE_NOT_FOUND, QUEUED, RENAMED, Case, head

LOG = LOG_NAME.encode()


def cp(text):
    return text.encode("cp1251")


class DiskNames(Case):
    def test_tag_names_are_utf8_on_disk_and_come_back_the_same(self):
        # Letters, Ё/ё, and the code page's other characters: №, quotes,
        # dashes, the euro sign, the no-break space, and 0x98 (U+0098).
        cases = [
            (cp("Кино"), cp("Группа крови")),
            (cp("Алла Пугачёва"), cp("ЁЛКА №1")),
            (cp("«Ария»"), cp("Дорога — в ночь…") + b"\x98" + cp("\u20ac\u00a0\u2116\u2122")),
            (cp("Ђ Ѓ ‚ ѓ „ ‰ Љ ‹ Њ Ќ Ћ Џ ђ ‘ ’ “ ” • – — ™ љ › њ ќ ћ џ"), cp("Ў ў Ј ¤ Ґ ¦ § © Є ¬ ­ ® Ї ° ± І і ґ µ ¶ · є ј Ѕ ѕ ї")),
        ]
        for s, t in cases:
            with self.subTest(s=s):
                target = s + b" - " + t + b".mid"
                self.make("01.mid", head(s, t))
                r = self.run_program()
                self.assertRun(r, queue=[(b"01.mid", QUEUED)], rename=[(b"01.mid._mlt_", RENAMED(target))])
                self.assertEqual(self.disk_names(), sorted([harness.to_disk(target), LOG]))
                harness.to_disk(target).decode("utf-8")  # readable on a UTF-8 system
                # A second run meets the UTF-8 name, queues it and names it again.
                r = self.run_program()
                self.assertRun(r, queue=[(target, QUEUED)], rename=[(target + b"._mlt_", RENAMED(target))])
                self.assertEqual(self.disk_names(), sorted([harness.to_disk(target), LOG]))
                self.clear()

    def test_names_the_code_page_cannot_hold_are_left_alone(self):
        # "日本.mid" is "??.mid" to the program. On Linux a real "??.mid" may
        # stand beside it and must not be taken for it (Windows allows no
        # '?' in a name). The entry standing for no file is not found in
        # either pass and stays as it is.
        cases = [
            ("日本.mid".encode(), b"??.mid"),
            ("\U0001F3B5.mid".encode(), b"??.mid"),  # beyond U+FFFF: two UTF-16 halves, two marks
            ("日本.mid._mlt_".encode(), b"??.mid._mlt_"),
        ]
        if not harness.WINE:
            cases.append((b"\xff\xfe.mid", b"??.mid"))  # not UTF-8 at all
        for disk, shown in cases:
            with self.subTest(disk=disk):
                self.make_on_disk(disk, head(b"A", b"B"))
                companion = not harness.WINE
                if companion:
                    self.make_on_disk(shown, head(b"C", b"D"))
                r = self.run_program()
                queue, rename = [], []
                if shown.endswith(b".mid"):
                    queue.append((shown, QUEUE_NOT_FOUND))
                    if companion:
                        queue.append((shown, QUEUED))
                        rename.append((shown + b"._mlt_", RENAMED(b"C - D.mid")))
                else:
                    rename.append((shown, NOT_FOUND))
                    if companion:
                        rename.append((shown, RENAMED(b"C - D.mid")))
                self.assertRun(r, queue=queue, rename=rename)
                self.assertEqual(self.disk_names(), sorted([disk, LOG] + ([b"C - D.mid"] if companion else [])))
                with open(os.path.join(self.dir.encode(), disk), "rb") as f:
                    self.assertEqual(f.read(), head(b"A", b"B"))
                self.clear()

