// What the driver and window tests share: a served release, the installation
// (found through the setup path) and the documents folder of a run.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "shell/update_run.h"
#include "test_http_server.h"
#include "test_release.h"
#include "test_support.h"

namespace runtest {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The setup path is read once per process, so the tests share one
// installation, emptied before each test.
inline const TempDir& SetupFolder() {
  static TempDir* setup = [] {
    auto* dir = new TempDir();
    fs::create_directories(dir->Path("config/QUILLON"));
    WriteFile(dir->Path("config/QUILLON/WORKDESK.conf"), "setup_path=" + dir->Path("setup") + "\n");
    setenv("XDG_CONFIG_HOME", dir->Path("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir->Path("no-machine-config").c_str(), 1);
    return dir;
  }();
  return *setup;
}

class UpdateRunFixture : public ::testing::Test {
 protected:
  UpdateRunFixture() : setup_(SetupFolder()) {
    fs::remove_all(setup_.Path("setup"));
    fs::remove(setup_.Path("launched"));
    for (const char* folder : {"www", "docs"}) fs::create_directories(dir_.Path(folder));
    fs::create_directories(setup_.Path("setup/lumora"));
    // The launcher records that it ran, and where; the rename makes the record appear whole.
    WriteFile(setup_.Path("setup/lumora/lumora.exe"), "#!/bin/sh\npwd > '" + setup_.Path("launched.part") + "' && mv '" +
                                                          setup_.Path("launched.part") + "' '" + setup_.Path("launched") + "'\n");
    chmod(setup_.Path("setup/lumora/lumora.exe").c_str(), 0755);
  }

  // A run of the published release (or of `source`) with short pauses.
  std::unique_ptr<CUpdateRun> MakeRun(const std::string& mode, const std::string& source = "") {
    release_.Publish();
    auto run = std::make_unique<CUpdateRun>(testsupport::W(source.empty() ? server_.Url("/files") : source),
                                            L"second", dir_.WPath("docs/quillon directory"),
                                            testsupport::W(mode));
    run->SetTiming({0, 10, 300});
    return run;
  }

  std::string Installed(const std::string& path) {
    return ReadFile(setup_.Path("setup/lumora/" + path)).value_or("<missing>");
  }
  fs::path WorkFolder() { return dir_.Path("docs/quillon directory/lumora"); }

  void WaitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const TempDir& setup_;
  TempDir dir_;
  testsupport::ScopedEnv documents_{"XDG_DOCUMENTS_DIR", dir_.Path("docs")};
  testsupport::TestHttpServer server_{testsupport::TestHttpServer::Options{dir_.Path("www")}};
  testsupport::TestRelease release_{dir_.Path("www")};
};

}  // namespace runtest
