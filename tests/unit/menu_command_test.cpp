// The launcher's reading of the folder menu's command line and its rules
// over a folder's path (launcher/menu_command.h): tables of command lines
// as Explorer makes them from the installer's commands, and of paths.
#include <gtest/gtest.h>

#include <string>

#include "launcher/menu_command.h"

namespace {

const std::wstring kSelf = L"\"C:\\Users\\Аня\\AppData\\Local\\Programs\\Melotrim\\melotrim-menu.exe\"";

struct CommandRow {
  const char* what;
  std::wstring line;
  MenuCommandKind kind;
  std::wstring program, folder;
};

const CommandRow kCommandRows[] = {
    {"a folder as the menu gives it", kSelf + L" melotrim \"D:\\Караоке\\Диск 1\"", MenuCommandKind::kRun,
     L"melotrim", L"D:\\Караоке\\Диск 1"},
    {"a drive's root keeps its backslash, which is no escape of the quote", kSelf + L" melotrim-preview \"E:\\\"",
     MenuCommandKind::kRun, L"melotrim-preview", L"E:\\"},
    {"& % ^ ! and blanks are the name's own", kSelf + L" melotrim-finish \"D:\\a & b %PATH% ^c !d!  e\"",
     MenuCommandKind::kRun, L"melotrim-finish", L"D:\\a & b %PATH% ^c !d!  e"},
    {"a share", kSelf + L" melotrim-undo \"\\\\nas\\music\\Диск 2\"", MenuCommandKind::kRun, L"melotrim-undo",
     L"\\\\nas\\music\\Диск 2"},
    {"the walk over a whole collection", kSelf + L" melotrim-all \"D:\\Караоке\"", MenuCommandKind::kRun,
     L"melotrim-all", L"D:\\Караоке"},
    {"the walk's take-back", kSelf + L" melotrim-all-undo \"D:\\Караоке\"", MenuCommandKind::kRun,
     L"melotrim-all-undo", L"D:\\Караоке"},
    {"blanks around the quoted folder", kSelf + L"  melotrim \t \"D:\\x\"  ", MenuCommandKind::kRun, L"melotrim",
     L"D:\\x"},
    {"an unquoted folder with blanks, as typed by hand", kSelf + L" melotrim D:\\a b", MenuCommandKind::kRun,
     L"melotrim", L"D:\\a b"},
    {"the launcher's own name unquoted", L"melotrim-menu.exe melotrim \"D:\\x\"", MenuCommandKind::kRun, L"melotrim",
     L"D:\\x"},
    {"a quote that is never closed", kSelf + L" melotrim \"D:\\x", MenuCommandKind::kRun, L"melotrim", L"D:\\x"},
    {"nothing after the launcher", kSelf, MenuCommandKind::kNoArguments, L"", L""},
    {"only blanks after the launcher", kSelf + L"   ", MenuCommandKind::kNoArguments, L"", L""},
    {"no folder", kSelf + L" melotrim", MenuCommandKind::kNoFolder, L"melotrim", L""},
    {"an empty folder", kSelf + L" melotrim \"\"", MenuCommandKind::kNoFolder, L"melotrim", L""},
    {"a program that is not one of the family", kSelf + L" cmd \"D:\\x\"", MenuCommandKind::kUnknownProgram, L"cmd",
     L""},
    {"a program's name with its .exe", kSelf + L" melotrim.exe \"D:\\x\"", MenuCommandKind::kUnknownProgram,
     L"melotrim.exe", L""},
    {"a path in place of the name", kSelf + L" ..\\melotrim \"D:\\x\"", MenuCommandKind::kUnknownProgram,
     L"..\\melotrim", L""},
    {"the name in other letters", kSelf + L" Melotrim \"D:\\x\"", MenuCommandKind::kUnknownProgram, L"Melotrim",
     L""},
};

TEST(MenuCommand, ReadsTheMenusCommandLines) {
  for (const CommandRow& row : kCommandRows) {
    SCOPED_TRACE(row.what);
    MenuCommand got = ReadMenuCommand(row.line);
    EXPECT_EQ(got.kind, row.kind);
    EXPECT_EQ(std::wstring(got.program), row.program);
    EXPECT_EQ(std::wstring(got.folder), row.folder);
  }
}

TEST(MenuCommand, FullPaths) {
  for (const wchar_t* path : {L"C:\\", L"d:\\музыка", L"Z:\\a b", L"\\\\nas\\music", L"\\\\?\\C:\\x"}) {
    EXPECT_TRUE(IsFullPath(path)) << std::wstring(path).size();
  }
  for (const wchar_t* path : {L"", L"C:", L"C:music", L"music", L"\\music", L"\\\\\\x", L"1:\\x", L".\\x"}) {
    EXPECT_FALSE(IsFullPath(path)) << std::wstring(path).size();
  }
}

TEST(MenuCommand, CurrentDirectoryLength) {
  // 258 units before the backslash Windows adds, with the terminating zero
  // 260 (MAX_PATH); a path ending in a backslash may have 259.
  const std::wstring at_limit = L"C:\\" + std::wstring(255, L'я');
  ASSERT_EQ(at_limit.size(), 258u);
  EXPECT_TRUE(FitsAsCurrentDirectory(at_limit));
  EXPECT_FALSE(FitsAsCurrentDirectory(at_limit + L"я"));
  EXPECT_TRUE(FitsAsCurrentDirectory(at_limit + L"\\"));
  EXPECT_FALSE(FitsAsCurrentDirectory(at_limit + L"я\\"));
  EXPECT_TRUE(FitsAsCurrentDirectory(L"C:\\"));
}

TEST(MenuCommand, ExtendedLengthPaths) {
  struct Row {
    std::wstring path, extended;
  };
  const Row rows[] = {
      {L"C:\\Музыка\\Диск 1", L"\\\\?\\C:\\Музыка\\Диск 1"},
      {L"E:\\", L"\\\\?\\E:\\"},
      {L"\\\\nas\\music\\Диск 2", L"\\\\?\\UNC\\nas\\music\\Диск 2"},
      {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExtendedLengthPath(row.path), row.extended);
    if (row.path.rfind(L"\\\\?\\", 0) != 0) {
      EXPECT_EQ(PlainPath(row.extended), row.path);
    }
  }
  EXPECT_EQ(PlainPath(L"C:\\x"), L"C:\\x");
}

}  // namespace
