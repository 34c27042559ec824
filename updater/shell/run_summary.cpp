#include "shell/run_summary.h"

#include "log/wide_format.h"

const wchar_t* UpdateStatusName(UpdateStatus status) {
  switch (status) {
    case UPDATE_OK: return L"UPDATE_OK";
    case UPDATE_ERR_MANIFEST: return L"UPDATE_ERR_MANIFEST";
    case UPDATE_ERR_DOWNLOAD: return L"UPDATE_ERR_DOWNLOAD";
    case UPDATE_ERR_UNPACK: return L"UPDATE_ERR_UNPACK";
    case UPDATE_ERR_COPY: return L"UPDATE_ERR_COPY";
    case UPDATE_ERR_CLIENT_RUNNING: return L"UPDATE_ERR_CLIENT_RUNNING";
    case UPDATE_ERR_NO_SETUP_PATH: return L"UPDATE_ERR_NO_SETUP_PATH";
  }
  // Reached only by a value outside the cases, such as 9 cast to the type.
  return L"unknown";
}

std::wstring SummaryText(const RunSummary& summary) {
  std::wstring text = summary.status
                          ? FormatWide(L"summary: status %d %s", static_cast<int>(*summary.status),
                                       UpdateStatusName(*summary.status))
                          : FormatWide(L"summary: status none (%s)", summary.cutOff.c_str());
  text += FormatWide(L", failed phase %s, wall time %llu ms, %llu bytes downloaded, %llu files installed",
                     summary.failedPhase.empty() ? L"none" : summary.failedPhase.c_str(),
                     static_cast<unsigned long long>(summary.wallMilliseconds),
                     static_cast<unsigned long long>(summary.bytesDownloaded),
                     static_cast<unsigned long long>(summary.filesInstalled));
  if (summary.releaseKey)
    text += summary.serial ? FormatWide(L", release serial %llu", static_cast<unsigned long long>(*summary.serial))
                           : std::wstring(L", release serial none");
  if (summary.heldBack) text += L", held back by the rollout";
  return text;
}
