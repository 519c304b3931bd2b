// The free polygon's extrusion stage: a hover takes what the document, the
// clicks so far and the pointer give, never the cap an earlier hover raised.
// The cap starts as a copy of the base, so in a view along the extrusion it
// lies over the base's edges, and a snap there finds whichever of the two
// the document holds where the pointer is.
//
// Each row (a view, an outline or a polygon, a kind of snapping; the rows
// of a view share one host, a new document each) closes the same shape
// beside a box, then hovers and presses at a point P of the extrusion stage
// in several ways; each way must leave what a single hover at P left (the
// draw, the tool's state, the meshes) and what the press after it made, to
// the bit:
//   - P hovered twice;
//   - P, then another point Q, then P again, then a draw the tool did not
//     ask for and the press;
//   - with the shape moved by hand at the extrusion stage: Q, the move, P
//     against the move and P alone (with snapping off and fully on).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/mvids.h"
#include "freepoly/mvfreepoly.h"
#include "host/events.h"
#include "host/views.h"
#include "support/host_run.h"

namespace {

/// The box beside the shape; the shape's corners (the last one closes it)
/// and the two hovered points of the extrusion stage.
constexpr const char* kBox = "scene add polygon name Box at 200 50 200 size 100 100 100\n";
const char* const kCorners[] = {"@250,100,250", "@60,0,40", "@-120,0,-60"};
constexpr const char* kClosing = "@-200,0,-150";
constexpr const char* kP = "@-80,0,120";
constexpr const char* kQ = "@100,0,-100";
/// A hand edit of the shape while it is raised.
constexpr const char* kMove = "move Polygon# by 30 -20 40\n";

struct View {
  const char* name;
  const char* line;
};
const View kViews[] = {
    {"top", "view top size 800 600\n"},
    {"bottom", "view bottom size 800 600\n"},
    {"front", "view front size 800 600\n"},
    {"back", "view back size 800 600\n"},
    {"right", "view right size 800 600\n"},
    {"left", "view left size 800 600\n"},
    {"perspective", "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"},
};

struct Shape {
  const char* name;
  int32_t mode;
  int32_t align;
};
const Shape kShapes[] = {
    {"right outline", PolygonModeOutline, WidthAlignRight},
    {"centred outline", PolygonModeOutline, WidthAlignCenter},
    {"polygon", PolygonModePlane, WidthAlignCenter},
};

/// The snapping switches (2021 on, then the kinds), the radius 4 pixels.
struct Snapping {
  const char* name;
  const char* lines;
  /// The row moves the shape by hand too (snapping off and fully on: the
  /// cap's record follows the object whatever the snap finds).
  bool moves;
};
const Snapping kSnapping[] = {
    {"off", "set 2021 false\n", true},
    {"vertices", "set 2021 true\nset 2022 true\nset 2023 false\nset 2024 false\nset 2033 4\n", false},
    {"edges", "set 2021 true\nset 2022 false\nset 2023 true\nset 2024 false\nset 2033 4\n", false},
    {"faces", "set 2021 true\nset 2022 false\nset 2023 false\nset 2024 true\nset 2033 4\n", false},
    {"vertices, edges and faces", "set 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n",
     true},
    {"grid points on the work plane",
     "set 2021 true\nset 2022 false\nset 2023 false\nset 2024 false\nset 2040 true\nset 2025 true\nset 2033 4\n",
     false},
};

struct Row {
  const View* view;
  const Shape* shape;
  const Snapping* snapping;
};

void PrintTo(const View& view, std::ostream* os) { *os << view.name << " view"; }

std::string ViewName(const ::testing::TestParamInfo<View>& info) {
  std::string name = info.param.name;
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

/// What a hover leaves: the draw it asked for, the tool's state as bytes
/// (the snap engine's handle left out, which another host hands out
/// otherwise), the meshes.
struct Taken {
  std::string draw;
  /// The tool's state, its arc's points held apart (the state's own list
  /// lives in host memory that a later step frees).
  FreePolygonState state;
  std::vector<Vector3> arc;
  std::string meshes;
};

/// What a press leaves: the document's objects, the meshes, the draw.
struct Made {
  nlohmann::json objects;
  std::string meshes;
  std::string draw;
};

class Bench : public mvtest::HostRun {
 public:
  /// A new document: the view, the box, the tool with the row's settings
  /// (a strip 40 wide, a solid), the corners clicked and the shape closed,
  /// which starts the extrusion stage.
  bool closed(const Row& row) {
    reset();
    std::string lines = std::string(row.view->line) + kBox + "tool mvfreepoly\n" + row.snapping->lines +
                        "set 3102 " + std::to_string(row.shape->mode) + "\nset 3127 3128\n";
    if (row.shape->mode == PolygonModeOutline)
      lines += "set 3111 " + std::to_string(row.shape->align) + "\nset 3114 40\n";
    for (const char* c : kCorners) lines += "click " + std::string(c) + "\n";
    lines += "dclick " + std::string(kClosing) + "\n";
    if (!play(lines)) return false;
    EXPECT_EQ(state().DrawStage, DrawExtruding);
    return state().DrawStage == DrawExtruding;
  }
  const FreePolygonState& state() { return static_cast<MVfreeP*>(host().tool(PluginId_FreePolygon))->State(); }
  Taken taken() {
    FreePolygonState s = state();
    s.SnapEngine = nullptr;
    std::vector<Vector3> arc(s.ArcPoints.points, s.ArcPoints.points + s.ArcPoints.count);
    s.ArcPoints = {};
    return {host::views::drawListJson(host().activeView()), s, std::move(arc), meshes()};
  }
  Made made() { return {objects(), meshes(), drawn()}; }
};

class FreePolyExtrusionHover : public ::testing::TestWithParam<View> {};

void ExpectSame(const Taken& got, const Taken& want) {
  EXPECT_EQ(got.draw, want.draw) << "the draw";
  EXPECT_TRUE(got.state == want.state) << "the tool's state";
  EXPECT_TRUE(got.arc == want.arc) << "the arc's points";
  EXPECT_EQ(got.meshes, want.meshes) << "the meshes";
}

void ExpectSame(const Made& got, const Made& want) {
  EXPECT_EQ(got.objects, want.objects) << "the objects";
  EXPECT_EQ(got.meshes, want.meshes) << "the meshes";
  EXPECT_EQ(got.draw, want.draw) << "the draw";
}

/// One row on the bench: the ways of hovering and pressing at P against a
/// single hover at P and its press.
void PlayRow(Bench& bench, const Row& row) {
  const std::string p = "hover " + std::string(kP) + "\n";
  const std::string q = "hover " + std::string(kQ) + "\n";
  const std::string press = "press " + std::string(kP) + "\n";

  // The first hover at P and the press after it.
  if (!bench.closed(row) || !bench.play(p)) return;
  const Taken once = bench.taken();
  if (!bench.play(press)) return;
  const Made made = bench.made();
  EXPECT_EQ(bench.state().DrawStage, DrawIdle) << "the press finishes the solid";

  // P twice; then Q and P again; then a draw the tool did not ask for and
  // the press.
  if (bench.closed(row) && bench.play(p + p)) {
    {
      SCOPED_TRACE("P twice");
      ExpectSame(bench.taken(), once);
    }
    if (bench.play(q + p)) {
      SCOPED_TRACE("P, Q, P");
      ExpectSame(bench.taken(), once);
    }
    host::Events(bench.host()).redraw(2);
    if (bench.play(press)) {
      SCOPED_TRACE("P, Q, P, a draw, the press");
      ExpectSame(bench.made(), made);
    }
  }

  // The shape moved by hand while raised: the cap it is raised from moves
  // with it.
  if (!row.snapping->moves) return;
  SCOPED_TRACE("the shape moved at the extrusion stage");
  if (!bench.closed(row) || !bench.play(std::string(kMove) + p)) return;
  const Taken moved = bench.taken();
  if (!bench.play(press)) return;
  const Made movedMade = bench.made();
  if (bench.closed(row) && bench.play(q + kMove + p)) {
    SCOPED_TRACE("Q, the move, P");
    ExpectSame(bench.taken(), moved);
    if (bench.play(press)) ExpectSame(bench.made(), movedMade);
  }
}

TEST_P(FreePolyExtrusionHover, AHoverAtAPixelTakesWhatTheFirstHoverThereTook) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  for (const Shape& shape : kShapes) {
    for (const Snapping& snapping : kSnapping) {
      SCOPED_TRACE(std::string(shape.name) + ", snapping " + snapping.name);
      PlayRow(bench, {&GetParam(), &shape, &snapping});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Views, FreePolyExtrusionHover, ::testing::ValuesIn(kViews), ViewName);

}  // namespace
