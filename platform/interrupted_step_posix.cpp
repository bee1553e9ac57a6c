// What a start finds of a stand-in rename step that a kill interrupted:
// the intent record read and the step's new name looked at, nothing
// changed. melotrim, melotrim-undo and melotrim-finish settle what it finds
// (folder_posix.cpp); melotrim-preview's look tells its picture the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "rules/disk_names_posix.h"
#include "platform/posix_body.h"

namespace posix_body {

namespace {

// What the start finds at the new name of an interrupted step. `record` is
// the status of the record file, made before the step.
AtTarget TargetOfStep(const RenameRecord& step, bool from_present, const struct stat& from,
                      const struct stat& record) {
  struct stat st;
  if (lstat(step.to.c_str(), &st) != 0) return AtTarget::kNothing;
  if (step.way == StandInWay::kLink) {
    bool second_name = from_present && st.st_dev == from.st_dev && st.st_ino == from.st_ino;
    return second_name ? AtTarget::kOurs : AtTarget::kOther;
  }
  // The reservation: an empty regular file with one name, made no earlier
  // than the record. Inode numbers are not asked: exfat-fuse does not keep
  // them.
  bool made_after = st.st_mtim.tv_sec > record.st_mtim.tv_sec ||
                    (st.st_mtim.tv_sec == record.st_mtim.tv_sec && st.st_mtim.tv_nsec >= record.st_mtim.tv_nsec);
  bool reservation = S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1 && made_after;
  return reservation ? AtTarget::kOurs : AtTarget::kOther;
}

}  // namespace

InterruptedStep FindInterruptedStep(bool keep_access_time) {
  InterruptedStep found;
  // Looked at before it is opened: only a regular file with one name is
  // read, never a FIFO, a device or a link of that name.
  struct stat record_st;
  int look = LookAt(kRenameRecordName, record_st);
  if (look < 0) return found;  // none: the usual case
  int fd = -1;
  if (S_ISREG(record_st.st_mode) && record_st.st_nlink == 1) {
    fd = keep_access_time ? OpenLookedKeepingAccessTime(look, kRenameRecordName)
                          : OpenLooked(look, kRenameRecordName, O_RDONLY);
  }
  close(look);
  if (fd < 0) return found;
  unsigned char bytes[2 * kDiskNameSize + 64];
  int count = 0;
  (void)ReadFull(fd, bytes, sizeof bytes, count);  // a failed read leaves what came before it
  close(fd);
  std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  found.whole = ReadRenameRecord(text, found.step);
  // Cut by a kill before the step began, nothing was made: the record
  // alone goes. A file of the name that is no record of ours stays.
  found.record = found.whole || LooksLikeRenameRecord(text);
  if (!found.whole) return found;
  struct stat from_st;
  bool from_present = lstat(found.step.from.c_str(), &from_st) == 0;
  found.settle = SettleStep(from_present, TargetOfStep(found.step, from_present, from_st, record_st));
  return found;
}

}  // namespace posix_body
