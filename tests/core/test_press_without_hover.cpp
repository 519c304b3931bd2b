// A press with no hover since the last press starts the sequence exactly as
// a hover at the press's own pixel followed by that press would: the same
// snap (the host's snap first, the work plane only when nothing is hit, in
// plane mode Surface the face under the pointer), the same plane. A user
// gives such a press with a double click on a shape's last click, with a
// click after the cancel key, and with a double click on a face in the
// work-plane pick; a script or a touch screen presses without moving.
//
// One table: every tool on the drag engine x the ways such a press comes
// (after a double click that ends a shape with a vertex, an edge or a face
// under the pointer, in plane mode Surface too; the pick by a double click
// on a face; the cancel key in a sequence; after a shape and the draws
// after it; right after the tool's activation; after an undo; after a
// restart by a switched drag mode). Each row is played twice end to end
// through runner sessions in the stand-in host, on a host of its own: once
// with the press alone and once with a hover at its pixel before it, then
// the same clicks after it. Both runs must leave the same objects (types,
// parameters, matrices), and the hovered run must have made one after the
// press. The pointer lies on a box whose top corner is (250, 100, 250),
// where a press that took the ground behind the box starts elsewhere.
//
// Beside the table: the cube of the example in which it was first seen,
// with the start point itself checked, and what a double click means in
// the work-plane pick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/settings_support.h"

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
  };
  return cases;
}

/// One host with the module loaded, driven by session lines.
class HostRun {
 public:
  HostRun() : h_(mvtest::OptionsFor(prefs_)) {
    loaded_ = h_.load(host::builtModulePath());
    if (loaded_) scope_.emplace(h_.table());
  }
  ~HostRun() {
    if (!loaded_) return;
    h_.deselectTool();
    scope_.reset();
    mvtest::ExpectCleanUnload(h_);
  }
  bool loaded() const { return loaded_; }

  /// Plays the lines; false (with a failure naming the line) when one was
  /// refused.
  bool play(const std::string& lines) {
    const mvrun::ParseResult parsed = mvrun::parseSession(lines);
    if (parsed.error) {
      ADD_FAILURE() << *parsed.error << "\n" << lines;
      return false;
    }
    std::ostringstream printed;
    if (const std::optional<std::string> error = mvrun::runSession(h_, parsed.commands, {}, printed)) {
      ADD_FAILURE() << *error << "\n" << lines;
      return false;
    }
    return true;
  }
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
    if (tool.id == PluginId_Instance) lines += "set 3001 Ref\n";
    if (tool.id == PluginId_Relief) lines += std::string("set 3231 ") + MV_SOURCE_DIR + "/examples/hills.png\n";
    return play(lines);
  }
  HSettings* settings(const Tool& tool) { return h_.toolSettings(tool.id); }
  ClickStage stage(const Tool& tool) { return mvtest::StateOf(mvtest::DragTool(h_, tool.id)).ClickState; }
  const ToolInteractionState& state(const Tool& tool) { return mvtest::StateOf(mvtest::DragTool(h_, tool.id)); }
  /// The document's objects (types, parameters, world matrices), as
  /// scene.json writes them.
  nlohmann::json objects() { return nlohmann::json::parse(host::SceneQuery(h_).sceneJson())["objects"]; }
  /// The document's work-plane object, which the tools set to their plane.
  HMat workPlane() { return host::SceneQuery(h_).globalMatrix(h_.workPlane()); }

 private:
  mvtest::TempPrefs prefs_;
  host::Host h_;
  bool loaded_ = false;
  std::optional<mvtest::TableScope> scope_;
};

/// Clicks on the ground until the tool makes its shape: how many its
/// sequence takes from these settings.
int ClicksOfAShape(const Tool& tool) {
  static std::map<int32_t, int> known;
  if (auto it = known.find(tool.id); it != known.end()) return it->second;
  HostRun run;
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

/// One run of a row: the way up to the compared press, the press (after a
/// hover at its pixel when `hovered`), the clicks after it. Answers the
/// objects, and how many there were before the press.
struct Played {
  nlohmann::json objects;
  size_t beforePress = 0;
  bool ok = false;
};

Played Play(const Tool& tool, const Case& c, bool hovered) {
  Played out;
  const int clicks = ClicksOfAShape(tool);
  if (clicks == 0) return out;
  HostRun run;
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
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(tool.name) + ": " + c.name);
    const Played bare = Play(tool, c, false);
    const Played hovered = Play(tool, c, true);
    ASSERT_TRUE(bare.ok && hovered.ok);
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
// placement button. Before, the plane was the face the pointer lay on
// before.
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
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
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
  }
}

}  // namespace
