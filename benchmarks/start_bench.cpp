// Module start with its 22 registrations, and unload.
#include <benchmark/benchmark.h>

#include "host/host.h"
#include "tool_scene.h"

namespace {

void BM_ModuleStartAndUnload(benchmark::State& state) {
  // The shared tool scene is dropped first, so its host unloads the module before these hosts load
  // it.
  mvbench::DropToolScene();
  size_t registrations = 0;
  for (auto _ : state) {
    host::Host h;
    if (!h.load(host::builtModulePath())) {
      state.SkipWithError("the module did not start");
      break;
    }
    registrations = h.registrations().size();
    h.unload();
  }
  // Holds the last iteration's count, or zero when the first load fails.
  state.counters["registrations"] = static_cast<double>(registrations);
}
BENCHMARK(BM_ModuleStartAndUnload)->Unit(benchmark::kMillisecond);

}  // namespace
