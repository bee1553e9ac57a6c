#include "platform/fault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FaultPlan {
  long target = 0;          // the fault point that fails first; 0: none
  bool persistent = false;  // every later point fails too
  long count = 0;           // fault points passed so far
  bool recorded = false;    // the first failure has been written down
};

FaultPlan LoadPlan() {
  FaultPlan plan;
  if (const char* text = std::getenv("MELOTRIM_FAULT")) {
    char* end = nullptr;
    plan.target = std::strtol(text, &end, 10);
    plan.persistent = end != nullptr && *end == '+';
  }
  return plan;
}

}  // namespace

IoResult FaultAt(IoResult code) {
  static FaultPlan plan = LoadPlan();
  if (plan.target <= 0) return 0;
  ++plan.count;
  if (plan.count < plan.target || (plan.count > plan.target && !plan.persistent)) return 0;
  if (!plan.recorded) {
    plan.recorded = true;
    if (const char* path = std::getenv("MELOTRIM_FAULT_RECORD")) {
      if (FILE* record = std::fopen(path, "w")) {
        std::fprintf(record, "%d\n", code);
        std::fclose(record);
      }
    }
  }
  return code;
}

// Read at every call, not once: the unit tests switch them between cases.
int FaultRenameWaysGone() {
  const char* text = std::getenv("MELOTRIM_NO_RENAME_WAYS");
  if (text == nullptr) return 0;
  if (std::strcmp(text, "link") == 0) return 1;
  return text[0] == '1' ? 2 : 0;
}

long FaultListingOrder() {
  const char* text = std::getenv("MELOTRIM_LISTING_ORDER");
  if (text == nullptr) return 0;
  if (std::strcmp(text, "reverse") == 0) return -1;
  long seed = std::strtol(text, nullptr, 10);
  return seed > 0 ? seed : 0;
}

long FaultNameMax() {
  const char* text = std::getenv("MELOTRIM_NAME_MAX");
  return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}
