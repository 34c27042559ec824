/*
 * Checks that the list stores copies in call order, can be used again after Clear, and owns only
 * nodes it made itself.
 */
#include "engine/update_file_info_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::wstring> Names(const CUpdateFileInfoLink& list) {
  std::vector<std::wstring> names;
  for (UpdateFileInfo* r = list.head; r; r = r->next) names.push_back(r->fileName);
  return names;
}

TEST(UpdateFileInfoLink, AppendKeepsCallOrderAndCopies) {
  CUpdateFileInfoLink list;
  UpdateFileInfo record;
  for (const wchar_t* name : {L"a.dll", L"b.exe", L"c.txt"}) {
    record.fileName = name;
    list.Append(record);
  }
  // Changes the caller's record after the appends; the stored names must not follow.
  record.fileName = L"changed";
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"a.dll", L"b.exe", L"c.txt"}));
}

TEST(UpdateFileInfoLink, ClearEmptiesAndAppendStartsANewList) {
  CUpdateFileInfoLink list;
  UpdateFileInfo record;
  record.fileName = L"old";
  list.Append(record);
  // The same record twice makes two separate nodes, so Clear frees each one once.
  list.Append(record);
  EXPECT_TRUE(list.Clear());
  EXPECT_EQ(list.head, nullptr);
  record.fileName = L"new";
  list.Append(record);
  // A tail left over from before Clear would make this append write to freed memory.
  EXPECT_EQ(Names(list), std::vector<std::wstring>{L"new"});
}

TEST(UpdateFileInfoLink, AForeignNextPointerIsNotAdopted) {
  UpdateFileInfo other;
  UpdateFileInfo record;
  record.next = &other;  // would be freed by Clear if it were copied
  CUpdateFileInfoLink list;
  // other lives on the stack, so the list's destructor must not reach it.
  list.Append(record);
  EXPECT_EQ(list.head->next, nullptr);
}

}  // namespace
