"""A named collection stays named: a folder that melotrim and melotrim-finish
have named, with a new disc's files copied in, goes through them again, cycle
after cycle, and no name already given changes.

Each cycle adds files (copies of songs already named, byte for byte and not,
new songs, untagged files, numbered names with gaps), then runs melotrim and
melotrim-finish. After each cycle: every file that had a name of its own song
(its tags' name, plain or numbered) or an untagged file's name keeps exactly
that name; no queued file is left but those the finish reports; every content
is there as often as before. One undo after the last cycle gives the folder
back as it was before that cycle, byte for byte; a second one changes nothing
and reports nothing as missing.

The listing order decides which file of a song the run names: the native
test build forces it (MELOTRIM_LISTING_ORDER), reversed and shuffled by
seeds, cycle by cycle; a case-blind exFAT disk runs the same cycles."""
import collections
import os
import random
import re
import unittest

import harness
from harness import con, head
from images import MountedCase
from test_finish import FinishCase
from test_preview_orders import check_preview_names, parse_preview

TAGS_RE = re.compile(rb"<S:([^>]*)><T:([^>]*)>")
NUMBERED_RE = re.compile(rb"(.*) \((\d+)\)\.mid\Z")
SONGS = [(b"Queen", b"Bohemian Rhapsody"), (b"Abba", b"Waterloo"), (b"Kino", b"Gruppa krovi"),
         (b"Aria", b"Bespechnyi angel"), (b"Zemfira", b"Iskala")]


def song_name(content):
    """The name the tags of `content` give, or None (the test's files hold
    only tags that melotrim takes as they stand)."""
    m = TAGS_RE.search(content[:1024])
    return m.group(1) + b" - " + m.group(2) + b".mid" if m and len(content) >= 1024 else None


def of_its_song(name, content, fold=lambda n: n):
    """Whether `name` is the plain or a numbered name of the song of `content`."""
    plain = song_name(content)
    if plain is None:
        return False
    if fold(name) == fold(plain):
        return True
    m = NUMBERED_RE.match(name)
    return bool(m) and int(m.group(2)) >= 2 and fold(m.group(1) + b".mid") == fold(plain)


class NamedCollectionCycles(FinishCase):
    """Cycles with the programs under test (natively, and under Wine)."""

    FOLD = staticmethod(lambda n: n)
    CYCLES = 4

    def programs(self):
        return None, harness.FINISH_PROGRAM, harness.UNDO_PROGRAM

    def order(self, cycle):
        """The environment of a cycle's programs: the folder's own order."""
        return None

    def disc(self, rng, number, known):
        """A new disc's files: `known` holds the contents already in the folder."""
        rows = []
        for i in range(6):
            artist, title = SONGS[rng.randrange(len(SONGS))]
            rows.append((b"disc%d track%02d.mid" % (number, i), head(artist, title) + b"disc %d track %d" % (number, i)))
        if known:
            twin = rng.choice(sorted(known))
            rows.append((b"disc%d twin.mid" % number, twin))  # a byte-for-byte copy of a file already there
        rows.append((b"disc%d new.mid" % number, head(b"New %d" % number, b"Song") + b"new"))
        rows.append((b"disc%d plain.mid" % number, head() + b"untagged %d" % number))
        artist, title = SONGS[rng.randrange(len(SONGS))]
        gap = rng.choice([4, 6])
        rows.append((b"%s - %s (%d).mid" % (artist, title, gap), head(artist, title) + b"numbered %d" % number))
        return rows

    def add(self, rows):
        """Copies a disc's files in; a name the folder holds already is not
        copied over (a user's copy would ask first)."""
        there = {self.FOLD(name) for name in self.names()}
        for name, content in rows:
            if self.FOLD(name) not in there:
                self.make(name, content)
                there.add(self.FOLD(name))

    def kept_names(self):
        """name -> content of every file whose name must stay: a name of its
        own song, or an untagged file's name."""
        kept = {}
        for name, content in self.snapshot().items():
            if name.endswith(b"._mlt_"):
                continue
            if of_its_song(name, content, self.FOLD) or song_name(content) is None:
                kept[name] = content
        return kept

    def cycle(self, number):
        """Looks first, renames, finishes; every file ends under a name the
        preview gave it."""
        melotrim, finish, _ = self.programs()
        env = self.order(number)
        options = {} if env is None else {"env": dict(os.environ, **env)}
        look = self.run_program(stdin=b"\n", program=harness.PREVIEW_PROGRAM, read_log=False)
        self.assertEqual(look.status, 0, look.stdout[-300:])
        said_run, said_finish, _ = parse_preview(look.stdout)
        before = self.snapshot()
        contents = self.contents()
        run = self.run_program(program=melotrim, **options)
        self.assertEqual(run.status, 0, run.stdout[-300:])
        r = self.run_finish(program=finish, **options)
        self.check_finished(r, contents)
        check_preview_names(self, said_run, said_finish, before)
        return r

    def test_cycles_keep_every_name_given(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                self.clear()
                rng = random.Random(seed)
                self.add(self.disc(rng, 0, set()))
                # Numbered names with gaps from the start: "(2)" and "(4)" of one song.
                self.make(b"Queen - Bohemian Rhapsody (2).mid", head(b"Queen", b"Bohemian Rhapsody") + b"two")
                self.make(b"Queen - Bohemian Rhapsody (4).mid", head(b"Queen", b"Bohemian Rhapsody") + b"four")
                self.cycle(0)
                before = None
                for number in range(1, self.CYCLES + 1):
                    kept = self.kept_names()
                    self.add(self.disc(rng, number, set(self.snapshot().values())))
                    before = self.snapshot()
                    self.cycle(number)
                    now = self.snapshot()
                    for name, content in kept.items():
                        self.assertEqual(now.get(name), content, f"cycle {number}: {name!r} keeps its name")
                    for name, content in now.items():
                        if not name.endswith(b"._mlt_") and song_name(content) is not None:
                            self.assertTrue(of_its_song(name, content, self.FOLD),
                                            f"cycle {number}: {name!r} bears its song's name")
                self.check_undo(before)

    def check_undo(self, before):
        _, _, undo_program = self.programs()
        undo = self.run_undo(program=undo_program)
        self.assertEqual(undo.status, 0, undo.stdout[-300:])
        self.assertEqual(self.snapshot(), before, "one undo gives back the folder before the last cycle")
        again = self.run_undo(program=undo_program)
        self.assertEqual(again.status, 0)
        self.assertEqual(self.snapshot(), before, "a second undo changes nothing")
        for text in ("не найден", "переименован обратно", "занято", "не удалось"):
            self.assertNotIn(con(text), again.stdout, "a second undo finds every file where it belongs")

    def test_the_demo_folder_over_cycles(self):
        """The demo folder's two copies of one song keep their names, cycle
        after cycle, whichever the run names."""
        queen = head(b"Queen", b"Bohemian Rhapsody")
        rows = [(b"Queen - Bohemian Rhapsody.mid", queen + b"one"),
                (b"Queen - Bohemian Rhapsody (2).mid", queen + b"two")]
        # Made numbered copy first: a disk that lists in the order entries
        # were made (exFAT) then gives it first.
        for name, content in reversed(rows):
            self.make(name, content)
        for number in range(self.CYCLES):
            before = self.snapshot()
            self.cycle(number)
            self.assertEqual(self.snapshot(), before, f"cycle {number} changes no name")
        self.check_undo(before)


@unittest.skipIf(harness.WINE, "the forced listing order is a switch of the Linux test build")
class NamedCollectionCyclesInEveryOrder(NamedCollectionCycles):
    """The same cycles, each with the listing reversed or shuffled."""

    CYCLES = 6

    def setUp(self):
        super().setUp()
        if not (harness.FAULT_PROGRAM and harness.FINISH_FAULT_PROGRAM and harness.UNDO_FAULT_PROGRAM):
            self.skipTest("no test build given")

    def programs(self):
        return harness.FAULT_PROGRAM, harness.FINISH_FAULT_PROGRAM, harness.UNDO_FAULT_PROGRAM

    def order(self, cycle):
        return {"MELOTRIM_LISTING_ORDER": "reverse" if cycle % 3 == 0 else str(cycle * 7 + 1)}


class NamedCollectionCyclesOnExfat(MountedCase, NamedCollectionCycles):
    """A disc that finds names whatever their letter case."""

    KIND = "exfat-fuse"
    FOLD = staticmethod(lambda n: n.lower())
    CYCLES = 3

    def add(self, rows):
        """exFAT lists entries in the order they were made: the collection is
        copied afresh in a shuffled order (as onto a new disk), then the disc."""
        files = sorted(self.snapshot().items())
        random.Random(len(files)).shuffle(files)
        for name, _ in files:
            os.remove(self.path(name))
        for name, content in files:
            self.make(name, content)
        super().add(rows)

    def setUp(self):
        MountedCase.setUp(self)

    def tearDown(self):
        MountedCase.tearDown(self)
