/*
 * Exercises the handle layer: one archive is created, filled, closed, opened again and read, and
 * calls meant for the other kind are tried on each handle along the way. Further tests pass null
 * handles and sources that cannot be opened, and look up result names.
 */
#include "archive/zip_handle.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::W;

TEST(ZipHandle, EachOperationChecksTheHandleKind) {
  TempDir dir;
  const std::wstring path = W(dir.Path("a.zip"));
  ZipResult result;
  zip::Handle writer = zip::Create(const_cast<wchar_t*>(path.c_str()), 0, ZipSourceKind::FileName, &result);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(result, ZipResult::Ok);
  ZipEntryInfo info;
  int index = 0;
  char buffer[8];
  // The refused calls must leave the writer usable: the entry added after them still succeeds.
  EXPECT_EQ(zip::GetEntry(writer, -1, &info), ZipResult::WrongKind);
  EXPECT_EQ(zip::FindEntry(writer, L"a", true, &index, &info), ZipResult::WrongKind);
  EXPECT_EQ(zip::ExtractEntry(writer, 0, buffer, 8, ZipSourceKind::Memory), ZipResult::WrongKind);
  ASSERT_EQ(zip::AddEntry(writer, L"a", "abc", 3, ZipSourceKind::Memory), ZipResult::Ok);
  EXPECT_EQ(zip::Close(writer), ZipResult::Ok);

  zip::Handle reader = zip::Open(path.c_str(), 0, ZipSourceKind::FileName, &result);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(zip::AddEntry(reader, L"b", "abc", 3, ZipSourceKind::Memory), ZipResult::WrongKind);
  // The entry was added as a small "a"; the capital matches because ignoreCase is true.
  ASSERT_EQ(zip::FindEntry(reader, L"A", true, &index, &info), ZipResult::Ok);
  EXPECT_EQ(index, 0);
  ZipEntryFormat format;
  ASSERT_EQ(zip::GetEntryFormat(reader, 0, &format), ZipResult::Ok);
  EXPECT_EQ(format.crc32, 0x352441C2u);  // CRC-32 of "abc"
  // The entry has three bytes and the buffer eight, yet the result is MoreData and not Ok; the
  // bytes have arrived all the same, as the next line checks.
  EXPECT_EQ(zip::ExtractEntry(reader, 0, buffer, 8, ZipSourceKind::Memory), ZipResult::MoreData);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(zip::Close(reader), ZipResult::Ok);
}

TEST(ZipHandle, NullHandlesAndFailedOpensGiveNoHandle) {
  // The handle is looked at before the other arguments, so the null pointers beside it are never
  // reached.
  EXPECT_EQ(zip::GetEntry(nullptr, -1, nullptr), ZipResult::BadArgs);
  EXPECT_EQ(zip::GetEntryFormat(nullptr, 0, nullptr), ZipResult::BadArgs);
  EXPECT_EQ(zip::FindEntry(nullptr, L"a", true, nullptr, nullptr), ZipResult::BadArgs);
  EXPECT_EQ(zip::ExtractEntry(nullptr, 0, nullptr, 0, ZipSourceKind::Memory), ZipResult::BadArgs);
  EXPECT_EQ(zip::AddEntry(nullptr, L"a", "a", 1, ZipSourceKind::Memory), ZipResult::BadArgs);
  EXPECT_EQ(zip::Close(nullptr), ZipResult::BadArgs);
  ZipResult result = ZipResult::Ok;
  EXPECT_EQ(zip::Open(L"/no/such.zip", 0, ZipSourceKind::FileName, &result), nullptr);
  EXPECT_EQ(result, ZipResult::NoFile);
  // Seven bytes cannot hold an end record, which alone takes 22.
  EXPECT_EQ(zip::Open("garbage", 7, ZipSourceKind::Memory, &result), nullptr);
  EXPECT_EQ(result, ZipResult::EndRecordNotFound);
  EXPECT_EQ(zip::Create(nullptr, 0, ZipSourceKind::Memory, &result), nullptr);
  EXPECT_EQ(result, ZipResult::BadMemSize);
}

TEST(ZipResultNames, EveryCodeHasItsName) {
  EXPECT_STREQ(ZipResultName(ZipResult::Corrupt), "Corrupt");
  EXPECT_STREQ(ZipResultName(ZipResult::EndRecordInconsistent), "EndRecordInconsistent");
  // A number that has no name gives a fallback text, not null.
  EXPECT_STREQ(ZipResultName(static_cast<ZipResult>(12345)), "unknown");
}

}  // namespace
