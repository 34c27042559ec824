#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "engine/update_engine.h"
#include "log_capture.h"
#include "platform/file_system.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "log/wide_format.h"
#include "release/release_keys.h"
#include "release/rollout_share.h"
#include "test_http_server.h"
#include "test_release.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::W;
using testsupport::WriteFile;

constexpr unsigned D = WM_UPDATE_DOWNLOADING, U = WM_UPDATE_UNPACKING, C = WM_UPDATE_COPYING,
                   R = WM_UPDATE_REGISTERING, F = WM_UPDATE_FILE_DONE;

class Recorder : public MessageTarget {
 public:
  void Send(unsigned message, std::intptr_t lParam) override {
    EXPECT_EQ(lParam, 0);
    messages.push_back(message);
    if (heard) heard(message);
  }
  std::vector<unsigned> messages;
  std::function<void(unsigned)> heard;  // what the run has done by then is looked at here
};

// A release served from 127.0.0.1, an installation and a base folder.
struct Release {
  Release() {
    for (const char* folder : {"www", "install", "base", "sys", "bin"})
      fs::create_directories(dir_.Path(folder));
  }

  void AddFile(const std::string& target, const std::string& content, const std::string& action = "",
               bool executable = false) {
    release_.AddFile(target, content, action, executable);
  }

  UpdateStatus RunUpdate(bool withWindow = true) {
    release_.Publish();
    engine_.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
    EXPECT_EQ(engine_.DownloadManifest(), 1);
    int changed = 0;
    EXPECT_TRUE(engine_.ParseManifest(changed));
    return engine_.RunTasks(&recorder_, withWindow);
  }

  std::string Installed(const std::string& path) { return ReadFile(dir_.Path("install/" + path)).value_or("<missing>"); }
  std::string Work(const std::string& path) { return dir_.Path("base/lumora/" + path); }
  bool Requested(const std::string& name) {
    return server_.RequestLog().find("GET /files/" + name + " ") != std::string::npos;
  }
  // Everything below the installation, files and folders.
  std::set<std::string> InstallEntries() {
    std::set<std::string> entries;
    for (auto& e : fs::recursive_directory_iterator(dir_.Path("install")))
      entries.insert(e.path().lexically_relative(dir_.Path("install")));
    return entries;
  }
  // Every file below the installation with its content, and every folder ("/").
  std::map<std::string, std::string> InstallTree() {
    std::map<std::string, std::string> tree;
    for (auto& e : fs::recursive_directory_iterator(dir_.Path("install")))
      tree[e.path().lexically_relative(dir_.Path("install"))] =
          e.is_directory() ? "/" : ReadFile(e.path().string()).value_or("<unreadable>");
    return tree;
  }
  std::string Temporary(const std::string& installed) {
    return platform::WideToUtf8(platform::TemporaryPathFor(dir_.WPath("install/" + installed)));
  }
  // Regular files left anywhere below the working folder.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir_.Path("base/lumora")))
      if (e.is_regular_file()) files.push_back(e.path().lexically_relative(dir_.Path("base/lumora")));
    return files;
  }

  TempDir dir_;
  ScopedEnv system_{"LMUPDATE_SYSTEM_DIR", dir_.Path("sys")};
  testsupport::TestHttpServer server_{testsupport::TestHttpServer::Options{dir_.Path("www")}};
  testsupport::TestRelease release_{dir_.Path("www")};
  CUpdateEngine engine_;
  Recorder recorder_;
};

class TaskExecutorTest : public ::testing::Test, protected Release {};

TEST_F(TaskExecutorTest, SuccessInstallsEveryFileAndReportsEachPhase) {
  AddFile("a.txt", "new a");
  AddFile("skin/skin.dll", std::string(100000, 's'));
  WriteFile(dir_.Path("install/a.txt"), "old a");
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, F, F, U, F, F, C, F, F, R}));
  EXPECT_EQ(Installed("a.txt"), "new a");
  EXPECT_EQ(Installed("skin/skin.dll"), std::string(100000, 's'));
  EXPECT_TRUE(WorkFiles().empty()) << WorkFiles()[0];  // manifest and end marker gone too
}

TEST_F(TaskExecutorTest, AnEmptyListStillRunsEveryPhase) {
  AddFile("a.txt", "same");
  WriteFile(dir_.Path("install/a.txt"), "same");
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, U, C, R}));
  EXPECT_FALSE(fs::exists(Work("Update.ini")));
  EXPECT_FALSE(fs::exists(Work("lmUpdateEnd.txt")));
}

TEST_F(TaskExecutorTest, AFailureStopsItsPhaseAtTheFailingFile) {
  struct Case {
    const char* what;
    std::function<void(Release&)> spoil;
    UpdateStatus status;
    std::vector<unsigned> messages;
    std::vector<std::wstring> logEnd;  // the last lines of the log
  } cases[] = {
      {"download", [](Release& t) { fs::remove(t.dir_.Path("www/b.dll.acm")); },
       UPDATE_ERR_DOWNLOAD, {D, F},
       {L"file\uFF08b.dll\uFF09download failed! and ErrorID = 1", L"file\uFF08b.dll\uFF09download failed!",
        L"cause: the server answered 404"}},
      {"unpack", [](Release& t) { WriteFile(t.dir_.Path("www/b.dll.acm"), "not a zip"); },
       UPDATE_ERR_UNPACK, {D, F, F, F, U, F}, {}},
      {"copy", [](Release& t) { fs::create_directories(t.dir_.Path("install/b.dll")); },
       UPDATE_ERR_COPY, {D, F, F, F, U, F, F, F, C, F},
       {L"file(b.dll) copy failed!", L"cause: @install/b.dll: a folder stands there"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    Release t;
    t.AddFile("a.dll", "A");
    t.AddFile("b.dll", "B");
    t.AddFile("c.dll", "C");
    WriteFile(t.dir_.Path("install/a.dll"), "old A");
    c.spoil(t);
    const std::map<std::string, std::string> before = t.InstallTree();
    t.engine_.downloadOptions.transfers = 1;  // nothing is fetched behind a failure
    EXPECT_EQ(t.RunUpdate(), c.status);
    EXPECT_EQ(t.recorder_.messages, c.messages);
    EXPECT_EQ(t.Requested("c.dll.acm"), c.status != UPDATE_ERR_DOWNLOAD);
    EXPECT_EQ(fs::exists(t.Work("lmUpdateEnd.txt")), c.status == UPDATE_ERR_COPY);
    EXPECT_FALSE(fs::exists(t.Work("b.dll.acm.tmp")));  // an error status leaves no file
    // The old release exactly as it was: no new file, no temporary, no aside copy.
    EXPECT_EQ(t.InstallTree(), before);
    const std::vector<std::wstring> messages = log.Messages();
    ASSERT_GE(messages.size(), c.logEnd.size());
    std::vector<std::wstring> logEnd = c.logEnd;
    for (std::wstring& line : logEnd)
      if (const std::size_t at = line.find(L"@install"); at != std::wstring::npos)
        line.replace(at, 8, t.dir_.WPath("install"));
    EXPECT_EQ(std::vector<std::wstring>(messages.end() - static_cast<std::ptrdiff_t>(c.logEnd.size()), messages.end()),
              logEnd);
  }
}

// Transfers run side by side, yet the window and the log hear of them in
// list order, up to the first failure; a 404 is not asked again.
TEST_F(TaskExecutorTest, ParallelDownloadsReportInListOrderUpToTheFirstFailure) {
  for (int i = 0; i < 8; ++i) AddFile("f" + std::to_string(i) + ".dll", std::string(50000 + i, 'x'));
  fs::rename(dir_.Path("www/f3.dll.acm"), dir_.Path("f3.dll.acm"));
  EXPECT_EQ(RunUpdate(), UPDATE_ERR_DOWNLOAD);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, F, F, F}));
  std::string log = server_.RequestLog();
  EXPECT_EQ(log.find("GET /files/f3.dll.acm "), log.rfind("GET /files/f3.dll.acm ")) << "retried: " << log;
  // Packages that arrived whole keep their name for the next run; one cut
  // off behind the failure never gets it.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    std::string package = "f" + std::to_string(i) + ".dll.acm";
    EXPECT_TRUE(i >= 3 || fs::exists(Work(package)));
    if (fs::exists(Work(package))) {
      EXPECT_EQ(ReadFile(Work(package)), ReadFile(dir_.Path("www/" + package)));
    }
  }
  EXPECT_FALSE(fs::exists(Work("f3.dll.acm")));

  // The next run fetches only what is missing.
  fs::rename(dir_.Path("f3.dll.acm"), dir_.Path("www/f3.dll.acm"));
  std::string before = server_.RequestLog();
  recorder_.messages.clear();
  engine_.updateList.Clear();
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Installed("f" + std::to_string(i) + ".dll"), std::string(50000 + i, 'x'));
  }
  std::string again = server_.RequestLog().substr(before.size());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(again.find("GET /files/f" + std::to_string(i) + ".dll.acm"), std::string::npos) << again;
  EXPECT_NE(again.find("GET /files/f3.dll.acm"), std::string::npos);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, F, F, F, F, F, F, F, F, U, F, F, F, F, F, F, F, F, C,
                                                        F, F, F, F, F, F, F, F, R}));
}

// Content that is not the announced one fails the run: nothing of it is
// installed, and the package goes so that the next run fetches it again.
TEST_F(TaskExecutorTest, ContentThatDoesNotMatchItsChecksumFailsTheUnpacking) {
  AddFile("a.dll", "A");
  AddFile("b.dll", "announced");
  release_.Repack("b.dll", "tampered");
  WriteFile(dir_.Path("install/b.dll"), "old");
  EXPECT_EQ(RunUpdate(), UPDATE_ERR_UNPACK);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, F, F, U, F}));
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_EQ(Installed("b.dll"), "old");
  EXPECT_FALSE(fs::exists(Work("b.dll.acm")));
  EXPECT_FALSE(fs::exists(Work("b.dll")));
}

// Packages are unpacked while later ones still download; a bad one is still
// reported by the unpack phase after every download, or not at all when a
// later download fails, and nothing is installed either way.
TEST_F(TaskExecutorTest, APackageFailingWhileLaterOnesDownloadIsReportedByTheUnpackPhase) {
  struct Case {
    const char* what;
    std::function<void(Release&)> spoil;
    bool laterDownloadFails;
  } cases[] = {
      {"not a zip", [](Release& t) { WriteFile(t.dir_.Path("www/f1.dll.acm"), "not a zip"); }, false},
      {"other content", [](Release& t) { t.release_.Repack("f1.dll", "tampered"); }, false},
      {"not a zip, a later download fails", [](Release& t) { WriteFile(t.dir_.Path("www/f1.dll.acm"), "not a zip"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    Release t;
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) t.AddFile("f" + std::to_string(i) + ".dll", std::string(200000 + i, 'x'));
    c.spoil(t);
    if (c.laterDownloadFails) fs::remove(t.dir_.Path("www/f11.dll.acm"));
    const UpdateStatus status = t.RunUpdate();
    std::vector<unsigned> expected{D};
    expected.insert(expected.end(), c.laterDownloadFails ? kFiles - 1 : kFiles, F);
    if (!c.laterDownloadFails) expected.insert(expected.end(), {U, F});
    EXPECT_EQ(status, c.laterDownloadFails ? UPDATE_ERR_DOWNLOAD : UPDATE_ERR_UNPACK);
    EXPECT_EQ(t.recorder_.messages, expected);
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(t.Installed("f" + std::to_string(i) + ".dll"), "<missing>") << i;
    EXPECT_FALSE(fs::exists(t.Work("lmUpdateEnd.txt")));
    EXPECT_EQ(t.InstallEntries(), std::set<std::string>{});  // the checked ones were written beside, then removed
    // After a failed download the bad package stays as it came, as any other.
    EXPECT_EQ(fs::exists(t.Work("f1.dll.acm")), c.laterDownloadFails);
    EXPECT_FALSE(fs::exists(t.Work("f1.dll")));
    const std::vector<std::wstring> lines = log.Messages();
    auto first = [&](const std::wstring& text) {
      return std::find_if(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(text) != l.npos; });
    };
    auto lastDownload = std::find_if(lines.rbegin(), lines.rend(), [](const std::wstring& l) {
      return l.find(L"download success!") != l.npos;
    });
    ASSERT_NE(lastDownload, lines.rend());
    const auto failed = first(L"file(f1.dll) uncompress failed!");
    if (c.laterDownloadFails) {
      EXPECT_EQ(first(L"uncompress"), lines.end());
    } else {
      ASSERT_NE(failed, lines.end());
      EXPECT_GT(failed - lines.begin(), lines.rend() - lastDownload - 1);
      EXPECT_EQ(first(L"file(f2.dll) uncompress"), lines.end());
    }
  }
}

TEST_F(TaskExecutorTest, WhatAnEarlierRunLeftIsReused) {
  AddFile("a.dll", "A");
  AddFile("sub/b.dll", "B");
  fs::create_directories(Work("sub"));
  fs::copy_file(dir_.Path("www/a.dll.acm"), Work("a.dll.acm"));
  fs::remove(dir_.Path("www/a.dll.acm"));
  WriteFile(Work("sub/b.dll"), "B");  // already unpacked
  fs::remove(dir_.Path("www/b.dll.acm"));
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_FALSE(Requested("a.dll.acm"));
  EXPECT_FALSE(Requested("b.dll.acm"));
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("sub/b.dll"), "B");
  EXPECT_EQ(recorder_.messages.size(), 10u);
}

// An unpacked file an earlier run left is used only when it is the announced
// one; otherwise it is unpacked again from a package left beside it, or fetched.
TEST_F(TaskExecutorTest, WhatAnEarlierRunLeftIsUsedOnlyWhenItIsTheAnnouncedFile) {
  struct Case {
    const char* what;
    const char* leftUnpacked;
    bool packageLeft;
    bool fetched;
  } cases[] = {
      {"an older release's file", "release 1", false, true},
      {"a torn file", "relea", false, true},
      {"an older release's file beside the package", "release 1", true, false},
      {"the announced file beside a spare package", "release 2", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Release t;
    t.AddFile("a.dll", "release 2");
    fs::create_directories(t.Work(""));
    WriteFile(t.Work("a.dll"), c.leftUnpacked);
    if (c.packageLeft) fs::copy_file(t.dir_.Path("www/a.dll.acm"), t.Work("a.dll.acm"));
    EXPECT_EQ(t.RunUpdate(), UPDATE_OK);
    EXPECT_EQ(t.Installed("a.dll"), "release 2");
    EXPECT_EQ(t.Requested("a.dll.acm"), c.fetched);
    EXPECT_TRUE(t.WorkFiles().empty()) << t.WorkFiles()[0];
  }
}

// One bad package (an error page, a torn body) must not fail every later run.
TEST_F(TaskExecutorTest, APackageThatCannotBeUnpackedIsFetchedAnewByTheNextRun) {
  AddFile("a.dll", "A");
  const std::string package = ReadFile(dir_.Path("www/a.dll.acm")).value();
  WriteFile(dir_.Path("www/a.dll.acm"), "<html>busy</html>");
  EXPECT_EQ(RunUpdate(), UPDATE_ERR_UNPACK);
  EXPECT_TRUE(WorkFiles() == std::vector<std::string>{"Update.ini"}) << WorkFiles().size();

  WriteFile(dir_.Path("www/a.dll.acm"), package);
  CUpdateEngine rerun;
  rerun.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
  ASSERT_EQ(rerun.DownloadManifest(), 1);
  int changed = 0;
  ASSERT_TRUE(rerun.ParseManifest(changed));
  EXPECT_EQ(rerun.RunTasks(nullptr, false), UPDATE_OK);
  EXPECT_EQ(Installed("a.dll"), "A");
}

TEST_F(TaskExecutorTest, TheLocalFormInstallsWhatLiesUnpacked) {
  AddFile("a.dll", "A");
  AddFile("b.dll", "B");
  WriteFile(dir_.Path("local.ini"), release_.manifest());
  fs::create_directories(Work(""));
  WriteFile(Work("b.dll"), "B");
  engine_.Init(L"&&" + dir_.WPath("local.ini"), dir_.WPath("install"), dir_.WPath("base"));
  ASSERT_EQ(engine_.DownloadManifest(), 1);
  int changed = 0;
  ASSERT_TRUE(engine_.ParseManifest(changed));
  EXPECT_EQ(engine_.RunTasks(&recorder_, false), UPDATE_OK);
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_EQ(Installed("b.dll"), "B");
  EXPECT_FALSE(fs::exists(dir_.Path("local.ini")));  // deleted like a downloaded one
  EXPECT_EQ(server_.RequestLog(), "");
}

// Each file is written beside its destination as soon as it is checked, while
// later packages download, so the copy phase finds it there, in the folders
// it needs, with the checked content.
TEST_F(TaskExecutorTest, TheCopyPhaseFindsEachFileWrittenBesideItsDestination) {
  AddFile("a.dll", "A");
  AddFile("skin/b.dll", std::string(100000, 'b'));
  WriteFile(dir_.Path("install/a.dll"), "old a");
  std::vector<std::string> written;
  recorder_.heard = [&](unsigned message) {
    if (message != C) return;
    for (const char* path : {"a.dll", "skin/b.dll"}) written.push_back(ReadFile(Temporary(path)).value_or("<missing>"));
  };
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(written, (std::vector<std::string>{"A", std::string(100000, 'b')}));
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("skin/b.dll"), std::string(100000, 'b'));
  EXPECT_EQ(InstallEntries(), (std::set<std::string>{"a.dll", "skin", "skin/b.dll"}));
}

// A run that does not install removes what it wrote beside the destinations
// and the folders it made for them: the installation is as it was.
TEST_F(TaskExecutorTest, ARunThatDoesNotInstallLeavesTheInstallationAsItWas) {
  struct Case {
    const char* what;
    std::function<void(Release&)> spoil;
    UpdateStatus status;
  } cases[] = {
      {"a later download fails", [](Release& t) { fs::remove(t.dir_.Path("www/c.dll.acm")); }, UPDATE_ERR_DOWNLOAD},
      {"a later package cannot be unpacked", [](Release& t) { WriteFile(t.dir_.Path("www/c.dll.acm"), "not a zip"); },
       UPDATE_ERR_UNPACK},
      {"the client runs", [](Release& t) { t.engine_.clientRunningCheck = [] { return true; }; }, UPDATE_ERR_MANIFEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Release t;
    t.AddFile("a.dll", "A");
    t.AddFile("new/deeper/b.dll", "B");
    t.AddFile("c.dll", "C");
    WriteFile(t.dir_.Path("install/a.dll"), "old a");
    c.spoil(t);
    t.engine_.downloadOptions.transfers = 1;
    EXPECT_EQ(t.RunUpdate(false), c.status);
    EXPECT_EQ(t.InstallEntries(), std::set<std::string>{"a.dll"});
    EXPECT_EQ(t.Installed("a.dll"), "old a");
  }
}

TEST_F(TaskExecutorTest, ASilentRunStopsBeforeCopyingWhileTheClientRuns) {
  AddFile("a.dll", "A");
  engine_.clientRunningCheck = [] { return true; };
  UpdateStatus status = RunUpdate(false);
  EXPECT_EQ(status, UPDATE_ERR_MANIFEST);
  EXPECT_EQ(recorder_.messages, (std::vector<unsigned>{D, F, U, F, C}));
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_TRUE(fs::exists(Work("lmUpdateEnd.txt")));
  EXPECT_TRUE(fs::exists(Work("a.dll")));
}

TEST_F(TaskExecutorTest, SpecialProgramsAndSystemFilesGoToTheirPlaces) {
  AddFile("LMUpdate.exe", "updater");
  AddFile("lumora.exe", "launcher");
  AddFile("lmupdate.exe", "other case");
  AddFile("shared.dll", "system", "@system32@");
  WriteFile(dir_.Path("sys/shared.dll"), "old system");
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(Installed("LMUpdate.exe.tmp"), "updater");
  EXPECT_EQ(Installed("lumora.exe.tmp"), "launcher");
  EXPECT_EQ(Installed("lmupdate.exe"), "other case");
  EXPECT_EQ(Installed("LMUpdate.exe"), "<missing>");
  EXPECT_EQ(ReadFile(dir_.Path("sys/shared.dll")), "system");
  EXPECT_EQ(Installed("shared.dll"), "<missing>");
}

// A script that writes its folder and arguments, one per line, to `out`.
std::string Recording(const std::string& out) {
  return "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + out + "'\n";
}

TEST_F(TaskExecutorTest, RunActionsStartTheInstalledProgramAndWait) {
  AddFile("tools/setup.sh", Recording(dir_.Path("ran")), "@filename@ --server IP/x false", true);
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(ReadFile(dir_.Path("ran")),
            dir_.Path("install") + "\n--server\n" + server_.Url("") + "/x\n");
}

TEST_F(TaskExecutorTest, RegisterActionsCallRegsvr32WithTheInstalledPath) {
  // Each argument in brackets, a start's whole line in one write.
  WriteFile(dir_.Path("bin/regsvr32.exe"),
            "#!/bin/sh\nline=$(printf '[%s]' \"$@\")\necho \"$line\" >> '" + dir_.Path("registered") + "'\n");
  chmod(dir_.Path("bin/regsvr32.exe").c_str(), 0755);
  ScopedEnv path("PATH", dir_.Path("bin") + ":/usr/bin:/bin");
  AddFile("skin files/skin.dll", "component", "regsvr32 /s @filename@");
  AddFile("sys.dll", "component", "regsvr32 /s @filename@ @system32@");
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_EQ(recorder_.messages.back(), R);
  // Registrations are not waited for.
  const std::string first = "[/s][" + dir_.Path("install/skin files/skin.dll") + "]\n";
  const std::string second = "[/s][" + dir_.Path("sys/sys.dll") + "]\n";
  std::string record;
  for (int i = 0; i < 500 && record.size() < first.size() + second.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    record = ReadFile(dir_.Path("registered")).value_or("");
  }
  EXPECT_TRUE(record == first + second || record == second + first) << record;
  EXPECT_EQ(ReadFile(dir_.Path("sys/sys.dll")), "component");
}

// A leftover that fails its check and cannot be removed could be used
// unchecked later: the run fails instead (a folder in its place cannot be
// removed as a file).
TEST_F(TaskExecutorTest, ALeftoverThatCannotBeRemovedFailsTheRun) {
  struct Row {
    const char* left;
    UpdateStatus status;
    std::wstring logEnd;  // the log's line before its last
  };
  const Row rows[] = {
      {"a.dll", UPDATE_ERR_DOWNLOAD, L"file(a.dll) left by an earlier run cannot be removed"},
      // Without a list a package is checked by its unpacking.
      {"a.dll.acm", UPDATE_ERR_UNPACK, L"begin to uncompress the file(a.dll)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.left);
    testsupport::LogCapture log;
    Release t;
    t.AddFile("a.dll", "A");
    fs::create_directories(t.Work(std::string(row.left) + "/inside"));
    EXPECT_EQ(t.RunUpdate(), row.status);
    EXPECT_EQ(t.Installed("a.dll"), "<missing>");
    EXPECT_FALSE(t.Requested("a.dll.acm"));
    const std::vector<std::wstring> messages = log.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], row.logEnd);
  }
}

// As a standard user (root ignores a folder's mode, so the run goes on as
// "nobody" in a forked child): a folder the run would write but may not
// change fails it before any package is fetched.
TEST_F(TaskExecutorTest, AFolderTheRunMayNotChangeFailsItBeforeAnythingIsFetched) {
  struct Case {
    const char* what;
    const char* action;     // of the one file
    const char* locked;     // the folder made read-only
    const char* refusedIn;  // where the probe is refused; null: the run may go on
  };
  const Case cases[] = {
      {"installation", "", "install", "install"},
      {"installation still to be made", "", "setup", "setup"},
      {"system folder", "@system32@", "sys", "sys"},
      {"system folder not written", "", "sys", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Release t;
    t.AddFile("a.dll", "A", c.action);
    t.release_.Publish();
    for (const char* folder : {"", "install", "sys", "setup", "base", "base/lumora"}) {
      fs::create_directories(t.dir_.Path(folder));
      chmod(t.dir_.Path(folder).c_str(), 0777);
    }
    chmod(t.dir_.Path(c.locked).c_str(), 0555);
    const std::string install = std::string(c.locked) == "setup" ? "setup/lumora" : "install";
    t.engine_.Init(t.server_.WUrl("/files"), t.dir_.WPath(install), t.dir_.WPath("base"));
    ASSERT_EQ(t.engine_.DownloadManifest(), 1);
    int changed = 0;
    ASSERT_TRUE(t.engine_.ParseManifest(changed));
    ASSERT_EQ(changed, 1);
    const std::string expected =
        c.refusedIn ? "^4 the installation needs administrative rights: cannot create a file in " +
                          t.dir_.Path(c.refusedIn) + ": Permission denied\n$"
                    : "^may go on\n$";
    EXPECT_EXIT(
        {
          constexpr uid_t kNobody = 65534;
          if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::_Exit(2);
          if (!c.refusedIn) {
            std::fprintf(stderr, "%s\n", t.engine_.CheckInstallRights() ? "may go on" : "refused");
            std::_Exit(0);
          }
          const UpdateStatus status = t.engine_.RunTasks(&t.recorder_, true);
          std::fprintf(stderr, "%d %s\n", static_cast<int>(status),
                       platform::WideToUtf8(t.engine_.failureCause).c_str());
          std::_Exit(t.recorder_.messages.empty() && t.engine_.phase == RunPhase::Copy ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), expected);
    EXPECT_FALSE(t.Requested("a.dll.acm"));
    EXPECT_EQ(t.WorkFiles(), std::vector<std::string>{"Update.ini"});
    chmod(t.dir_.Path(c.locked).c_str(), 0755);
  }
}

// Without a signed list a package is still cut at a bound far above what the
// manifest announces, so a server that streams without end fills no disk.
TEST_F(TaskExecutorTest, AnUnsignedPackageIsCutFarAboveItsAnnouncedSize) {
  AddFile("a.dll", "A");
  fs::remove(dir_.Path("www/a.dll.acm"));
  WriteFile(dir_.Path("www/a.dll.acm"), std::string((16 << 20) + 4096, 'x'));
  testsupport::LogCapture log;
  EXPECT_EQ(RunUpdate(), UPDATE_ERR_DOWNLOAD);
  EXPECT_EQ(log.Messages().back(), L"cause: longer than the 16777218 bytes allowed");
  EXPECT_FALSE(fs::exists(Work("a.dll.acm")));
}

// A release signed with a key the installation trusts.
struct SignedRelease : Release {
  SignedRelease() {
    engine_.trust.publicKey = platform::Utf8ToWide(PublicKeyText(key_.publicKey));
    engine_.acceptedReleaseStore = [](std::uint64_t serial, const crypto::Sha256Digest&) {
      stored_ = serial;
      return storable_;
    };
    stored_ = 0;
    storable_ = true;
  }
  UpdateStatus RunSigned(const std::function<void()>& attack = [] {}, unsigned rollout = kFullRollout) {
    release_.PublishSigned(key_, 30, rollout);
    attack();
    engine_.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
    engine_.DownloadManifest();
    int changed = 0;
    engine_.ParseManifest(changed);
    return engine_.RunTasks(&recorder_, true);
  }

  crypto::Ed25519SecretKey key_ = *crypto::GenerateEd25519Key();
  static inline std::uint64_t stored_ = 0;
  static inline bool storable_ = true;
  static inline std::optional<std::string> id_;
};

class SignedTaskExecutorTest : public ::testing::Test, protected SignedRelease {};

TEST_F(SignedTaskExecutorTest, WhatIsInstalledIsWhatWasSigned) {
  AddFile("a.dll", "A");
  AddFile("sub/b.dll", std::string(300000, 'b'));
  fs::create_directories(Work("sub"));
  WriteFile(Work("a.dll"), "A");  // an earlier run's, and the listed content: used as it is
  EXPECT_EQ(RunSigned(), UPDATE_OK);
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("sub/b.dll"), std::string(300000, 'b'));
  EXPECT_FALSE(Requested("a.dll.acm"));
  EXPECT_EQ(stored_, 30u);
}

// Each attack ends with its status, and nothing of the release is installed,
// nor is its serial kept.
TEST_F(SignedTaskExecutorTest, AttacksEndWithTheirStatusAndNothingInstalled) {
  struct Row {
    const char* what;
    std::function<void(Release&)> attack;
    UpdateStatus status;
    std::wstring logEnd;  // the start of the log's last line
  };
  const Row rows[] = {
      {"a package longer than listed", [](Release& t) {
         WriteFile(t.dir_.Path("www/b.dll.acm"), ReadFile(t.dir_.Path("www/b.dll.acm")).value() + "tail");
       }, UPDATE_ERR_DOWNLOAD, L"cause: longer than the "},
      {"a package with other bytes", [](Release& t) { t.release_.Repack("b.dll", "C"); },
       UPDATE_ERR_DOWNLOAD, L"file\uFF08b.dll\uFF09download failed!"},
      {"a manifest with another task", [](Release& t) {
         WriteFile(t.dir_.Path("www/Update.ini"), t.release_.manifest() + "task\r\n");
       }, UPDATE_ERR_MANIFEST, L"do not find the ini file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::LogCapture log;
    SignedRelease t;
    t.AddFile("a.dll", "A");
    t.AddFile("b.dll", "B");
    WriteFile(t.dir_.Path("install/a.dll"), "old");
    EXPECT_EQ(t.RunSigned([&] { row.attack(t); }), row.status);
    EXPECT_EQ(t.Installed("a.dll"), "old");
    EXPECT_EQ(t.Installed("b.dll"), "<missing>");
    EXPECT_EQ(t.stored_, 0u);
    const std::vector<std::wstring> messages = log.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with(row.logEnd)) << platform::WideToUtf8(messages.back());
  }
}

// In the local form nothing is fetched: with a signed list, a file lying
// unpacked that is not the listed content fails the run, as does one missing.
TEST_F(SignedTaskExecutorTest, TheLocalFormInstallsOnlyTheListedContent) {
  struct Row {
    const char* what;
    const char* lying;  // the unpacked b.dll in the working folder, if any
    UpdateStatus status;
  };
  const Row rows[] = {
      {"the listed content", "B", UPDATE_OK},
      {"another content", "forged", UPDATE_ERR_DOWNLOAD},
      {"nothing", nullptr, UPDATE_ERR_DOWNLOAD},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SignedRelease t;
    t.AddFile("a.dll", "A");
    t.AddFile("b.dll", "B");
    t.release_.PublishSigned(t.key_, 30);
    fs::copy_file(t.dir_.Path("www/Update.ini"), t.dir_.Path("Update.ini"));
    fs::copy_file(t.dir_.Path("www/Update.sig"), t.dir_.Path("Update.sig"));
    fs::create_directories(t.Work(""));
    WriteFile(t.Work("a.dll"), "A");
    if (row.lying) WriteFile(t.Work("b.dll"), row.lying);
    t.engine_.Init(L"&&" + t.dir_.WPath("Update.ini"), t.dir_.WPath("install"), t.dir_.WPath("base"));
    ASSERT_EQ(t.engine_.DownloadManifest(), 1);
    int changed = 0;
    ASSERT_TRUE(t.engine_.ParseManifest(changed));
    EXPECT_EQ(t.engine_.RunTasks(&t.recorder_, true), row.status);
    EXPECT_EQ(t.Installed("a.dll"), row.status == UPDATE_OK ? "A" : "<missing>");
    EXPECT_EQ(t.Installed("b.dll"), row.status == UPDATE_OK ? "B" : "<missing>");
  }
}

// The bytes written into the installation's temporary are the ones checked:
// a file changed after its check is not installed, and neither is any other.
TEST_F(SignedTaskExecutorTest, TheInstallChecksTheBytesItWrites) {
  AddFile("a.dll", "A");
  AddFile("b.dll", "B");
  release_.PublishSigned(key_, 30);
  engine_.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
  ASSERT_EQ(engine_.DownloadManifest(), 1);
  int changed = 0;
  ASSERT_TRUE(engine_.ParseManifest(changed));
  ASSERT_TRUE(engine_.DownloadPackages(nullptr));
  ASSERT_TRUE(engine_.UnpackPackages(nullptr));
  WriteFile(Work("b.dll"), "C");  // the same size, swapped after the check
  EXPECT_FALSE(engine_.CopyFiles(nullptr));
  EXPECT_EQ(engine_.failureCause, L"the file is not the content the signed release lists");
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_EQ(Installed("b.dll"), "<missing>");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path("install")), fs::directory_iterator()), 0);
}

// The serial is stored before the first rename: when it cannot be, nothing
// is installed, so that no new file stands under an older accepted serial.
TEST_F(SignedTaskExecutorTest, AReleaseWhoseSerialCannotBeKeptFailsTheRun) {
  AddFile("a.dll", "A");
  AddFile("b.dll", "B");
  WriteFile(dir_.Path("install/a.dll"), "old A");
  storable_ = false;
  testsupport::LogCapture log;
  EXPECT_EQ(RunSigned(), UPDATE_ERR_COPY);
  EXPECT_EQ(log.Messages().back(), L"the release serial could not be stored");
  EXPECT_EQ(InstallTree(), (std::map<std::string, std::string>{{"a.dll", "old A"}}));
}

// A staged release: an installation whose bucket is below the share takes
// it; any other ends up to date having fetched nothing but Update.sig, and
// keeps no serial.
TEST_F(SignedTaskExecutorTest, AStagedReleaseReachesOnlyTheInstallationsInItsShare) {
  struct Row {
    const char* what;
    unsigned share;
    int bucketBelowShare;  // 1: an identifier of a bucket below the share, 0: at or above it, -1: none
    bool takes;
  };
  const Row rows[] = {
      {"in the share", 50, 1, true},     {"out of the share", 50, 0, false}, {"without an identifier", 50, -1, false},
      {"halted", 0, 0, false},           {"nearly everyone", 99, 1, true},   {"everyone, no identifier", 100, -1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::LogCapture log;
    SignedRelease t;
    t.AddFile("a.dll", "A");
    WriteFile(t.dir_.Path("install/a.dll"), "old");
    t.release_.Publish();
    const crypto::Sha256Digest manifest = crypto::Sha256Of(t.release_.manifest());
    id_.reset();
    for (int i = 0; row.bucketBelowShare >= 0 && !id_; ++i) {
      const std::string id = crypto::DigestText(crypto::Sha256Of(std::to_string(i))).substr(0, kInstallIdDigits);
      if ((RolloutBucket(id, manifest) < row.share) == (row.bucketBelowShare == 1)) id_ = id;
    }
    t.engine_.installIdSource = [] { return id_; };
    EXPECT_EQ(t.RunSigned([] {}, row.share), UPDATE_OK);
    EXPECT_EQ(t.Installed("a.dll"), row.takes ? "A" : "old");
    EXPECT_EQ(t.stored_, row.takes ? 30u : 0u);
    EXPECT_EQ(t.engine_.heldBack, !row.takes);
    EXPECT_EQ(t.Requested("Update.ini"), row.takes);
    EXPECT_EQ(t.Requested("a.dll.acm"), row.takes);
    EXPECT_TRUE(t.Requested("Update.sig"));
    if (!row.takes) {
      EXPECT_EQ(t.recorder_.messages, std::vector<unsigned>());
    }
    std::wstring logged;
    for (const std::wstring& message : log.Messages()) logged += message + L"\n";
    const std::wstring share = FormatWide(L"the release is rolled out to %u%% of installations", row.share);
    EXPECT_EQ(logged.find(share) != std::wstring::npos, row.share < kFullRollout);
    if (id_ && row.share < kFullRollout) {
      EXPECT_NE(logged.find(FormatWide(L"this one's bucket is %u: ", RolloutBucket(*id_, manifest))), std::wstring::npos);
    }
  }
}

TEST_F(TaskExecutorTest, RunTasksWithoutAManifestReportsIt) {
  EXPECT_EQ(engine_.RunTasks(&recorder_, true), UPDATE_ERR_MANIFEST);
  EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(TaskExecutorTest, MoveByCopyReplacesInOneStepAndKeepsTheSourceOnFailure) {
  WriteFile(dir_.Path("src"), "new content");
  chmod(dir_.Path("src").c_str(), 0751);
  WriteFile(dir_.Path("install/dest"), "old");
  EXPECT_TRUE(engine_.MoveByCopy(dir_.WPath("src"), dir_.WPath("install/dest")));
  EXPECT_EQ(Installed("dest"), "new content");
  EXPECT_EQ(fs::status(dir_.Path("install/dest")).permissions() & fs::perms::all,
            static_cast<fs::perms>(0751));
  EXPECT_FALSE(fs::exists(dir_.Path("src")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path("install")), fs::directory_iterator()), 1);

  WriteFile(dir_.Path("src"), "kept");
  fs::create_directories(dir_.Path("install/folder"));
  EXPECT_FALSE(engine_.MoveByCopy(dir_.WPath("src"), dir_.WPath("install/folder")));
  EXPECT_EQ(engine_.failureCause, L"Is a directory");
  EXPECT_FALSE(engine_.MoveByCopy(dir_.WPath("src"), dir_.WPath("install/missing/dest")));
  EXPECT_EQ(engine_.failureCause, L"No such file or directory");
  EXPECT_FALSE(engine_.MoveByCopy(dir_.WPath("none"), dir_.WPath("install/dest")));
  EXPECT_EQ(engine_.failureCause, L"No such file or directory");
  EXPECT_EQ(ReadFile(dir_.Path("src")), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path("install")), fs::directory_iterator()), 2);
}

TEST_F(TaskExecutorTest, RunFileEditsItsParameters) {
  struct Case {
    const wchar_t* root;
    std::wstring parameters;
    std::wstring expected;
  } cases[] = {
      {L"http://h/up", L" /a true false", L" /a false"},  // " true" wins and only it goes
      {L"http://h/up", L" /a false", L" /a"},
      {L"http://h/up", L" /a", L" /a"},
      {L"http://host:8080/up", L"IP/x", L"http://host:8080/x"},
      {L"http://host/up", L"IP/x", L"http://host/x"},
      {L"http://host: 81/up", L"SKIP", L"SKhttp://host:81"},  // "IP" anywhere, even in a word
      {L"nothing", L"IP", L"IP"},
  };
  WriteFile(dir_.Path("tool"), Recording(dir_.Path("out")));
  chmod(dir_.Path("tool").c_str(), 0755);
  for (Case c : cases) {
    engine_.downloadRoot = c.root;
    EXPECT_TRUE(engine_.RunFile(dir_.wpath(), dir_.WPath("tool"), c.parameters));
    EXPECT_EQ(c.parameters, c.expected) << c.root;
  }
  std::wstring none;
  EXPECT_FALSE(engine_.RunFile(dir_.wpath(), dir_.WPath("missing"), none));
  EXPECT_FALSE(engine_.RunFile(dir_.wpath(), L"", none));
}

}  // namespace
