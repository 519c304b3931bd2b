// The runner's mesh check after every line: 10,000 lines that change
// nothing ("qualifier none"), replayed through the runner's library beside
// one object, a cube (8 points) or a 200 x 200 quad sheet (40,000
// polygons), or beside 1,000 cubes. The runner checks the meshes after
// each line, so the gap between the rows is what that check costs for
// objects no line touched.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../runner/session.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

namespace fs = std::filesystem;

// The session is this many copies of the same line, parsed once before timing.
constexpr int kLines = 10000;
constexpr int32_t kSheetSide = 200;  // quads a side: 40,000 polygons

// Builds a (kSheetSide + 1)² grid of 40,401 points 10 apart on the plane y = 0, the point in row i
// and column j at index i * row + j.
void AddSheet(host::Host& h) {
  std::vector<HVec3> points;
  for (int32_t i = 0; i <= kSheetSide; ++i)
    for (int32_t j = 0; j <= kSheetSide; ++j) points.push_back({i * 10.0, 0.0, j * 10.0});
  std::vector<HPolygon> polys;
  const int32_t row = kSheetSide + 1;
  for (int32_t i = 0; i < kSheetSide; ++i)
    for (int32_t j = 0; j < kSheetSide; ++j) {
      // For example, i = 0 and j = 0 give the quad 0, 1, 202, 201.
      const int32_t a = i * row + j;
      polys.push_back({a, a + 1, a + row + 1, a + row});
    }
  HNode* sheet = host::SceneQuery(h).addObject(hostapi::HostObj_Polygon, "Sheet");
  host::views::setPolygonObject(sheet, std::move(points), std::move(polys));
}

// Eight corners of a 100-unit cube and six quads sharing them; the name parameter lets the
// thousand-cube case give every cube its own name, "Cube0" to "Cube999".
void AddCube(host::Host& h, const std::string& name = "Cube") {
  HNode* cube = host::SceneQuery(h).addObject(hostapi::HostObj_Polygon, name);
  host::views::setPolygonObject(cube,
                                {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0},
                                 {0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}},
                                {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}});
}

enum class Beside { Cube, Sheet, ThousandCubes };

// The session is parsed and the host loaded and filled once; each iteration replays the whole
// session against that same host, and only runSession is timed.
void NoOpLines(benchmark::State& state, Beside beside) {
  DropToolScene();
  TempFolder temp("mvbench-meshcheck");
  if (temp.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path prefs = temp.made("prefs"), out = temp.made("out");
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "qualifier none\n";
  const mvrun::ParseResult parsed = mvrun::parseSession(text);
  // A parse error or a module that does not load skips the benchmark before any iteration.
  if (parsed.error) {
    state.SkipWithError(parsed.error->c_str());
    return;
  }
  host::HostOptions options;
  options.prefsFolder = prefs.string();
  host::Host h(options);
  if (!h.load(host::builtModulePath())) {
    state.SkipWithError("the module did not load");
    return;
  }
  switch (beside) {
    case Beside::Cube: AddCube(h); break;
    case Beside::Sheet: AddSheet(h); break;
    case Beside::ThousandCubes:
      for (int i = 0; i < 1000; ++i) AddCube(h, "Cube" + std::to_string(i));
      break;
  }
  mvrun::RunOptions ro;
  ro.outDir = out.string();
  // The log is new for each replay, so output does not pile up across iterations.
  for (auto _ : state) {
    std::ostringstream log;
    const auto t0 = std::chrono::steady_clock::now();
    const std::optional<std::string> failure = mvrun::runSession(h, parsed.commands, ro, log);
    const auto t1 = std::chrono::steady_clock::now();
    // Only the replay counts as the iteration's time, which UseManualTime makes the reported time.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // A failed replay stops the loop; the host is still unloaded below.
    if (failure) {
      state.SkipWithError(("the session failed: " + *failure).c_str());
      break;
    }
  }
  h.unload();
}

void BM_NoOpLinesBesideCube(benchmark::State& state) { NoOpLines(state, Beside::Cube); }
void BM_NoOpLinesBesideSheet(benchmark::State& state) { NoOpLines(state, Beside::Sheet); }
void BM_NoOpLinesBesideThousandCubes(benchmark::State& state) { NoOpLines(state, Beside::ThousandCubes); }

// Five replays of 10,000 lines each, reported in milliseconds.
BENCHMARK(BM_NoOpLinesBesideCube)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NoOpLinesBesideSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NoOpLinesBesideThousandCubes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace mvbench
