// The start-up check every run makes first: the working folder of a run
// that ended well holds no journal, and finding that must cost one failed
// open (bar: under 1 ms). Also a committed journal of 300 files already in
// place, which the check completes (reading each file's CRC-32).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/crc_ex.h"
#include "engine/journal_recovery.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

void BM_NoJournal(benchmark::State& state) {
  testsupport::TempDir dir;
  const std::wstring work = dir.WPath("work"), install = dir.WPath("install");
  std::filesystem::create_directories(dir.Path("work"));
  const JournalRoots roots{{install}};
  const RecoveryHooks hooks;
  for (auto _ : state) benchmark::DoNotOptimize(RecoverInstall(work, install, roots, hooks).outcome);
}

void BM_SetInPlace(benchmark::State& state) {
  testsupport::TempDir dir;
  const std::wstring work = dir.WPath("work"), install = dir.WPath("install");
  std::filesystem::create_directories(dir.Path("work"));
  std::filesystem::create_directories(dir.Path("install"));
  InstallJournal journal;
  journal.id = L"0123456789abcdef";
  for (int i = 0; i < state.range(0); ++i) {
    const std::string content(4096, static_cast<char>('a' + i % 26));
    testsupport::WriteFile(dir.Path("install/f" + std::to_string(i)), content);
    journal.files.push_back({dir.WPath("install/f" + std::to_string(i)),
                             CRC_Ex::Update(0, content.data(), content.size()), false, false});
  }
  const JournalRoots roots{{install}};
  const RecoveryHooks hooks;
  for (auto _ : state) {
    state.PauseTiming();
    InstallJournalFile(InstallJournalFile::PathIn(work)).Create(JournalBeginText(journal) + JournalCommitText(journal));
    state.ResumeTiming();
    benchmark::DoNotOptimize(RecoverInstall(work, install, roots, hooks).outcome);
  }
}

BENCHMARK(BM_NoJournal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetInPlace)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
