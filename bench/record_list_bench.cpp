// Appending records must cost the same per record however long the list is.
#include <benchmark/benchmark.h>

#include "engine/update_file_info_link.h"

namespace {

void BM_Append(benchmark::State& state) {
  UpdateFileInfo record;
  record.fileName = L"skin/skin.dll";
  record.localPath = L"/opt/lumora/skin/skin.dll";
  for (auto _ : state) {
    CUpdateFileInfoLink list;
    for (int64_t i = 0; i < state.range(0); ++i) list.Append(record);
    benchmark::DoNotOptimize(list.head);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_Append)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
