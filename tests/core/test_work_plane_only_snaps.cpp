// A snap that knows only the work plane answers for the work plane. The
// host's work-plane hit and its grid points and grid lines lie on the work
// plane; a stage whose point belongs on another plane (a height; a
// footprint, radius, depth, later corner or aim through a first click
// snapped onto an object above the work plane) takes the cursor on its own
// plane where such a hit would answer, while the snaps to the document's
// objects still apply. The grid, where the user has it on, steps a height
// as the height stage's quantising says (the remainder of the whole height
// by the spacing rounds up above 50), whatever the height stage did to the
// work-plane snapping in the settings.
//
//   WorkPlaneOnlySnaps.EveryHeightStageRisesToThePointerOrItsGridStep
//       rows: the height stages (the ten solids' short sequence, the cube's
//       long sequence, centre drag and picked height, the cone's picked
//       height, the figure's second stage) x the snap settings (the
//       factory's; grid points and grid lines of 40 with the pointer 79
//       above the footprint; grid points of 100 with the pointer 150
//       above; vertex, edge, midpoint, polygon, work plane and guides each
//       alone): the objects and meshes made are those the same clicks make
//       with snapping off and the pointer at the height expected (79 or
//       150 as pointed, 40 and 100 on the grid)
//   WorkPlaneOnlySnaps.LaterStagesThroughARaisedFirstClickStayUnderThePointer
//       rows: a first click snapped onto a box's top corner or into its top
//       face x every tool's later stages (the solids' footprint and height,
//       the centre drag's radius, the long drag's edge, depth and height,
//       the flat tools, the figure, the instance, the guide, the camera
//       and light aims, the area light, the free polygon's later corners)
//       x the snap settings that snap onto the box (the factory's, with
//       grid points or grid lines, the box's own snap kind with the work
//       plane): what the clicks make is what they make with the box's snap
//       kind alone, where nothing but the box answers
//   WorkPlaneOnlySnaps.AFootprintOnABoxTopIsTheOneUnderThePointer
//       the factory snapping, the first click on the box's top corner
//       (250, 100, -50): the cube's footprint 100 x 100 about (200, 0)
//       at the corner's height, the guide's line 141.42 long, the light's
//       target at (150, 100, 50), the free polygon's corners at the
//       corner's height
//   WorkPlaneOnlySnaps.InTheTopViewTheGridStillStepsAFootprintThroughARaisedClick
//       the top view presses every point of a footprint onto the work plane
//       under the pointer: there the grid point under the pointer answers
//       for a footprint through the box's top corner, as on the ground
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvids.h"
#include "support/frames.h"
#include "support/host_run.h"
#include "support/mesh_checks.h"
#include "support/session_text.h"

namespace {

using mvtest::At;
using mvtest::HostRun;

constexpr const char* kView = "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n";
/// A box the object snaps can find, away from every pointer of the height
/// rows; the instance's reference.
constexpr const char* kAside =
    "scene add polygon name Aside at -400 50 400 size 100 100 100\n"
    "scene add polygon name Ref at 600 0 -600 size 100 100 100\n";
/// Coordinates agree to this, relative to their size: the same clicks with
/// and without a snap differ in the rounding of the cursor's ray only.
constexpr double kRelTol = 1e-9;

/// The snapping after the factory's: each row's lines on a fresh host.
struct SnapRow {
  const char* name;
  const char* lines;
};

/// One snap kind alone: the factory's kinds (vertices, edges, polygons and
/// the work plane) off but that one.
std::string Alone(int32_t kind) {
  // The panel takes midpoints only while edges or polygons are on: they
  // come first.
  std::string lines = "set " + std::to_string(kind) + " true\n";
  for (const int32_t factory : {ToolSnapVertex, ToolSnapEdge, ToolSnapPolygon, ToolSnapWorkplane})
    if (factory != kind) lines += "set " + std::to_string(factory) + " false\n";
  return lines;
}

/// The points of every mesh of the document, in world coordinates.
std::vector<HVec3> MeshPoints(HostRun& run) {
  std::vector<HVec3> points;
  std::istringstream obj(run.meshes());
  std::string line;
  while (std::getline(obj, line)) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream in(line.substr(2));
    HVec3 p{};
    in >> p.x >> p.y >> p.z;
    points.push_back(p);
  }
  return points;
}

/// Numbers to within kRelTol of the larger, everything else equal but the
/// names of objects and the links to them: the lights number their names
/// on through the module's life, which the rows share.
void ExpectJsonNear(const nlohmann::json& got, const nlohmann::json& want, const std::string& path) {
  if (got.is_number() && want.is_number()) {
    const double a = got.get<double>(), b = want.get<double>();
    EXPECT_NEAR(a, b, kRelTol * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)))) << path;
    return;
  }
  if (got.type() != want.type() || got.size() != want.size()) {
    ADD_FAILURE() << path << ": " << got.dump() << "\n  where the reference has " << want.dump();
    return;
  }
  if (got.is_array()) {
    for (size_t i = 0; i < got.size(); ++i) ExpectJsonNear(got[i], want[i], path + "[" + std::to_string(i) + "]");
  } else if (got.is_object()) {
    for (auto it = want.begin(); it != want.end(); ++it) {
      if (it.key() == "name" || it.key() == "link") continue;
      if (!got.contains(it.key())) {
        ADD_FAILURE() << path << ": no " << it.key();
        continue;
      }
      ExpectJsonNear(got[it.key()], it.value(), path + "." + it.key());
    }
  } else {
    EXPECT_EQ(got, want) << path;
  }
}

/// What a run left: the document's objects and the points of their meshes.
struct Made {
  nlohmann::json objects;
  std::vector<HVec3> points;
  /// The active view as drawn after the last line.
  nlohmann::json drawn;
};

/// Plays the scene, the tool and its setup, the snap lines and the clicks
/// on a fresh document of one host; what it left.
Made Play(HostRun& run, const std::string& scene, const std::string& tool, const std::string& snap,
          const std::string& clicks) {
  run.reset();
  Made made;
  if (!run.play(kView + scene + "tool " + tool + "\n" + snap + clicks)) return made;
  made.objects = run.objects();
  made.points = MeshPoints(run);
  made.drawn = nlohmann::json::parse(run.drawn());
  return made;
}

void ExpectSameMade(const Made& got, const Made& want) {
  ExpectJsonNear(got.objects, want.objects, "objects");
  ASSERT_FALSE(want.points.empty()) << "the reference made no mesh";
  double scale = 1.0;
  for (const HVec3& p : want.points) scale = std::fmax(scale, mvtest::frames::Norm(p));
  mvtest::ExpectSamePlaces(got.points, want.points, kRelTol * scale);
}

std::string Clicks(const std::vector<HVec3>& points) {
  std::string lines;
  for (const HVec3& p : points) lines += "click " + At(p) + "\n";
  return lines;
}

// ===== Height stages ========================================================

/// A height stage reached by clicks whose last one is the footprint's
/// point (200, 0, 200): the height plane stands through it.
struct HeightStage {
  const char* name;
  int32_t tool;
  const char* setup;
  std::vector<HVec3> clicks;
};

const std::vector<HeightStage>& HeightStages() {
  static const std::vector<HeightStage> stages{
      {"the cube's short sequence", PluginId_Cube, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the cube's long sequence", PluginId_Cube, "command 2105\n", {{0, 0, 0}, {0, 0, 200}, {200, 0, 200}}},
      {"the cube's centre drag", PluginId_Cube, "command 2104\n", {{0, 0, 0}, {200, 0, 200}}},
      {"the cube's picked height", PluginId_Cube, "command 2104\nset 2017 true\nset 3121 true\n", {{200, 0, 200}}},
      {"the cone's picked height", PluginId_Cone, "command 2104\nset 2017 true\nset 3141 true\n", {{200, 0, 200}}},
      {"the sphere", PluginId_Sphere, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the cone", PluginId_Cone, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the cylinder", PluginId_Cylinder, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the pyramid", PluginId_Pyramid, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the capsule", PluginId_Capsule, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the oil tank", PluginId_OilTank, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the platonic", PluginId_Platonic, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the torus", PluginId_Torus, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the tube", PluginId_Tube, "", {{0, 0, 0}, {200, 0, 200}}},
      {"the figure", PluginId_Figure, "", {{0, 0, 0}, {200, 0, 200}}},
  };
  return stages;
}

/// A snap setting for the height rows: the pointer's height and the height
/// the shape takes.
struct HeightSnap {
  SnapRow snap;
  double pointed;
  double made;
};

const std::vector<HeightSnap>& HeightSnaps() {
  static const std::string grid40 = "set 2058 true\nset 2057 40\n";
  static const std::string points40 = grid40 + "set 2025 true\n", lines40 = grid40 + "set 2026 true\n",
                           points100 = "set 2058 true\nset 2057 100\nset 2025 true\n";
  static const std::string vertex = Alone(ToolSnapVertex), edge = Alone(ToolSnapEdge),
                           midpoint = Alone(ToolSnapMidpoint), polygon = Alone(ToolSnapPolygon),
                           workPlane = Alone(ToolSnapWorkplane), guide = Alone(ToolSnapGuide);
  static const std::vector<HeightSnap> snaps{
      {{"the factory snapping", ""}, 79, 79},
      {{"grid points of 40", points40.c_str()}, 79, 40},
      {{"grid lines of 40", lines40.c_str()}, 79, 40},
      {{"grid points of 100, a remainder of 50", points100.c_str()}, 150, 100},
      {{"vertices alone", vertex.c_str()}, 79, 79},
      {{"edges alone", edge.c_str()}, 79, 79},
      {{"midpoints alone", midpoint.c_str()}, 79, 79},
      {{"polygons alone", polygon.c_str()}, 79, 79},
      {{"the work plane alone", workPlane.c_str()}, 79, 79},
      {{"guides alone", guide.c_str()}, 79, 79},
  };
  return snaps;
}

TEST(WorkPlaneOnlySnaps, EveryHeightStageRisesToThePointerOrItsGridStep) {
  HostRun run;
  ASSERT_TRUE(run.loaded());
  for (const HeightStage& stage : HeightStages()) {
    for (const HeightSnap& snap : HeightSnaps()) {
      SCOPED_TRACE(std::string(stage.name) + ", " + snap.snap.name);
      const std::string tool = std::to_string(stage.tool);
      const Made got = Play(run, kAside, tool, stage.setup + std::string(snap.snap.lines),
                            Clicks(stage.clicks) + "click " + At({200, snap.pointed, 200}) + "\n");
      const Made want = Play(run, kAside, tool, stage.setup + std::string("set 2021 false\n"),
                             Clicks(stage.clicks) + "click " + At({200, snap.made, 200}) + "\n");
      ExpectSameMade(got, want);
    }
  }
}

// ===== Later stages through a raised first click ============================

/// A box whose top corner is (250, 100, -50) and whose top face holds
/// (200, 100, -100).
constexpr const char* kBox =
    "scene add polygon name Box at 200 50 -100 size 100 100 100\n"
    "scene add polygon name Ref at 600 0 -600 size 100 100 100\n";
constexpr HVec3 kCorner{250, 100, -50};
constexpr HVec3 kFace{200, 100, -100};

/// A tool's stages after the first click: the points, on the plane through
/// the first click (y = 100), then any height above it.
struct LaterStages {
  const char* name;
  int32_t tool;
  std::string setup;
  std::vector<HVec3> clicks;
  /// How many of the last clicks are heights.
  size_t heights = 0;
  /// The last click is a double click (the free polygon closes its shape).
  bool closes = false;
};

const std::vector<LaterStages>& Later() {
  static const std::vector<LaterStages> rows{
      {"the cube's footprint and height", PluginId_Cube, "", {{150, 100, 50}, {150, 180, 50}}, 1},
      {"the cube's centre radius and height", PluginId_Cube, "command 2104\n", {{250, 100, 50}, {250, 180, 50}}, 1},
      {"the cube's long edge, depth and height",
       PluginId_Cube,
       "command 2105\n",
       {{250, 100, 50}, {150, 100, 50}, {150, 180, 50}},
       1},
      {"the sphere's footprint and height", PluginId_Sphere, "", {{150, 100, 50}, {150, 180, 50}}, 1},
      {"the tube's footprint and height", PluginId_Tube, "", {{150, 100, 50}, {150, 180, 50}}, 1},
      {"the plane's footprint", PluginId_Plane, "", {{150, 100, 50}}},
      {"the single polygon's footprint", PluginId_SinglePolygon, "", {{150, 100, 50}}},
      {"the disc's radii", PluginId_Disc, "", {{150, 100, 50}, {200, 100, 0}}},
      {"the figure's stages", PluginId_Figure, "", {{150, 100, 50}, {150, 180, 50}}, 1},
      {"the instance's stages", PluginId_Instance, "set 3001 Ref\n", {{150, 100, 50}, {150, 180, 50}}, 1},
      {"the guide's line", PluginId_Guide, "", {{150, 100, 50}}},
      {"the camera's aim", PluginId_CameraLight, "command 2603\n", {{150, 100, 50}}},
      {"the light's target", PluginId_CameraLight, "command 2606\n", {{150, 100, 50}}},
      {"the area light's corner", PluginId_CameraLight, "set 2600 2601\ncommand 2607\n", {{150, 100, 50}}},
      {"the free polygon's later corners",
       PluginId_FreePolygon,
       "set 3102 3103\nset 3127 3129\n",
       {{150, 100, 50}, {50, 100, 50}},
       0,
       true},
      {"the free polygon outline's later corners",
       PluginId_FreePolygon,
       "set 3102 3104\nset 3114 20\n",
       {{150, 100, 50}, {50, 100, 150}},
       0,
       true},
  };
  return rows;
}

/// The first click, then the row's clicks; with `heights` false the row's
/// heights are left out and the last point before them is hovered again,
/// so that the view shows the stage before the height.
std::string LaterClicks(const LaterStages& row, const HVec3& first, bool heights) {
  std::string lines = "click " + At(first) + "\n";
  const size_t count = heights ? row.clicks.size() : row.clicks.size() - row.heights;
  for (size_t i = 0; i < count; ++i)
    lines += (row.closes && i + 1 == row.clicks.size() ? "dclick " : "click ") + At(row.clicks[i]) + "\n";
  if (!heights && row.heights > 0) lines += "hover " + At(row.clicks[count - 1]) + "\n";
  return lines;
}

TEST(WorkPlaneOnlySnaps, LaterStagesThroughARaisedFirstClickStayUnderThePointer) {
  const std::string vertexAlone = Alone(ToolSnapVertex), polygonAlone = Alone(ToolSnapPolygon);
  // The grid steps the heights, and puts a stepped shape's centre half its
  // height above the work plane (the height stage's quantising): with the
  // grid the rows stop before their heights and compare the view.
  struct Snap {
    SnapRow row;
    bool grid = false;
  };
  const struct {
    const char* name;
    HVec3 first;
    /// The box's own snap kind alone: the reference.
    std::string reference;
    std::vector<Snap> snaps;
  } starts[] = {
      {"a first click on the box's top corner",
       kCorner,
       vertexAlone,
       {{{"the factory snapping", ""}},
        {{"the factory snapping and grid points", "set 2058 true\nset 2057 40\nset 2025 true\n"}, true},
        {{"the factory snapping and grid lines", "set 2058 true\nset 2057 40\nset 2026 true\n"}, true},
        {{"vertices and the work plane", "set 2023 false\nset 2024 false\n"}}}},
      // (With grid points or lines on, a grid point or line near the
      // pointer wins over the face: the first click would not lie on it.)
      {"a first click into the box's top face",
       kFace,
       polygonAlone,
       {{{"the factory snapping", ""}}, {{"polygons and the work plane", "set 2022 false\nset 2023 false\n"}}}},
  };
  HostRun run;
  ASSERT_TRUE(run.loaded());
  for (const auto& start : starts) {
    for (const LaterStages& row : Later()) {
      const std::string tool = std::to_string(row.tool);
      for (const Snap& snap : start.snaps) {
        SCOPED_TRACE(std::string(start.name) + ", " + row.name + ", " + snap.row.name);
        const bool heights = !snap.grid;
        const Made want = Play(run, kBox, tool, row.setup + start.reference, LaterClicks(row, start.first, heights));
        const Made got = Play(run, kBox, tool, row.setup + snap.row.lines, LaterClicks(row, start.first, heights));
        ExpectSameMade(got, want);
        if (!heights && row.heights > 0) ExpectJsonNear(got.drawn, want.drawn, "drawn");
      }
    }
  }
}

// ===== Where the view shows them ============================================

HVec3 Vec(const nlohmann::json& v) { return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>()}; }

const nlohmann::json* Named(const nlohmann::json& objects, const std::string& name) {
  for (const nlohmann::json& o : objects)
    if (o["name"] == name) return &o;
  return nullptr;
}

void ExpectPoint(const HVec3& got, const HVec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

TEST(WorkPlaneOnlySnaps, AFootprintOnABoxTopIsTheOneUnderThePointer) {
  HostRun run;
  ASSERT_TRUE(run.loaded());
  {
    SCOPED_TRACE("the cube");
    const Made made = Play(run, kBox, "MVcube", "", "click @250,100,-50\nclick @150,100,50\nclick @150,180,50\n");
    const nlohmann::json* cube = Named(made.objects, "Cube#");
    ASSERT_NE(cube, nullptr);
    ExpectPoint(Vec((*cube)["params"]["1100"]), {100, 80, 100}, "size");
    ExpectPoint(Vec((*cube)["matrix"]["off"]), {200, 140, 0}, "centre");
  }
  {
    SCOPED_TRACE("the guide");
    const Made made = Play(run, kBox, "guide", "", "click @250,100,-50\nclick @150,100,50\n");
    const nlohmann::json* guide = Named(made.objects, "Guide#");
    ASSERT_NE(guide, nullptr);
    EXPECT_NEAR((*guide)["params"]["1005"].get<double>(), 100 * std::sqrt(2.0), 1e-6);
    ExpectPoint(Vec((*guide)["matrix"]["off"]), kCorner, "start");
  }
  {
    SCOPED_TRACE("the light's target");
    const Made made = Play(run, kBox, std::to_string(PluginId_CameraLight), "command 2606\n",
                           "click @250,100,-50\nclick @150,100,50\n");
    const nlohmann::json* target = Named(made.objects, "Light.1.Target");
    ASSERT_NE(target, nullptr);
    ExpectPoint(Vec((*target)["matrix"]["off"]), {150, 100, 50}, "target");
  }
  {
    SCOPED_TRACE("the free polygon");
    const Made made = Play(run, "scene add polygon name Box at 200 50 -100 size 100 100 100\n", "mvfreepoly",
                           "set 3102 3103\nset 3127 3129\n",
                           "click @250,100,-50\nclick @150,100,50\ndclick @50,100,50\n");
    // The box's eight corners and the polygon's three.
    ASSERT_EQ(made.points.size(), 11u);
    for (const HVec3& p : made.points) EXPECT_TRUE(p.y == 0 || std::fabs(p.y - 100) < 1e-9) << p.y;
    const mvtest::frames::NearestPoints points(made.points);
    for (const HVec3& corner : {HVec3{250, 100, -50}, HVec3{150, 100, 50}, HVec3{50, 100, 50}})
      EXPECT_LT(points.distance(corner), 1e-6) << corner.x << " " << corner.z;
  }
}

TEST(WorkPlaneOnlySnaps, InTheTopViewTheGridStillStepsAFootprintThroughARaisedClick) {
  HostRun run;
  ASSERT_TRUE(run.loaded());
  run.reset();
  // In the top view the grid point (160, 0, 40) lies 2.8 units (1.4 px)
  // from the pointer, the box's corners 90 units away.
  ASSERT_TRUE(run.play("view top\nscene add polygon name Box at 200 50 -100 size 100 100 100\ntool " +
                       std::to_string(PluginId_Plane) +
                       "\nset 2058 true\nset 2057 40\nset 2025 true\nclick @250,100,-50\nclick @162,100,38\n"));
  const nlohmann::json objects = run.objects();
  const nlohmann::json* plane = Named(objects, "Plane#");
  ASSERT_NE(plane, nullptr);
  EXPECT_NEAR((*plane)["params"]["1230"].get<double>(), 90, 1e-9);
  EXPECT_NEAR((*plane)["params"]["1231"].get<double>(), 90, 1e-9);
  ExpectPoint(Vec((*plane)["matrix"]["off"]), {205, 100, -5}, "centre");
}

}  // namespace
