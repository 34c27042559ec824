// Deltas on the rebuild-like change of a 5 MiB library: the delta's size as a
// share of the full package (counter `delta_share`, the bar is 0.05), and
// applying it against unpacking the full package.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "archive/cnk_zip.h"
#include "delta/delta_applier.h"
#include "delta/delta_maker.h"
#include "platform/file_system.h"
#include "rebuild_change.h"
#include "test_support.h"

namespace {

// The files the three benchmarks share: old.so, the changed lib.so, its full package and its
// delta. The constructor writes both libraries first, because PackFile and MakeDeltaFile read them
// from disk.
struct Pair {
  testsupport::TempDir dir;
  std::uint64_t packageSize = 0;
  std::uint64_t deltaSize = 0;

  Pair() {
    const std::string library = bench::LibraryImage();
    testsupport::WriteFile(dir.Path("old.so"), library);
    testsupport::WriteFile(dir.Path("lib.so"), bench::RebuiltLibrary(library));
    PackFile(dir.WPath("lib.so.acm"), dir.WPath("lib.so"));
    platform::CreateFolder(dir.WPath("out"));
    delta::MakeDeltaFile(dir.WPath("old.so"), dir.WPath("lib.so"), dir.WPath("lib.so.delta"));
    // A file whose size cannot be read counts as 0 bytes.
    packageSize = platform::FileSize(dir.WPath("lib.so.acm")).value_or(0);
    deltaSize = platform::FileSize(dir.WPath("lib.so.delta")).value_or(0);
  }
};

// Built on the first call, which comes before a timed loop, and reused by later benchmarks.
Pair& Files() {
  static Pair pair;
  return pair;
}

void BM_ApplyDelta(benchmark::State& state) {
  Pair& pair = Files();
  for (auto _ : state) {
    const auto result =
        delta::ApplyDeltaFile(pair.dir.WPath("lib.so.delta"), pair.dir.WPath("old.so"), pair.dir.WPath("out/lib.so"), true);
    if (result != delta::DeltaResult::Ok) state.SkipWithError("the delta did not apply");
  }
  state.counters["delta_bytes"] = static_cast<double>(pair.deltaSize);
  state.counters["package_bytes"] = static_cast<double>(pair.packageSize);
  // A delta of 40,000 bytes beside a package of 1,000,000 gives 0.04, which is under the bar.
  state.counters["delta_share"] = static_cast<double>(pair.deltaSize) / static_cast<double>(pair.packageSize);
  // Apply and unpack both count 5 MiB per iteration, so their rates compare directly; the 15,360
  // inserted bytes (5 times 3 KB) are left out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (5 << 20));
}

void BM_UnpackPackage(benchmark::State& state) {
  Pair& pair = Files();
  // Created and released outside the loop, so the time covers Extract, whose result 1 means
  // success.
  CCNKZip* zip = CreateZipObject();
  for (auto _ : state)
    if (zip->Extract(pair.dir.WPath("lib.so.acm").c_str(), pair.dir.WPath("out/lib.so").c_str()) != 1)
      state.SkipWithError("the package did not unpack");
  ReleaseZipObject(zip);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (5 << 20));
}

void BM_MakeDelta(benchmark::State& state) {
  Pair& pair = Files();
  for (auto _ : state)
    delta::MakeDeltaFile(pair.dir.WPath("old.so"), pair.dir.WPath("lib.so"), pair.dir.WPath("made.delta"));
}

}  // namespace

BENCHMARK(BM_ApplyDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackPackage)->Unit(benchmark::kMillisecond);
// Fixed at one iteration, so the figure is a single sample and not an average.
BENCHMARK(BM_MakeDelta)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
