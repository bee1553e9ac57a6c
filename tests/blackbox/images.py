"""Case folders on small file system images, mounted the way users' disks
are: exFAT through exfat-fuse (as older systems and some desktops mount a
USB stick), NTFS through ntfs-3g. The image lives on a loop device; every
outcome unmounts it and detaches the device, so that nothing stays mounted
for later runs on this machine.

Needs root, /dev/fuse, loop devices and the file system tools (the test
command installs exfat-fuse, exfatprogs and ntfs-3g); where any is missing
the case says so and is skipped alone. The programs run natively only.
"""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import Case

# kind: (command that makes the file system on the image, command that mounts
# DEVICE on FOLDER, as a list with the two placeholders)
KINDS = {
    "exfat-fuse": (["mkfs.exfat", "{image}"], ["mount.exfat-fuse", "{device}", "{folder}"]),
    "ntfs-3g": (["mkntfs", "-F", "-q", "-f", "{image}"], ["ntfs-3g", "{device}", "{folder}"]),
    "lowntfs-3g-ignore-case": (["mkntfs", "-F", "-q", "-f", "{image}"],
                               ["lowntfs-3g", "-o", "ignore_case", "{device}", "{folder}"]),
    # ext4 through FUSE, which takes a name longer than 255 bytes and breaks
    # the folder.
    "fuse2fs": (["mkfs.ext4", "-q", "-F", "{image}"], ["fuse2fs", "-o", "hard_remove", "{device}", "{folder}"]),
}

# A FUSE file system renames a file that is unlinked while a descriptor on
# it is still open, and removes it at the descriptor's release, which the
# kernel hands to the daemon asynchronously after close(): a listing right
# after a program wrote, closed and unlinked a file (the intent record of a
# stand-in rename) may still show it under the daemon's own name. libfuse
# names it ".fuse_hidden…", lowntfs-3g ".ghost-ntfs-3g-…". fuse2fs takes
# libfuse's hard_remove, which removes at once; exfat-fuse, ntfs-3g and
# lowntfs-3g accept the option and still make the name (tried here). So
# the image cases' listings pass over these names: a user never sees them
# for long, and no program makes them.
FUSE_OWN_NAMES = (b".fuse_hidden", b".ghost-ntfs-3g-")
IMAGE_SIZE = 16 * 1024 * 1024


def missing(kind):
    """Why a case on this kind of image cannot run here, or None."""
    if harness.WINE:
        return "the image cases run the Linux program"
    if os.geteuid() != 0:
        return "mounting an image needs root"
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is missing"
    if not os.path.exists("/dev/loop-control"):
        return "loop devices are missing"
    make, mount = KINDS[kind]
    for tool in ("losetup", make[0], mount[0]):
        if shutil.which(tool) is None:
            return f"{tool} is missing"
    return None


def wait_until_closed(device, seconds=30):
    """Waits until no process holds `device` open (a FUSE daemon that was
    serving it ends on its own after the unmount)."""
    real = os.path.realpath(device)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not any(holds(pid, real) for pid in os.listdir("/proc") if pid.isdigit()):
            return
        time.sleep(0.05)


def holds(pid, path):
    folder = f"/proc/{pid}/fd"
    try:
        return any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder))
    except OSError:  # the process ended, or its descriptors changed meanwhile
        return False


def fill(command, **places):
    return [word.format(**places) for word in command]


class MountedCase(Case):
    """A case whose folder is the root of a freshly made file system."""

    KIND = None

    def setUp(self):
        why = missing(self.KIND)
        if why:
            print(f"\n  skipped on {self.KIND}: {why}", flush=True)
            self.skipTest(why)
        self.outer = tempfile.mkdtemp(prefix="image-", dir=harness.WORK_ROOT)
        self.device = None
        self.dir = os.path.join(self.outer, "mnt")
        os.mkdir(self.dir)
        image = os.path.join(self.outer, "image")
        with open(image, "wb") as f:
            f.truncate(IMAGE_SIZE)
        make, mount = KINDS[self.KIND]
        try:
            subprocess.run(fill(make, image=image), check=True, capture_output=True)
            self.device = subprocess.run(["losetup", "--find", "--show", image], check=True,
                                         capture_output=True, text=True).stdout.strip()
            subprocess.run(fill(mount, device=self.device, folder=self.dir), check=True, capture_output=True)
        except (subprocess.CalledProcessError, OSError) as e:
            self.release()
            detail = getattr(e, "stderr", b"") or b""
            why = f"could not mount {self.KIND}: {e} {detail.decode(errors='replace').strip()}"
            print(f"\n  skipped: {why}", flush=True)
            self.skipTest(why)

    def tearDown(self):
        self.release()

    def unmount(self):
        """Unmounts the image and leaves its loop device attached, let go of:
        umount returns before a FUSE daemon has written its last blocks and
        closed the device, which a busy machine shows to a check that reads
        the device at once."""
        for _ in range(50):
            if not os.path.ismount(self.dir):
                break
            if subprocess.run(["umount", self.dir], capture_output=True).returncode != 0:
                time.sleep(0.1)
        if self.device:
            wait_until_closed(self.device)

    def release(self):
        self.unmount()
        if self.device:
            subprocess.run(["losetup", "-d", self.device], capture_output=True)
            self.device = None
        shutil.rmtree(self.outer, ignore_errors=True)

    def listed(self):
        return [n for n in os.listdir(self.dir.encode()) if not n.startswith(FUSE_OWN_NAMES)]
