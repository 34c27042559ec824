// Archives from Debian's zip and Python's zipfile through our reader, ours
// through unzip and zipfile, and acm round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/test_zip_builder.h"
#include "archive/zip_handle.h"
#include "platform/file.h"
#include "platform/file_metadata.h"
#include "run_program.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::W;

// Text-like lines mixed with random bytes: compressible, not trivially.
std::string Mixed(std::size_t n, std::uint32_t seed) {
  // The same n and seed give the same bytes, so a test can rebuild expected data instead of
  // keeping it. The top four bits of x choose the next piece: 11 of their 16 values give a text
  // line, the other 5 a run of 24 generated bytes.
  std::string s;
  s.reserve(n);
  std::uint32_t x = seed;
  while (s.size() < n) {
    x = x * 1664525 + 1013904223;
    if ((x >> 28) < 11)
      s += "entry " + std::to_string(x % 9973) + " value=" + std::to_string((x >> 8) % 313) + "\n";
    else
      for (int i = 0; i < 24; ++i) s.push_back(static_cast<char>((x = x * 1664525 + 1013904223) >> 24));
  }
  s.resize(n);
  return s;
}

// Takes the target (or - for standard output), the method, the comment and then the file names.
// The names are opened relative to the working directory, so the script has to run in src.
const char kPythonZip[] = R"(
import sys, zipfile
out, method, comment = sys.argv[1], sys.argv[2], sys.argv[3]
target = sys.stdout.buffer if out == '-' else out
with zipfile.ZipFile(target, 'w', zipfile.ZIP_STORED if method == 'stored' else zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[4:]:
        z.write(name, name)
    z.comment = comment.encode()
)";

// testzip returns the name of the first bad entry, or None when all of them read back correctly;
// this becomes exit code 1 or 0.
const char kPythonTest[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.exit(0 if z.testzip() is None else 1)
)";

// Fixture with a src folder of three files, one of them empty. Their names and contents stay in
// files_, against which extracted data is compared.
class ZipInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = {{"a.txt", Mixed(60000, 1)}, {"b.bin", Mixed(20000, 2)}, {"empty", ""}};
    std::filesystem::create_directory(dir_.Path("src"));
    for (const auto& [name, data] : files_) {
      testsupport::WriteFile(dir_.Path("src/" + name), data);
      platform::File f = platform::File::Open(W(dir_.Path("src/" + name)), platform::File::Mode::ReadWrite);
      // The second time, 1234567890, is the one CheckOurReader expects as modification time when
      // utTimes is set.
      platform::SetFileTimes(f, platform::UnixSecondsToFileTime(1000000000), platform::UnixSecondsToFileTime(1234567890));
    }
  }

  // Reads every file of `files_` from the archive with our reader and compares it.
  void CheckOurReader(const std::string& archive, bool utTimes) {
    ZipResult result;
    zip::Handle z = zip::Open(W(archive).c_str(), 0, ZipSourceKind::FileName, &result);
    ASSERT_NE(z, nullptr) << ZipResultName(result);
    ZipEntryInfo whole;
    // Index -1 describes the archive as a whole and gives the entry count as its index. This
    // catches surplus entries, which the lookups by name below would miss.
    ASSERT_EQ(zip::GetEntry(z, -1, &whole), ZipResult::Ok);
    EXPECT_EQ(whole.index, static_cast<int>(files_.size()));
    for (const auto& [name, data] : files_) {
      int index = -1;
      ZipEntryInfo info;
      ASSERT_EQ(zip::FindEntry(z, W(name), false, &index, &info), ZipResult::Ok) << name;
      EXPECT_EQ(info.uncompressedSize, data.size()) << name;
      // Without Unix times only the DOS time is left, which is local time in two-second steps, so
      // no fixed value is compared.
      if (utTimes) {
        EXPECT_EQ(info.modificationTime, platform::UnixSecondsToFileTime(1234567890)) << name;
      }
      const std::string out = dir_.Path("out-" + name);
      ASSERT_EQ(zip::ExtractEntry(z, index, W(out).c_str(), 0, ZipSourceKind::FileName), ZipResult::Ok) << name;
      EXPECT_EQ(ReadFile(out), data) << name;
    }
    zip::Close(z);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : files_) names.push_back(f.first);
    return names;
  }

  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> files_;
};

// Each case runs a real tool in src and reads its archive with our reader. File names are appended
// to argv, so the table's arguments must end where the names begin.
TEST_F(ZipInteropTest, OurReaderReadsWhatZipAndZipfileWrite) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;  // the archive goes to standard output when it holds "-"
    std::string prefix;
    bool utTimes;
  } cases[] = {
      {"zip stored", {"zip", "-q", "-0", "../x.zip"}, "", true},
      {"zip deflated without extra fields", {"zip", "-q", "-X", "-9", "../x.zip"}, "", false},
      {"zip to a pipe: data descriptors", {"zip", "-q", "-", }, "", true},
      {"zip behind a stub", {"zip", "-q", "../x.zip"}, std::string(3000, 'S'), true},
      {"zipfile stored with a comment", {"python3", "-c", kPythonZip, "../x.zip", "stored", "a comment"}, "", false},
      {"zipfile deflated", {"python3", "-c", kPythonZip, "../x.zip", "deflated", ""}, "", false},
      {"zipfile to a pipe: data descriptors", {"python3", "-c", kPythonZip, "-", "deflated", "c"}, "", false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // zip adds to an archive that already exists, so the one from the previous case has to go
    // first.
    std::filesystem::remove(dir_.Path("x.zip"));
    for (const std::string& name : Names()) c.argv.push_back(name);
    testsupport::ProgramResult run = RunProgram(c.argv, dir_.Path("src"));
    ASSERT_EQ(run.exitCode, 0) << run.error;
    // The "-" stands at index 2 for zip and at index 3 for the Python script; index 3 exists in
    // the short zip case too, because the names have been appended by now. With "-" the archive is
    // the captured output, otherwise it is the file beside src.
    std::string archive = c.argv[3] == "-" || c.argv[2] == "-" ? run.output : *ReadFile(dir_.Path("x.zip"));
    if (c.argv[2] == "-" || c.argv[3] == "-") {
      // Without a descriptor in the bytes, the pipe cases would only repeat the ordinary ones.
      ASSERT_NE(archive.find("PK\x07\x08"), std::string::npos);
    }
    // The stub goes in front without any change to the offsets, so behind 3000 bytes each stored
    // offset is 3000 too small and the reader has to allow for it.
    testsupport::WriteFile(dir_.Path("x.zip"), c.prefix + archive);
    CheckOurReader(dir_.Path("x.zip"), c.utTimes);
  }
}

// The same files go once into a named file and once into a pipe, where the writer cannot seek
// back; unzip and zipfile then judge both results.
TEST_F(ZipInteropTest, UnzipAndZipfileAcceptWhatOurWriterWrites) {
  testsupport::WriteFile(dir_.Path("src/packed.gz"), Mixed(5000, 3));
  files_.push_back({"packed.gz", Mixed(5000, 3)});
  for (bool toPipe : {false, true}) {
    SCOPED_TRACE(toPipe ? "written to a pipe" : "written to a file");
    const std::string archive = dir_.Path(toPipe ? "pipe.zip" : "file.zip");
    int fds[2] = {-1, -1};
    zip::Handle z;
    if (toPipe) {
      ASSERT_EQ(pipe(fds), 0);
      z = zip::Create(&fds[1], 0, ZipSourceKind::Handle);
      // The writes below therefore depend on the archive holding a duplicate of its own. Closing
      // this end is also needed for the reading thread, which sees the end of the data only once
      // no write end is open.
      close(fds[1]);
    } else {
      z = zip::Create(const_cast<wchar_t*>(W(archive).c_str()), 0, ZipSourceKind::FileName);
    }
    ASSERT_NE(z, nullptr);
    std::string received;
    // A pipe holds a limited amount, so without a thread to empty it the writer could block in
    // AddEntry. For the file case toPipe is false and the thread ends at once.
    std::thread drain([&] {
      char buf[65536];
      ssize_t n;
      while (toPipe && (n = read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
    });
    for (const auto& [name, data] : files_) {
      std::wstring path = W(dir_.Path("src/" + name));
      // Stored entries of unknown length cannot go to a pipe: pass memory there.
      ZipResult added = toPipe && name == "packed.gz"
                            ? zip::AddEntry(z, W("sub\\" + name), data.data(), static_cast<std::uint32_t>(data.size()), ZipSourceKind::Memory)
                            : zip::AddEntry(z, W("sub\\" + name), path.c_str(), 0, ZipSourceKind::FileName);
      EXPECT_EQ(added, ZipResult::Ok) << name;
    }
    // A folder entry has no data; unzip must still create the directory from it, as checked at the
    // end.
    EXPECT_EQ(zip::AddEntry(z, L"folder", nullptr, 0, ZipSourceKind::Folder), ZipResult::Ok);
    EXPECT_EQ(zip::Close(z), ZipResult::Ok);
    // Joined only after Close, which gives up the last write end; the other way round the thread
    // would wait for an end that never comes. After the join `received` can be read without a
    // lock.
    drain.join();
    if (toPipe) {
      close(fds[0]);
      testsupport::WriteFile(archive, received);
    }
    testsupport::ProgramResult test = RunProgram({"unzip", "-t", archive});
    EXPECT_EQ(test.exitCode, 0) << test.output << test.error;
    testsupport::ProgramResult python = RunProgram({"python3", "-c", kPythonTest, archive});
    EXPECT_EQ(python.exitCode, 0) << python.error;
    const std::string out = dir_.Path(toPipe ? "unzipped-pipe" : "unzipped-file");
    testsupport::ProgramResult unzip = RunProgram({"unzip", "-o", "-q", archive, "-d", out});
    ASSERT_EQ(unzip.exitCode, 0) << unzip.error;
    // The names were added with a backslash, "sub\a.txt", and must come out as files inside a
    // folder sub.
    for (const auto& [name, data] : files_) EXPECT_EQ(ReadFile(out + "/sub/" + name), data) << name;
    EXPECT_TRUE(std::filesystem::is_directory(out + "/folder"));
  }
}

// Runs the acm program itself, so its tests see only exit codes, output and the files left behind.
class AcmTest : public ZipInteropTest {
 protected:
  static std::string Acm() {
    // Without LMU_BINARY_DIR the program is looked for in build/bin below the working directory.
    const char* bin = std::getenv("LMU_BINARY_DIR");
    return std::string(bin ? bin : "build") + "/bin/acm";
  }
};

// Compares in blocks of 1 MiB, so the 100 MiB file need not be in memory as a whole.
bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    // Files of different length differ in their counts in the round where the shorter one ends.
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  // A file that could not be opened ends the loop without reaching its end, so it gives false.
  return x.eof() && y.eof();
}

TEST_F(AcmTest, PackThenUnpackRoundTrips) {
  {
    // 100 MiB from a few distinct pieces, each stamped with its number.
    std::ofstream big(dir_.Path("src/big.bin"), std::ios::binary);
    std::vector<std::string> pieces;
    for (std::uint32_t i = 0; i < 4; ++i) pieces.push_back(Mixed(1 << 20, i));
    for (std::uint32_t i = 0; i < 100; ++i) big << "piece " << i << pieces[i % pieces.size()];
  }
  testsupport::WriteFile(dir_.Path("src/one"), "1");
  testsupport::WriteFile(dir_.Path("src/升级文件.dll"), Mixed(3000, 9));
  for (const char* suffixed : {"s.zip", "s.ZIP", "s.gz", "s.tgz", "s.Z", "s.arj", "s.lzh", "s.arc", "s.zoo"})
    testsupport::WriteFile(dir_.Path(std::string("src/") + suffixed), Mixed(2000, 4));
  std::filesystem::create_directory(dir_.Path("out"));
  // Takes in the fixture's three files too, so an empty file is packed as well.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("src"))) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string package = dir_.Path(name + ".acm");
    testsupport::ProgramResult pack = RunProgram({Acm(), "pack", package, entry.path().string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.error;
    testsupport::ProgramResult list = RunProgram({Acm(), "list", package});
    ASSERT_EQ(list.exitCode, 0) << list.error;
    EXPECT_NE(list.output.find(name), std::string::npos);
    // The files named "s." plus an archive suffix are expected to be stored, the rest deflated,
    // even the empty one. rfind from position 0 tests for a prefix only.
    const bool stored = name.rfind("s.", 0) == 0;
    EXPECT_NE(list.output.find(stored ? " stored " : " deflat "), std::string::npos) << list.output;
    testsupport::ProgramResult unpack = RunProgram({Acm(), "unpack", package, dir_.Path("out/" + name)});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.error;
    EXPECT_TRUE(SameFiles(entry.path().string(), dir_.Path("out/" + name)));
  }
}

TEST_F(AcmTest, ExitCodesAndDamagedData) {
  // No command, too few arguments and an unknown command all give 2; work that was started and
  // failed gives 1, as checked further down.
  EXPECT_EQ(RunProgram({Acm()}).exitCode, 2);
  EXPECT_EQ(RunProgram({Acm(), "pack", "only-one"}).exitCode, 2);
  EXPECT_EQ(RunProgram({Acm(), "frobnicate", "a", "b"}).exitCode, 2);
  testsupport::ProgramResult help = RunProgram({Acm(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: acm pack PACKAGE FILE"), std::string::npos);
  testsupport::ProgramResult missing = RunProgram({Acm(), "unpack", dir_.Path("none.acm"), dir_.Path("t")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.error.find("NoFile"), std::string::npos) << missing.error;
  EXPECT_EQ(std::count(missing.error.begin(), missing.error.end(), '\n'), 1);

  // Damaged deflate data extracts short with Ok; the tool's own check catches it.
  ASSERT_EQ(RunProgram({Acm(), "pack", dir_.Path("a.txt.acm"), dir_.Path("src/a.txt")}).exitCode, 0);
  std::string package = *ReadFile(dir_.Path("a.txt.acm"));
  // Where the compressed data starts: 30 bytes of local header, 5 for the name a.txt and 17 of
  // extra field. The damage covers 300 bytes from 100 bytes into the data, so the headers stay
  // intact and only the content is wrong.
  const std::size_t data = 30 + 5 + 17;
  for (std::size_t i = data + 100; i < data + 400; ++i) package[i] = static_cast<char>(package[i] ^ 0x5A);
  testsupport::WriteFile(dir_.Path("a.txt.acm"), package);
  testsupport::ProgramResult damaged = RunProgram({Acm(), "unpack", dir_.Path("a.txt.acm"), dir_.Path("a.txt")});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.error.find("CRC-32"), std::string::npos) << damaged.error;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("a.txt")));
}

// A failed unpack writes nothing: a target that was there keeps its bytes, one
// that was not stays absent, and no temporary is left beside it.
TEST_F(AcmTest, UnpackFailureLeavesTheTargetAsItWas) {
  ASSERT_EQ(RunProgram({Acm(), "pack", dir_.Path("a.txt.acm"), dir_.Path("src/a.txt")}).exitCode, 0);
  std::string damaged = *ReadFile(dir_.Path("a.txt.acm"));
  // Bytes 200 to 499 lie inside the data, since header, name and extra field take only the first
  // 52.
  for (std::size_t i = 200; i < 500; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  std::filesystem::create_directory(dir_.Path("damaged"));
  testsupport::WriteFile(dir_.Path("damaged/a.txt.acm"), damaged);
  testsupport::WriteFile(dir_.Path("two.acm"), testzip::Build({{.name = "a.txt", .data = "one"},
                                                                {.name = "b.txt", .data = "two"}}));
  testsupport::WriteFile(dir_.Path("case.acm"), testzip::Build({{.name = "A.TXT", .data = "upper"}}));
  struct Case {
    const char* what;
    std::string package;
    const char* target;  // below out/
    // Content of the target before the run; no value means the target does not exist.
    std::optional<std::string> before;
    const char* reason;
  } cases[] = {
      {"a target named other than the entry", dir_.Path("a.txt.acm"), "other.txt", std::nullopt, "no usable entry"},
      {"the same over an existing file", dir_.Path("a.txt.acm"), "other.txt", "kept", "no usable entry"},
      {"the entry's name in other letters", dir_.Path("case.acm"), "a.txt", "kept", "is named"},
      {"two entries", dir_.Path("two.acm"), "a.txt", "kept", "2 entries"},
      {"damaged data", dir_.Path("damaged/a.txt.acm"), "a.txt", std::nullopt, "CRC-32"},
      {"damaged data over an existing file", dir_.Path("damaged/a.txt.acm"), "a.txt", "kept", "CRC-32"},
      {"no package", dir_.Path("none.acm"), "a.txt", "kept", "NoFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder starts empty for each case, so a name found at the end comes from this run or
    // from `before`.
    std::filesystem::remove_all(dir_.Path("out"));
    std::filesystem::create_directory(dir_.Path("out"));
    const std::string target = dir_.Path(std::string("out/") + c.target);
    if (c.before) testsupport::WriteFile(target, *c.before);
    testsupport::ProgramResult unpack = RunProgram({Acm(), "unpack", c.package, target});
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_NE(unpack.error.find(c.reason), std::string::npos) << unpack.error;
    EXPECT_EQ(std::count(unpack.error.begin(), unpack.error.end(), '\n'), 1) << unpack.error;
    // One comparison covers both outcomes: the old bytes are still there or, with an empty
    // optional, the file is still absent.
    EXPECT_EQ(ReadFile(target), c.before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("out")))
      left.push_back(entry.path().filename().string());
    // Only the old target may be in the folder; a temporary left behind would show up as a further
    // name.
    EXPECT_EQ(left, c.before ? std::vector<std::string>{c.target} : std::vector<std::string>{});
  }
}

// A folder is no file to pack, and a file that would need ZIP64 is refused
// up front: one line of reason, exit 1, no package left.
TEST_F(AcmTest, PackRefusesAFolderAndAFileThatWouldNeedZip64) {
  std::filesystem::create_directory(dir_.Path("folder"));
  testsupport::WriteFile(dir_.Path("big.bin"), "");
  // 4 GiB is one byte more than the largest number a 32-bit size field can hold, 0xFFFFFFFF.
  std::filesystem::resize_file(dir_.Path("big.bin"), 0x100000000);  // sparse
  struct Case {
    const char* source;
    const char* reason;
  } cases[] = {{"folder", "cannot read"}, {"big.bin", "too large for a package"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string package = dir_.Path(std::string(c.source) + ".acm");
    testsupport::ProgramResult pack = RunProgram({Acm(), "pack", package, dir_.Path(c.source)});
    EXPECT_EQ(pack.exitCode, 1);
    EXPECT_NE(pack.error.find(c.reason), std::string::npos) << pack.error;
    EXPECT_EQ(std::count(pack.error.begin(), pack.error.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(package));
  }
}

}  // namespace
