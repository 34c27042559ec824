#include "release_fetch.h"

#include <cstdio>

#include "net/http_download.h"
#include "platform/text_convert.h"
#include "previous_manifest.h"
#include "platform/file_system.h"
#include "release/key_statement.h"
#include "release/release_signature.h"

namespace {

// A failed download is printed and nothing more, so one missing file does not stop the rest.
void Fetch(const std::wstring& baseUrl, const std::wstring& folder, const std::wstring& name,
           std::optional<std::uint64_t> maxBytes = std::nullopt) {
  CHttpDownload download;
  if (download.Download(baseUrl + L"/" + name, folder + L"/" + name, maxBytes) != DOWNLOAD_OK)
    std::fprintf(stderr, "lmpublish: %s: not downloaded: %s\n", platform::WideToUtf8(name).c_str(),
                 platform::WideToUtf8(download.FailureCause()).c_str());
}

}  // namespace

void FetchRelease(const std::wstring& baseUrl, const std::wstring& folder) {
  const std::wstring manifest = platform::Utf8ToWide(kManifestName);
  const std::wstring signature = platform::Utf8ToWide(kReleaseSignatureName);
  Fetch(baseUrl, folder, signature, kMaxReleaseSignatureSize);
  // Update.keys only when Update.sig names it, as a client fetches it; the
  // checks of the folder find out whether it is the one named.
  const std::optional<std::string> text = platform::ReadSmallFile(folder + L"/" + signature, kMaxReleaseSignatureSize);
  const SignedReleaseParts parts = text ? SplitSignedRelease(*text) : SignedReleaseParts{{}, {}, "missing"};
  const ReadReleaseResult body = parts.problem.empty() ? ReadReleaseBody(parts.body) : ReadReleaseResult{};
  if (body.list && body.list->keys && body.list->keys->size <= kMaxKeysSize)
    Fetch(baseUrl, folder, platform::Utf8ToWide(kKeysName), body.list->keys->size);
  Fetch(baseUrl, folder, manifest);
  const auto tasks = ReadPreviousManifest(folder + L"/" + manifest);
  if (!tasks) return;
  for (const auto& [target, task] : *tasks) {
    Fetch(baseUrl, folder, PackageNameOf(target));
  }
}
