#include "shell/update_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/update_engine.h"
#include "log/log.h"
#include "platform/path_separator.h"
#include "platform/text_convert.h"
#include "platform/thread.h"
#include "shell/client_process.h"
#include "shell/install_id.h"
#include "shell/proxy_setting_store.h"
#include "shell/release_trust_store.h"
#include "shell/setup_path_reader.h"

namespace {

std::wstring Trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

CUpdateRun::Prompts ConsolePrompts() {
  return {[](const std::wstring&) { return false; },
          [](const std::wstring& text) { std::fprintf(stderr, "LMUpdate: %s\n", platform::WideToUtf8(text).c_str()); }};
}

}  // namespace

CUpdateRun::CUpdateRun(std::wstring source, std::wstring second, std::wstring baseFolder, std::wstring mode)
    : source_(std::move(source)),
      second_(std::move(second)),
      baseFolder_(std::move(baseFolder)),
      mode_(std::move(mode)),
      prompts_(ConsolePrompts()) {}

CUpdateRun::~CUpdateRun() {
  if (!worker_.joinable()) return;
  if (engineReleased_) {
    worker_.join();
    return;
  }
  // Joining would wait for the rest of the run, and a std::thread destroyed while joinable ends
  // the process, so the worker is let go. Releasing the pointer keeps its destructor from deleting
  // an engine in use.
  worker_.detach();
  static_cast<void>(engine_.release());  // still the worker's
}

void CUpdateRun::StartUpdate(MessageTarget* window) {
  platform::SleepMilliseconds(timing_.startDelayMs);
  // Set before the first Finish, which sends its result here; null when there is no window.
  target_ = Windowed() ? window : nullptr;
  driverPhase_ = L"setup path";
  CSetupPathReader* reader = GetSetupPathReader();
  std::wstring setupPath;
  if (!reader || !reader->ReadSetupPath(setupPath)) {
    // Without it the files would land in a folder nobody chose.
    LMU_LOG(L"setup_path could not be read: nothing is installed");
    LMU_LOG(L"cause: %s", reader ? reader->FailureCause().c_str() : L"out of memory");
    Finish(UPDATE_ERR_NO_SETUP_PATH);
    return;
  }
  installFolder_ = setupPath + platform::kPathSeparatorText + L"lumora";
  driverPhase_ = L"close the client";
  if (Windowed() && !CloseClient()) {
    // Installing under a running client would leave it on the old files.
    Finish(UPDATE_ERR_CLIENT_RUNNING);
    return;
  }
  // Made before the worker starts, so that the pointer is never written while
  // the worker runs.
  engine_ = std::make_unique<CUpdateEngine>();
  try {
    worker_ = std::thread([this] { WorkerMain(); });
    workerStarted_ = true;
  } catch (const std::system_error&) {
    LogCutOff(L"the worker thread could not be started");
    prompts_.tell(L"线程启动失败");
    return;
  }
  // After this join RunSilently can read finalStatus, which the worker set in Finish.
  if (mode_ == L"false") worker_.join();
}

bool CUpdateRun::CloseClient() {
  std::wstring list = Trimmed(FindClientProcesses());
  if (list.empty()) return true;
  if (!prompts_.confirmClose(L"升级服务将关闭下列程序：\n\n  " + list)) EndProcessNow(L"the user kept the client");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.terminateLimitMs);
  while (!list.empty() && std::chrono::steady_clock::now() < deadline) {
    TerminateClientProcesses();
    platform::SleepMilliseconds(timing_.terminatePauseMs);
    list = FindClientProcesses();
  }
  if (!list.empty()) LMU_LOG(L"cause: the client could not be ended: %s", DescribeProcesses(ClientProcesses()).c_str());
  return list.empty();
}

void CUpdateRun::WorkerMain() {
  CUpdateEngine& engine = *engine_;
  engine.clientRunningCheck = IsClientRunning;
  engine.Init(source_, installFolder_, baseFolder_);
  engine.downloadOptions.proxy = ReadProxySetting();
  engine.acceptedReleaseStore = StoreAcceptedRelease;
  engine.acceptedKeysStore = StoreAcceptedKeys;
  // First, without network: an install a kill or a power cut interrupted is
  // finished or undone, which may change the serial stored.
  engine.FinishEarlierInstall();
  engine.trust = ReadReleaseTrust();
  engine.installIdSource = ObtainInstallId;
  if (engine.DownloadManifest() == 0) SendUpdateMessage(target_, WM_UPDATE_FAILED, UPDATE_ERR_MANIFEST);
  int changedCount = 0;
  engine.ParseManifest(changedCount);
  progress_.Scale(changedCount);
  Finish(engine.RunTasks(target_, Windowed()));
}

void CUpdateRun::Finish(UpdateStatus status) {
  // Taken first, because it reads the engine; once engineReleased_ is set, ReleaseEngine may
  // delete it.
  RunSummary summary = Summary(true);
  summary.status = status;
  if (status == UPDATE_OK) summary.failedPhase.clear();
  LMU_LOG(L"%s", SummaryText(summary).c_str());
  // From here on the window may free the engine.
  if (engine_) engineReleased_ = true;
  finalStatus_ = status;
  if (status == UPDATE_OK)
    SendUpdateMessage(target_, WM_UPDATE_SUCCEEDED, 0);
  else
    SendUpdateMessage(target_, WM_UPDATE_FAILED, status);
}

RunSummary CUpdateRun::Summary(bool workerDone) const {
  RunSummary summary;
  summary.wallMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began_).count());
  summary.failedPhase = driverPhase_;
  if (!engine_) return summary;
  summary.failedPhase = RunPhaseName(engine_->phase);
  summary.bytesDownloaded = engine_->bytesDownloaded;
  summary.filesInstalled = engine_->filesInstalled;
  if (workerDone && engine_->trust.publicKey) {
    summary.releaseKey = true;
    if (engine_->signedRelease) summary.serial = engine_->signedRelease->serial;
    summary.heldBack = engine_->heldBack;
  }
  return summary;
}

void CUpdateRun::LogCutOff(const wchar_t* why) const {
  RunSummary summary = Summary(false);
  summary.cutOff = why;
  // A cut-off run was stopped in a phase but did not fail there, so the line says none.
  summary.failedPhase.clear();
  LMU_LOG(L"%s", SummaryText(summary).c_str());
}

void CUpdateRun::EndProcessNow(const wchar_t* why) {
  LogCutOff(why);
  // std::_Exit runs no destructors or exit handlers and need not flush streams, so pending output
  // is written first.
  std::fflush(nullptr);
  std::_Exit(0);
}

void CUpdateRun::ReleaseEngine() {
  if (engineReleased_) engine_.reset();
}

// Before Finish this returns at once rather than block the caller for the rest of the run;
// afterwards the worker has little left to do but send its result.
void CUpdateRun::JoinWorker() {
  if (worker_.joinable() && engineReleased_) worker_.join();
}
