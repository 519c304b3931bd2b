// The finishing click of a creating tool: the press that makes the object
// from the tool's last stage, with the host's scheduling after it (the
// tags' update and the redraw that shows the new object), in the
// 1,000-point scene of tool_scene.h.
//
//   Create/TOOL    the cube, cone, disc and relief rows of the tool table,
//                  and a cube of 100 x 100 x 100 segments (60,000 quads)
//
// Untimed around each press: the clicks that take the tool back to its last
// stage, a hover at the finishing point, and afterwards the undo that takes
// the object out again, so that every press meets the same document.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tool_scene.h"

namespace mvbench {
namespace {

constexpr int32_t kCubeSegmentsX = 3115;
constexpr int32_t kCubeSegmentsY = 3116;
constexpr int32_t kCubeSegmentsZ = 3117;
constexpr int64_t kPoints = 1000;

const ToolRow* RowNamed(const std::string& name) {
  for (const ToolRow& row : Tools())
    if (name == row.name) return &row;
  return nullptr;
}

/// The cube row with 100 segments along each axis.
const ToolRow& SegmentedCube() {
  static const ToolRow row = [] {
    ToolRow r = *RowNamed("cube");
    r.name = "cube-100-segments";
    for (const int32_t id : {kCubeSegmentsX, kCubeSegmentsY, kCubeSegmentsZ})
      r.setup.push_back({PanelStep::Kind::Set, id, host::PanelValue{int32_t{100}}});
    return r;
  }();
  return row;
}

void CreateBench(benchmark::State& state, const ToolRow& row) {
  DropToolScene();
  if (const std::string& why = CheckRow(row); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ToolScene scene(row, 0, kPoints, false);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  const size_t before = scene.objectCount();
  for (auto _ : state) {
    state.PauseTiming();
    for (const HVec3& c : row.clicks) scene.click(c);
    scene.hoverAt(row.finish);
    state.ResumeTiming();
    scene.pressAt(row.finish);
    state.PauseTiming();
    const bool made = scene.objectCount() == before + 1;
    const bool undone = scene.undo();
    state.ResumeTiming();
    if (!made || !undone || scene.objectCount() != before) {
      state.SkipWithError(made ? "the undo did not take the object out" : "the finishing click made no object");
      break;
    }
  }
  if (const std::string errors = scene.hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

const bool g_registered = [] {
  std::vector<const ToolRow*> rows;
  for (const char* name : {"cube", "cone", "disc", "relief"})
    if (const ToolRow* row = RowNamed(name)) rows.push_back(row);
  rows.push_back(&SegmentedCube());
  for (const ToolRow* row : rows)
    benchmark::RegisterBenchmark((std::string("Create/") + row->name).c_str(),
                                 [row](benchmark::State& s) { CreateBench(s, *row); })
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace mvbench
