// The POSIX rename on a file system with neither a rename that refuses to
// replace nor hard links (exFAT through FUSE), as the test build's switch
// makes it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services.h"
#include "test_io.h"

namespace fs = std::filesystem;

namespace {

class RenameWays : public InFreshFolder {};

// Where the file system has neither a no-replace rename nor hard links, the
// rename reserves the new name first; it still never replaces.
TEST_F(RenameWays, WithoutEitherWayOfTheSystem) {
  ASSERT_EQ(setenv("MELOTRIM_NO_RENAME_WAYS", "1", 1), 0);
  Make("a", "a");
  Make("b", "b");
  EXPECT_FALSE(RenameNoReplace("a", "b"));
  EXPECT_FALSE(RenameNoReplace("missing", "c"));
  EXPECT_FALSE(fs::exists("c"));  // the reservation is taken back
  EXPECT_TRUE(RenameNoReplace("a", "c"));
  EXPECT_EQ(Read("b"), "b");
  EXPECT_EQ(Read("c"), "a");
  EXPECT_FALSE(fs::exists("a"));
  unsetenv("MELOTRIM_NO_RENAME_WAYS");
}

}  // namespace
