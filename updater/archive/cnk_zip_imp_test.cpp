/*
 * Tests packing and unpacking through the package interface, using real files in a temporary
 * folder. Archives come either from Compress itself or from a builder that can make malformed
 * ones. Besides return values, the tests look at what is left on disk: the target's content, and
 * whether a partial file or a failed archive remains.
 */
#include "archive/cnk_zip_imp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "archive/test_zip_builder.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::W;
using testzip::Build;

// Gives each test its own folder and package object. The helpers take names relative to that
// folder, and ReleaseZipObject is the deleter, so the object goes back through the interface that
// made it.
class CNKZipImpTest : public ::testing::Test {
 protected:
  std::int32_t Extract(const std::string& package, const std::string& target) {
    return zip_->Extract(W(dir_.Path(package)).c_str(), W(dir_.Path(target)).c_str());
  }
  std::int32_t Compress(const std::string& package, const std::string& source) {
    return zip_->Compress(W(dir_.Path(package)).c_str(), W(dir_.Path(source)).c_str());
  }
  // Names in the folder, to see that no partly written file stays behind.
  std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path(folder))) n += e.is_regular_file();
    return n;
  }
  TempDir dir_;
  std::unique_ptr<CCNKZip, void (*)(CCNKZip*)> zip_{CreateZipObject(), ReleaseZipObject};
};

TEST_F(CNKZipImpTest, CompressThenExtractGivesTheSameFile) {
  std::string data;
  // Makes about 77,800 characters, more than the 65536 bytes ReadBack takes at a time, so checking
  // the target needs more than one read.
  for (int i = 0; i < 20000; ++i) data += std::to_string(i * 37 % 1001) + ",";
  testsupport::WriteFile(dir_.Path("x.dll"), data);
  // Both the archive and, further down, the target exist beforehand, so success also shows that
  // old files are replaced.
  testsupport::WriteFile(dir_.Path("x.dll.acm"), "an older package");
  ASSERT_EQ(Compress("x.dll.acm", "x.dll"), 1);
  std::filesystem::create_directory(dir_.Path("work"));
  testsupport::WriteFile(dir_.Path("work/x.dll"), "stale");
  ASSERT_EQ(Extract("x.dll.acm", "work/x.dll"), 1);
  EXPECT_EQ(ReadFile(dir_.Path("work/x.dll")), data);
  EXPECT_EQ(FilesIn("work"), 1u);

  // An empty source must still make a package with one entry, and unpacking it must create an
  // empty file.
  testsupport::WriteFile(dir_.Path("empty.txt"), "");
  ASSERT_EQ(Compress("empty.acm", "empty.txt"), 1);
  ASSERT_EQ(Extract("empty.acm", "work/empty.txt"), 1);
  EXPECT_EQ(ReadFile(dir_.Path("work/empty.txt")), "");
}

TEST_F(CNKZipImpTest, CompressRefusesMissingOrEmptyArguments) {
  EXPECT_EQ(Compress("none.acm", "missing"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("none.acm")));
  EXPECT_EQ(zip_->Compress(nullptr, L"x"), 0);
  EXPECT_EQ(zip_->Compress(L"", L"x"), 0);
  EXPECT_EQ(zip_->Compress(L"x", L""), 0);
  testsupport::WriteFile(dir_.Path("s"), "s");
  // The source is fine here; the archive's folder does not exist, so creating the archive fails.
  EXPECT_EQ(Compress("no/such/folder.acm", "s"), 0);
}

// What cannot become a package leaves none behind, and the result says why.
TEST_F(CNKZipImpTest, PackFileRefusesWhatCannotBeAPackage) {
  std::filesystem::create_directory(dir_.Path("folder"));
  testsupport::WriteFile(dir_.Path("big.dll"), "");
  // PackFile judges the size before it creates the archive, so these 4294967295 bytes are neither
  // read nor packed.
  std::filesystem::resize_file(dir_.Path("big.dll"), 0xFFFFFFFF);  // sparse
  testsupport::WriteFile(dir_.Path("s"), "s");
  struct Case {
    const char* source;
    const char* package;
    ZipResult result;
  } cases[] = {
      {"folder", "folder.acm", ZipResult::NoFile},
      {"missing", "missing.acm", ZipResult::NoFile},
      {"big.dll", "big.dll.acm", ZipResult::TooLarge},
      {"s", "no/such/s.acm", ZipResult::WriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(PackFile(W(dir_.Path(c.package)), W(dir_.Path(c.source))), c.result);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path(c.package)));
  }
}

// The target's final state shows how far ExtractPackage came. "old" means it returned before
// deleting the target, as for a wrong entry count. A missing target means the old one was deleted
// and the unpacking then failed. "new" with result 0 means the file was written but the entry's
// name did not agree, so callers must go by the result and not by the target's presence.
TEST_F(CNKZipImpTest, ExtractChecksCountNameAndHeaders) {
  struct Case {
    const char* what;
    std::string package;
    std::int32_t result;
    std::optional<std::string> target;  // what the target holds afterwards; nullopt: missing
  } cases[] = {
      {"two entries", Build({{.name = "app.dll", .data = "1"}, {.name = "b", .data = "2"}}), 0, "old"},
      {"no entry", Build({}, {.prefix = "x"}), 0, "old"},
      {"not an archive", "garbage", 0, "old"},
      {"other letter case", Build({{.name = "APP.DLL", .data = "new"}}), 0, "new"},
      {"folder part", Build({{.name = "bin/app.dll", .data = "new"}}), 0, "new"},
      {"matching", Build({{.name = "app.dll", .data = "new", .method = 8}}), 1, "new"},
      {"empty entry", Build({{.name = "app.dll", .data = ""}}), 1, ""},
      {"local header disagrees", Build({{.name = "app.dll", .data = "new", .localCrc = 5}}), 0, std::nullopt},
      // Not found by name, so written as the first entry, described as nothing in particular.
      {"folder entry", Build({{.name = "app.dll/", .data = "", .external = 0x41ED0010}}), 0, ""},
  };
  std::filesystem::current_path(dir_.path());  // folder entries land under the current folder
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir_.Path("t"));
    testsupport::WriteFile(dir_.Path("t/app.dll"), "old");
    testsupport::WriteFile(dir_.Path("app.dll.acm"), c.package);
    EXPECT_EQ(Extract("app.dll.acm", "t/app.dll"), c.result) << c.what;
    EXPECT_EQ(ReadFile(dir_.Path("t/app.dll")), c.target) << c.what;
    // A leftover partial file would raise this count, since it is written beside the target.
    EXPECT_EQ(FilesIn("t"), c.target ? 1u : 0u) << c.what;
    std::filesystem::remove_all(dir_.Path("t"));
  }
}

TEST_F(CNKZipImpTest, TargetPathsOutsideTheInterfaceLimitFail) {
  testsupport::WriteFile(dir_.Path("app.dll.acm"), Build({{.name = "app.dll", .data = "1"}}));
  // The last part alone has 260 characters, and the folder comes on top. The length is tested
  // before the package is opened.
  std::wstring longTarget = W(dir_.path()) + L"/" + std::wstring(260, L'a');
  EXPECT_EQ(zip_->Extract(W(dir_.Path("app.dll.acm")).c_str(), longTarget.c_str()), 0);
  EXPECT_EQ(zip_->Extract(nullptr, longTarget.c_str()), 0);
}

// Null must pass without effect, and a created object must be releasable through the same
// function.
TEST(CNKZipObjects, ReleaseAcceptsNull) {
  ReleaseZipObject(nullptr);
  CCNKZip* object = CreateZipObject();
  ASSERT_NE(object, nullptr);
  ReleaseZipObject(object);
}

}  // namespace
