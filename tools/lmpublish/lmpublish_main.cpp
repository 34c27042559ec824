// lmpublish: makes an update release (Update.ini and the packages) from the
// client's build folder.
#include <cstdio>
#include <string>
#include <vector>

#include "publish_options.h"
#include "publisher.h"

namespace {

constexpr int kExitUsage = 2;
// Smaller folders are done before progress would help.
constexpr std::size_t kProgressFromFiles = 200;
constexpr std::size_t kProgressSteps = 20;

void ShowProgress(std::size_t done, std::size_t total) {
  if (total < kProgressFromFiles) return;
  const std::size_t step = (total + kProgressSteps - 1) / kProgressSteps;
  if (done % step == 0 || done == total) std::fprintf(stderr, "lmpublish: %zu of %zu files\n", done, total);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParsePublishOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.options.help) {
    std::fputs(PublishUsage().c_str(), stdout);
    return kPublishOk;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lmpublish: %s (see lmpublish --help)\n", parsed.error.c_str());
    return kExitUsage;
  }
  const PublishResult result = Publish(parsed.options, parsed.options.quiet ? nullptr : ShowProgress);
  for (const std::string& problem : result.problems) std::fprintf(stderr, "lmpublish: %s\n", problem.c_str());
  if (result.exitCode == kPublishOk && !parsed.options.quiet)
    std::fprintf(stderr, "lmpublish: %zu files, %zu packages written\n", result.files, result.packages);
  return result.exitCode;
}
