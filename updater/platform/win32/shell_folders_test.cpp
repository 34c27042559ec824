/*
 * Compares the folder functions with what Windows itself reports and with what must hold for the
 * running test program. The tests share no state.
 */
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/folders.h"

namespace platform {
namespace {

TEST(ShellFolders, DocumentsIsTheShellsPersonalFolder) {
  wchar_t expected[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
  EXPECT_EQ(DocumentsFolder(), expected);
}

TEST(ShellFolders, SystemFolderIsAbsoluteAndExists) {
  const std::wstring system = SystemFolder();
  // More than a bare root such as "C:\", and long enough for the substr below.
  ASSERT_GT(system.size(), 3u);
  EXPECT_EQ(system.substr(1, 2), L":\\");
  EXPECT_TRUE(IsDirectory(system));
}

// The 32-bit client's: SysWOW64 on 64-bit Windows, for either build.
TEST(ShellFolders, SystemFolderIsThe32BitClientsOne) {
  wchar_t wow64[MAX_PATH] = {};
  // The call gives 0 on a 32-bit Windows, which has no such folder, and the test stops here.
  ASSERT_GT(GetSystemWow64DirectoryW(wow64, MAX_PATH), 0u) << "a 64-bit Windows (prefix) runs the tests";
  const std::wstring system = SystemFolder();
  EXPECT_EQ(system, wow64);
  ASSERT_GT(system.size(), 8u);
  // Compared without regard to case, as Windows treats file names.
  EXPECT_EQ(_wcsicmp(system.c_str() + system.size() - 8, L"syswow64"), 0);
}

TEST(ShellFolders, ProgramFolderHoldsTheRunningProgram) {
  const std::wstring folder = ProgramFolder();
  ASSERT_GT(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), L":\\");
  // Ties the test to the file name its executable is built under.
  EXPECT_TRUE(PathExists(folder + L"\\shell_folders_test.exe"));
}

}  // namespace
}  // namespace platform
