#include "engine/update_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "test_http_server.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::W;
using testsupport::WriteFile;
using Messages = std::vector<std::wstring>;

const char kManifest[] =
    "task\nsrc=a\nurl=@downloadroot@/a.dll\ntargetpath=@appdir@\\a.dll\nlength=1\nzipsize=1\n"
    "crc=1\ntaskend\n";

class UpdateEngineTest : public ::testing::Test {
 protected:
  UpdateEngineTest() {
    base_ = dir_.wpath() + L"/base";
    work_ = base_ + L"/lumora";
    install_ = dir_.wpath() + L"/install";
  }

  testsupport::TempDir dir_;
  std::wstring base_;
  std::wstring work_;
  std::wstring install_;
};

TEST_F(UpdateEngineTest, InitKeepsCopiesAndCreatesTheWorkFolder) {
  CUpdateEngine engine;
  engine.localManifest = 1;
  engine.Init(L"http://srv/upd", install_, base_);
  EXPECT_EQ(engine.downloadRoot, L"http://srv/upd");
  EXPECT_EQ(engine.installFolder, install_);
  EXPECT_EQ(engine.workFolder, work_);
  EXPECT_EQ(engine.localManifest, 0);
  EXPECT_EQ(engine.manifestReady, 0);
  EXPECT_EQ(engine.manifestPath, L"");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("base/lumora")));
}

TEST_F(UpdateEngineTest, LocalFormReadsTheNamedManifest) {
  WriteFile(dir_.Path("local.ini"), kManifest);
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(L"&&" + dir_.WPath("local.ini"), install_, base_);
  EXPECT_EQ(engine.DownloadManifest(), 1);
  EXPECT_EQ(engine.localManifest, 1);
  EXPECT_EQ(engine.manifestReady, 1);
  EXPECT_EQ(engine.manifestPath, dir_.WPath("local.ini"));
  EXPECT_EQ(engine.downloadRoot, dir_.WPath("local.ini"));
  int changed = 0;
  EXPECT_TRUE(engine.ParseManifest(changed));
  ASSERT_EQ(changed, 1);
  EXPECT_EQ(engine.updateList.head->url, dir_.WPath("local.ini") + L"/a.dll.acm");
  EXPECT_EQ(log.Messages()[0], L"the ini file download success");
}

class UpdateEngineDownloadTest : public UpdateEngineTest {
 protected:
  UpdateEngineDownloadTest() : server_(testsupport::TestHttpServer::Options{served_.path()}) {
    WriteFile(served_.Path("Update.ini"), kManifest);
  }

  // The first log line of a manifest download from `root`.
  std::wstring BeginLine(const std::string& root) const {
    return L"begin to download the ini file, url=\"" + server_.WUrl(root + "/Update.ini") +
           L", filePath = \"" + work_ + L"/Update.ini\"";
  }

  testsupport::TempDir served_;
  testsupport::TestHttpServer server_;
};

TEST_F(UpdateEngineDownloadTest, DownloadsTheManifestIntoTheWorkFolder) {
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/files"), install_, base_);
  ASSERT_EQ(engine.DownloadManifest(), 1);
  EXPECT_EQ(engine.localManifest, 0);
  EXPECT_EQ(engine.manifestReady, 1);
  EXPECT_EQ(engine.manifestPath, work_ + L"/Update.ini");
  EXPECT_EQ(ReadFile(dir_.Path("base/lumora/Update.ini")), kManifest);
  EXPECT_EQ(log.Messages(), (Messages{BeginLine("/files"), L"the ini file download success"}));
}

TEST_F(UpdateEngineDownloadTest, RootsAreUsedAsGiven) {
  // A trailing slash gives two; a single "&" is part of an ordinary root (and
  // of its scheme, which is not looked at).
  CUpdateEngine slash;
  slash.Init(server_.WUrl("/files/"), install_, base_);
  slash.DownloadManifest();
  EXPECT_NE(server_.RequestLog().find("GET /files//Update.ini HTTP/1.1\n"), std::string::npos);

  CUpdateEngine amp;
  amp.Init(L"&" + server_.WUrl("/files"), install_, base_);
  EXPECT_EQ(amp.DownloadManifest(), 1);
  EXPECT_EQ(amp.localManifest, 0);
  EXPECT_EQ(amp.manifestPath, work_ + L"/Update.ini");
}

// A missing manifest is a failed transfer: nothing to parse, nothing left behind.
TEST_F(UpdateEngineDownloadTest, AMissingManifestIsNotParsed) {
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/status"), install_, base_);
  EXPECT_EQ(engine.DownloadManifest(), 0);
  EXPECT_EQ(engine.manifestReady, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("base/lumora/Update.ini")));
  int changed = 0;
  EXPECT_FALSE(engine.ParseManifest(changed));
  EXPECT_EQ(changed, 0);
  std::wstring begin = BeginLine("/status");
  EXPECT_EQ(log.Messages(), (Messages{begin, L"ini file downlod failed and errorID = 1",
                                      L"begin to pharse the ini file", begin,
                                      L"ini file downlod failed and errorID = 1"}));
}

TEST_F(UpdateEngineDownloadTest, ParseFetchesTheManifestWhenNotReady) {
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/files"), install_, base_);
  int changed = 0;
  EXPECT_TRUE(engine.ParseManifest(changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(engine.manifestReady, 1);
}

// The teardown removes the work folder only when it holds no data.
TEST_F(UpdateEngineTest, TeardownRemovesAWorkFolderWithoutData) {
  struct Case {
    const char* what;
    std::uint64_t dataSize;
    bool make;
    std::vector<std::pair<std::string, std::uint64_t>> files;  // below the work folder
  };
  const Case cases[] = {
      {"empty", 0, true, {}},
      {"empty files and folders", 0, true, {{"a/b/empty.txt", 0}, {"lmUpdateEnd.txt", 0}}},
      {"one byte deep down", 1, true, {{"a/b/one", 1}, {"zero", 0}}},
      {"exactly 4 GiB", 4ull << 30, true, {{"big.acm", 4ull << 30}}},
      {"missing", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto engine = std::make_unique<CUpdateEngine>();
      engine->Init(L"http://srv", install_, base_);
      if (!c.make) std::filesystem::remove(dir_.Path("base/lumora"));
      for (const auto& [name, size] : c.files) {
        std::filesystem::path path = dir_.Path("base/lumora/" + name);
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, "");
        std::filesystem::resize_file(path, size);  // sparse
      }
      UpdateFileInfo record;
      engine->updateList.Append(record);
      EXPECT_EQ(engine->FolderDataSize(work_), c.dataSize);
    }
    EXPECT_EQ(std::filesystem::exists(dir_.Path("base/lumora")), c.dataSize != 0 && c.make);
    std::filesystem::remove_all(dir_.Path("base"));
  }
}

}  // namespace
