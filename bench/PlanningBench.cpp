// How long TRELK takes to plan a command file of many up-to-date sources,
// each with include files, on the in-memory platform (no disk, no batch run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/driver/RunSequence.h"

namespace {

// A project of n sources S<i>.PRG, each in a block naming three shared headers.
void fill_project(platform::MemoryPlatform& os, int n) {
  std::string tkl = "LINKER LINK\n";
  platform::FileStamp old_stamp = platform::make_stamp(2020, 1, 1);
  platform::FileStamp new_stamp = platform::make_stamp(2021, 1, 1);
  for (const char* h : {"A.H", "B.H", "C.H"}) os.add_file(h, "", old_stamp);
  for (int i = 0; i < n; ++i) {
    std::string name = "S" + std::to_string(i);
    tkl += "{FILE " + name + "\nINC A,B,C\n}\n";
    os.add_file(name + ".PRG", "", old_stamp);
    os.add_file(name + ".OBJ", "", new_stamp);
  }
  os.add_file("TRELK.TKL", tkl);
}

void BM_PlanUpToDate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    platform::MemoryPlatform os;
    fill_project(os, n);
    state.ResumeTiming();
    int status = trelk::run_trelk(os, {"trelk", "/K-"});
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlanUpToDate)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
