/*
 * Runs the update engine end to end against a local HTTP server and checks the installed bytes,
 * the server's request log and the captured log messages. The release fixture lays out the
 * server's files, an older installation and a delta between the two library versions; a test may
 * then alter those files before it starts the run, which publishes the release, loads the manifest
 * and carries out the tasks. Whether the delta or the package was used is read from the requests,
 * since the installed result is the same either way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "delta/delta_list.h"
#include "delta/delta_maker.h"
#include "engine/crc_ex.h"
#include "engine/update_engine.h"
#include "log_capture.h"
#include "platform/text_convert.h"
#include "test_http_server.h"
#include "test_release.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The span only borrows the string's bytes: a temporary passed here lasts to the end of the full
// expression, long enough for a direct call to MakeDelta.
std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::uint32_t Crc(const std::string& s) { return CRC_Ex().Compute(s.data(), static_cast<std::uint32_t>(s.size())); }

// A library of 60 KB that packs about as code does, and its next version.
std::string OldLibrary() {
  std::string bytes(60'000, '\0');
  // Depends on `i` alone, so repeated calls return identical bytes and the CRC-32s taken from them
  // agree. For i = 1, 2654435761 >> 11 is 1296111, whose low byte is 0xEF.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * i * 2654435761u) >> 11);
  return bytes;
}

std::string NewLibrary() {
  std::string bytes = OldLibrary();
  // These 35 bytes push the rest back, giving 60,035 in all. The byte overwritten next, at 40,000,
  // therefore came from old offset 39,965, so the delta meets both an insertion and a change in
  // place.
  bytes.insert(20'000, "a function added in the new version");
  bytes[40'000] = 'x';
  return bytes;
}

// A release of two files served from 127.0.0.1, with deltas from the old
// library, and an installation that holds the old library.
struct DeltaRelease {
  DeltaRelease() {
    for (const char* folder : {"www", "install", "base", "sys"}) fs::create_directories(dir_.Path(folder));
    release_.AddFile("bin/lib.dll", NewLibrary());
    release_.AddFile("readme.txt", "new readme");
    WriteFile(dir_.Path("install/readme.txt"), "old readme");
    fs::create_directories(dir_.Path("install/bin"));
    WriteFile(dir_.Path("install/bin/lib.dll"), OldLibrary());
    const auto patch = delta::MakeDelta(Bytes(OldLibrary()), Bytes(NewLibrary()));
    EXPECT_TRUE(patch.has_value());
    deltaName_ = platform::WideToUtf8(delta::DeltaNameOf(L"lib.dll", Crc(OldLibrary())));
    WriteFile(dir_.Path("www/" + deltaName_), std::string(patch->begin(), patch->end()));
    // The engine picks an entry when both CRC-32s match and the target's last component, here
    // `lib.dll`, is the record's file name. readme.txt has no entry, so it comes as a package even
    // though an old copy is installed.
    WriteFile(dir_.Path("www/Update.delta"),
              delta::DeltaListText({{Crc(OldLibrary()), Crc(NewLibrary()), patch->size(),
                                     platform::Utf8ToWide(deltaName_), L"@appdir@\\bin\\lib.dll"}}));
  }

  // Call it after altering the server's files or the installation, as it publishes and updates in
  // one go.
  UpdateStatus RunUpdate() {
    release_.Publish();
    engine_.Init(server_.WUrl("/files"), dir_.WPath("install"), dir_.WPath("base"));
    EXPECT_EQ(engine_.DownloadManifest(), 1);
    int changed = 0;
    EXPECT_TRUE(engine_.ParseManifest(changed));
    return engine_.RunTasks(nullptr, true);
  }

  // The space after the name ends the request path, so `lib.dll` would not match a request for
  // `lib.dll.acm`.
  bool Requested(const std::string& name) {
    return server_.RequestLog().find("GET /files/" + name + " ") != std::string::npos;
  }

  // Declaration order matters: the folder comes first because later initializers use its paths,
  // the environment variable is set before the engine is constructed, and `proxy_` outlives the
  // server that holds its address.
  testsupport::TempDir dir_;
  testsupport::ScopedEnv system_{"LMUPDATE_SYSTEM_DIR", dir_.Path("sys")};
  testsupport::TestHttpServer::Proxy proxy_{0, 0};  // counts the connections
  testsupport::TestHttpServer server_{testsupport::TestHttpServer::Options{dir_.Path("www"), nullptr, true, &proxy_}};
  testsupport::TestRelease release_{dir_.Path("www")};
  CUpdateEngine engine_;
  std::string deltaName_;
};

class DeltaUpdateTest : public ::testing::Test, protected DeltaRelease {};

TEST_F(DeltaUpdateTest, TheInstalledSourceIsUpdatedThroughItsDelta) {
  testsupport::LogCapture log;
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  EXPECT_TRUE(ReadFile(dir_.Path("install/bin/lib.dll")) == NewLibrary());
  EXPECT_EQ(ReadFile(dir_.Path("install/readme.txt")), "new readme");
  EXPECT_TRUE(Requested("Update.delta"));
  EXPECT_TRUE(Requested(deltaName_));
  EXPECT_FALSE(Requested("lib.dll.acm"));
  EXPECT_TRUE(Requested("readme.txt.acm"));
  const std::wstring used = L"file(lib.dll) made from the delta " + platform::Utf8ToWide(deltaName_);
  const auto messages = log.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), used), messages.end());
  // The same lines as for a package besides that one.
  for (const wchar_t* line : {L"file(lib.dll) download success!", L"file(lib.dll) uncompress success",
                              L"file(lib.dll) copy success"})
    EXPECT_NE(std::find(messages.begin(), messages.end(), std::wstring(line)), messages.end()) << line;
  // Folders may remain, but a leftover list, delta, resume tag or unpacked file fails the test.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.Path("base/lumora")))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(DeltaUpdateTest, TheListAndTheDeltasCostNoConnectionOfTheirOwn) {
  EXPECT_EQ(RunUpdate(), UPDATE_OK);
  // Without these three checks, a run that skipped the list or the delta could also pass with one
  // connection.
  EXPECT_TRUE(Requested("Update.delta"));
  EXPECT_TRUE(Requested(deltaName_));
  EXPECT_TRUE(Requested("readme.txt.acm"));
  // The list, the delta and the package each follow on the manifest's connection.
  EXPECT_EQ(server_.ProxyConnections(), 1);
}

// The list is asked for only when a changed file has an installed copy.
TEST(DeltaUpdate, NoChangedFileInstalledAsksForNoList) {
  const struct {
    const char* what;
    std::vector<const char*> removed;  // below the installation
  } cases[] = {
      {"a first installation", {""}},
      {"neither changed file installed", {"bin/lib.dll", "readme.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeltaRelease t;
    // The empty path removes the whole installation folder. In the other case both files must go:
    // an old readme.txt alone would make the engine ask for the list, though no delta exists for
    // it.
    for (const char* path : c.removed) fs::remove_all(t.dir_.Path("install/") + path);
    EXPECT_EQ(t.RunUpdate(), UPDATE_OK);
    EXPECT_TRUE(ReadFile(t.dir_.Path("install/bin/lib.dll")) == NewLibrary());
    EXPECT_FALSE(t.Requested("Update.delta"));
    EXPECT_TRUE(t.Requested("lib.dll.acm"));
  }
}

TEST_F(DeltaUpdateTest, AnyFailureFallsBackToThePackageInTheSameRun) {
  // The cases fail at two stages. With no usable list, or no entry for the installed CRC-32, the
  // delta is never requested and nothing is logged about it. Otherwise it is requested, and the
  // reason it went unused is logged. Cutting it to 100 bytes keeps the 64-byte header, but the
  // stream lengths no longer add up to the file's size.
  struct Case {
    const char* what;
    std::function<void(DeltaRelease&)> spoil;
    bool deltaRequested;
    const char* why;  // in the log line; empty when no delta was tried
  } cases[] = {
      {"the installed file edited locally",
       [](DeltaRelease& t) { WriteFile(t.dir_.Path("install/bin/lib.dll"), OldLibrary() + "edit"); }, false, ""},
      {"the delta removed from the server", [](DeltaRelease& t) { fs::remove(t.dir_.Path("www/" + t.deltaName_)); },
       true, "not fetched"},
      {"the delta damaged",
       [](DeltaRelease& t) { fs::resize_file(t.dir_.Path("www/" + t.deltaName_), 100); }, true,
       "the delta is damaged"},
      {"the delta of another result",
       [](DeltaRelease& t) {
         // The list still names the expected CRC-32, so this delta is fetched; its own header then
         // gives it away before it is applied.
         const auto other = delta::MakeDelta(Bytes(OldLibrary()), Bytes(NewLibrary() + "?"));
         WriteFile(t.dir_.Path("www/" + t.deltaName_), std::string(other->begin(), other->end()));
       },
       true, "the result's CRC-32 is not the manifest's"},
      {"no delta list", [](DeltaRelease& t) { fs::remove(t.dir_.Path("www/Update.delta")); }, false, ""},
      {"a delta list that is not one", [](DeltaRelease& t) { WriteFile(t.dir_.Path("www/Update.delta"), "x\n"); },
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    // Each case spoils a release of its own, separate from the fixture's, so no damage carries
    // over to the next.
    DeltaRelease t;
    c.spoil(t);
    EXPECT_EQ(t.RunUpdate(), UPDATE_OK);
    EXPECT_TRUE(ReadFile(t.dir_.Path("install/bin/lib.dll")) == NewLibrary());
    EXPECT_EQ(t.Requested(t.deltaName_), c.deltaRequested);
    EXPECT_TRUE(t.Requested("lib.dll.acm"));
    const std::wstring fallback = L"file(lib.dll) delta " + platform::Utf8ToWide(t.deltaName_) + L" unused (" +
                                  platform::Utf8ToWide(c.why) + L"); the package is fetched";
    const auto messages = log.Messages();
    // An empty `why` turns the check round: the line must then be absent.
    EXPECT_EQ(std::find(messages.begin(), messages.end(), fallback) != messages.end(), *c.why != '\0');
  }
}

}  // namespace
