/*
 * Runs the reader against real configuration files below a temporary folder, one root for the
 * machine and one for the user. Most tests write the files first and construct the reader
 * afterwards, since the key is opened in its constructor. They cover the choice of root, the
 * length limit, the failure texts and the shared reader.
 */
#include "shell/setup_path_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "platform/text_convert.h"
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
  // Built first, because the two variables below take their paths from it.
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

// Once the machine root is chosen, its missing value is a failure; the user's /opt/user must not
// be picked up instead.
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
    // The slash counts too: for 259 it is followed by 258 letters.
    Store("user", "setup_path=/" + std::string(n - 1, 'x') + "\n");
    CSetupPathReader reader;
    std::wstring out;
    EXPECT_EQ(reader.ReadSetupPath(out), n == 259) << n;
    EXPECT_EQ(out.size(), n == 259 ? 259u : 0u);
  }
}

// Each failure leaves `out` alone and says why; a machine-wide value that the
// user's key lacks is named.
TEST_F(SetupPathReaderTest, FailuresSayWhy) {
  const std::wstring user = dir_.WPath("user/QUILLON/WORKDESK.conf");
  const std::wstring machine = dir_.WPath("machine/QUILLON/WORKDESK.conf");
  const std::wstring machineWide = L", but " + machine +
                                   L" has one: the installation is machine-wide and needs administrative rights to update";
  struct Case {
    const char* userContent;  // null: no file
    const char* machineContent;
    std::wstring cause;
  };
  // The hint about the machine-wide key appears when the user's value is absent and the machine's
  // is not empty. An empty machine value gives no hint, and neither does a user value that exists
  // but is empty.
  const Case cases[] = {
      {nullptr, nullptr, L"cannot open " + user},
      {"other=1\n", nullptr, L"no setup_path in " + user},
      {"setup_path=\n", nullptr, L"setup_path in " + user + L" is empty"},
      {nullptr, "setup_path=/opt/all\n", L"cannot open " + user + machineWide},
      {"other=1\n", "setup_path=/opt/all\n", L"no setup_path in " + user + machineWide},
      {"other=1\n", "setup_path=\n", L"no setup_path in " + user},
      {"setup_path=\n", "setup_path=/opt/all\n", L"setup_path in " + user + L" is empty"},
  };
  for (const Case& c : cases) {
    // Both roots are removed so that no row sees the files of the one before.
    for (const char* root : {"user", "machine"}) std::filesystem::remove_all(dir_.Path(root));
    if (c.userContent) Store("user", c.userContent);
    if (c.machineContent) Store("machine", c.machineContent);
    // The root is given explicitly, because a machine file in the temporary folder could make the
    // default constructor choose the machine root.
    CSetupPathReader reader(platform::ConfigRoot::User);
    std::wstring out = L"untouched";
    EXPECT_FALSE(reader.ReadSetupPath(out)) << platform::WideToUtf8(c.cause);
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(reader.FailureCause(), c.cause);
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
