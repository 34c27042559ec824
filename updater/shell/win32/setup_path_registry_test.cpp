// The setup path as the installer leaves it in the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/config_key.h"
#include "shell/setup_path_reader.h"

namespace {

constexpr wchar_t kVendorKey[] = L"SOFTWARE\\QUILLON";

HKEY RootOf(platform::ConfigRoot root) {
  return root == platform::ConfigRoot::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The key of a real installation is never touched: these tests run in a Wine
// prefix of their own, and refuse to run where the key already exists.
class SetupPathRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      HKEY existing = nullptr;
      ASSERT_NE(RegOpenKeyExW(root, kVendorKey, 0, KEY_READ, &existing), ERROR_SUCCESS)
          << "a QUILLON key exists already";
    }
    made_ = true;
  }
  void TearDown() override {
    if (!made_) return;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVendorKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kVendorKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kVendorKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kVendorKey);
  }
  static void Store(HKEY root, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kSetupKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"setup_path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  const HKEY chosen_ = RootOf(platform::ChooseConfigRoot());
  const HKEY other_ = chosen_ == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  bool made_ = false;
};

TEST_F(SetupPathRegistryTest, ValuesOf260CharactersOrMoreFail) {
  for (std::size_t n : {3u, 259u, 260u}) {
    const std::wstring value = L"C:\\" + std::wstring(n - 3, L'客');
    Store(chosen_, value);
    CSetupPathReader reader;
    std::wstring out = L"untouched";
    EXPECT_EQ(reader.ReadSetupPath(out), n < 260) << n;
    EXPECT_EQ(out, n < 260 ? value : L"untouched") << n;
  }
}

TEST_F(SetupPathRegistryTest, OnlyTheChosenRootIsRead) {
  Store(other_, L"C:\\Other");
  CSetupPathReader reader;
  std::wstring out = L"untouched";
  EXPECT_FALSE(reader.ReadSetupPath(out));
  EXPECT_EQ(out, L"untouched");
}

TEST_F(SetupPathRegistryTest, AKeyMadeAfterTheReaderIsNotSeen) {
  CSetupPathReader reader;
  Store(chosen_, L"C:\\Late");
  std::wstring out;
  EXPECT_FALSE(reader.ReadSetupPath(out));
}

}  // namespace
