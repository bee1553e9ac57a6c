"""Names longer than the folder takes, as a queued name and as a target:
refused as the system refuses them, with no call made that could break
the folder, and the files left where they were."""
import os
import subprocess
import unittest

import harness
from harness import LOG_NAME, QUEUE_FAILED, QUEUED, RENAME_FAILED, Case, head
from images import MountedCase

LOG = LOG_NAME.encode()


def cp(text):
    return text.encode("cp1251")


def check_long_names(case, run, limit):
    """A queued name and a target one byte longer than `limit`: refused as
    the system refuses them, the files left where they were."""
    original = b"q" * (limit - 9) + b".mid"  # queued, limit + 1 bytes
    s = b"s" * (limit - 7)                   # the target "s... - y.mid", limit + 1 bytes
    case.make(original, head(b"A", b"a"))
    case.make("t.mid", head(s, b"y"))
    r = run()
    case.assertRun(r, queue=[(original, QUEUE_FAILED), (b"t.mid", QUEUED)],
                   rename=[(b"t.mid._mlt_", RENAME_FAILED(s + b" - y.mid"))])
    names = [n for n in r.names if n != b"lost+found"]
    case.assertEqual(names, sorted([LOG_NAME.encode(), original, b"t.mid._mlt_"]))


class NamesLongerThanTheFolderTakes(Case):
    """With the test build's switch lowering the folder's limit below what
    the disk takes, a name one byte too long is refused in every way."""

    def test_queued_name_and_target_one_byte_too_long(self):
        if harness.WINE or not harness.FAULT_PROGRAM:
            self.skipTest("the switch is in the native test build")
        for way in ("", "link", "1"):
            with self.subTest(way=way):
                env = dict(os.environ, MELOTRIM_NAME_MAX="200", MELOTRIM_NO_RENAME_WAYS=way)
                check_long_names(self, lambda: self.run_program(program=harness.FAULT_PROGRAM, env=env), 200)
                self.clear()


class NamesLongerThanExt4TakesThroughFuse(MountedCase):
    """ext4 through fuse2fs takes a 256-byte name and breaks the folder:
    the programs never make one, and e2fsck finds the disk clean."""

    KIND = "fuse2fs"

    def test_queued_name_and_target_of_256_bytes(self):
        check_long_names(self, self.run_program, 255)
        self.unmount()
        fsck = subprocess.run(["e2fsck", "-fn", self.device], capture_output=True)
        self.assertEqual(fsck.returncode, 0, fsck.stdout.decode(errors="replace"))


class CyrillicNames(Case):
    @unittest.skipIf(harness.WINE, "Windows counts a name's characters, Linux its UTF-8 bytes")
    def test_cyrillic_target_longer_than_the_disk_takes(self):
        # 137 code page 1251 bytes, 267 bytes of UTF-8: the disk refuses the
        # name, the file keeps its queued name.
        s, t = cp("Я" * 100), cp("ё" * 30)
        target = s + b" - " + t + b".mid"
        self.assertGreater(len(harness.to_disk(target)), 255)
        self.assertLess(len(target), 255)
        self.make("a.mid._mlt_", head(s, t))
        r = self.run_program()
        self.assertRun(r, queue=[], rename=[(b"a.mid._mlt_", RENAME_FAILED(target))])
        self.assertEqual(self.disk_names(), [LOG, b"a.mid._mlt_"])
