// Appending records must cost the same per record however long the list is.
// The parser moves each record in; copying is measured too.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "engine/update_file_info_link.h"

namespace {

UpdateFileInfo Record(int64_t i) {
  UpdateFileInfo record;
  record.fileName = L"skin" + std::to_wstring(i) + L".dll";
  record.localPath = L"/opt/quillon/lumora/skin/" + record.fileName;
  record.subFolder = L"skin/";
  record.url = L"http://updates.example/lumora/" + record.fileName + L".acm";
  record.crcText = L"a3f09e12";
  return record;
}

void BM_AppendMoved(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<UpdateFileInfo> records;
    records.reserve(static_cast<size_t>(state.range(0)));
    for (int64_t i = 0; i < state.range(0); ++i) records.push_back(Record(i));
    auto list = std::make_unique<CUpdateFileInfoLink>();
    state.ResumeTiming();
    for (UpdateFileInfo& record : records) list->Append(std::move(record));
    benchmark::DoNotOptimize(list->head);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_AppendCopied(benchmark::State& state) {
  const UpdateFileInfo record = Record(1);
  for (auto _ : state) {
    CUpdateFileInfoLink list;
    for (int64_t i = 0; i < state.range(0); ++i) list.Append(record);
    benchmark::DoNotOptimize(list.head);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AppendMoved)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AppendCopied)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays in the heap between iterations, so that the figures
  // show Append and not the (here very costly) faulting-in of fresh pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
