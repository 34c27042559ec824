#include "shell/install_id.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log_capture.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "release/rollout_share.h"
#include "test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class InstallIdTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.Path("user/QUILLON"); }
  std::string Conf() const { return Folder() + "/WORKDESK.conf"; }
  void Store(const std::string& content) {
    ASSERT_TRUE(platform::CreateFolderChain(dir_.WPath("user/QUILLON")));
    testsupport::WriteFile(Conf(), content);
  }
  std::string StoredId() const {
    const std::string content = testsupport::ReadFile(Conf()).value_or("");
    const std::size_t at = content.find("update_install_id=");
    return at == std::string::npos ? "" : content.substr(at + 18, content.find('\n', at) - at - 18);
  }
  static bool Logged(const testsupport::LogCapture& log, const std::wstring& part) {
    const std::vector<std::wstring> messages = log.Messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::wstring& m) { return m.find(part) != std::wstring::npos; });
  }
  TempDir dir_;
  ScopedEnv machine_{"XDG_CONFIG_DIRS", dir_.Path("machine")};
  ScopedEnv user_{"XDG_CONFIG_HOME", dir_.Path("user")};
};

TEST_F(InstallIdTest, TheFirstIdentifierIsStoredAndKept) {
  Store("setup_path=/x\nupdate_public_key=KEY\n");
  const std::optional<std::string> first = ObtainInstallId();
  ASSERT_TRUE(first);
  EXPECT_TRUE(IsInstallId(*first)) << *first;
  EXPECT_EQ(StoredId(), *first);
  EXPECT_EQ(ObtainInstallId(), first);
  EXPECT_EQ(testsupport::ReadFile(Conf()).value_or("").find("setup_path=/x\nupdate_public_key=KEY\n"), 0u);
}

TEST_F(InstallIdTest, AMalformedIdentifierIsReplaced) {
  for (const std::string& bad : {std::string(""), std::string(31, 'a'), std::string(32, 'A'), std::string(33, 'a')}) {
    SCOPED_TRACE(bad);
    Store("setup_path=/x\nupdate_install_id=" + bad + "\n");
    testsupport::LogCapture log;
    const std::optional<std::string> id = ObtainInstallId();
    ASSERT_TRUE(id);
    EXPECT_TRUE(IsInstallId(*id));
    EXPECT_EQ(StoredId(), *id);
    EXPECT_TRUE(Logged(log, L"update_install_id is not 32 lower-case hexadecimal digits"));
  }
}

// Where it cannot be stored every run draws its own identifier, and says so:
// a folder in the place of the key's new file fails the write, even for root.
TEST_F(InstallIdTest, AnIdentifierThatCannotBeStoredIsDrawnEachRun) {
  Store("setup_path=/x\n");
  ASSERT_TRUE(platform::CreateFolderChain(platform::Utf8ToWide(Conf() + ".part")));
  testsupport::LogCapture log;
  const std::optional<std::string> first = ObtainInstallId(), second = ObtainInstallId();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(IsInstallId(*first) && IsInstallId(*second));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(StoredId(), "");
  EXPECT_TRUE(Logged(log, L"update_install_id cannot be stored"));
}

}  // namespace
