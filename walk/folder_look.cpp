#include "walk/folder_look.h"

#include <memory>

#include "foresight/foresight.h"
#include "frame/failure_path.h"

void FolderLook::Add(const FolderLook& other) {
  known = known && other.known;
  named_by_run += other.named_by_run;
  finish_low += other.finish_low;
  named_by_finish += other.named_by_finish;
  copies_low += other.copies_low;
  copies += other.copies;
  left += other.left;
  for (std::size_t i = 0; i < left_why.size(); ++i) left_why[i] += other.left_why[i];
}

FolderLook LookAtWorkingFolder() {
  FolderLook look;
  try {
    auto seen = std::make_unique<Foresight>();
    Foresee(*seen);
    look.known = true;
    if (seen->ends_at_start) {
      look.run_ends_in_report = true;
      return look;
    }
    Tally sum = Count(*seen);
    // A file whose open fails ends the run with the report wherever the
    // run meets it, and the run meets every file it lists.
    if (sum.ends > 0 || !sum.finish_known) {
      look.run_ends_in_report = true;
      return look;
    }
    look.named_by_run = sum.renamed;
    look.finish_low = sum.finish_renamed.low;
    look.named_by_finish = sum.finish_renamed.high;
    look.copies_low = sum.finish_copies.low;
    look.copies = sum.finish_copies.high;
    look.left = sum.finish_left;
    // The finish's reasons and the walk's table's columns are in one order.
    static_assert(static_cast<int>(LeftReason::kRefused) + 1 == static_cast<int>(LeftWhy::kCount));
    for (std::size_t i = 0; i < look.left_why.size(); ++i) look.left_why[i] = sum.finish_left_why[i];
  } catch (const RunFailure&) {
    return FolderLook{};
  } catch (const std::bad_alloc&) {
    return FolderLook{};
  }
  return look;
}
