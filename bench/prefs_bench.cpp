// Flushing the preferences store: the cost must grow with the file, not with its square (a
// save of 150,000 keys took minutes before). Each round changes one key and flushes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {

void BM_PrefsFlush(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "airport-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  engine::Log log;
  engine::PrefsStore store;
  store.open(std::filesystem::path(folder) / "prefs.json", log);
  const int keys = static_cast<int>(state.range(0));
  for (int i = 0; i < keys; ++i) store.setInt("key" + std::to_string(i), i);
  int round = 0;
  for (auto _ : state) {
    store.setInt("Coin", ++round);
    if (!store.flush()) state.SkipWithError("flush failed");
  }
  state.SetComplexityN(keys);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefsFlush)->Arg(10000)->Arg(40000)->Arg(150000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
