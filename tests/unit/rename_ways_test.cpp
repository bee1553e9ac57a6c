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

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the file system has neither a no-replace rename nor hard links, the
// rename reserves the new name first; it still never replaces.
TEST(RenameWays, WithoutEitherWayOfTheSystem) {
  std::string tmpl = (fs::temp_directory_path() / "melotrim-unit-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  fs::path old = fs::current_path();
  fs::current_path(tmpl);
  ASSERT_EQ(setenv("MELOTRIM_NO_RENAME_WAYS", "1", 1), 0);
  std::ofstream("a", std::ios::binary) << "a";
  std::ofstream("b", std::ios::binary) << "b";
  EXPECT_FALSE(RenameNoReplace("a", "b"));
  EXPECT_FALSE(RenameNoReplace("missing", "c"));
  EXPECT_FALSE(fs::exists("c"));  // the reservation is taken back
  EXPECT_TRUE(RenameNoReplace("a", "c"));
  EXPECT_EQ(Read("b"), "b");
  EXPECT_EQ(Read("c"), "a");
  EXPECT_FALSE(fs::exists("a"));
  unsetenv("MELOTRIM_NO_RENAME_WAYS");
  fs::current_path(old);
  fs::remove_all(tmpl);
}

}  // namespace
