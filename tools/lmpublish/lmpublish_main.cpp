// lmpublish: makes an update release (Update.ini and the packages) from the
// client's build folder; makes release keys and key statements; checks
// signed releases.
#include <cstdio>
#include <string>
#include <vector>

#include "certify_options.h"
#include "fetch_program.h"
#include "key_certifying.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/text_convert.h"
#include "public_key_argument.h"
#include "publish_options.h"
#include "publisher.h"
#include "release/release_keys.h"
#include "release_resigning.h"
#include "release_verification.h"
#include "secret_key_file.h"
#include "unix_time.h"

namespace {

constexpr int kExitUsage = 2;
// Smaller folders are done before progress would help.
constexpr std::size_t kProgressFromFiles = 200;
constexpr std::size_t kProgressSteps = 20;

// The step is rounded up, so there are never more than kProgressSteps lines: 201 files give a step
// of 11, with lines at 11, 22 and so on to 198, then the last at 201.
void ShowProgress(std::size_t done, std::size_t total) {
  if (total < kProgressFromFiles) return;
  const std::size_t step = (total + kProgressSteps - 1) / kProgressSteps;
  if (done % step == 0 || done == total) std::fprintf(stderr, "lmpublish: %zu of %zu files\n", done, total);
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "lmpublish: %s (see lmpublish --help)\n", problem.c_str());
  return kExitUsage;
}

int Keygen(const std::vector<std::string>& args) {
  const bool root = !args.empty() && args[0] == "--root";
  if (args.size() != (root ? 2u : 1u)) return UsageError("expected keygen [--root] SECRET_KEY_FILE");
  const auto key = crypto::GenerateEd25519Key();
  if (!key) {
    std::fprintf(stderr, "lmpublish: no key could be made\n");
    return kPublishRefused;
  }
  const std::string problem = WriteNewSecretKeyFile(platform::Utf8ToWide(args.back()), *key,
                                                    root ? SecretKeyKind::Root : SecretKeyKind::Signing);
  if (!problem.empty()) {
    std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
    return kPublishRefused;
  }
  std::printf("%s\n", PublicKeyText(key->publicKey).c_str());
  return kPublishOk;
}

bool IsAddress(const std::string& text) { return text.starts_with("http://") || text.starts_with("https://"); }

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 3 || (args[1] != "--key" && args[1] != "--root"))
    return UsageError("expected verify RELEASE --key PUBLIC_KEY, or verify RELEASE --root ROOT_PUBLIC_KEY");
  const std::optional<crypto::Ed25519PublicKey> key = ReadPublicKeyArgument(args[2]);
  if (!key) return UsageError(args[2] + ": neither a public key nor a file holding one");
  // A client whose installer wrote update_root_key has accepted no statement yet.
  ReleaseAuthority authority;
  if (args[1] == "--root")
    authority.root = KeysTrust{*key, 0};
  else
    authority.signingKey = key;

  std::wstring folder = platform::Utf8ToWide(args[0]);
  std::optional<std::wstring> fetched;
  if (IsAddress(args[0])) {
    std::string address = args[0];
    while (address.ends_with('/')) address.pop_back();
    fetched = platform::CreateTemporaryFolder();
    if (!fetched) {
      std::fprintf(stderr, "lmpublish: no temporary folder for the download\n");
      return kPublishRefused;
    }
    folder = *fetched;
    if (!RunReleaseFetch(platform::Utf8ToWide(address), folder)) {
      platform::RemoveFolder(folder);
      std::fprintf(stderr, "lmpublish: lmpublish-fetch, which downloads the release, cannot be started\n");
      return kPublishRefused;
    }
  }
  std::string warning;
  const std::vector<std::string> problems = VerifyReleaseFolder(folder, authority, UnixTimeNow(), &warning);
  // The share as the list says it, whichever key signed it.
  const ReadReleaseResult read = ReadReleaseFolderList(folder, *key);
  if (fetched) platform::RemoveFolderTree(*fetched);
  if (!warning.empty()) std::fprintf(stderr, "lmpublish: warning: %s\n", warning.c_str());
  if (read.list) std::printf("rollout %u%%\n", read.list->rollout);
  if (read.list && read.list->rollout == 0)
    std::fprintf(stderr, "lmpublish: warning: Update.sig: the rollout is halted, no more installations take the "
                         "release (lmpublish rollout widens it again)\n");
  for (const std::string& problem : problems) std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
  return problems.empty() ? kPublishOk : kPublishRefused;
}

// resign and rollout: the release signed again, the latter with another share.
int Resign(const ParsedOptions& parsed) {
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const std::vector<std::string> problems = ResignRelease(parsed.options, UnixTimeNow());
  for (const std::string& problem : problems) std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
  return problems.empty() ? kPublishOk : kPublishRefused;
}

int Certify(const std::vector<std::string>& args) {
  const ParsedCertifyOptions parsed = ParseCertifyOptions(args);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const std::vector<std::string> problems = CertifyKeys(parsed.options, UnixTimeNow());
  for (const std::string& problem : problems) std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
  return problems.empty() ? kPublishOk : kPublishRefused;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "keygen") return Keygen({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "verify") return Verify({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "resign") return Resign(ParseResignOptions({args.begin() + 1, args.end()}));
  if (!args.empty() && args[0] == "rollout") return Resign(ParseRolloutOptions({args.begin() + 1, args.end()}));
  if (!args.empty() && args[0] == "certify") return Certify({args.begin() + 1, args.end()});
  const ParsedOptions parsed = ParsePublishOptions(args);
  if (parsed.options.help) {
    std::fputs(PublishUsage().c_str(), stdout);
    return kPublishOk;
  }
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const PublishResult result = Publish(parsed.options, parsed.options.quiet ? nullptr : ShowProgress);
  for (const std::string& problem : result.problems) std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
  if (result.exitCode == kPublishOk && !parsed.options.quiet)
    std::fprintf(stderr, "lmpublish: %zu files, %zu packages written, %zu deltas listed\n", result.files,
                 result.packages, result.deltas);
  return result.exitCode;
}
