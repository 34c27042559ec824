/*
 * Checks the archives ZipWriter produces in two ways: by reading fixed header offsets out of the
 * raw bytes, and by extracting the entries again with ZipReader. A fixture supplies a temporary
 * directory for source files and for out.zip, while some cases aim the writer at a pipe, a memory
 * block or a handle already moved forward. Sizes near 4 GiB are reached with sparse files and high
 * start positions. A writer has to be closed before its archive is read back, since the central
 * directory is written only then.
 */
#include "archive/zip_writer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <thread>

#include "archive/little_endian.h"
#include "archive/zip_reader.h"
#include "platform/file.h"
#include "platform/file_metadata.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::W;

const unsigned char* U(const std::string& s, std::size_t at) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// Gives the same n bytes on each run, because unsigned overflow wraps and the seed is fixed. A
// remainder of 1 or 2 adds a phrase and 0 a single odd byte, which leaves the text compressible
// but not to almost nothing.
std::string Mixed(std::size_t n) {
  std::string s;
  std::uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += (x >> 16) % 3 ? "some words repeat here " : std::string(1, static_cast<char>(x >> 24));
  }
  s.resize(n);
  return s;
}

// Extracts every entry of an archive in memory with our reader.
std::vector<std::pair<std::wstring, std::string>> ReadBack(const std::string& bytes) {
  std::vector<std::pair<std::wstring, std::string>> out;
  ZipReader reader;
  if (reader.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()), ZipSourceKind::Memory) != ZipResult::Ok)
    return out;
  ZipEntryInfo all;
  // Index -1 asks about the archive as a whole, and `index` then holds the number of entries.
  reader.GetEntry(-1, &all);
  for (int i = 0; i < all.index; ++i) {
    ZipEntryInfo info;
    EXPECT_EQ(reader.GetEntry(i, &info), ZipResult::Ok);
    std::string data(info.uncompressedSize, '\0');
    ZipResult r = data.empty() ? ZipResult::Ok : reader.ExtractEntry(i, data.data(), info.uncompressedSize, ZipSourceKind::Memory);
    // The buffer is exactly as long as the entry, so the first call may fill it and report
    // MoreData before the reader has noticed the end; a second call must then give Ok.
    if (r == ZipResult::MoreData) r = reader.ExtractEntry(i, data.data(), info.uncompressedSize, ZipSourceKind::Memory);
    EXPECT_EQ(r, ZipResult::Ok);
    out.emplace_back(info.name, data);
  }
  return out;
}

class ZipWriterTest : public ::testing::Test {
 protected:
  std::string Archive() const { return *ReadFile(dir_.Path("out.zip")); }
  // The temporary wide path lives until the end of this full expression, which covers the call.
  ZipResult Create(ZipWriter& w) { return w.Create(const_cast<wchar_t*>(W(dir_.Path("out.zip")).c_str()), 0, ZipSourceKind::FileName); }
  ZipResult AddFile(ZipWriter& w, const std::string& entry, const std::string& file) {
    std::wstring path = W(dir_.Path(file));
    return w.AddEntry(W(entry), path.c_str(), 0, ZipSourceKind::FileName);
  }
  TempDir dir_;
};

// Covers letter case, a name that is nothing but a suffix, a longer suffix that merely begins like
// one, and a dot in a folder name, where the last dot starts ".zip/file".
TEST(ZipWriterSuffix, CompressedFormatsAreStored) {
  struct Case {
    const char* name;
    bool stored;
  } cases[] = {{"report.ZIP", true}, {"data.tar.gz", true}, {"a.TGZ", true}, {"x.Z", true}, {"x.z", true},
               {".zip", true},       {"a.lzh", true},       {"b.arj", true}, {"c.arc", true}, {"d.zoo", true},
               {"report.zipx", false}, {"noext", false},    {"dir.zip/file", false}, {"a.gz.txt", false}};
  for (const Case& c : cases) EXPECT_EQ(ZipWriter::IsStoredSuffix(c.name), c.stored) << c.name;
}

// The name "inner.zip" makes the entry stored, so the lengths are fixed: 30 + 9 + 17 + 10 = 66
// bytes of entry, 46 + 9 + 9 = 64 of central record and 22 of end record, 152 in all.
TEST_F(ZipWriterTest, AStoredEntryHasTheExactLayout) {
  testsupport::WriteFile(dir_.Path("a.zip"), "0123456789");
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  ASSERT_EQ(AddFile(w, "inner.zip", "a.zip"), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  std::string z = Archive();
  const std::size_t k = 9, n = 10;
  ASSERT_EQ(z.size(), 30 + k + 17 + n + 46 + k + 9 + 22);
  // AddEntry first writes the descriptor flag; 0 shows that FinishEntry rewrote the header on this
  // seekable file.
  EXPECT_EQ(GetLe16(U(z, 6)), 0);                       // local flags
  EXPECT_EQ(GetLe16(U(z, 8)), 0);                       // stored
  EXPECT_EQ(GetLe32(U(z, 18)), n);                      // compressed size
  EXPECT_EQ(GetLe16(U(z, 28)), 17);                     // local extra length
  EXPECT_EQ(z.substr(30 + k, 5), std::string("UT\x0d\x00\x07", 5));
  const std::size_t central = 30 + k + 17 + n;
  EXPECT_EQ(GetLe32(U(z, central)), 0x02014b50u);
  EXPECT_EQ(GetLe16(U(z, central + 4)), 0x0B17);
  EXPECT_EQ(GetLe16(U(z, central + 8)), 0);
  EXPECT_EQ(GetLe16(U(z, central + 30)), 9);
  EXPECT_EQ(z.substr(central + 46 + k, 5), std::string("UT\x05\x00\x07", 5));
  EXPECT_EQ(GetLe32(U(z, central + 46 + k + 5)), GetLe32(U(z, 30 + k + 5)));  // same modification time
  auto entries = ReadBack(z);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "0123456789");
}

// Four entries cover the paths taken on a seekable file: a large deflated one, an empty one that
// is still deflated, an empty one stored for its suffix, and a folder. The backslash in the first
// name must come back as a slash.
TEST_F(ZipWriterTest, DeflatedEntriesOnAFileCarryFlagTwoAndNoDescriptor) {
  const std::string data = Mixed(300000);
  testsupport::WriteFile(dir_.Path("big.txt"), data);
  testsupport::WriteFile(dir_.Path("empty"), "");
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  ASSERT_EQ(AddFile(w, "sub\\big.txt", "big.txt"), ZipResult::Ok);
  ASSERT_EQ(AddFile(w, "empty", "empty"), ZipResult::Ok);
  ASSERT_EQ(AddFile(w, "empty.gz", "empty"), ZipResult::Ok);
  ASSERT_EQ(w.AddEntry(L"folder", nullptr, 0, ZipSourceKind::Folder), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  EXPECT_EQ(w.Close(), ZipResult::Ok);
  std::string z = Archive();
  EXPECT_EQ(GetLe16(U(z, 6)), 2);
  EXPECT_EQ(GetLe16(U(z, 8)), 8);
  EXPECT_EQ(z.find("PK\x07\x08"), std::string::npos);
  auto entries = ReadBack(z);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, L"sub/big.txt");
  EXPECT_EQ(entries[0].second, data);
  EXPECT_EQ(entries[3].first, L"folder/");
  ZipReader reader;
  ASSERT_EQ(reader.Open(z.data(), static_cast<std::uint32_t>(z.size()), ZipSourceKind::Memory), ZipResult::Ok);
  ZipEntryInfo info;
  ZipEntryFormat format;
  ASSERT_EQ(reader.GetEntry(1, &info), ZipResult::Ok);
  ASSERT_EQ(reader.GetEntryFormat(1, &format), ZipResult::Ok);
  EXPECT_EQ(format.method, 8);
  EXPECT_EQ(format.flags, 2);
  EXPECT_EQ(info.compressedSize, 2u);  // an empty raw deflate stream
  ASSERT_EQ(reader.GetEntry(2, &info), ZipResult::Ok);
  ASSERT_EQ(reader.GetEntryFormat(2, &format), ZipResult::Ok);
  EXPECT_EQ(format.method, 0);
  EXPECT_EQ(info.compressedSize, 0u);
  ASSERT_EQ(reader.GetEntry(3, &info), ZipResult::Ok);
  EXPECT_EQ(info.attributes, kAttributeDirectory | kAttributeNormal);
}

#ifndef _WIN32  // owner permission bits of the files
TEST_F(ZipWriterTest, ExternalAttributesFollowTheSource) {
  // A minimal program header: "MZ" at the start, the offset 128 at byte 60, and "PE" with two zero
  // bytes at 128. The explicit length of 4 keeps those zeros in the string.
  std::string program(512, '\0');
  program[0] = 'M', program[1] = 'Z', program[60] = static_cast<char>(128);
  program.replace(128, 4, std::string("PE\0\0", 4));
  testsupport::WriteFile(dir_.Path("app.exe"), program);
  testsupport::WriteFile(dir_.Path("text"), std::string(512, 't'));
  testsupport::WriteFile(dir_.Path("ro"), "r");
  testsupport::WriteFile(dir_.Path("script"), "#!/bin/sh\n");
  chmod(dir_.Path("ro").c_str(), 0444);
  chmod(dir_.Path("script").c_str(), 0755);
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  for (const char* f : {"app.exe", "text", "ro", "script"}) ASSERT_EQ(AddFile(w, f, f), ZipResult::Ok) << f;
  ASSERT_EQ(w.AddEntry(L"mem", "abc", 3, ZipSourceKind::Memory), ZipResult::Ok);
  ASSERT_EQ(w.AddEntry(L"dir", nullptr, 0, ZipSourceKind::Folder), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  // In order of adding. 0x80000000 marks a regular file, 0x01000000 owner read, 0x00800000 owner
  // write and 0x00400000 owner execute, so app.exe reaches 0x81C00000 through its contents and
  // script through its mode. The read-only file lacks the write bit and has a low bit of 1; a
  // memory block gets the regular-file bit alone.
  const std::uint32_t expected[] = {0x81C00000, 0x81800000, 0x81000001, 0x81C00000, 0x80000000, 0x41C00010};
  std::string z = Archive();
  std::size_t at = z.find("PK\x01\x02");
  for (std::uint32_t e : expected) {
    ASSERT_NE(at, std::string::npos);
    // The attributes stand 38 bytes into a central record. The next search starts 4 bytes on, so
    // as not to find the same signature again.
    EXPECT_EQ(GetLe32(U(z, at + 38)), e);
    at = z.find("PK\x01\x02", at + 4);
  }
}
#endif

TEST_F(ZipWriterTest, UnixTimesAreClampedTo2037AndDaylightSavingIgnored) {
  // In this POSIX notation the sign is reversed: CST-8 is eight hours ahead of UTC, with no
  // daylight saving.
  testsupport::ScopedEnv tz("TZ", "CST-8");
  tzset();
  testsupport::WriteFile(dir_.Path("future"), "f");
  {
    platform::File f = platform::File::Open(dir_.WPath("future"), platform::File::Mode::ReadWrite);
    // 2040-03-04 05:06:07 UTC = 13:06:07 local.
    ASSERT_TRUE(platform::SetFileTimes(f, platform::UnixSecondsToFileTime(2214450367),
                                       platform::UnixSecondsToFileTime(2214450367)));
  }
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  ASSERT_EQ(AddFile(w, "future", "future"), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  std::string z = Archive();
  // 2037-12-31 13:06:07 local = 05:06:07 UTC.
  EXPECT_EQ(GetLe32(U(z, 30 + 6 + 5)), 2145848767u);
#ifndef _WIN32  // under Wine the writer's own read moves the access time to now
  EXPECT_EQ(GetLe32(U(z, 30 + 6 + 9)), 2145848767u);
#endif
  // DOS time: 2040-03-04 13:06:06 local.
  EXPECT_EQ(GetLe16(U(z, 12)), (60 << 9) | (3 << 5) | 4);
  // The DOS fields are not clamped like the Unix times: the year is 2040 - 1980 = 60. Seconds are
  // kept in steps of two, so 7 becomes 3, read back as 6.
  EXPECT_EQ(GetLe16(U(z, 10)), (13 << 11) | (6 << 5) | 3);
}

TEST_F(ZipWriterTest, APipeTargetGetsDataDescriptors) {
  testsupport::Pipe pipe = testsupport::MakePipe();
  std::string received;
  // A pipe holds a limited amount, so a thread empties it while the writer runs; otherwise the
  // writes could block.
  std::thread drain([&] {
    char buf[4096];
    long long n;
    while ((n = pipe.reader.Read(buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
  });
  const std::string data = Mixed(50000);
  testsupport::WriteFile(dir_.Path("d"), data);
  testsupport::WriteFile(dir_.Path("s.zip"), "stored bytes");
  {
    ZipWriter w;
    platform::NativeHandle target = pipe.writer.handle();
    ASSERT_EQ(w.Create(&target, 0, ZipSourceKind::Handle), ZipResult::Ok);
    // The archive must still be writable after this, through the writer's own handle. The test's
    // copy has to go, or the draining thread would never see the end of the stream and join would
    // not return.
    pipe.writer.Close();
    ASSERT_EQ(AddFile(w, "d", "d"), ZipResult::Ok);
    ASSERT_EQ(AddFile(w, "s.zip", "s.zip"), ZipResult::Ok);  // size known beforehand
    ASSERT_EQ(w.AddEntry(L"m", data.data(), 100, ZipSourceKind::Memory), ZipResult::Ok);
    ASSERT_EQ(w.Close(), ZipResult::Ok);
  }
  drain.join();
  EXPECT_EQ(GetLe16(U(received, 6)), 8);
  EXPECT_NE(received.find("PK\x07\x08"), std::string::npos);
  auto entries = ReadBack(received);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, data);
  EXPECT_EQ(entries[1].second, "stored bytes");
  EXPECT_EQ(entries[2].second, data.substr(0, 100));
}

// Size 0 for a pipe means unknown, so the stored header goes out with a compressed size of 0.
// WriteData then counts 5 bytes, the two differ, and on a target that cannot seek AddEntry gives
// CannotRewrite.
TEST_F(ZipWriterTest, AStoredEntryOfUnknownSizeCannotBeCorrectedOnAPipe) {
  testsupport::Pipe target = testsupport::MakePipe(), source = testsupport::MakePipe();
  ASSERT_EQ(source.writer.Write("12345", 5), 5u);
  source.writer.Close();
  ZipWriter w;
  platform::NativeHandle targetHandle = target.writer.handle(), sourceHandle = source.reader.handle();
  ASSERT_EQ(w.Create(&targetHandle, 0, ZipSourceKind::Handle), ZipResult::Ok);
  EXPECT_EQ(w.AddEntry(L"x.gz", &sourceHandle, 0, ZipSourceKind::Handle), ZipResult::CannotRewrite);
  w.Close();
}

// The declared 10 goes into the first header only. WriteData replaces it with the 5 bytes counted,
// and the header is rewritten because the target is a file.
TEST_F(ZipWriterTest, TheBytesActuallyReadAreRecorded) {
  testsupport::Pipe source = testsupport::MakePipe();
  ASSERT_EQ(source.writer.Write("12345", 5), 5u);
  source.writer.Close();
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  platform::NativeHandle sourceHandle = source.reader.handle();
  ASSERT_EQ(w.AddEntry(L"x", &sourceHandle, 10, ZipSourceKind::Handle), ZipResult::Ok);  // declared 10, gives 5
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  auto entries = ReadBack(Archive());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "12345");
}

// The failed Create calls must not block a later good one, and the refused entries must leave no
// trace: at the end the archive holds just the one entry that was accepted.
TEST_F(ZipWriterTest, ArgumentAndStateErrors) {
  ZipWriter w;
  EXPECT_EQ(w.AddEntry(L"x", "a", 1, ZipSourceKind::Memory), ZipResult::NotReady);
  EXPECT_EQ(w.Create(const_cast<wchar_t*>(W(dir_.Path("no/such/dir.zip")).c_str()), 0, ZipSourceKind::FileName),
            ZipResult::NoFile);
  EXPECT_EQ(w.Create(nullptr, 0, ZipSourceKind::Memory), ZipResult::BadMemSize);
  EXPECT_EQ(w.Create(nullptr, 10, ZipSourceKind::Folder), ZipResult::BadArgs);
  ASSERT_EQ(Create(w), ZipResult::Ok);
  EXPECT_EQ(Create(w), ZipResult::NotReady);
  struct Case {
    const wchar_t* name;
    const void* source;
    std::uint32_t size;
    ZipSourceKind kind;
    ZipResult expected;
  } cases[] = {
      {L"", "a", 1, ZipSourceKind::Memory, ZipResult::BadArgs},
      {L"m", nullptr, 1, ZipSourceKind::Memory, ZipResult::BadArgs},
      {L"m", "a", 0, ZipSourceKind::Memory, ZipResult::BadArgs},
      {L"m", "a", 1, static_cast<ZipSourceKind>(7), ZipResult::BadArgs},
      {L"smile\U0001F600", "a", 1, ZipSourceKind::Memory, ZipResult::BadArgs},
      {L"missing", L"/no/such/file", 0, ZipSourceKind::FileName, ZipResult::NoFile},
  };
  for (const Case& c : cases) EXPECT_EQ(w.AddEntry(c.name, c.source, c.size, c.kind), c.expected);
  // The limit counts the stored name: 260 bytes are too many, 259 still pass.
  EXPECT_EQ(w.AddEntry(std::wstring(260, L'n'), "a", 1, ZipSourceKind::Memory), ZipResult::BadArgs);
  EXPECT_EQ(w.AddEntry(std::wstring(259, L'n'), "a", 1, ZipSourceKind::Memory), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  // created_ is false again after Close, yet the answer is CentralWritten because that check comes
  // first.
  EXPECT_EQ(w.AddEntry(L"late", "a", 1, ZipSourceKind::Memory), ZipResult::CentralWritten);
  EXPECT_EQ(ReadBack(Archive()).size(), 1u);
}

TEST_F(ZipWriterTest, WriteFailuresAreReportedNeverSuccess) {
#ifndef _WIN32  // a device that is always full
  ZipWriter full;
  ASSERT_EQ(full.Create(const_cast<wchar_t*>(L"/dev/full"), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(full.AddEntry(L"a", "abc", 3, ZipSourceKind::Memory), ZipResult::WriteFailed);
  EXPECT_EQ(full.Close(), ZipResult::WriteFailed);
#endif

  // A caller's block never grows: deflated data that does not fit fails the entry.
  std::string block(200 + 32, '#');
  ZipWriter small;
  ASSERT_EQ(small.Create(block.data(), 200, ZipSourceKind::Memory), ZipResult::Ok);
  const std::string data = Mixed(5000);
  EXPECT_EQ(small.AddEntry(L"big", data.data(), static_cast<std::uint32_t>(data.size()), ZipSourceKind::Memory),
            ZipResult::WriteFailed);
  EXPECT_EQ(block.substr(200), std::string(32, '#'));
  // Stored data that does not fit: also WriteFailed.
  std::string block2(100 + 32, '#');  // must outlive the writer, whose destructor closes it
  ZipWriter stored;
  ASSERT_EQ(stored.Create(block2.data(), 100, ZipSourceKind::Memory), ZipResult::Ok);
  // The header takes 30 + 5 + 17 = 52 of the 100 bytes, which leaves 48 for 200 bytes of data.
  // WriteData reports SizeMismatch, which AddEntry passes on as WriteFailed.
  EXPECT_EQ(stored.AddEntry(L"x.zip", data.data(), 200, ZipSourceKind::Memory), ZipResult::WriteFailed);
  EXPECT_EQ(block2.substr(100), std::string(32, '#'));
}

TEST_F(ZipWriterTest, MemoryTargetsHoldAWholeArchive) {
  const std::string data = Mixed(100000);
  std::string block(200000, '\0');
  ZipWriter w;
  ASSERT_EQ(w.Create(block.data(), static_cast<std::uint32_t>(block.size()), ZipSourceKind::Memory), ZipResult::Ok);
  ASSERT_EQ(w.AddEntry(L"data", data.data(), static_cast<std::uint32_t>(data.size()), ZipSourceKind::Memory),
            ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  block.resize(w.BytesWritten());
  auto entries = ReadBack(block);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, data);

  ZipWriter own;  // a block of its own grows as the archive does
  // 16 bytes would not even hold the 30-byte local header, so success shows that the block has
  // grown.
  ASSERT_EQ(own.Create(nullptr, 16, ZipSourceKind::Memory), ZipResult::Ok);
  EXPECT_EQ(own.AddEntry(L"data", data.data(), static_cast<std::uint32_t>(data.size()), ZipSourceKind::Memory),
            ZipResult::Ok);
  EXPECT_EQ(own.Close(), ZipResult::Ok);
}

// The header rewrite must seek relative to where the handle stood, or it would overwrite "STUB".
// The recorded offsets count these 4 bytes too, so the whole file opens as an archive.
TEST_F(ZipWriterTest, AHandleTargetKeepsWhatPrecedesItsPosition) {
  platform::File f = platform::File::Open(dir_.WPath("out.zip"), platform::File::Mode::CreateTruncate);
  ASSERT_EQ(f.Write("STUB", 4), 4u);
  platform::NativeHandle fd = f.handle();
  ZipWriter w;
  ASSERT_EQ(w.Create(&fd, 0, ZipSourceKind::Handle), ZipResult::Ok);
  ASSERT_EQ(w.AddEntry(L"a.txt", "hello", 5, ZipSourceKind::Memory), ZipResult::Ok);
  ASSERT_EQ(w.Close(), ZipResult::Ok);
  f.Close();
  std::string z = Archive();
  EXPECT_EQ(z.substr(0, 4), "STUB");
  ZipReader reader;
  ASSERT_EQ(reader.Open(W(dir_.Path("out.zip")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  ASSERT_EQ(reader.ExtractEntry(0, W(dir_.Path("a.txt")).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok);
  EXPECT_EQ(ReadFile(dir_.Path("a.txt")), "hello");
}

// The 4 GiB limits, met through a handle target placed high in a sparse file
// (the archive's offsets count from the file's start) instead of 4 GiB of data.
TEST_F(ZipWriterTest, WhatWouldNeedZip64IsRefusedNotCut) {
  const std::uint64_t limit = 0xFFFFFFFF;
  // These bytes hardly compress, so deflate's output stays near 5000 bytes and runs past the 1000
  // left below the limit.
  const std::string random = [] {
    std::string s(5000, '\0');
    std::uint32_t x = 7;
    for (char& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    return s;
  }();
  // A 5-letter name gives 52 bytes of header, so with 10 bytes of stored data the directory starts
  // 62 bytes on: from limit - 62 that is the limit itself and is refused, from limit - 63 it is
  // limit - 1 and allowed. In the first case no byte is written, and Close gives TooLarge because
  // the directory too would start at the limit.
  struct Case {
    const char* what;
    std::uint64_t position;  // of the handle when the archive is created
    const char* name;
    std::string data;
    ZipResult added;
    ZipResult closed;
  } cases[] = {
      {"a header at 4 GiB", limit, "a.txt", "hello", ZipResult::TooLarge, ZipResult::TooLarge},
      {"stored data across 4 GiB", limit - 100, "a.zip", std::string(200, 's'), ZipResult::TooLarge,
       ZipResult::TooLarge},
      {"deflated data across 4 GiB", limit - 1000, "a.dll", random, ZipResult::TooLarge, ZipResult::TooLarge},
      {"a directory that would start at 4 GiB", limit - 62, "a.zip", std::string(10, 's'), ZipResult::TooLarge,
       ZipResult::TooLarge},
      {"the last archive that fits", limit - 63, "a.zip", std::string(10, 's'), ZipResult::Ok, ZipResult::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::File f = platform::File::Open(dir_.WPath("out.zip"), platform::File::Mode::CreateTruncate);
    ASSERT_TRUE(f.Seek(static_cast<std::int64_t>(c.position)));
    platform::NativeHandle fd = f.handle();
    ZipWriter w;
    ASSERT_EQ(w.Create(&fd, 0, ZipSourceKind::Handle), ZipResult::Ok);
    EXPECT_EQ(w.AddEntry(W(c.name), c.data.data(), static_cast<std::uint32_t>(c.data.size()), ZipSourceKind::Memory),
              c.added);
    EXPECT_EQ(w.Close(), c.closed);
    const std::uint64_t end = static_cast<std::uint64_t>(f.Size());
    f.Close();
    if (c.closed != ZipResult::Ok) continue;
    // The end record's directory offset is exact, not cut.
    platform::File archive = platform::File::Open(dir_.WPath("out.zip"), platform::File::Mode::Read);
    unsigned char record[22];
    ASSERT_TRUE(archive.Seek(static_cast<std::int64_t>(end - sizeof record)));
    ASSERT_EQ(archive.Read(record, sizeof record), static_cast<long long>(sizeof record));
    // The directory's offset stands at byte 16 of the end record: limit - 63 + 52 + 10 = limit -
    // 1.
    EXPECT_EQ(GetLe32(record + 16), limit - 1);
  }
}

TEST_F(ZipWriterTest, AFileOf4GiBIsRefusedBeforeAnyByteIsWritten) {
  testsupport::WriteFile(dir_.Path("big"), "");
  std::filesystem::resize_file(dir_.Path("big"), 0xFFFFFFFF);  // sparse
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  EXPECT_EQ(AddFile(w, "big", "big"), ZipResult::TooLarge);
  EXPECT_EQ(w.BytesWritten(), 0u);
  // The refusal left pending_ untouched, so Close can still complete the archive.
  EXPECT_EQ(w.Close(), ZipResult::Ok);
  EXPECT_EQ(Archive().size(), 22u);  // an archive without entries: the end record alone
}

// The count field has 16 bits; 0xFFFE entries are accepted and the next is refused without
// spoiling the archive. The stored suffix spares a deflate set-up per entry, and the repeated name
// passes because the writer does not compare names.
TEST_F(ZipWriterTest, TheEntryCountStaysBelowTheZip64Marker) {
  ZipWriter w;
  ASSERT_EQ(w.Create(nullptr, 1 << 20, ZipSourceKind::Memory), ZipResult::Ok);
  for (int i = 0; i < 0xFFFE; ++i)
    ASSERT_EQ(w.AddEntry(L"n.zip", "x", 1, ZipSourceKind::Memory), ZipResult::Ok) << i;
  EXPECT_EQ(w.AddEntry(L"n.zip", "x", 1, ZipSourceKind::Memory), ZipResult::TooLarge);
  EXPECT_EQ(w.Close(), ZipResult::Ok);
}

// Whether the folder cannot be opened or opens and is seen to be a directory, the answer has to be
// NoFile, with nothing written.
TEST_F(ZipWriterTest, AFolderIsNoSourceFile) {
  std::filesystem::create_directory(dir_.Path("folder"));
  ZipWriter w;
  ASSERT_EQ(Create(w), ZipResult::Ok);
  EXPECT_EQ(AddFile(w, "folder", "folder"), ZipResult::NoFile);
  EXPECT_EQ(w.BytesWritten(), 0u);
}

// Whether one entry fits whatever its data: stored data as it is, deflated
// data as long as deflate can make it.
TEST(ZipWriterLimits, OneEntryFitsUpToTheZip64Marker) {
  // The overhead for these names is 30 + 5 + 17 = 52, so the largest stored size is 0xFFFFFFFF -
  // 53; one byte more puts the directory on the limit. The size of 1 << 40 has to be refused
  // before it is cast to uLong, which may be narrower.
  struct Case {
    std::uint64_t size;
    const wchar_t* name;
    bool fits;
  } cases[] = {
      {0, L"b.dll", true},
      {4000000000u, L"b.dll", true},
      {0xFFF00000u, L"b.dll", false},                 // deflate's bound passes 4 GiB
      {0xFFFFFFFFu - 30 - 5 - 17 - 1, L"b.zip", true},  // stored: the directory starts just below
      {0xFFFFFFFFu - 30 - 5 - 17, L"b.zip", false},
      {0xFFFFFFFFu, L"b.zip", false},
      {1ull << 40, L"b.dll", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZipWriter::OneEntryFits(c.size, c.name), c.fits) << c.size;
}

}  // namespace
