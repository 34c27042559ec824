#include "engine/install_transaction.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <map>

#include "engine/crc_ex.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::uint32_t CrcOf(const std::string& bytes) { return CRC_Ex::Update(0, bytes.data(), bytes.size()); }

// Three files: two replacing installed ones, one new; each written to its
// temporary as the copy phase leaves it.
class InstallTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(testsupport::FsPath(dir_.Path("inst/sub")));
    old_ = {{"a.dll", "old a"}, {"sub/b.dll", "old b"}};
    new_ = {{"a.dll", "new a"}, {"sub/b.dll", "new b"}, {"c.dll", "new c"}};
    for (auto& [name, content] : old_) WriteFile(dir_.Path("inst/" + name), content);
    for (auto& [name, content] : new_) {
      const std::wstring destination = dir_.WPath("inst/" + name);
      WriteFile(platform::WideToUtf8(platform::TemporaryPathFor(destination)), content);
      steps_.push_back({platform::TemporaryPathFor(destination), destination,
                        AsidePathFor(destination, L"0123456789abcdef"), CrcOf(content), old_.count(name) != 0,
                        name == "c.dll"});
    }
  }

  // The read-only file installed last would stop its folder's removal on Windows.
  void TearDown() override {
    std::error_code error;
    fs::permissions(testsupport::FsPath(dir_.Path("inst/c.dll")), fs::perms::owner_write, fs::perm_options::add, error);
  }

  void Reset() {
    TearDown();
    steps_.clear();
    fs::remove_all(testsupport::FsPath(dir_.Path("inst")));
    SetUp();
  }

  std::map<std::string, std::string> Installed() const {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(testsupport::FsPath(dir_.Path("inst"))))
      if (!e.is_directory())
        files[e.path().lexically_relative(testsupport::FsPath(dir_.Path("inst"))).generic_string()] =
            ReadFile(e.path().string()).value_or("");
    return files;
  }

  // Everything installed, with the aside copies waiting under their own names.
  std::map<std::string, std::string> PlacedWithAsides() const {
    std::map<std::string, std::string> files = new_;
    for (const InstallStep& step : steps_)
      if (step.replaces)
        files[fs::path(platform::WideToUtf8(step.aside))
                  .lexically_relative(testsupport::FsPath(dir_.Path("inst")))
                  .generic_string()] = old_.at(fs::path(platform::WideToUtf8(step.destination))
                                                   .lexically_relative(testsupport::FsPath(dir_.Path("inst")))
                                                   .generic_string());
    return files;
  }

  testsupport::TempDir dir_;
  std::map<std::string, std::string> old_, new_;
  std::vector<InstallStep> steps_;
};

TEST_F(InstallTransactionTest, PlacesEverythingThenRemovesTheAsideCopies) {
  InstallTransaction transaction(steps_);
  ASSERT_TRUE(transaction.CanComplete());
  std::vector<std::size_t> placed;
  ASSERT_TRUE(transaction.Apply([&](std::size_t i) { placed.push_back(i); }));
  EXPECT_EQ(placed, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(Installed(), PlacedWithAsides());
  EXPECT_TRUE(transaction.RemoveAsides().empty());
  EXPECT_EQ(Installed(), new_);
  // The package's read-only attribute comes once the file is in place.
  EXPECT_EQ(fs::status(testsupport::FsPath(dir_.Path("inst/c.dll"))).permissions() & fs::perms::owner_write,
            fs::perms::none);
}

// A failure at any file puts back the whole old installation, new files
// and temporaries gone, and names the file.
TEST_F(InstallTransactionTest, AFailureAtAnyFilePutsTheOldReleaseBack) {
  for (std::size_t failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    Reset();
    // A folder where the file goes: nothing can be renamed onto it.
    const fs::path destination = testsupport::FsPath(platform::WideToUtf8(steps_[failing].destination));
    fs::remove(destination);
    fs::create_directories(destination);
    std::map<std::string, std::string> before = old_;
    before.erase(destination.lexically_relative(testsupport::FsPath(dir_.Path("inst"))).generic_string());
    InstallTransaction transaction(steps_);
    EXPECT_FALSE(transaction.Apply());
    EXPECT_EQ(transaction.failed(), failing);
    EXPECT_EQ(transaction.cause(), steps_[failing].destination + L": a folder stands there");
    EXPECT_EQ(Installed(), before);  // no new file, no temporary, no aside copy
    EXPECT_TRUE(fs::is_directory(destination));
  }
}

// Each state a kill can leave between two renames is taken up again:
// forward to the whole set, or back to the whole old release.
TEST_F(InstallTransactionTest, EveryStateBetweenTwoRenamesGoesForwardOrBack) {
  // Renames in order: a -> aside, a's temporary -> a, b -> aside, ..., c's temporary -> c.
  const int renames = 5;
  for (int done = 0; done <= renames; ++done) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::to_string(done) + (forward ? " forward" : " back"));
      Reset();
      int taken = 0;
      for (const InstallStep& step : steps_) {
        if (step.replaces && taken++ < done) fs::rename(testsupport::FsPath(platform::WideToUtf8(step.destination)),
                                                         testsupport::FsPath(platform::WideToUtf8(step.aside)));
        if (taken++ < done) fs::rename(testsupport::FsPath(platform::WideToUtf8(step.temporary)),
                                        testsupport::FsPath(platform::WideToUtf8(step.destination)));
      }
      InstallTransaction transaction(steps_);
      ASSERT_TRUE(transaction.CanComplete());
      if (forward) {
        ASSERT_TRUE(transaction.Apply());
        transaction.RemoveAsides();
        EXPECT_EQ(Installed(), new_);
      } else {
        transaction.RollBack();
        EXPECT_EQ(Installed(), old_);
      }
    }
  }
}

// A temporary that is gone or torn cannot complete the set.
TEST_F(InstallTransactionTest, AMissingOrTornTemporaryCannotComplete) {
  EXPECT_TRUE(InstallTransaction(steps_).CanComplete());
  WriteFile(platform::WideToUtf8(steps_[1].temporary), "new");
  EXPECT_FALSE(InstallTransaction(steps_).CanComplete());
  fs::remove(testsupport::FsPath(platform::WideToUtf8(steps_[1].temporary)));
  EXPECT_FALSE(InstallTransaction(steps_).CanComplete());
  InstallTransaction(steps_).RollBack();
  EXPECT_EQ(Installed(), old_);
}

}  // namespace

#ifdef _WIN32
namespace {

// A file a process has mapped (here this test's own image, loaded again from
// a copy) cannot be replaced nor deleted, only renamed: it goes aside, the new
// one takes its name, and the aside copy stays, marked, until it is free.
TEST_F(InstallTransactionTest, AMappedFileIsReplacedAndItsAsideCopyGoesOnceFree) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::wstring loaded = steps_[0].destination;
  ASSERT_TRUE(CopyFileW(self, loaded.c_str(), FALSE));
  HMODULE module = LoadLibraryExW(loaded.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  InstallTransaction transaction(steps_);
  EXPECT_TRUE(transaction.Apply()) << platform::WideToUtf8(transaction.cause());
  EXPECT_EQ(ReadFile(platform::WideToUtf8(loaded)), "new a");
  EXPECT_EQ(transaction.RemoveAsides(), std::vector<std::wstring>{steps_[0].aside});
  FreeLibrary(module);
  EXPECT_TRUE(transaction.RemoveAsides().empty());
  EXPECT_EQ(Installed(), new_);
}

}  // namespace
#endif
