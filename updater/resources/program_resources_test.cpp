// What Windows shows of our program files: the version resource of every one,
// and the updater's manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/text_convert.h"

namespace {

// The built programs sit in bin/ beside the tests' folder.
std::wstring BuiltFile(const wchar_t* name) { return platform::ProgramFolder() + L"\\..\\bin\\" + name; }

std::wstring StringValue(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return L"<none>";
  return static_cast<const wchar_t*>(value);
}

TEST(ProgramResources, EveryProgramFileHasAVersionResource) {
  const std::pair<const wchar_t*, DWORD> files[] = {
      {L"LMUpdate.exe", VFT_APP}, {L"acm.exe", VFT_APP},     {L"lmpublish.exe", VFT_APP},
      {L"lmpublish-fetch.exe", VFT_APP}, {L"hook.dll", VFT_DLL},
  };
  for (auto [name, type] : files) {
    SCOPED_TRACE(platform::WideToUtf8(name));
    const std::wstring path = BuiltFile(name);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // The assertion leaves the whole test, so the first program file without a version resource
    // also ends the check of those after it.
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the major number and the low word the minor one, and MAKELONG takes the
    // low word first: version 2.5 would give 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(LMU_VERSION_MINOR, LMU_VERSION_MAJOR));
    // In the lower half the patch number is the high word above a zero: patch 3 would give
    // 0x00030000.
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, LMU_VERSION_PATCH));
    EXPECT_EQ(fixed->dwFileType, type);
    EXPECT_EQ(StringValue(block, L"FileVersion"), platform::Utf8ToWide(LMU_VERSION));
    EXPECT_EQ(StringValue(block, L"ProductVersion"), platform::Utf8ToWide(LMU_VERSION));
    EXPECT_EQ(StringValue(block, L"ProductName"), L"LMUpdate");
    EXPECT_EQ(StringValue(block, L"OriginalFilename"), name);
    EXPECT_TRUE(StringValue(block, L"FileDescription").starts_with(L"Lumora "));
  }
}

// Run as the user who starts it (no elevation prompt for a name with "Update"
// in it), on Windows 7 to 11 without compatibility shims, aware of the DPI.
TEST(ProgramResources, TheUpdatersManifest) {
  // Mapped as data only, so none of the program's code runs and its imports are not resolved.
  HMODULE program = LoadLibraryExW(BuiltFile(L"LMUpdate.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  // Resource type 24 is RT_MANIFEST, and number 1 is where an executable keeps its own manifest.
  HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* data = static_cast<const char*>(LockResource(LoadResource(program, found)));
  // The text is copied because the locked pointer leads into the mapped file and ends with
  // FreeLibrary.
  const std::string manifest(data, SizeofResource(program, found));
  FreeLibrary(program);
  // A plain text search: it shows that each part occurs, not where. "<dpiAware" is left open so
  // that attributes may follow the element's name.
  for (const char* part : {"level=\"asInvoker\"", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "<dpiAware", "Common-Controls"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

}  // namespace
