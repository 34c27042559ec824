// The setup path as the 32-bit client's installer leaves it in the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/config_key.h"
#include "platform/text_convert.h"
#include "shell/setup_path_reader.h"

namespace {

constexpr wchar_t kVendorKey[] = L"SOFTWARE\\QUILLON";
// Both views are checked and cleaned, because a key in one view of the machine root is invisible
// through the other.
constexpr REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

HKEY RootOf(platform::ConfigRoot root) {
  return root == platform::ConfigRoot::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The key of a real installation is never touched: these tests run in a Wine
// prefix of their own, and refuse to run where the key already exists.
class SetupPathRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      for (REGSAM view : kViews) {
        HKEY existing = nullptr;
        ASSERT_NE(RegOpenKeyExW(root, kVendorKey, 0, KEY_READ | view, &existing), ERROR_SUCCESS)
            << "a QUILLON key exists already";
      }
    // Reached only when no root and view holds the key. A failed assertion above leaves SetUp
    // early, but TearDown still runs, and this flag then keeps it from deleting a key the tests
    // did not make.
    made_ = true;
  }
  void TearDown() override {
    if (made_) RemoveKeys();
  }
  static void RemoveKeys() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      for (REGSAM view : kViews) {
        HKEY software = nullptr;
        if (RegOpenKeyExW(root, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS) continue;
        // RegDeleteKeyExW refuses a key that has subkeys, so the tree goes first. Results are
        // ignored: where the key is absent there is nothing to remove.
        RegDeleteTreeW(software, L"QUILLON");
        RegDeleteKeyExW(software, L"QUILLON", view, 0);
        RegCloseKey(software);
      }
  }
  // As an installer writes it: the 32-bit view unless told otherwise.
  static void Store(HKEY root, const std::wstring& name, const std::wstring& value, REGSAM view = KEY_WOW64_32KEY) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kSetupKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "C:\Late" has 7 characters, so (7 + 1) * 2
    // = 16 bytes.
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void Store(HKEY root, const std::wstring& value) { Store(root, L"setup_path", value); }

  const HKEY chosen_ = RootOf(platform::ChooseConfigRoot());
  // Initialised from chosen_, so it must stay declared after it.
  const HKEY other_ = chosen_ == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  bool made_ = false;
};

TEST_F(SetupPathRegistryTest, ValuesOf260CharactersOrMoreFail) {
  // The prefix takes 3 characters, so the fill is 0, 256 and 257 long. 259 is the longest value
  // accepted, and the wide fill character shows that the limit counts characters, not UTF-8 bytes.
  for (std::size_t n : {3u, 259u, 260u}) {
    const std::wstring value = L"C:\\" + std::wstring(n - 3, L'客');
    Store(chosen_, value);
    // Made after the value is stored, since a reader does not see a key created later than itself.
    CSetupPathReader reader;
    std::wstring out = L"untouched";
    EXPECT_EQ(reader.ReadSetupPath(out), n < 260) << n;
    EXPECT_EQ(out, n < 260 ? value : L"untouched") << n;
  }
}

TEST_F(SetupPathRegistryTest, OnlyTheChosenRootIsRead) {
  // With a value only in the other root, the read must fail instead of falling back to it.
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

// A 32-bit installer's value is found by both builds; one in the 64-bit view
// only is not the client's.
TEST_F(SetupPathRegistryTest, TheValueIsReadFromThe32BitView) {
  for (REGSAM view : kViews) {
    // Clears the 32-bit value of the first pass, which would otherwise let the second pass
    // succeed.
    RemoveKeys();
    // The machine root is used whatever root would be chosen, because Windows keeps separate views
    // of its SOFTWARE key, while the user's is shared between them.
    Store(HKEY_LOCAL_MACHINE, L"setup_path", L"C:\\Program Files (x86)\\Quillon", view);
    CSetupPathReader reader(platform::ConfigRoot::Machine);
    std::wstring out = L"untouched";
    const bool theClients = view == KEY_WOW64_32KEY;
    EXPECT_EQ(reader.ReadSetupPath(out), theClients);
    EXPECT_EQ(out, theClients ? L"C:\\Program Files (x86)\\Quillon" : L"untouched");
  }
}

// Each failure says why; a machine-wide value the user's key lacks is named.
TEST_F(SetupPathRegistryTest, FailuresSayWhy) {
  const std::wstring user = L"HKEY_CURRENT_USER\\SOFTWARE\\QUILLON\\WORKDESK (32-bit view)";
  const std::wstring machineWide =
      L", but HKEY_LOCAL_MACHINE\\SOFTWARE\\QUILLON\\WORKDESK (32-bit view) has one: the installation is "
      L"machine-wide and needs administrative rights to update";
  struct Case {
    const wchar_t* userValue;  // null: no key; "-": the key without setup_path
    const wchar_t* machineValue;
    std::wstring cause;
  };
  // The last row has an empty machine value: it does not count as an installation, so the cause
  // lacks the machine-wide part.
  const Case cases[] = {
      {nullptr, nullptr, L"cannot open " + user},
      {L"-", nullptr, L"no setup_path in " + user},
      {L"", nullptr, L"setup_path in " + user + L" is empty"},
      {nullptr, L"C:\\Quillon", L"cannot open " + user + machineWide},
      {L"-", L"C:\\Quillon", L"no setup_path in " + user + machineWide},
      {L"-", L"", L"no setup_path in " + user},
  };
  for (const Case& c : cases) {
    RemoveKeys();
    // For "-" a value named "other" is stored, so the key exists but has no setup_path. The
    // wstring makes this a comparison of text, not of pointers.
    if (c.userValue) Store(HKEY_CURRENT_USER, c.userValue == std::wstring(L"-") ? L"other" : L"setup_path",
                           c.userValue);
    if (c.machineValue) Store(HKEY_LOCAL_MACHINE, c.machineValue);
    // The root is fixed to the user's, so the expected causes hold whatever rights the tests run
    // with.
    CSetupPathReader reader(platform::ConfigRoot::User);
    std::wstring out = L"untouched";
    EXPECT_FALSE(reader.ReadSetupPath(out)) << platform::WideToUtf8(c.cause);
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(reader.FailureCause(), c.cause);
  }
}

}  // namespace
