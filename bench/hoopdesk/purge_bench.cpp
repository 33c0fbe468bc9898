// The send folder's purge at start: a folder of 12 files against one of 12,000, every design
// older than the day limit (all but the newest 30 go with their control files), or every one
// new (nothing goes; the listing alone).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "hoopdesk/sendfolder/purgesendfolder.h"
#include "hoopdesk/sendfolderfill.h"

namespace {

void BM_PurgeSendFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const bool old = state.range(1) != 0;
  std::string pattern = (std::filesystem::temp_directory_path() / "purge-bench-XXXXXX").string();
  const std::filesystem::path root = ::mkdtemp(pattern.data());
  const std::filesystem::path folder = root / "SendData";
  for (auto _ : state) {
    state.PauseTiming();
    FillSendFolder(folder, files / 2, old ? 24 * 30 : 1);
    state.ResumeTiming();
    PurgeSendFolder(folder, 3, 30);
  }
  std::filesystem::remove_all(root);
  state.counters["files"] = files;
}
BENCHMARK(BM_PurgeSendFolder)
    ->ArgNames({"files", "old"})
    ->ArgsProduct({{12, 12000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
