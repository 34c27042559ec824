// An update run killed at a random moment leaves every installed file either
// as it was or as the update made it, and a rerun completes the installation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/update_engine.h"
#include "platform/text_convert.h"
#include "test_http_server.h"
#include "test_release.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr int kFiles = 24;
constexpr int kTrials = 20;

std::string RandomBytes(std::mt19937& rng, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() % 64 + 32);  // compressible, like programs
  return bytes;
}

class UpdateCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(12345);
    fs::create_directories(dir_.Path("www"));
    testsupport::TestRelease release(dir_.Path("www"));
    for (int i = 0; i < kFiles; ++i) {
      std::string target = (i % 3 == 0 ? "sub/" : "") + ("f" + std::to_string(i) + ".dll");
      std::string content = RandomBytes(rng, 1000 + rng() % 3000000);
      release_[target] = content;
      if (i % 4 != 0) old_[target] = RandomBytes(rng, 500 + rng() % 1000);  // the others are new files
      release.AddFile(target, content);
    }
    release.Publish();
  }

  void ResetInstallation() {
    fs::remove_all(dir_.Path("install"));
    fs::remove_all(dir_.Path("base"));
    fs::create_directories(dir_.Path("install/sub"));
    for (auto& [path, content] : old_) WriteFile(dir_.Path("install/" + path), content);
  }

  // Runs an update in a child process; gives its process id.
  pid_t StartRun() {
    pid_t pid = fork();
    if (pid == 0) {
      CUpdateEngine engine;
      engine.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
      engine.FinishEarlierInstall();
      engine.DownloadManifest();
      int changed = 0;
      engine.ParseManifest(changed);
      _exit(engine.RunTasks(nullptr, true));
    }
    return pid;
  }

  // Waits until the copy phase has begun (the end marker stands); false when
  // the run ended first.
  bool WaitForCopyPhase(pid_t pid) {
    const std::string marker = dir_.Path("base/lumora/lmUpdateEnd.txt");
    for (int i = 0; i < 60000; ++i) {
      if (fs::exists(marker)) return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }

  int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::map<std::string, std::string> InstalledFiles() {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir_.Path("install")))
      if (!e.is_directory())
        files[e.path().lexically_relative(dir_.Path("install"))] = ReadFile(e.path()).value_or("");
    return files;
  }

  testsupport::TempDir dir_;
  testsupport::TestHttpServer server_{testsupport::TestHttpServer::Options{dir_.Path("www")}};
  std::map<std::string, std::string> release_;
  std::map<std::string, std::string> old_;
};

// Names of the working folder that are not unpack temporaries: the manifest,
// the end marker, and each file's package, download target (with the tag it
// resumes by) and unpacked file.
bool IsKnownWorkName(const std::string& name, const std::map<std::string, std::string>& release) {
  if (name == "Update.ini" || name == "lmUpdateEnd.txt") return true;
  for (auto& [path, content] : release) {
    const std::string file = fs::path(path).filename();
    if (name == file || name == file + ".acm" || name == file + ".acm.tmp" || name == file + ".acm.tag") return true;
  }
  return false;
}

// A run killed while a file is under a temporary name leaves nothing that
// outlives a rerun: the rerun overwrites or removes it, so that its teardown
// finds the working folder empty and removes it.
TEST_F(UpdateCrashTest, TemporariesOfAKilledRunDoNotOutliveTheRerun) {
  struct Case {
    const char* phase;
    const char* folder;
    std::function<bool(const std::string& name, const std::string& relative)> isTemporary;
  } cases[] = {
      {"download", "base/lumora",
       [](const std::string& name, const std::string&) { return name.ends_with(".acm.tmp"); }},
      {"unpack", "base/lumora",
       [&](const std::string& name, const std::string&) { return !IsKnownWorkName(name, release_); }},
      {"install", "install",
       [&](const std::string&, const std::string& relative) {
         return !release_.count(relative) && !old_.count(relative);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ResetInstallation();
    pid_t pid = StartRun();
    bool caught = false;
    for (int i = 0; i < 120000 && !caught && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(dir_.Path(c.folder), error), end; !error && it != end;
           it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_regular_file(error) && c.isTemporary(path.filename(), path.lexically_relative(dir_.Path(c.folder))))
          caught = true;
      }
      if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    kill(pid, SIGKILL);
    Finish(pid);
    ASSERT_TRUE(caught) << "the run ended before a temporary was seen";
    {
      CUpdateEngine rerun;
      rerun.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
      rerun.FinishEarlierInstall();
      rerun.DownloadManifest();
      int changed = 0;
      rerun.ParseManifest(changed);
      ASSERT_EQ(rerun.RunTasks(nullptr, true), UPDATE_OK);
    }
    EXPECT_EQ(InstalledFiles(), release_);
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir_.Path("base/lumora"), error), end; !error && it != end;
         it.increment(error))
      ADD_FAILURE() << it->path() << " is left in the working folder";
    EXPECT_FALSE(fs::exists(dir_.Path("base/lumora")));
  }
}

// Half the kills land anywhere in the run, half in the copy phase, where a
// file is being replaced; the next start finishes or undoes the set.
TEST_F(UpdateCrashTest, EveryKillLeavesWholeFilesAndARerunCompletes) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  ResetInstallation();
  auto start = Clock::now();
  pid_t first = StartRun();
  ASSERT_TRUE(WaitForCopyPhase(first));
  auto copyStart = Clock::now();
  ASSERT_EQ(Finish(first), UPDATE_OK);
  const long long runMs = ms(Clock::now() - start), copyMs = ms(Clock::now() - copyStart);
  ASSERT_EQ(InstalledFiles(), release_);

  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::printf("crash test: a run takes %lld ms, its copy phase %lld ms; seed %u\n", runMs, copyMs, seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < kTrials; ++trial) {
    const bool inCopyPhase = trial % 2 == 1;
    const long long delayMs = static_cast<long long>(rng() % ((inCopyPhase ? copyMs : runMs) + 1));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial) + ", kill " +
                 std::to_string(delayMs) + " ms after the " + (inCopyPhase ? "copy phase began" : "start"));
    ResetInstallation();
    pid_t pid = StartRun();
    if (inCopyPhase) WaitForCopyPhase(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(pid, SIGKILL);
    Finish(pid);
    {
      // The next start, without a server: the whole old release or the whole new one.
      CUpdateEngine next;
      next.Init(L"http://127.0.0.1:1/none", dir_.WPath("install"), dir_.WPath("base"));
      next.FinishEarlierInstall();
    }
    const std::map<std::string, std::string> after = InstalledFiles();
    EXPECT_TRUE(after == old_ || after == release_) << after.size() << " files, neither release";
    ASSERT_EQ(Finish(StartRun()), UPDATE_OK);
    EXPECT_EQ(InstalledFiles(), release_);
  }
}

}  // namespace
