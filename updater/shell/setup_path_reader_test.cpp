#include "shell/setup_path_reader.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class SetupPathReaderTest : public ::testing::Test {
 protected:
  void Store(const std::string& root, const std::string& content) {
    ASSERT_TRUE(platform::CreateFolderChain(dir_.WPath(root + "/QUILLON")));
    testsupport::WriteFile(dir_.Path(root + "/QUILLON/WORKDESK.conf"), content);
  }
  TempDir dir_;
  ScopedEnv machine_{"XDG_CONFIG_DIRS", dir_.Path("machine")};
  ScopedEnv user_{"XDG_CONFIG_HOME", dir_.Path("user")};
};

TEST_F(SetupPathReaderTest, ReadsTheUsersValueWhenTheMachineRootIsNotOurs) {
  Store("user", "setup_path=/opt/quillon\n");
  CSetupPathReader reader;
  std::wstring out = L"untouched";
  EXPECT_TRUE(reader.ReadSetupPath(out));
  EXPECT_EQ(out, L"/opt/quillon");
}

TEST_F(SetupPathReaderTest, AWritableMachineRootIsChosenWithoutFallback) {
  Store("machine", "other=1\n");  // the machine key exists but lacks the value
  Store("user", "setup_path=/opt/user\n");
  CSetupPathReader reader;
  std::wstring out = L"untouched";
  EXPECT_FALSE(reader.ReadSetupPath(out));
  EXPECT_EQ(out, L"untouched");
}

TEST_F(SetupPathReaderTest, ValuesOf260CharactersOrMoreFail) {
  for (std::size_t n : {259u, 260u}) {
    Store("user", "setup_path=/" + std::string(n - 1, 'x') + "\n");
    CSetupPathReader reader;
    std::wstring out;
    EXPECT_EQ(reader.ReadSetupPath(out), n == 259) << n;
    EXPECT_EQ(out.size(), n == 259 ? 259u : 0u);
  }
}

TEST_F(SetupPathReaderTest, NoKeyMeansEveryReadFails) {
  CSetupPathReader reader;
  std::wstring out;
  EXPECT_FALSE(reader.ReadSetupPath(out));
  Store("user", "setup_path=/late\n");  // a key made later is not seen
  EXPECT_FALSE(reader.ReadSetupPath(out));
}

TEST_F(SetupPathReaderTest, OneReaderForTheProcess) {
  CSetupPathReader* first = GetSetupPathReader();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetSetupPathReader(), first);
}

}  // namespace
