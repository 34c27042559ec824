/*
 * Checks ConfigKey against the real registry: the fixture writes values with the plain Windows
 * calls, and the tests read them back through ConfigKey. Each fixture test gets its own key, which
 * TearDown deletes together with its parent. The last two tests need no fixture and look at the
 * text for a key's location and at the choice of root.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/config_key.h"

namespace platform {
namespace {

// The middle part must match the name that TearDown deletes.
constexpr wchar_t kKey[] = L"SOFTWARE\\LMUpdateTest\\WORKDESK";

// A key of this test's own below HKEY_CURRENT_USER (in the 32-bit view, which
// ours are), gone again at the end.
class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software) != ERROR_SUCCESS)
      return;
    // The handle was opened in the same 32-bit view as SetUp's key, so the tree is removed where
    // it was made.
    RegDeleteTreeW(software, L"LMUpdateTest");
    RegCloseKey(software);
  }
  void Set(const wchar_t* name, DWORD type, const std::wstring& value) {
    // The size is in bytes and counts the final zero: three characters take 8 bytes.
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  HKEY key_ = nullptr;
};

TEST_F(RegistryKeyTest, ReadsTextValuesAsStored) {
  Set(L"setup_path", REG_SZ, L"C:\\Program Files\\客户端");
  Set(L"expandable", REG_EXPAND_SZ, L"%ProgramFiles%\\x");
  auto key = ConfigKey::Open(ConfigRoot::User, kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadValue(L"setup_path"), L"C:\\Program Files\\客户端");
  EXPECT_EQ(key->ReadValue(L"expandable"), L"%ProgramFiles%\\x");  // not expanded
  EXPECT_EQ(key->ReadValue(L"missing"), std::nullopt);
}

// With the final zero the two values take 260 and 261 units, so the limit lies at 260 with the
// zero. A longer value reads as missing, not cut short.
TEST_F(RegistryKeyTest, AValueOf259UnitsFitsAndOneOf260DoesNot) {
  Set(L"fits", REG_SZ, std::wstring(259, L'a'));
  Set(L"long", REG_SZ, std::wstring(260, L'a'));
  auto key = ConfigKey::Open(ConfigRoot::User, kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadValue(L"fits"), std::wstring(259, L'a'));
  EXPECT_EQ(key->ReadValue(L"long"), std::nullopt);
}

TEST_F(RegistryKeyTest, AMissingKeyDoesNotOpen) {
  // SetUp has made the parent, so only the last part is missing, and opening must not create it.
  EXPECT_EQ(ConfigKey::Open(ConfigRoot::User, L"SOFTWARE\\LMUpdateTest\\NONE"), nullptr);
}

// Read-only keys read; they cannot write.
TEST_F(RegistryKeyTest, AReadOnlyKeyReadsButDoesNotWrite) {
  Set(L"setup_path", REG_SZ, L"C:\\Quillon");
  auto key = ConfigKey::Open(ConfigRoot::User, kKey, ConfigAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadValue(L"setup_path"), L"C:\\Quillon");
  EXPECT_FALSE(key->WriteValue(L"setup_path", L"D:\\Other"));
  // Reading again shows that the refused write left the old value in place.
  EXPECT_EQ(key->ReadValue(L"setup_path"), L"C:\\Quillon");
}

TEST(RegistryKeyLocation, NamesTheRootTheKeyAndTheView) {
  EXPECT_EQ(ConfigKeyLocation(ConfigRoot::Machine, L"SOFTWARE\\QUILLON\\WORKDESK"),
            L"HKEY_LOCAL_MACHINE\\SOFTWARE\\QUILLON\\WORKDESK (32-bit view)");
  EXPECT_EQ(ConfigKeyLocation(ConfigRoot::User, L"SOFTWARE\\QUILLON\\WORKDESK"),
            L"HKEY_CURRENT_USER\\SOFTWARE\\QUILLON\\WORKDESK (32-bit view)");
}

// What opening HKEY_LOCAL_MACHINE\SOFTWARE with full access tells decides the root.
TEST(RegistryRoot, FollowsTheRightsOnTheMachineKey) {
  HKEY software = nullptr;
  // The expected root comes from trying the same access here, so the test holds with and without
  // administrator rights.
  const bool mayWrite =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software) == ERROR_SUCCESS;
  if (software) RegCloseKey(software);
  EXPECT_EQ(ChooseConfigRoot(), mayWrite ? ConfigRoot::Machine : ConfigRoot::User);
}

}  // namespace
}  // namespace platform
