// Module start with its 22 registrations, and unload.
#include <benchmark/benchmark.h>

#include "host/host.h"

namespace {

void BM_ModuleStartAndUnload(benchmark::State& state) {
  for (auto _ : state) {
    host::Host h;
    bool ok = h.load(host::builtModulePath());
    benchmark::DoNotOptimize(ok);
    h.unload();
  }
}
BENCHMARK(BM_ModuleStartAndUnload)->Unit(benchmark::kMillisecond);

}  // namespace
