// A press acts at its own pixel, on the document as it is: a press with no
// hover at its pixel since the tool's last event, or with the document
// changed since that hover, makes exactly what a hover at the press's own
// pixel followed by that press makes: the same snap (the host's snap
// first, the work plane only when nothing is hit, in plane mode Surface
// the face under the pointer), the same plane, the same stage. A user
// gives such a press with a double click on a shape's last click, with a
// click after the cancel key, with a double click on a face in the
// work-plane pick, and with a click after an undo or a redo without moving
// the mouse; a script or a touch screen presses without moving.
//
// Two tables. The first: every tool on the drag engine x the ways a press
// that starts a sequence comes with no hover (after a double click that
// ends a shape with a vertex, an edge or a face under the pointer, in
// plane mode Surface too; the pick by a double click on a face; the cancel
// key in a sequence; after a shape and the draws after it; right after the
// tool's activation; after an undo; after a restart by a switched drag
// mode; after an object added under the pointer or the selection changed
// since a hover at the pixel). The second: every tool (the drag engine's, the null, each kind of
// the camera/light, the free polygon in its modes) x every stage of its
// sequence x what came before the press (no hover since the last press,
// the activation, the cancel key, an undo, a redo, a setting). Each row is
// played end to end through runner sessions in the stand-in host, on a
// host of its own: once with the press alone and once with a hover at its
// pixel before it, then the same clicks after it. Both runs must leave the
// same objects (types, parameters, matrices); the second table also
// compares the meshes and the draws, and after an undo the run with the
// same clicks and without the undone one. The pointer lies on a box whose
// top corner is (250, 100, 250), where a press that took the ground behind
// the box starts elsewhere.
//
// Beside the tables: a cube started by the second press of a double click
// on the box's corner, with the start point itself checked, and what a
// double click means in the work-plane pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "support/host_run.h"
#include "support/settings_support.h"
#include "support/tool_subjects.h"

namespace {

/// The view and the box the pointer lies on: top corner (250, 100, 250).
/// The camera's ray through that corner meets the ground at (300, 0, 540).
constexpr const char* kScene =
    "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
    "scene add polygon name Box at 200 50 200 size 100 100 100\n"
    "scene add polygon name Ref at 600 0 -600 size 100 100 100\n";

/// What lies under the pressed pixel.
constexpr const char* kVertex = "@250,100,250";
constexpr const char* kEdge = "@250,100,215";
constexpr const char* kFace = "@195,100,205";

/// Clicks on the ground, away from the box: an earlier shape.
const std::vector<std::string> kGround{"@-300,0,-100", "@-150,0,-20", "@-150,60,-20",
                                       "@-300,60,-60", "@-320,0,-140", "@-200,0,-200"};
/// The clicks after the compared press: the rest of its shape.
const std::vector<std::string> kAfter{"@110,100,60", "@110,170,60", "@40,170,0", "@40,100,-40"};

struct Tool {
  const char* name;
  int32_t id;
};

const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools{
      {"cube", PluginId_Cube},         {"cone", PluginId_Cone},          {"cylinder", PluginId_Cylinder},
      {"sphere", PluginId_Sphere},     {"torus", PluginId_Torus},        {"tube", PluginId_Tube},
      {"capsule", PluginId_Capsule},   {"oil tank", PluginId_OilTank},   {"pyramid", PluginId_Pyramid},
      {"platonic", PluginId_Platonic}, {"plane", PluginId_Plane},        {"single polygon", PluginId_SinglePolygon},
      {"disc", PluginId_Disc},         {"relief", PluginId_Relief},      {"figure", PluginId_Figure},
      {"instance", PluginId_Instance}, {"guide", PluginId_Guide},
  };
  return tools;
}

/// How the press with no hover comes.
enum class Way {
  DoubleClickOnLastClick,  ///< the second press of a double click that ends a shape
  PickDoubleClick,         ///< the second press of a double click that picks the face's plane
  Cancel,                  ///< the cancel key in a sequence, then a press
  AfterDraw,               ///< a shape made elsewhere, the views drawn, then a press
  Activation,              ///< the first press after the tool is activated
  Undo,                    ///< a shape made elsewhere and undone, then a press
  Restart,                 ///< the drag mode switched in a sequence: a press restarts it, another follows
  ObjectAdded,             ///< a hover at the pixel, an object added under the pointer, then a press
  SelectionChanged,        ///< a hover at the pixel, the selection changed, then a press
};

struct Case {
  const char* name;
  Way way;
  const char* at;
  bool surface = false;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"a double click on the last click, a vertex under it", Way::DoubleClickOnLastClick, kVertex},
      {"a double click on the last click, an edge under it", Way::DoubleClickOnLastClick, kEdge},
      {"a double click on the last click, a face under it", Way::DoubleClickOnLastClick, kFace},
      {"a double click on the last click in plane mode Surface", Way::DoubleClickOnLastClick, kFace, true},
      {"a double click in plane mode Surface, a vertex under it", Way::DoubleClickOnLastClick, kVertex, true},
      {"the pick by a double click on a face", Way::PickDoubleClick, kFace},
      {"the cancel key, then a press", Way::Cancel, kVertex},
      {"the cancel key in plane mode Surface, then a press", Way::Cancel, kFace, true},
      {"a shape elsewhere and its draws, then a press", Way::AfterDraw, kVertex},
      {"right after activation", Way::Activation, kVertex},
      {"right after activation in plane mode Surface", Way::Activation, kFace, true},
      {"after an undo", Way::Undo, kVertex},
      {"after a restart", Way::Restart, kVertex},
      {"an object added under the pointer", Way::ObjectAdded, "@50,100,-50"},
      {"the selection changed", Way::SelectionChanged, kVertex},
  };
  return cases;
}

/// One host with the module loaded, driven by session lines, and the drag
/// engine's tools started as the tables play them.
class HostRun : public mvtest::HostRun {
 public:
  using mvtest::HostRun::settings;
  /// The tool with snapping on vertices, edges and faces, the free drag's
  /// short clicks (or the tool's only sequence), nothing preset.
  bool start(const Tool& tool, bool surface) {
    if (!play(std::string("tool ") + std::to_string(tool.id) + "\n")) return false;
    HSettings* s = settings(tool);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    // A snap radius of 4 pixels: the box's top face, seen at a slant, lies
    // within a wider one of its edges.
    std::string lines = "set 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n";
    if (surface) lines += "set 2000 2005\n";
    lines += mvtest::DragToolSetup(tool.id);
    return play(lines);
  }
  HSettings* settings(const Tool& tool) { return settings(tool.id); }
  ClickStage stage(const Tool& tool) { return mvtest::StateOf(mvtest::DragTool(host(), tool.id)).ClickState; }
  const ToolInteractionState& state(const Tool& tool) { return mvtest::StateOf(mvtest::DragTool(host(), tool.id)); }
};

/// Clicks on the ground until the tool makes its shape: how many its
/// sequence takes from these settings. Plays on `run` after a reset.
int ClicksOfAShape(HostRun& run, const Tool& tool) {
  static std::map<int32_t, int> known;
  if (auto it = known.find(tool.id); it != known.end()) return it->second;
  run.reset();
  if (!run.loaded() || !run.play(kScene) || !run.start(tool, false)) return 0;
  const size_t before = run.objects().size();
  for (size_t i = 0; i < kGround.size(); ++i) {
    if (!run.play("click " + kGround[i] + "\n")) return 0;
    if (run.objects().size() > before) return known[tool.id] = static_cast<int>(i + 1);
  }
  ADD_FAILURE() << "no shape from " << kGround.size() << " clicks";
  return 0;
}

std::string Clicks(size_t count) {
  std::string lines;
  for (size_t i = 0; i < count; ++i) lines += "click " + kGround[i] + "\n";
  return lines;
}

/// One run of a row, on `run` after a reset: the way up to the compared
/// press, the press (after a hover at its pixel when `hovered`), the clicks
/// after it. Answers the objects, and how many there were before the press.
struct Played {
  nlohmann::json objects;
  size_t beforePress = 0;
  bool ok = false;
};

Played Play(HostRun& run, const Tool& tool, const Case& c, bool hovered) {
  Played out;
  const int clicks = ClicksOfAShape(run, tool);
  if (clicks == 0) return out;
  run.reset();
  if (!run.loaded() || !run.play(kScene) || !run.start(tool, c.surface)) return out;
  const std::string at = c.at;
  const std::string press = (hovered ? "hover " + at + "\n" : std::string()) + "press " + at + "\n";
  std::string lines;
  switch (c.way) {
    case Way::DoubleClickOnLastClick:
      // The shape's last click is a double click at the pixel: its second
      // press is the compared one.
      lines = Clicks(static_cast<size_t>(clicks - 1)) + "hover " + at + "\npress " + at + "\n";
      break;
    case Way::PickDoubleClick:
      lines = "command 2018\nhover " + at + "\npress " + at + "\n";
      break;
    case Way::Cancel:
      lines = "click " + kGround[0] + "\nhover " + kGround[1] + "\nkey cancel\n";
      break;
    case Way::AfterDraw:
      // The view line draws the views again, with no hover since.
      lines = Clicks(static_cast<size_t>(clicks)) + "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n";
      break;
    case Way::Activation:
      // Another tool and back: the press is the first event after the
      // activation (its draws aside).
      lines = "hover " + kGround[4] + "\ntool " +
              std::to_string(PluginId_Cube == tool.id ? PluginId_Cone : PluginId_Cube) + "\ntool " +
              std::to_string(tool.id) + "\n";
      // The deactivation empties the instance's reference link.
      if (tool.id == PluginId_Instance) lines += "set 3001 Ref\n";
      break;
    case Way::Undo:
      lines = Clicks(static_cast<size_t>(clicks)) + "undo\n";
      break;
    case Way::Restart:
      lines = "click " + kGround[0] + "\n";
      break;
    case Way::ObjectAdded:
      // A box whose top corner is the point at the pixel: the hover before
      // took the ground behind it.
      lines = "hover " + at + "\nscene add polygon name Lid at 0 50 0 size 100 100 100\n";
      break;
    case Way::SelectionChanged:
      lines = "hover " + at + "\nselect Box\n";
      break;
  }
  if (!run.play(lines)) return out;
  if (c.way == Way::Restart) {
    if (run.stage(tool) == ClickIdle) {
      ADD_FAILURE() << "no sequence ran to restart";
      return out;
    }
    // Written without the panel (as a script does): the press restarts the
    // sequence and makes nothing; the compared press comes after it.
    Cfg_SetInt(run.settings(tool), ToolDragMode, DragModeCenter);
    if (!run.play("press " + at + "\n")) return out;
  }
  EXPECT_EQ(run.stage(tool), ClickIdle) << "the compared press starts a sequence";
  out.beforePress = run.objects().size();
  std::string after = press;
  for (const std::string& p : kAfter) after += "hover " + p + "\nclick " + p + "\n";
  if (!run.play(after)) return out;
  out.objects = run.objects();
  out.ok = true;
  return out;
}

/// One tool's rows: a test per tool, so that the table runs in shards.
class PressWithoutHoverTable : public ::testing::TestWithParam<Tool> {};

TEST_P(PressWithoutHoverTable, StartsAsAHoverAtItsPixelAndThatPressWould) {
  const Tool& tool = GetParam();
  HostRun run;
  ASSERT_TRUE(run.loaded());
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(tool.name) + ": " + c.name);
    const Played bare = Play(run, tool, c, false);
    const Played hovered = Play(run, tool, c, true);
    EXPECT_TRUE(bare.ok && hovered.ok);
    if (!bare.ok || !hovered.ok) continue;
    EXPECT_GT(hovered.objects.size(), hovered.beforePress) << "the hovered press made a shape";
    EXPECT_EQ(bare.objects, hovered.objects) << "with no hover:\n"
                                             << bare.objects.dump(1) << "\nafter a hover:\n"
                                             << hovered.objects.dump(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PressWithoutHoverTable, ::testing::ValuesIn(Tools()),
                         [](const ::testing::TestParamInfo<Tool>& row) {
                           std::string name;
                           for (const char* c = row.param.name; *c != 0; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

// The placement tools with presses of their own: the null places at once,
// the camera at its first click (after its button). A press with no hover
// since the pointer was elsewhere (before the tool was activated again, or
// before the camera's button) places where a hover at its pixel and that
// press place: at the box's corner, not at the pointer's earlier place.
TEST(PressWithoutHover, ThePlacementToolsTakeTheirOwnPixel) {
  const struct {
    const char* name;
    Tool tool;
    std::string before;  ///< after the tool's start, up to the compared press
    std::string after;   ///< after the compared press
  } rows[] = {
      {"null, after another tool",
       {"null", PluginId_Null},
       "hover " + kGround[4] + "\ntool " + std::to_string(PluginId_Cube) + "\ntool " + std::to_string(PluginId_Null) +
           "\n",
       ""},
      {"camera, after its button", {"camera", PluginId_CameraLight}, "hover " + kGround[4] + "\ncommand 2603\n",
       "hover @0,0,0\nclick @0,0,0\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    nlohmann::json made[2];
    for (const bool hovered : {false, true}) {
      // A row that fails stops itself only.
      [&] {
        HostRun run;
        ASSERT_TRUE(run.loaded());
        ASSERT_TRUE(run.play(kScene));
        ASSERT_TRUE(run.play("tool " + std::to_string(row.tool.id) +
                             "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n"));
        ASSERT_TRUE(run.play(row.before));
        const size_t before = run.objects().size();
        const std::string at = kVertex;
        ASSERT_TRUE(run.play((hovered ? "hover " + at + "\n" : std::string()) + "press " + at + "\n" + row.after));
        made[hovered] = run.objects();
        EXPECT_GT(made[hovered].size(), before) << "placed";
      }();
    }
    EXPECT_EQ(made[0], made[1]) << "with no hover:\n" << made[0].dump(1) << "\nafter a hover:\n" << made[1].dump(1);
  }
}

// The example: snapping on, a cube's height click given as a double click
// on the box's top corner. The second press starts the next cube at the
// corner, where a hover there starts it, not at (300, 0, 540) on the ground
// behind the box; in plane mode Surface on the box's top face.
TEST(PressWithoutHover, ADoubleClickOnTheLastClickStartsTheNextShapeAtTheSnappedCorner) {
  const Tool cube{"cube", PluginId_Cube};
  for (const bool surface : {false, true}) {
    SCOPED_TRACE(surface ? "plane mode Surface" : "plane mode XZ");
    // A row that fails stops itself only.
    [&] {
      HostRun run;
      ASSERT_TRUE(run.loaded());
      ASSERT_TRUE(run.play(kScene));
      ASSERT_TRUE(run.start(cube, surface));
      const size_t before = run.objects().size();
      ASSERT_TRUE(run.play("click @-300,0,-100\nclick @-150,0,-20\ndclick @250,100,250\n"));
      EXPECT_EQ(run.objects().size(), before + 1) << "the first cube, made by the double click's first press";
      const ToolInteractionState& s = run.state(cube);
      ASSERT_EQ(s.ClickState, ClickFirstPointTaken) << "the second press starts the next cube";
      EXPECT_NEAR(s.BasePoint.x, 250, 1e-6);
      EXPECT_NEAR(s.BasePoint.y, 100, 1e-6);
      EXPECT_NEAR(s.BasePoint.z, 250, 1e-6);
    }();
  }
}

// A double click in the work-plane pick is two clicks at one pixel. On a
// face the first press picks the face's plane and the second starts the
// shape on it, at the face's point under the pointer, as a hover and a
// click there would. On a vertex the second takes nothing: a pick point
// taken twice spans no plane, and the pick would fail at its third point
// and put the work plane back to the world.
TEST(PressWithoutHover, ADoubleClickInThePick) {
  const Tool cube{"cube", PluginId_Cube};
  {
    SCOPED_TRACE("on a face");
    HostRun run;
    ASSERT_TRUE(run.loaded());
    ASSERT_TRUE(run.play(kScene));
    ASSERT_TRUE(run.start(cube, false));
    ASSERT_TRUE(run.play(std::string("command 2018\ndclick ") + kFace + "\n"));
    const ToolInteractionState& s = run.state(cube);
    EXPECT_EQ(s.PlanePick.PlanePickActive, 0);
    EXPECT_EQ(s.PlanePick.PlanePicked, 1) << "the face's plane picked";
    ASSERT_EQ(s.ClickState, ClickFirstPointTaken) << "the second press starts the shape";
    EXPECT_NEAR(s.BasePoint.x, 195, 1e-6);
    EXPECT_NEAR(s.BasePoint.y, 100, 1e-6);
    EXPECT_NEAR(s.BasePoint.z, 205, 1e-6);
    // The shape stands on the top face: the plane's normal up, through y = 100.
    Vector3 n;
    NormalizedCopy(n, s.ToolPlane.v2);
    EXPECT_NEAR(n.y, 1.0, 1e-9);
    EXPECT_NEAR(s.ToolPlane.off.y, 100, 1e-6);
  }
  {
    SCOPED_TRACE("on a vertex");
    HostRun run;
    ASSERT_TRUE(run.loaded());
    ASSERT_TRUE(run.play(kScene));
    ASSERT_TRUE(run.start(cube, false));
    ASSERT_TRUE(run.play(std::string("command 2018\ndclick ") + kVertex + "\n"));
    const ToolInteractionState& s = run.state(cube);
    EXPECT_EQ(s.PlanePick.PlanePickActive, 1) << "the pick runs on";
    EXPECT_EQ(s.PlanePick.PlanePickState, 1) << "one point taken";
    EXPECT_EQ(s.ClickState, ClickIdle);
    // Two more vertices of the top face pick its plane.
    ASSERT_TRUE(run.play("click @150,100,250\nclick @250,100,150\n"));
    EXPECT_EQ(s.PlanePick.PlanePicked, 1) << "the plane through the three corners";
    EXPECT_EQ(s.PlanePick.PlanePickActive, 0);
  }
}

// Plane mode Surface: the idle stage takes the plane of the face its snap
// finds in the same event, not the plane of the snap before it. A single
// hover onto the box's top face, then a press and a drag there, makes a
// cube standing on that face, and so does a press with no hover; before
// it, the pointer lay on the ground or on the box's front face, whose plane
// would otherwise carry the cube. A hover from the top face onto the front
// face takes the front face's plane at once.
TEST(PressWithoutHover, PlaneModeSurfaceTakesTheFaceItSnapsToInTheSameEvent) {
  const Tool cube{"cube", PluginId_Cube};
  // The ground, a flat box whose top face is the plane y = 0 under the box.
  const std::string ground = "scene add polygon name Ground at 0 -5 0 size 3000 10 3000\n";
  const std::string front = "@200,50,150";  // the box's front face, normal -z
  const std::string top = "@195,100,205";   // the box's top face, normal +y
  const struct {
    const char* name;
    std::string before;    ///< where the pointer lay before
    bool noHoverSince;     ///< no hover since the last press: a press alone is one of the ways
  } befores[] = {
      {"right after activation", "", true},
      {"after a hover on the ground", "hover @-300,0,-100\n", false},
      {"after a hover on the front face", "hover " + front + "\n", false},
      {"after a press on the front face and the cancel key", "hover " + front + "\npress " + front + "\nkey cancel\n",
       true},
  };
  const struct {
    const char* name;
    std::string lines;
    bool hovered;
  } ways[] = {
      {"one hover and a drag", "drag " + top + " @200,100,210 steps 4\n", true},
      {"one hover and a press", "hover " + top + "\npress " + top + "\n", true},
      {"a press with no hover", "press " + top + "\n", false},
  };
  for (const auto& before : befores) {
    std::optional<nlohmann::json> hoverAndPress;
    for (const auto& way : ways) {
      if (!way.hovered && !before.noHoverSince) continue;
      SCOPED_TRACE(std::string(before.name) + ", " + way.name);
      // A row that fails stops itself only.
      [&] {
        HostRun run;
        ASSERT_TRUE(run.loaded());
        ASSERT_TRUE(run.play(std::string(kScene) + ground));
        ASSERT_TRUE(run.start(cube, true));
        ASSERT_TRUE(run.play(before.before));
        const size_t count = run.objects().size();
        // The first corner on the top face, the opposite corner on it, the
        // height at a pixel whose ray meets nothing.
        ASSERT_TRUE(run.play(way.lines + "click @235,100,235\nhover @235,400,235\nclick @235,400,235\n"));
        const nlohmann::json made = run.objects();
        ASSERT_EQ(made.size(), count + 1) << made.dump(1);
        if (way.hovered && !way.lines.starts_with("drag")) hoverAndPress = made;
        if (!way.hovered) {
          ASSERT_TRUE(hoverAndPress.has_value());
          EXPECT_EQ(made, *hoverAndPress) << "a press alone as a hover and a press at its pixel";
        }
        const nlohmann::json* shape = nullptr;
        for (const nlohmann::json& o : made)
          if (o["name"] != "Box" && o["name"] != "Ref" && o["name"] != "Ground") shape = &o;
        ASSERT_NE(shape, nullptr);
        // The cube stands on the top face: its axis 2 along the face's
        // normal, its base in the face.
        const nlohmann::json& m = (*shape)["matrix"];
        const nlohmann::json& size = (*shape)["params"]["1100"];
        EXPECT_NEAR(m["v2"][0].get<double>(), 0.0, 1e-9) << shape->dump();
        EXPECT_NEAR(m["v2"][1].get<double>(), 1.0, 1e-9);
        EXPECT_NEAR(m["v2"][2].get<double>(), 0.0, 1e-9);
        EXPECT_NEAR(m["off"][1].get<double>() - size[1].get<double>() / 2, 100.0, 1e-6) << "the base in the face";
        EXPECT_GT(size[1].get<double>(), 1.0) << "a height above the face";
        // Its middle over the top face (x and z from 150 to 250).
        EXPECT_GT(m["off"][0].get<double>(), 150.0);
        EXPECT_LT(m["off"][0].get<double>(), 250.0);
        EXPECT_GT(m["off"][2].get<double>(), 150.0);
        EXPECT_LT(m["off"][2].get<double>(), 250.0);
      }();
    }
  }
  {
    SCOPED_TRACE("a hover from the top face onto the front face");
    HostRun run;
    ASSERT_TRUE(run.loaded());
    ASSERT_TRUE(run.play(std::string(kScene) + ground));
    ASSERT_TRUE(run.start(cube, true));
    ASSERT_TRUE(run.play("hover " + top + "\nhover " + front + "\n"));
    const ToolInteractionState& s = run.state(cube);
    Vector3 n;
    NormalizedCopy(n, s.ToolPlane.v2);
    EXPECT_NEAR(n.x, 0.0, 1e-9);
    EXPECT_NEAR(n.y, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-9) << "the front face's normal";
    EXPECT_NEAR(s.ToolPlane.off.z, 150, 1e-6) << "through the front face";
    EXPECT_NEAR(s.SnappedPoint.z, 150, 1e-6);
  }
}

// The same for the camera/light and the free polygon, which take their
// idle point in their own code: a single hover onto a face takes that
// face's plane, and so does a press with no hover since the camera's
// placement button, not the face the pointer lay on before.
TEST(PressWithoutHover, PlaneModeSurfaceInTheCameraLightAndTheFreePolygon) {
  const std::string front = "@200,50,150";  // the box's front face, normal -z
  const std::string top = "@195,100,205";   // the box's top face, normal +y
  const struct {
    const char* name;
    int32_t tool;
    std::string lines;
  } rows[] = {
      {"the camera/light, a hover", PluginId_CameraLight, "hover " + top + "\nhover " + front + "\n"},
      {"the camera/light, a press after its button", PluginId_CameraLight,
       "hover " + top + "\ncommand 2603\npress " + front + "\n"},
      {"the free polygon, a hover", PluginId_FreePolygon, "hover " + top + "\nhover " + front + "\n"},
      {"the free polygon, a press with no hover", PluginId_FreePolygon, "hover " + top + "\npress " + front + "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A row that fails stops itself only.
    [&] {
      HostRun run;
      ASSERT_TRUE(run.loaded());
      ASSERT_TRUE(run.play(kScene));
      ASSERT_TRUE(run.play("tool " + std::to_string(row.tool) +
                           "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\nset 2000 2005\n"));
      ASSERT_TRUE(run.play(row.lines));
      const HMat plane = run.workPlane();
      const double length = std::hypot(plane.v2.x, plane.v2.y, plane.v2.z);
      ASSERT_GT(length, 0.0);
      EXPECT_NEAR(plane.v2.x / length, 0.0, 1e-9);
      EXPECT_NEAR(plane.v2.y / length, 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(plane.v2.z / length), 1.0, 1e-9) << "the front face's normal";
      EXPECT_NEAR(plane.off.z, 150, 1e-6) << "through the front face";
    }();
  }
}

// The work-plane pick by presses alone, each at a corner of the box's top
// face with no hover before it: the third corner aligns the work plane to
// the face, in the drag engine and in the free polygon.
TEST(PressWithoutHover, ThePickByPressesAloneTakesTheirCorners) {
  for (const int32_t tool : {PluginId_Cube, PluginId_FreePolygon, PluginId_Null, PluginId_CameraLight}) {
    SCOPED_TRACE(tool);
    // A row that fails stops itself only.
    [&] {
      HostRun run;
      ASSERT_TRUE(run.loaded());
      ASSERT_TRUE(run.play(kScene));
      ASSERT_TRUE(run.play("tool " + std::to_string(tool) +
                           "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n"));
      ASSERT_TRUE(run.play("hover " + kGround[0] + "\ncommand 2018\npress @250,100,250\npress @150,100,250\n"
                           "press @250,100,150\n"));
      const HMat plane = run.workPlane();
      const double length = std::hypot(plane.v2.x, plane.v2.y, plane.v2.z);
      ASSERT_GT(length, 0.0);
      EXPECT_NEAR(std::fabs(plane.v2.y / length), 1.0, 1e-9) << "the top face's normal";
      EXPECT_NEAR(plane.off.y, 100, 1e-6) << "through the top face";
    }();
  }
}

// ===== Every tool, every stage ===============================================
//
// A press acts at its own pixel, on the document as it is, at every stage of
// every tool's sequence. Each row names a tool, the stage of its compared
// press (0: the press that starts the shape) and what came before that press:
//   - no hover at its pixel since the last press (at stage 0: since the
//     last press of a shape made elsewhere);
//   - right after the tool's activation (stage 0);
//   - after the cancel key (stage 0);
//   - after an undo, with the last hover at the press's pixel before it;
//   - after a redo, likewise;
//   - after a setting changed (the snap radius widened), likewise.
// The row is played with the press alone and with a hover at its pixel
// before it, each on a host of its own; both must leave the same objects,
// the same meshes, and the same draw after the press and after the shape's
// last click. In the free polygon, after an undo of a corner, the row is
// also played with the same clicks without the undone one, which must make
// the same object (to the last few bits: the strip's joins are worked out
// again from the object as the undo left it).
//
// The undone step lies under the pointer: for the drag tools, the null and
// the camera/light, a whole shape made by the same clicks before (its
// corners are where the later clicks' pixels snap); for the free polygon,
// a corner clicked just before, from which the constraints would measure.

namespace table {

/// One tool with its settings.
struct Subject {
  const char* name;
  int32_t tool;
  /// Session lines after the tool's start, and again after its activation
  /// (a placement button, a reference object).
  std::string setup;
  /// The drag engine's tools: free drag, short clicks, nothing preset.
  bool dragEngine = true;
  /// Each click is an undo step of its own (the free polygon).
  bool clickUndoes = false;
  /// The clicks of one shape; 0: as many as the drag engine takes.
  int clicks = 0;
  /// Free polygon settings, written once the tool runs.
  int32_t polygonMode = 0;
  int32_t align = 0;
  bool distance = false;
  bool localAngle = false;
};

const std::vector<Subject>& Subjects() {
  static const std::vector<Subject> subjects = [] {
    std::vector<Subject> out;
    for (const Tool& t : Tools()) {
      Subject s{t.name, t.id, mvtest::DragToolSetup(t.id)};
      if (t.id == PluginId_Guide) s.name = "line guide";
      out.push_back(s);
    }
    out.push_back({"plane guide", PluginId_Guide, "set 6241 6243\n"});
    out.push_back({"null", PluginId_Null, "", false, false, 1});
    for (const mvtest::CameraLightKind& k : mvtest::CameraLightKinds())
      out.push_back({k.name, PluginId_CameraLight, k.setup, false, false, 2});
    out.push_back({"free polygon", PluginId_FreePolygon, "", false, true, 4, PolygonModePlane, WidthAlignCenter, false,
                   false});
    out.push_back({"free polygon, Distance 50", PluginId_FreePolygon, "", false, true, 4, PolygonModePlane,
                   WidthAlignCenter, true, false});
    out.push_back({"free polygon, centred outline", PluginId_FreePolygon, "", false, true, 4, PolygonModeOutline,
                   WidthAlignCenter, false, false});
    out.push_back({"free polygon, right outline, Angle 90 Local", PluginId_FreePolygon, "", false, true, 4,
                   PolygonModeOutline, WidthAlignRight, false, true});
    return out;
  }();
  return subjects;
}

/// Where the compared presses go: the box's top corner, then points off
/// the box (in the air above it at the height stages).
const std::vector<std::string> kAt{kVertex, "@110,100,60", "@110,170,60", "@40,170,0", "@40,100,-40"};
/// The camera/light's aim lies on the ground.
const std::vector<std::string> kAim{kVertex, "@-100,0,300"};
/// The free polygon's corners, and the one that is undone.
const std::vector<std::string> kCorners{kVertex, "@60,0,40", "@-80,0,120", "@-120,0,-60"};
const std::string kUndone = "@240,0,-160";

enum class Way { NoHover, Activation, Cancel, Undo, Redo, Setting };

const char* Name(Way w) {
  switch (w) {
    case Way::NoHover: return "no hover since the last press";
    case Way::Activation: return "right after activation";
    case Way::Cancel: return "after the cancel key";
    case Way::Undo: return "after an undo";
    case Way::Redo: return "after a redo";
    case Way::Setting: return "after a setting changed";
  }
  return "";
}

/// The press alone, a hover at its pixel and the press, or (after an undo)
/// the hover and the press with neither the undone step nor the undo.
enum class Variant { Alone, Hovered, WithoutUndone };

/// Whether the subject's rows share one host, reset between them. The
/// camera/light numbers what it places (Camera.1, Camera.2 ...) for as long
/// as the module is loaded, as a host keeps its tools for the whole session:
/// a reset would carry that count from row to row. Each row of it loads
/// the module afresh.
bool SharesAHost(const Subject& s) { return s.tool != PluginId_CameraLight; }

/// The subject's tool started on `run` after a reset (a host made on the
/// first call, and for each row of a subject that shares none).
HostRun* Begin(std::unique_ptr<HostRun>& run, const Subject& s) {
  if (run == nullptr || !SharesAHost(s)) {
    run.reset();  // one host at a time
    run = std::make_unique<HostRun>();
  } else {
    run->reset();
  }
  if (!run->loaded() || !run->play(kScene)) return nullptr;
  if (s.dragEngine) {
    if (!run->start({s.name, s.tool}, false)) return nullptr;
  } else if (!run->play("tool " + std::to_string(s.tool) +
                        "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n")) {
    return nullptr;
  }
  if (s.tool == PluginId_FreePolygon) {
    HSettings* fp = run->settings({s.name, s.tool});
    Cfg_SetInt(fp, PolygonMode, s.polygonMode);
    Cfg_SetInt(fp, ShapeType, ShapeTypePlane);
    Cfg_SetInt(fp, WidthAlign, s.align);
    Cfg_SetFloat(fp, StripWidth, 40);
    Cfg_SetBool(fp, DistanceEnable, s.distance);
    Cfg_SetFloat(fp, DistanceValue, 50);
    Cfg_SetBool(fp, AngleEnable, s.localAngle);
    Cfg_SetFloat(fp, AngleValue, 90);
    Cfg_SetInt(fp, AngleReference, AngleReferenceLocal);
  }
  if (!run->play(s.setup)) return nullptr;
  return run.get();
}

/// How many clicks the subject's shape takes: clicks on the ground until
/// an object is made.
std::map<std::string, int>& KnownClicks() {
  static std::map<std::string, int> known;
  return known;
}
int Clicks(std::unique_ptr<HostRun>& owner, const Subject& s) {
  if (s.clicks != 0) return s.clicks;
  std::map<std::string, int>& known = KnownClicks();
  if (auto it = known.find(s.name); it != known.end()) return it->second;
  HostRun* run = Begin(owner, s);
  if (run == nullptr) return 0;
  const size_t before = run->objects().size();
  for (size_t i = 0; i < kGround.size(); ++i) {
    if (!run->play("click " + kGround[i] + "\n")) return 0;
    if (run->objects().size() > before) return known[s.name] = static_cast<int>(i + 1);
  }
  ADD_FAILURE() << "no shape from " << kGround.size() << " clicks";
  return 0;
}

/// The clicks of the subject's shape, once Clicks(owner, s) counted them.
int Clicks(const Subject& s) {
  if (s.clicks != 0) return s.clicks;
  const auto it = KnownClicks().find(s.name);
  return it == KnownClicks().end() ? 0 : it->second;
}

const std::vector<std::string>& Points(const Subject& s) {
  if (s.tool == PluginId_CameraLight) return kAim;
  if (s.tool == PluginId_FreePolygon) return kCorners;
  return kAt;
}

std::string ClickLines(const std::vector<std::string>& points, size_t from, size_t to) {
  std::string lines;
  for (size_t i = from; i < to; ++i) lines += "click " + points[i] + "\n";
  return lines;
}

/// A shape made with the tool: at the compared presses' points (under the
/// pointer) or on the ground elsewhere; ready for the next sequence.
std::string ShapeLines(const Subject& s, bool underThePointer) {
  const size_t n = static_cast<size_t>(Clicks(s));
  const std::vector<std::string>& points = underThePointer ? Points(s) : kGround;
  std::string lines;
  if (s.clickUndoes) {
    lines = ClickLines(points, 0, n - 1) + "dclick " + points[n - 1] + "\n";
  } else {
    lines = ClickLines(points, 0, n);
  }
  // The camera/light's placement ends with its kind: the button again.
  return lines + s.setup;
}

struct Outcome {
  nlohmann::json objects;
  std::string meshes;
  std::string drawnAfterPress;
  std::string drawnAtTheEnd;
  /// The whole document at the end: its undo and redo steps, its work
  /// plane and the tool's settings too.
  nlohmann::json document;
  bool ok = false;
};

/// One run of a row on `owner`'s host after a reset (a host made on the
/// first call).
Outcome Play(std::unique_ptr<HostRun>& owner, const Subject& s, Way way, size_t stage, Variant variant,
             const std::string& plane = "") {
  Outcome out;
  HostRun* run = Begin(owner, s);
  if (run == nullptr || !run->play(plane)) return out;
  const std::vector<std::string>& points = Points(s);
  const size_t n = static_cast<size_t>(Clicks(s));
  const std::string& at = points[stage];
  const std::string before = ClickLines(points, 0, stage);
  const bool without = variant == Variant::WithoutUndone;
  std::string lines;
  switch (way) {
    case Way::NoHover:
      lines = stage == 0 ? ShapeLines(s, false) : before;
      break;
    case Way::Activation:
      lines = "hover " + kGround[4] + "\ntool " +
              std::to_string(s.tool == PluginId_Cube ? PluginId_Cone : PluginId_Cube) + "\ntool " +
              std::to_string(s.tool) + "\n" + s.setup;
      break;
    case Way::Cancel:
      lines = "click " + kGround[0] + "\nhover " + kGround[1] + "\nkey cancel\n" + s.setup;
      break;
    case Way::Undo:
      if (without) {
        lines = before;
      } else if (s.clickUndoes) {
        lines = before + "click " + kUndone + "\nhover " + at + "\nundo\n";
      } else {
        lines = ShapeLines(s, true) + before + "hover " + at + "\nundo\n";
      }
      break;
    case Way::Redo:
      if (s.clickUndoes) {
        lines = before + "click " + kUndone + "\nundo\nhover " + at + "\nredo\n";
      } else {
        lines = ShapeLines(s, true) + "undo\n" + before + "hover " + at + "\nredo\n";
      }
      break;
    case Way::Setting:
      lines = before + "hover " + at + "\nset 2033 40\n";
      break;
  }
  if (!run->play(lines)) return out;
  const std::string press = (variant == Variant::Alone ? std::string() : "hover " + at + "\n") + "press " + at + "\n";
  if (!run->play(press)) return out;
  out.drawnAfterPress = run->drawn();
  if (!run->play(ClickLines(points, stage + 1, n))) return out;
  out.objects = run->objects();
  out.meshes = run->meshes();
  out.drawnAtTheEnd = run->drawn();
  out.document = run->document();
  out.ok = true;
  return out;
}

/// Two scenes' meshes as OBJ text: the same lines, the vertices to the
/// last few bits (relative to each coordinate), or to `relative` where the
/// caller says why its two roads may part by more.
void ExpectSameMeshes(const std::string& got, const std::string& want, double relative = 1e-9) {
  std::istringstream a(got);
  std::istringstream b(want);
  std::string la;
  std::string lb;
  while (true) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreB = static_cast<bool>(std::getline(b, lb));
    ASSERT_EQ(moreA, moreB) << "as many lines\n" << got << "\n" << want;
    if (!moreA) return;
    if (la.starts_with("v ") && lb.starts_with("v ")) {
      std::istringstream va(la.substr(2));
      std::istringstream vb(lb.substr(2));
      for (int i = 0; i < 3; ++i) {
        double x = 0;
        double y = 0;
        va >> x;
        vb >> y;
        EXPECT_NEAR(x, y, relative * std::max(1.0, std::fabs(y))) << la << " | " << lb;
      }
    } else {
      EXPECT_EQ(la, lb);
    }
  }
}

void ExpectSame(const Outcome& got, const Outcome& want, const char* what) {
  EXPECT_EQ(got.objects, want.objects) << what << ":\n" << got.objects.dump(1) << "\nwith a hover:\n"
                                       << want.objects.dump(1);
  EXPECT_EQ(got.meshes, want.meshes) << what;
  EXPECT_EQ(got.drawnAfterPress, want.drawnAfterPress) << what << ": the draw after the press";
  EXPECT_EQ(got.drawnAtTheEnd, want.drawnAtTheEnd) << what << ": the draw after the last click";
}

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

class PressAtItsPixelTable : public ::testing::TestWithParam<Subject> {};

TEST_P(PressAtItsPixelTable, EveryStageMakesWhatAHoverAtItsPixelAndThatPressMake) {
  const Subject& s = GetParam();
  std::unique_ptr<HostRun> run;
  const size_t n = static_cast<size_t>(Clicks(run, s));
  ASSERT_GT(n, 0u);
  for (size_t stage = 0; stage < n; ++stage) {
    for (const Way way : {Way::NoHover, Way::Activation, Way::Cancel, Way::Undo, Way::Redo, Way::Setting}) {
      if (stage > 0 && (way == Way::Activation || way == Way::Cancel)) continue;
      // The camera/light's placement ends with its kind, which its button
      // chooses again: a press after the button is the cancel row's. And its
      // first click records an undo step, so no redo follows it.
      if (s.tool == PluginId_CameraLight && ((way == Way::NoHover && stage == 0) || (way == Way::Redo && stage > 0)))
        continue;
      SCOPED_TRACE(std::string(s.name) + ", stage " + std::to_string(stage) + ", " + Name(way));
      const Outcome alone = Play(run, s, way, stage, Variant::Alone);
      const Outcome hovered = Play(run, s, way, stage, Variant::Hovered);
      EXPECT_TRUE(alone.ok && hovered.ok);
      if (!alone.ok || !hovered.ok) continue;
      ExpectSame(alone, hovered, "the press alone");
      // The free polygon's first click makes the object, then its first
      // corner (a polygon's), two undo steps: the undo takes the corner
      // back and leaves the object, which the press then builds on. An
      // outline's first click writes nothing into the object.
      if (way == Way::Undo && s.clickUndoes && (stage > 0 || s.polygonMode == PolygonModePlane)) {
        const Outcome without = Play(run, s, way, stage, Variant::WithoutUndone);
        EXPECT_TRUE(without.ok);
        if (!without.ok) continue;
        EXPECT_EQ(without.objects, hovered.objects) << "the same clicks without the undone one:\n"
                                                    << without.objects.dump(1) << "\nafter the undo:\n"
                                                    << hovered.objects.dump(1);
        ExpectSameMeshes(without.meshes, hovered.meshes);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PressAtItsPixelTable, ::testing::ValuesIn(Subjects()),
                         [](const ::testing::TestParamInfo<Subject>& row) {
                           std::string name;
                           for (const char* c = row.param.name; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
                           return name;
                         });

// The same on other planes and views, for a tool of each family: plane
// modes XY, YZ and Surface, a linked work plane turned, mirrored and
// scaled unevenly, and the front and right views (whose press goes onto
// the plane facing them). The press comes with no hover since the last press, or after
// an undo or a redo with the last hover at its pixel.
const std::vector<Subject>& PlaneSubjects() {
  static const std::vector<Subject> subjects = [] {
    // In an order that spreads the longest over the suite's four shards,
    // each of which runs every fourth test: the free polygon's two apart,
    // the quick null and line guide beside the others.
    std::vector<Subject> out;
    for (const std::string name : {"free polygon, right outline, Angle 90 Local", "free polygon, Distance 50", "cube",
                                   "camera with target", "null", "line guide"})
      for (const Subject& s : Subjects())
        if (name == s.name) out.push_back(s);
    return out;
  }();
  return subjects;
}

struct Plane {
  const char* name;
  std::string lines;
  /// An axis view, whose press goes onto the plane facing the view.
  bool axisView = false;
};

const std::vector<Plane>& Planes() {
  static const std::vector<Plane> planes{
      {"plane mode XY", "set 2000 2003\n"},
      {"plane mode YZ", "set 2000 2004\n"},
      {"plane mode Surface", "set 2000 2005\n"},
      {"a linked plane turned, mirrored and scaled unevenly",
       "scene add polygon name Plate at 0 -300 0 points -50,0,-50 -50,0,50 50,0,50 50,0,-50 polygons 0,1,2,3\n"
       "rotate Plate 30 20 0\nscale Plate -1 1 2\nset 2006 Plate\n"},
      {"the front view", "view front size 800 600\n", true},
      {"the right view", "view right size 800 600\n", true},
  };
  return planes;
}

class PressAtItsPixelOnPlanes : public ::testing::TestWithParam<Subject> {};

TEST_P(PressAtItsPixelOnPlanes, EveryStageMakesWhatAHoverAtItsPixelAndThatPressMake) {
  const Subject& s = GetParam();
  std::unique_ptr<HostRun> run;
  const size_t n = static_cast<size_t>(Clicks(run, s));
  ASSERT_GT(n, 0u);
  for (const Plane& plane : Planes()) {
    for (size_t stage = 0; stage < n; ++stage) {
      for (const Way way : {Way::NoHover, Way::Undo, Way::Redo}) {
        if (way == Way::NoHover && stage == 0) continue;
        if (s.tool == PluginId_CameraLight && way == Way::Redo && stage > 0) continue;
        SCOPED_TRACE(std::string(s.name) + ", " + plane.name + ", stage " + std::to_string(stage) + ", " + Name(way));
        const Outcome alone = Play(run, s, way, stage, Variant::Alone, plane.lines);
        const Outcome hovered = Play(run, s, way, stage, Variant::Hovered, plane.lines);
        EXPECT_TRUE(alone.ok && hovered.ok);
        if (!alone.ok || !hovered.ok) continue;
        ExpectSame(alone, hovered, "the press alone");
        if (way == Way::Undo && s.clickUndoes && (stage > 0 || s.polygonMode == PolygonModePlane)) {
          const Outcome without = Play(run, s, way, stage, Variant::WithoutUndone, plane.lines);
          EXPECT_TRUE(without.ok);
          if (!without.ok) continue;
          EXPECT_EQ(without.objects, hovered.objects) << "the same clicks without the undone one";
          // On a turned, mirrored, unevenly scaled plane the free polygon's
          // later corners through a first click snapped above the plane lie
          // on the plane through that click, whose world point after an undo
          // is read back through the object's matrix, a rounding away from
          // the click's own; the outline's single-precision heading (Angle
          // 90 Local) carries that rounding to some 1e-8 of the coordinates.
          ExpectSameMeshes(without.meshes, hovered.meshes, 1e-7);
        }
      }
    }
  }
}

// The tables play a subject's rows on one host, reset between them. A row
// played after other rows and the reset leaves what it leaves on a host of
// its own: the same objects, meshes, draws (after the press and at the
// end), undo and redo steps, work plane and tool settings. For every
// subject that shares a host: after its shape counted by clicks and its
// undo row at its last stage (which leaves an undo step, a shape and the
// hover before it behind), the row after a setting changed at its first
// stage, whose press alone is the first event of a sequence.
TEST(PressAtItsPixelHostReset, ARowAfterAResetLeavesWhatItLeavesOnAFreshHost) {
  for (const Subject& s : Subjects()) {
    if (!SharesAHost(s)) continue;
    SCOPED_TRACE(s.name);
    // One host runs at a time: each is let go before the next is made.
    Outcome afterReset;
    {
      std::unique_ptr<HostRun> reused;
      const size_t n = static_cast<size_t>(Clicks(reused, s));
      EXPECT_GT(n, 0u);
      if (n == 0) continue;
      EXPECT_TRUE(Play(reused, s, Way::Undo, n - 1, Variant::Hovered).ok);
      afterReset = Play(reused, s, Way::Setting, 0, Variant::Alone);
    }
    std::unique_ptr<HostRun> fresh;
    const Outcome onAFreshHost = Play(fresh, s, Way::Setting, 0, Variant::Alone);
    EXPECT_TRUE(afterReset.ok && onAFreshHost.ok);
    if (!afterReset.ok || !onAFreshHost.ok) continue;
    ExpectSame(afterReset, onAFreshHost, "after a reset");
    EXPECT_EQ(afterReset.document, onAFreshHost.document) << "after a reset:\n"
                                                          << afterReset.document.dump(1) << "\non a fresh host:\n"
                                                          << onAFreshHost.document.dump(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PressAtItsPixelOnPlanes, ::testing::ValuesIn(PlaneSubjects()),
                         [](const ::testing::TestParamInfo<Subject>& row) {
                           std::string name;
                           for (const char* c = row.param.name; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
                           return name;
                         });

}  // namespace table

}  // namespace
