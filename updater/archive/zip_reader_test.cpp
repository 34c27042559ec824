/*
 * Runs ZipReader over archives assembled by Build and checks result codes, entry descriptions and
 * extracted bytes. A test opens the bytes in memory or from a file in the fixture's temporary
 * folder, then drives lookup, description and extraction on that one reader. The reader keeps a
 * position in the central directory and the folder that was current at Open, so several tests
 * depend on the order of their calls. Damage is made by contradicting fields in Build or by
 * patching the finished bytes.
 */
#include "archive/zip_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/test_zip_builder.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::W;
using testzip::Build;
using testzip::Entry;

// Gives exactly n repeatable bytes: the numbers run 0, 919, 838 and so on, while the repeated
// words let the text deflate well. The resize cuts the last line to length.
std::string Text(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the test data\n";
  s.resize(n);
  return s;
}

ZipResult OpenMemory(ZipReader& reader, const std::string& bytes) {
  // Passes the string's own buffer, so a caller keeps the string alive and unchanged while the
  // reader is open.
  return reader.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()), ZipSourceKind::Memory);
}

// Takes an entry in pieces of `piece` bytes; the last result is returned in `result`.
std::string ExtractPieces(ZipReader& reader, int index, std::size_t piece, ZipResult& result) {
  std::string out;
  std::vector<char> buffer(piece);
  // The bound turns a reader that keeps answering MoreData into a failed check instead of a hang,
  // since result then stays MoreData. One-byte pieces of the 100000-byte entry stay well below it.
  for (int guard = 0; guard < 1000000; ++guard) {
    result = reader.ExtractEntry(index, buffer.data(), static_cast<std::uint32_t>(piece), ZipSourceKind::Memory);
    if (result != ZipResult::MoreData) break;
    // ExtractEntry reports no byte count, so the whole buffer is appended even when the last piece
    // is partly filled. 100000 bytes in pieces of 16384 give 7 pieces, or 114688 bytes, and
    // callers compare only the front.
    out.append(buffer.data(), piece);
  }
  return out;
}

// Saves and restores the current folder, which belongs to the whole process and would otherwise
// leak into later tests. TearDown runs before the members are destroyed, so the process has left
// dir_ by the time its destructor runs.
class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { oldFolder_ = std::filesystem::current_path(); }
  void TearDown() override { std::filesystem::current_path(oldFolder_); }
  // Returns a narrow path, which callers widen with W for Open. A test that needs two archives
  // side by side passes a second name.
  std::string WriteArchive(const std::string& bytes, const std::string& name = "a.zip") {
    testsupport::WriteFile(dir_.Path(name), bytes);
    return dir_.Path(name);
  }
  TempDir dir_;
  std::filesystem::path oldFolder_;
};

TEST_F(ZipReaderTest, DescribesAndExtractsStoredAndDeflatedEntries) {
  const std::string big = Text(100000);
  std::string bytes = Build({{.name = "small.txt", .data = "hello"},
                             {.name = "dir/big.txt", .data = big, .method = 8},
                             {.name = "empty", .data = ""}});
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  ZipEntryInfo info;
  ASSERT_EQ(reader.GetEntry(-1, &info), ZipResult::Ok);
  EXPECT_EQ(info.index, 3);
  EXPECT_TRUE(info.name.empty());
  EXPECT_EQ(info.attributes, 0u);
  EXPECT_EQ(info.modificationTime, 0u);

  ASSERT_EQ(reader.GetEntry(1, &info), ZipResult::Ok);
  EXPECT_EQ(info.index, 1);
  EXPECT_EQ(info.name, L"dir/big.txt");
  EXPECT_EQ(info.uncompressedSize, big.size());
  EXPECT_LT(info.compressedSize, big.size());
  EXPECT_EQ(info.attributes, kAttributeNormal);

  // The sizes cover single bytes, a size that does not divide 100000 (7 leaves a remainder of 5),
  // a large block and a block bigger than the entry. Each round also shows that an entry read to
  // its end starts again from the beginning.
  for (std::size_t piece : {1u, 7u, 16384u, 200000u}) {
    ZipResult last;
    std::string got = ExtractPieces(reader, 1, piece, last);
    EXPECT_EQ(last, ZipResult::Ok);
    // The last piece's length follows from the entry's size.
    EXPECT_EQ(got.substr(0, big.size()), big.substr(0, std::min(got.size(), big.size()))) << piece;
    // The comparison above is cut to the length of got, so it would accept a result that stops
    // early; this check rules that out.
    EXPECT_GE(got.size(), big.size());
  }
  ZipResult last;
  // Pieces of 5 bytes fit the entry exactly, so the result has no tail and can be compared whole.
  EXPECT_EQ(ExtractPieces(reader, 0, 5, last), "hello");
  EXPECT_EQ(last, ZipResult::Ok);

  ASSERT_EQ(reader.ExtractEntry(1, W(dir_.Path("big.out")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("big.out")), big);
  ASSERT_EQ(reader.ExtractEntry(2, W(dir_.Path("empty.out")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("empty.out")), "");
  EXPECT_EQ(reader.Close(), ZipResult::Ok);
}

TEST_F(ZipReaderTest, OpensFromAFileAndFromAHandlePositionedAtTheArchive) {
  std::string archive = Build({{.name = "x", .data = "payload", .method = 8}});
  std::string path = WriteArchive("leading bytes" + archive);
  platform::File file = platform::File::Open(W(path), platform::File::Mode::Read);
  // The prefix is 13 bytes long, which leaves the handle on the first byte of the archive.
  ASSERT_TRUE(file.Seek(13));
  platform::NativeHandle fd = file.handle();
  ZipReader fromHandle;
  ASSERT_EQ(fromHandle.Open(&fd, 0, ZipSourceKind::Handle), ZipResult::Ok);
  platform::File outFile = platform::File::Open(dir_.WPath("h.out"), platform::File::Mode::CreateTruncate);
  ASSERT_TRUE(outFile.IsOpen());
  platform::NativeHandle out = outFile.handle();
  ASSERT_EQ(fromHandle.ExtractEntry(0, &out, 0, ZipSourceKind::Handle), ZipResult::Ok);
  outFile.Close();
  EXPECT_EQ(ReadFile(dir_.Path("h.out")), "payload");

  ZipReader fromName;
  ASSERT_EQ(fromName.Open(W(WriteArchive(archive, "b.zip")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  // A reader that is already open answers NotReady even for a readable archive.
  EXPECT_EQ(fromName.Open(W(path).c_str(), 0, ZipSourceKind::FileName), ZipResult::NotReady);
}

TEST_F(ZipReaderTest, OpenRefusesWhatItCannotRead) {
  // One reader serves all the attempts: if a failed Open left it open, the next would give
  // NotReady instead of its own code.
  ZipReader reader;
  EXPECT_EQ(reader.Open(W(dir_.Path("missing.zip")).c_str(), 0, ZipSourceKind::FileName), ZipResult::NoFile);
  EXPECT_EQ(reader.Open("x", 1, static_cast<ZipSourceKind>(9)), ZipResult::BadArgs);
  EXPECT_EQ(reader.Open("x", 1, ZipSourceKind::Folder), ZipResult::BadArgs);
  testsupport::Pipe pipe = testsupport::MakePipe();
  // The handle value is copied while the pipe is open and used twice: first as a handle that
  // cannot seek, then, after the close, as one that can no longer be duplicated.
  platform::NativeHandle closed = pipe.reader.handle();
  EXPECT_EQ(reader.Open(&closed, 0, ZipSourceKind::Handle), ZipResult::SeekFailed);
  pipe.reader.Close();
  pipe.writer.Close();
  EXPECT_EQ(reader.Open(&closed, 0, ZipSourceKind::Handle), ZipResult::NoDuplicate);
  // The answer is NotReady although info is null, so a closed reader is reported before info
  // matters.
  EXPECT_EQ(reader.GetEntry(-1, nullptr), ZipResult::NotReady);
}

// An end record without its comment takes 22 bytes. A comment of 65513 bytes puts its signature
// 65535 bytes before the end, the farthest the search reaches; one byte more puts it at 65536, out
// of reach. A signature at position 0 is not accepted, which is why the bare record needs a prefix
// to open.
TEST_F(ZipReaderTest, EndRecordSearchFollowsTheWindowAndTheLastSignature) {
  const std::string bare = Build({});
  // The comment holding a second signature forms a full 22-byte record with disk number 1. The
  // search settles on the signature nearest the end and does not fall back to the real record
  // before it.
  struct Case {
    const char* what;
    std::string bytes;
    ZipResult expected;
  } cases[] = {
      {"only an end record at position 0", bare, ZipResult::EndRecordNotFound},
      {"an end record behind a prefix", "stub" + bare, ZipResult::Ok},
      {"a comment of 65513 bytes", Build({{.name = "a", .data = "1"}}, {.comment = std::string(65513, 'c')}),
       ZipResult::Ok},
      {"a comment of 65514 bytes", Build({{.name = "a", .data = "1"}}, {.comment = std::string(65514, 'c')}),
       ZipResult::EndRecordNotFound},
      {"a later, inconsistent signature in the comment",
       Build({{.name = "a", .data = "1"}}, {.comment = std::string("PK\x05\x06\x01\0\0\0", 8) + std::string(14, '\0')}),
       ZipResult::EndRecordInconsistent},
      {"another disk", Build({{.name = "a", .data = "1"}}, {.diskNumber = 1}), ZipResult::EndRecordInconsistent},
      {"entry counts differ", Build({{.name = "a", .data = "1"}}, {.entriesHere = 2}),
       ZipResult::EndRecordInconsistent},
      {"central directory after the end record", Build({{.name = "a", .data = "1"}}, {.centralOffset = 5000}),
       ZipResult::EndRecordInconsistent},
      {"too short", "PK\x05\x06", ZipResult::EndRecordNotFound},
      {"a truncated end record", bare.substr(0, 12), ZipResult::EndRecordNotFound},
      {"empty", "", ZipResult::EndRecordNotFound},
  };
  for (const Case& c : cases) {
    ZipReader reader;
    EXPECT_EQ(OpenMemory(reader, c.bytes), c.expected) << c.what;
  }
}

TEST_F(ZipReaderTest, SignaturesAcrossReadBoundariesAreFound) {
  // Every alignment of the end record against the 1024-byte steps.
  for (std::size_t comment = 990; comment < 1070; ++comment) {
    // The signature starts comment + 22 bytes before the end. With 1002 it lies just inside the
    // last 1024 bytes; with 1003 to 1005 it straddles that boundary, and from 1006 on it lies
    // wholly in front of it.
    std::string bytes = Build({{.name = "n", .data = "data"}}, {.comment = std::string(comment, 'x')});
    ZipReader reader;
    ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok) << comment;
    ZipResult last;
    EXPECT_EQ(ExtractPieces(reader, 0, 4, last), "data");
  }
}

TEST_F(ZipReaderTest, AnArchiveBehindAStubOpensWithShiftedOffsets) {
  std::string stub(5000, 'M');
  std::string bytes = Build({{.name = "one", .data = "first"}, {.name = "two", .data = Text(3000), .method = 8}},
                            {.prefix = stub});
  ZipReader reader;
  ASSERT_EQ(reader.Open(W(WriteArchive(bytes)).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  // Taking the second entry makes both the walk through the central directory and the jump to the
  // local header land correctly behind the stub.
  ASSERT_EQ(reader.ExtractEntry(1, W(dir_.Path("two")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("two")), Text(3000));
  ZipEntryInfo info;
  EXPECT_EQ(reader.GetEntry(-1, &info), ZipResult::Ok);
  EXPECT_EQ(info.index, 2);
}

TEST_F(ZipReaderTest, LookupFoldsOnlyAsciiLetters) {
  std::string gbkName = "\xce\xc4\xbc\xfe.dll";  // 文件.dll in code page 936
  std::string bytes = Build({{.name = "bin/app.dll", .data = "1"},
                             {.name = "abc.dll", .data = "2"},
                             {.name = gbkName, .data = "3"},
                             {.name = "\xc3\xa4.txt", .data = "4"}});
  // The whole stored path is compared, so app.dll does not match bin/app.dll. An empty name and
  // one of 256 characters are plain misses, not argument errors.
  struct Case {
    std::wstring name;
    bool ignoreCase;
    int index;
  } cases[] = {
      {L"abc.dll", false, 1},  {L"ABC.DLL", true, 1},        {L"ABC.DLL", false, -1},
      {L"app.dll", true, -1},  {L"bin/app.dll", false, 0},  {L"BIN/APP.DLL", true, 0},
      {L"文件.dll", false, 2}, {L"文件.DLL", true, 2},       {L"", true, -1},
      {std::wstring(256, L'a'), true, -1},
  };
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  // The cases share one reader and go back to entry 0 after a hit on entry 1, so a search must not
  // depend on where the previous one ended.
  for (const Case& c : cases) {
    // Starts at 99 so that the -1 expected on a miss can only have been written by FindEntry.
    int index = 99;
    ZipEntryInfo info;
    ZipResult r = reader.FindEntry(c.name, c.ignoreCase, &index, &info);
    EXPECT_EQ(index, c.index) << platform::WideToUtf8(c.name);
    EXPECT_EQ(r, c.index < 0 ? ZipResult::NotFound : ZipResult::Ok);
    EXPECT_EQ(info.index, c.index);
    if (c.index >= 0) {
      // Sizes are in wide characters after decoding: the 8 bytes of the code page 936 name become
      // 6 characters.
      EXPECT_EQ(info.name.size(), c.name.size());
    }
  }
}

// The high half of the field holds a Unix mode and the low half DOS bits. Read-only follows from a
// missing owner write bit, 0x00800000, as well as from DOS bit 1. So 0x00000020, with no mode at
// all, comes out read-only, and 0x81A40007 does too although its owner may write.
TEST_F(ZipReaderTest, AttributesComeFromTheExternalBits) {
  struct Case {
    std::uint32_t external;
    std::uint32_t attributes;
  } cases[] = {
      {0x81A40000, kAttributeNormal},                                  // rw-r--r--
      {0x81240000, kAttributeNormal | kAttributeReadOnly},             // r--r--r--
      {0x00000020, kAttributeNormal | kAttributeArchive | kAttributeReadOnly},  // DOS only
      {0x41ED0010, kAttributeDirectory | kAttributeNormal},
      {0x00000010, kAttributeDirectory | kAttributeNormal | kAttributeReadOnly},
      {0x81A40007, kAttributeNormal | kAttributeReadOnly | kAttributeHidden | kAttributeSystem},
  };
  std::vector<Entry> entries;
  for (const Case& c : cases) entries.push_back({.name = "e", .data = "", .external = c.external});
  std::string bytes = Build(entries);
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ZipEntryInfo info;
    ASSERT_EQ(reader.GetEntry(static_cast<int>(i), &info), ZipResult::Ok);
    EXPECT_EQ(info.attributes, cases[i].attributes) << std::hex << cases[i].external;
  }
}

TEST_F(ZipReaderTest, TimesComeFromTheUtBlockElseFromTheDosFields) {
  // POSIX reverses the sign, so CST-8 is eight hours ahead of UTC. The DOS fields carry no zone
  // and are read as local time, so the expected values hold only under this setting; tzset makes
  // the C library take it up.
  testsupport::ScopedEnv tz("TZ", "CST-8");
  tzset();
  using platform::UnixSecondsToFileTime;
  // An unrelated block of 4 header bytes and 2 data bytes, which the reader has to step over by
  // its length to reach the UT block behind it.
  std::string other;
  testzip::Put16(other, 0x000A);
  testzip::Put16(other, 2);
  other += "zz";
  std::string bytes = Build({
      {.name = "ut", .data = "", .localExtra = other + testzip::UtBlock(7, {1000000000, 1100000000, 900000000})},
      {.name = "dos", .data = ""},
      {.name = "mod-only", .data = "", .localExtra = testzip::UtBlock(1, {1200000000})},
      {.name = "negative", .data = "", .localExtra = testzip::UtBlock(3, {-5, 1300000000})},
      {.name = "cut", .data = "", .localExtra = testzip::UtBlock(7, {1000000000, 1100000000}).substr(0, 11)},
  });
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  // 2021-06-15 12:30:00 local at +8.
  const platform::FileTime dos = UnixSecondsToFileTime(1623731400);
  // Each time falls back to the DOS value on its own. A negative modification time is dropped
  // while the access time beside it is kept. The cut block holds 4 header bytes, 1 flag byte, the
  // 4-byte modification time and only 2 bytes of the access time, so just the first is used.
  struct Expect {
    platform::FileTime modification, access, creation;
  } expected[] = {
      {UnixSecondsToFileTime(1000000000), UnixSecondsToFileTime(1100000000), UnixSecondsToFileTime(900000000)},
      {dos, dos, dos},
      {UnixSecondsToFileTime(1200000000), dos, dos},
      {dos, UnixSecondsToFileTime(1300000000), dos},
      {UnixSecondsToFileTime(1000000000), dos, dos},
  };
  for (int i = 0; i < 5; ++i) {
    ZipEntryInfo info;
    ASSERT_EQ(reader.GetEntry(i, &info), ZipResult::Ok);
    EXPECT_EQ(info.modificationTime, expected[i].modification) << i;
    EXPECT_EQ(info.accessTime, expected[i].access) << i;
    EXPECT_EQ(info.creationTime, expected[i].creation) << i;
  }
  ASSERT_EQ(reader.ExtractEntry(0, W(dir_.Path("ut")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  struct stat st;
  ASSERT_EQ(stat(dir_.Path("ut").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(st.st_atime, 1100000000);
}

TEST_F(ZipReaderTest, LocalHeaderDisagreementIsCorrupt) {
  // The first three cases differ between local and central header. In the method 12 case both
  // agree, but the method is neither stored nor deflated.
  struct Case {
    const char* what;
    Entry entry;
    ZipResult describe;
  } cases[] = {
      {"other CRC-32", {.name = "a", .data = "x", .localCrc = 1}, ZipResult::Corrupt},
      {"other method", {.name = "a", .data = "x", .localMethod = 8}, ZipResult::Corrupt},
      {"other name length", {.name = "a", .data = "x", .localNameLength = 2}, ZipResult::Corrupt},
      {"method 12", {.name = "a", .data = "x", .method = 12, .payload = std::string("x")}, ZipResult::Corrupt},
      {"descriptor flag: local values not compared", {.name = "a", .data = "x", .descriptor = true}, ZipResult::Ok},
  };
  for (const Case& c : cases) {
    const std::string bytes = Build({c.entry});  // read in place: must outlive the reader
    ZipReader reader;
    ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok) << c.what;
    ZipEntryInfo info;
    EXPECT_EQ(static_cast<int>(reader.GetEntry(0, &info)), static_cast<int>(c.describe)) << c.what;
    std::string target = dir_.Path("corrupt.out");
    ZipResult extracted = reader.ExtractEntry(0, W(target).c_str(), 0, ZipSourceKind::FileName);
    // The damage GetEntry calls Corrupt comes back from a file extraction as WriteFailed. The
    // target still exists afterwards, empty, so a caller that gets this code may have a file to
    // remove.
    EXPECT_EQ(extracted, c.describe == ZipResult::Ok ? ZipResult::Ok : ZipResult::WriteFailed) << c.what;
    EXPECT_EQ(ReadFile(target), c.describe == ZipResult::Ok ? "x" : "") << c.what;
  }
}

TEST_F(ZipReaderTest, DamagedDataEndsTheEntryEarlyWithoutHanging) {
  std::string text = Text(50000);
  std::string deflated = testzip::RawDeflate(text);
  struct Case {
    const char* what;
    Entry entry;
    bool shorter;
  } cases[] = {
      {"deflate cut short", {.name = "a", .data = text, .method = 8, .payload = deflated.substr(0, deflated.size() / 2)}, true},
      {"deflate damaged", {.name = "a", .data = text, .method = 8, .payload = std::string(100, '\xff')}, true},
      {"stored data shorter than stated", {.name = "a", .data = "abc", .descriptor = true, .centralUncompressed = 10}, true},
      {"wrong CRC-32 in both headers", {.name = "a", .data = "abc", .localCrc = 7}, false},
  };
  for (Case& c : cases) {
    if (!c.shorter) c.entry.payload = c.entry.data;
    std::string bytes = Build({c.entry});
    if (!c.shorter) {
      // Same wrong CRC-32 in the central record as in the local header.
      std::size_t central = bytes.find("PK\x01\x02");
      std::string wrong;
      testzip::Put32(wrong, 7);
      // The CRC-32 sits 16 bytes into a central record, after the signature, two versions, flags,
      // method, time and date. With both headers agreeing on 7, the header comparison passes and
      // only the data disagrees.
      bytes.replace(central + 16, 4, wrong);
    }
    ZipReader reader;
    ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok) << c.what;
    std::string target = dir_.Path("d.out");
    // Ok means the entry's data came to an end, not that it is complete or matches its CRC-32. A
    // caller that needs to know compares with the size and CRC-32 from GetEntry and
    // GetEntryFormat.
    EXPECT_EQ(reader.ExtractEntry(0, W(target).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok) << c.what;
    std::string got = *ReadFile(target);
    // The maximum serves the stored case, whose 3 bytes are declared as 10: a result of 3 is short
    // of the declared size but not of data.size().
    if (c.shorter)
      EXPECT_LT(got.size(), std::max<std::size_t>(c.entry.data.size(), 10)) << c.what;
    else
      EXPECT_EQ(got, c.entry.data) << c.what;
  }
}

TEST_F(ZipReaderTest, FolderEntriesAndRelativeTargetsStayUnderTheRootFolder) {
  std::filesystem::create_directories(dir_.Path("root"));
  // Has to come before Open, which takes the current folder as the root for folders it makes.
  std::filesystem::current_path(dir_.Path("root"));
  std::string bytes = Build({{.name = "made/deep/", .data = "", .external = 0x41ED0010},
                             {.name = "../escape/", .data = "", .external = 0x41ED0010},
                             {.name = "/abs/", .data = "", .external = 0x41ED0010},
                             {.name = "file", .data = "content"}});
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  std::filesystem::current_path(dir_.path());  // the root stays where Open found it
  // For a folder entry the folder is made from the entry's own name, and the target argument
  // creates nothing, as the last check on this path shows.
  const std::wstring unused = W(dir_.Path("unused"));
  EXPECT_EQ(reader.ExtractEntry(0, unused.c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("root/made/deep")));
  EXPECT_EQ(reader.ExtractEntry(1, unused.c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(reader.ExtractEntry(2, unused.c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  // This is where ../escape/ would end up if it were resolved from the root folder. The extraction
  // still answers Ok.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("escape")));
  EXPECT_FALSE(std::filesystem::exists("/abs"));
  EXPECT_FALSE(std::filesystem::exists(unused));

  // Relative target: its folder is made under the root, the file lands in the current folder.
  std::filesystem::current_path(dir_.Path("root"));
  // The current folder is set to the root again because the two anchors differ: elsewhere, sub
  // would be made under the root and the file looked for in another place.
  EXPECT_EQ(reader.ExtractEntry(3, L"sub/x.bin", 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("root/sub/x.bin")), "content");
  // No folder is made outside the root, so creating the file fails with NoFile. An absolute
  // target, as below, gets no missing folders either.
  EXPECT_EQ(reader.ExtractEntry(3, L"../outside/x.bin", 0, ZipSourceKind::FileName), ZipResult::NoFile);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("outside")));
  EXPECT_EQ(reader.ExtractEntry(3, W(dir_.Path("missing/x.bin")).c_str(), 0, ZipSourceKind::FileName),
            ZipResult::NoFile);
}

// The low nine bits of the Unix mode become the file's permissions: 0x81ED is octal 100755 and
// gives 0755. A field of 0 has no mode and gives 0444, matching the read-only attribute it gets in
// a description.
TEST_F(ZipReaderTest, CreatedFilesTakePermissionsFromTheEntry) {
  struct Case {
    std::uint32_t external;
    unsigned mode;
  } cases[] = {{0x81A40000, 0644}, {0x81240000, 0444}, {0x81ED0000, 0755}, {0x00000000, 0444}, {0x816D0000, 0555}};
  std::vector<Entry> entries;
  for (const Case& c : cases) entries.push_back({.name = "p", .data = "x", .external = c.external});
  std::string bytes = Build(entries);
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets its own target, because a read-only file left by an earlier one may refuse to
    // be opened for writing.
    std::string target = dir_.Path("p" + std::to_string(i));
    ASSERT_EQ(reader.ExtractEntry(static_cast<int>(i), W(target).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
    const unsigned mode = platform::File::Open(W(target), platform::File::Mode::Read).Permissions();
#ifdef _WIN32  // the read-only attribute is all there is
    EXPECT_EQ(mode & 0200, cases[i].mode & 0200) << std::hex << cases[i].external;
#else
    EXPECT_EQ(mode & 0777, cases[i].mode) << std::hex << cases[i].external;
#endif
  }
}

TEST_F(ZipReaderTest, IndexChecksAndTheFirstEntryForMinusOne) {
  // The UT block dates the first entry to 100 seconds after the epoch, so a later time on the
  // extracted file shows that the entry's time was not applied.
  std::string bytes = Build({{.name = "first", .data = "1", .localExtra = testzip::UtBlock(1, {100})},
                             {.name = "second", .data = "2"}});
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  ZipEntryInfo info;
  EXPECT_EQ(reader.GetEntry(2, &info), ZipResult::BadArgs);
  EXPECT_EQ(reader.GetEntry(-2, &info), ZipResult::BadArgs);
  const std::wstring target = W(dir_.Path("t"));
  EXPECT_EQ(reader.ExtractEntry(2, target.c_str(), 0, ZipSourceKind::FileName), ZipResult::BadArgs);
  EXPECT_EQ(reader.ExtractEntry(0, target.c_str(), 0, static_cast<ZipSourceKind>(0)), ZipResult::BadArgs);
  char buffer[4];
  EXPECT_EQ(reader.ExtractEntry(5, buffer, 4, ZipSourceKind::Memory), ZipResult::BadArgs);
  ASSERT_EQ(reader.GetEntry(1, &info), ZipResult::Ok);  // the walker goes past the first entry
  // For a file target -1 means the first entry, unlike in GetEntry. The walker stands on entry 1
  // here and has to be set back.
  ASSERT_EQ(reader.ExtractEntry(-1, target.c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("t")), "1");
  struct stat st;
  ASSERT_EQ(stat(dir_.Path("t").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 100);  // no times set for index -1
}

TEST_F(ZipReaderTest, MemoryExtractionNeverWritesPastTheBlock) {
  std::string data = Text(1000);
  std::string bytes = Build({{.name = "a", .data = data, .method = 8}});
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  // 64 bytes are offered to the reader and the 16 behind them are a guard that must keep its fill.
  std::string block(64 + 16, '#');
  std::string got;
  ZipResult r;
  while ((r = reader.ExtractEntry(0, block.data(), 64, ZipSourceKind::Memory)) == ZipResult::MoreData) {
    EXPECT_EQ(block.substr(64), std::string(16, '#'));
    // Trims the last piece: 1000 bytes make 15 pieces of 64, and the sixteenth adds only the
    // remaining 40.
    got += block.substr(0, std::min<std::size_t>(64, data.size() - got.size()));
  }
  EXPECT_EQ(r, ZipResult::Ok);
  EXPECT_EQ(got, data);
  // An entry whose local header is damaged cannot be opened: CodecFailed.
  std::string bad = Build({{.name = "a", .data = "x", .localMethod = 8}});
  ZipReader damaged;
  ASSERT_EQ(OpenMemory(damaged, bad), ZipResult::Ok);
  // A file target reports this same kind of damage as WriteFailed.
  EXPECT_EQ(damaged.ExtractEntry(0, block.data(), 64, ZipSourceKind::Memory), ZipResult::CodecFailed);
}

TEST_F(ZipReaderTest, ADamagedCentralRecordStopsTheWalkerButEverythingReturns) {
  std::string bytes = Build({{.name = "a", .data = "1"}, {.name = "b", .data = "2"}, {.name = "c", .data = "3"}});
  // The inner search finds the first central signature and the outer one starts a byte later, so
  // the second is overwritten. The end record is untouched, which is why Open still succeeds.
  bytes[bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 1)] = 'X';  // second central record
  ZipReader reader;
  ASSERT_EQ(OpenMemory(reader, bytes), ZipResult::Ok);
  ZipEntryInfo info;
  EXPECT_EQ(reader.GetEntry(0, &info), ZipResult::Ok);
  // Central records vary in length, so entry 2 is reached only by reading the damaged record
  // before it.
  EXPECT_EQ(reader.GetEntry(2, &info), ZipResult::ReadFailed);
  EXPECT_EQ(reader.ExtractEntry(1, W(dir_.Path("o")).c_str(), 0, ZipSourceKind::FileName), ZipResult::ReadFailed);
  int index = 0;
  // A walker stopped on a damaged record finds nothing until it is set back.
  EXPECT_EQ(reader.FindEntry(L"a", false, &index, nullptr), ZipResult::NotFound);
  // Going to entry 0 sets the walker back to the start, which makes the searches below work again.
  EXPECT_EQ(reader.ExtractEntry(0, W(dir_.Path("o")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(reader.FindEntry(L"c", false, &index, nullptr), ZipResult::NotFound);
  // A search that starts from a good record and then fails leaves the walker usable: looking for c
  // runs into the damaged record, yet a is found right after it.
  EXPECT_EQ(reader.FindEntry(L"a", false, &index, nullptr), ZipResult::Ok);
  EXPECT_EQ(index, 0);
}

}  // namespace
