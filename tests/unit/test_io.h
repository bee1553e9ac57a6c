// Files, folders and pipes for the unit tests of the services.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services.h"

// A fresh temporary file for a test: its descriptor, to put a channel on,
// and what it holds. Removed when the test ends.
class TempFile {
 public:
  TempFile() : file_(std::tmpfile()) {}
  ~TempFile() { std::fclose(file_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fileno(file_); }

  std::string Contents() const {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = pread(fd(), buf, sizeof buf, static_cast<off_t>(out.size()))) > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  FILE* file_;
};

// Line input over a pipe that holds `bytes`, closed behind them when `end`.
struct PipeInput {
  int fds[2];
  LineInput input;
  PipeInput(const std::string& bytes, bool end) {
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (end) {
      close(fds[1]);
      fds[1] = -1;
    }
    input.handle = fds[0];
  }
  ~PipeInput() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  // The bytes not yet taken by a line input.
  std::string Left() {
    return std::string(reinterpret_cast<char*>(input.buffer) + input.next,
                       static_cast<std::size_t>(input.filled - input.next));
  }
};

// A test that works in a fresh folder of its own: enters it, and leaves
// and removes it afterwards.
class InFreshFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "melotrim-unit-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void Make(const std::string& name, const std::string& content = "") {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path old_, dir_;
};
