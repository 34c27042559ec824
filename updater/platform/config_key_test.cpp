/*
 * Runs the file-backed configuration keys against temporary folders, with the XDG variables
 * pointed at them. The tests go from choosing a root and mapping a key path, through the defaults,
 * to reading and then rewriting values. File contents are compared byte for byte, so line endings
 * and untouched lines count as well as values.
 */
#include "platform/config_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

constexpr wchar_t kKey[] = L"SOFTWARE\\QUILLON\\WORKDESK";

TEST(ConfigKey, RootsFollowTheXdgVariables) {
  TempDir dir;
  // Two folders are listed to show that only the first one counts.
  ScopedEnv dirs("XDG_CONFIG_DIRS", dir.Path("machine") + ":/other");
  ScopedEnv home("XDG_CONFIG_HOME", dir.Path("user"));
  EXPECT_EQ(ConfigRootFolder(ConfigRoot::Machine), dir.WPath("machine"));
  EXPECT_EQ(ConfigRootFolder(ConfigRoot::User), dir.WPath("user"));
  EXPECT_EQ(ConfigKeyFile(ConfigRoot::User, kKey), dir.WPath("user/QUILLON/WORKDESK.conf"));
  EXPECT_EQ(ChooseConfigRoot(), ConfigRoot::User);  // the machine folder does not exist
  ASSERT_TRUE(CreateFolderChain(dir.WPath("machine")));
  // Creating the folder is enough to change the choice, since the root is looked up anew on each
  // call.
  EXPECT_EQ(ChooseConfigRoot(), ConfigRoot::Machine);
}

TEST(ConfigKey, DefaultsWithoutTheVariables) {
  ScopedEnv dirs("XDG_CONFIG_DIRS", std::nullopt);
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(ConfigRootFolder(ConfigRoot::Machine), L"/etc/xdg");
  EXPECT_EQ(ConfigRootFolder(ConfigRoot::User), L"/home/u/.config");
}

TEST(ConfigKey, ReadsValuesAndFailsWithoutAWritableFile) {
  TempDir dir;
  ScopedEnv home("XDG_CONFIG_HOME", dir.path());
  // Opening fails here because the file does not exist yet, and opening does not create it.
  EXPECT_EQ(ConfigKey::Open(ConfigRoot::User, kKey), nullptr);
  ASSERT_TRUE(CreateFolderChain(dir.WPath("QUILLON")));
  // CRLF endings show that the CR stays out of the value, and the repeated name shows that the
  // first line wins.
  testsupport::WriteFile(dir.Path("QUILLON/WORKDESK.conf"),
                         "other=1\r\nsetup_path=/opt/客户端\r\nsetup_path=/second\n");
  auto key = ConfigKey::Open(ConfigRoot::User, kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadValue(L"setup_path"), L"/opt/客户端");
  EXPECT_EQ(key->ReadValue(L"missing"), std::nullopt);
  // A name that is only the beginning of another one must not match it.
  EXPECT_EQ(key->ReadValue(L"setup"), std::nullopt);
  auto readOnly = ConfigKey::Open(ConfigRoot::User, kKey, ConfigAccess::ReadOnly);
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(readOnly->ReadValue(L"setup_path"), L"/opt/客户端");
  EXPECT_EQ(ConfigKeyLocation(ConfigRoot::User, kKey), dir.WPath("QUILLON/WORKDESK.conf"));
}

TEST(ConfigKey, WritesAValueInPlaceOrAtTheEndKeepingTheRest) {
  TempDir dir;
  ScopedEnv home("XDG_CONFIG_HOME", dir.path());
  ASSERT_TRUE(CreateFolderChain(dir.WPath("QUILLON")));
  const std::string file = dir.Path("QUILLON/WORKDESK.conf");
  // The mixed input has CRLF lines and a last line without an ending, so both the replacing and
  // the appending path meet their edge case.
  testsupport::WriteFile(file, "setup_path=/opt/客户端\r\nupdate_serial=5\r\nother=1");
  // Differs from the 0600 the temporary file is created with, so the check below proves that the
  // mode is carried over.
  chmod(file.c_str(), 0640);
  auto key = ConfigKey::Open(ConfigRoot::User, kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->WriteValue(L"update_serial", L"1765800000"));
  EXPECT_EQ(testsupport::ReadFile(file), "setup_path=/opt/客户端\r\nupdate_serial=1765800000\r\nother=1");
  ASSERT_TRUE(key->WriteValue(L"added", L"值"));
  // The line feed after "other=1" was added by the write, to separate the new entry.
  EXPECT_EQ(testsupport::ReadFile(file), "setup_path=/opt/客户端\r\nupdate_serial=1765800000\r\nother=1\nadded=值\n");
  EXPECT_EQ(key->ReadValue(L"update_serial"), L"1765800000");
  EXPECT_EQ(key->ReadValue(L"added"), L"值");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(PathExists(dir.WPath("QUILLON/WORKDESK.conf.part")));
}

}  // namespace
}  // namespace platform
