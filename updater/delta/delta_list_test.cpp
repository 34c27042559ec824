/*
 * Pins down the text form of the delta list from both sides. Entries are turned into text and read
 * back field by field, then a table of near misses must each be refused whole, with no partial
 * list returned. The delta naming rule is checked apart from the list.
 */
#include "delta/delta_list.h"

#include <gtest/gtest.h>

namespace {

using delta::DeltaEntry;

TEST(DeltaList, ReadsWhatItWrites) {
  // The second entry holds the extremes: a zero CRC that must keep its eight digits, the largest
  // CRC, a zero size and a name outside ASCII.
  const std::vector<DeltaEntry> entries = {
      {0x0badf00d, 0x12345678, 4096, L"lumora.exe.0badf00d.delta", L"@appdir@\\lumora.exe"},
      {0, 0xffffffff, 0, L"说明.txt.00000000.delta", L"@appdir@\\说明.txt"},
  };
  const std::string text = delta::DeltaListText(entries);
  // The header line takes 17 characters with its newline, so the search from 17 finds the end of
  // the first entry's line.
  EXPECT_EQ(text.substr(0, text.find('\n', 17) + 1),
            "lmupdate-delta 1\n0badf00d 12345678 4096 lumora.exe.0badf00d.delta @appdir@\\lumora.exe\n");
  const auto read = delta::ReadDeltaList(text);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ((*read)[i].oldCrc, entries[i].oldCrc);
    EXPECT_EQ((*read)[i].newCrc, entries[i].newCrc);
    EXPECT_EQ((*read)[i].size, entries[i].size);
    EXPECT_EQ((*read)[i].name, entries[i].name);
    EXPECT_EQ((*read)[i].target, entries[i].target);
  }
  // A header alone is a valid list with no entries, which differs from no list at all.
  EXPECT_EQ(delta::ReadDeltaList("lmupdate-delta 1\n").value().size(), 0u);
}

TEST(DeltaList, RefusesWhatIsNotSuchAList) {
  // Several cases are one step from valid: 4294967296 is one more than 32 bits hold, and the
  // doubled space leaves the name empty.
  const char* const cases[] = {
      "",
      "lmupdate-delta 2\n",
      "lmupdate-delta 1",
      "lmupdate-delta 1\r\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096 a.delta @appdir@\\a",
      "lmupdate-delta 1\n0badf00d 12345678 4096 a.delta\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096 a.delta @appdir@\\a b\n",
      "lmupdate-delta 1\n0BADF00D 12345678 4096 a.delta @appdir@\\a\n",
      "lmupdate-delta 1\nbadf00d 12345678 4096 a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 04096 a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 -1 a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 4294967296 a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096 ../a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096 sub\\a.delta @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096 .. @appdir@\\a\n",
      "lmupdate-delta 1\n0badf00d 12345678 4096  @appdir@\\a\n",
      "lmupdate-delta 1\n\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(delta::ReadDeltaList(text).has_value());
  }
  // The header puts this text 17 bytes over the size limit.
  EXPECT_FALSE(delta::ReadDeltaList("lmupdate-delta 1\n" + std::string(delta::kMaxDeltaListSize, 'a')).has_value());
}

TEST(DeltaList, NameCarriesTheOldCrc) {
  EXPECT_EQ(delta::DeltaNameOf(L"hook.dll", 0xabc), L"hook.dll.00000abc.delta");
}

}  // namespace
