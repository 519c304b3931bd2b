// Work planes far from the unit's size: a polygon object linked as the tool's
// work-plane object (2006) whose axes are 1e-300, 1e-160, 1e154, 1e155,
// 1e200 or 1e300 long, upright and turned about two axes. Every tool that
// takes its plane from that object is played on it in each mode it has
// (free, long free and centre drags, presets, picked heights, a height typed
// into the popup), with its clicks on the plane where the view shows it.
// Squares of such lengths leave the range of doubles (past 1.34e154, below
// 1.5e-154), so a length, a normal or an inverse taken the plain way is
// infinite, zero or not a number. Whatever a row makes, every number the
// document then holds (matrices, parameters, points, the tools' settings)
// and every point of the meshes the objects stand for is finite; a row that
// makes nothing leaves the tool at its first click. On the planes whose
// frames stay within the range of doubles (1e-160 to 1e200) every row makes
// its object, and it stands where the same row puts it on the same plane
// with axes of 1. Beside the table: the cone of three clicks replayed by the
// runner, whose scene.obj is written from the meshes.
//
// The same rows again on far planes: turned, scaled (2, 0.5, ±1e100) and
// moved to ±1e300 along x, clicked at fixed pixels. Where the cursor meets
// such a plane the points are some 1e299 from the origin, every number a
// drag measures is finite, and yet a frame stretched along an axis of 1e100
// may carry the shape's mesh past the largest double. There a row makes
// its object with every world point finite, or makes nothing: no object,
// no undo step, the tool back at its first click.
//
// The fitting tool takes no work plane (it fits around the selection) and
// is not in the table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core.h"
#include "core/mvids.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"
#include "../../runner/session.h"

namespace {

using mvtest::BoolSetting;
using mvtest::IntSetting;
using mvtest::RealSetting;
using mvtest::ToolSetting;

// ===== The document's numbers ===============================================

bool Finite(const HVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const HMat& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }
bool Finite(const host::Value& v) {
  if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (const HVec3* p = std::get_if<HVec3>(&v)) return Finite(*p);
  if (const host::ContainerPtr* c = std::get_if<host::ContainerPtr>(&v)) {
    if (*c)
      for (const auto& [key, inner] : (*c)->entries)
        if (!Finite(inner)) return false;
  }
  return true;
}

/// The first number of the active document that is not finite ("" for
/// none): an object's matrix, parameters or points, the work-plane object,
/// a tool's settings.
std::string NonFiniteValue() {
  host::DocBody* d = host::sessionDocument();
  if (d == nullptr) return "";
  std::string bad;
  const auto check = [&](host::NodeBody* n) {
    if (!bad.empty()) return;
    const std::string who = "'" + n->name + "' (type " + std::to_string(n->type) + ")";
    if (!Finite(n->local)) bad = who + ": matrix";
    for (const auto& [key, v] : n->params.c().entries)
      if (bad.empty() && !Finite(v)) bad = who + ": parameter " + std::to_string(key);
    for (const HVec3& p : n->points)
      if (bad.empty() && !Finite(p)) bad = who + ": a point";
  };
  host::forEachNode(d, check);
  if (d->workPlane) check(d->workPlane);
  for (const auto& [tool, settings] : d->toolSettings) {
    if (!bad.empty() || !settings) break;
    for (const auto& [key, v] : settings->c().entries)
      if (!Finite(v)) {
        bad = "the settings of tool " + std::to_string(tool) + ": " + std::to_string(key);
        break;
      }
  }
  return bad;
}

/// A vertex line of the meshes' OBJ text that holds something other than a
/// number: "nan", "-nan", "inf" ("" for none).
std::string NonFiniteMeshPoint(const std::string& obj) {
  size_t at = 0;
  while (at < obj.size()) {
    const size_t end = obj.find('\n', at);
    const std::string line = obj.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("v ", 0) == 0 && (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos))
      return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

// ===== Planes ===============================================================

/// The lengths of the work-plane object's axes the table runs on.
const double kMagnitudes[] = {1e-300, 1e-160, 1e154, 1e155, 1e200, 1e300};

/// A frame turned about x by 0.5 and about y by 0.7, its axes of length 1.
HMat Turned() {
  const double a = 0.5, b = 0.7;
  return {{0, 0, 0},
          {std::cos(b), 0, -std::sin(b)},
          {std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b)},
          {std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b)}};
}
HMat Upright() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}
HVec3 Times(const HVec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

// ===== Rows =================================================================

/// How a row's clicks are given.
enum class Input {
  Click,
  /// At the height stage the popup opens and takes a typed height; "Set"
  /// makes the shape.
  TypedThenSet,
};

struct Row {
  std::string name;
  int32_t tool;
  /// Written into the tool's settings after its factory values.
  std::vector<ToolSetting> settings;
  /// In the plane's directions at unit length, from the plane's origin: x,
  /// height, z. The row plays them until one makes something.
  std::vector<HVec3> clicks;
  Input input = Input::Click;
  /// Panel commands pressed before the clicks (the camera/light's kind).
  std::vector<int32_t> commands = {};
  /// A text setting the tool needs (the relief's image).
  std::pair<int32_t, std::string> text = {0, ""};
  bool reference = false;
  /// The last click is a double click (the free polygon closes its shape).
  bool closesWithDoubleClick = false;
  /// A size is given in the plane's units (a preset, a typed height), not
  /// dragged in the world.
  bool inPlaneUnits = false;
  /// On axes at least this long a size passes the largest double: the
  /// row makes nothing.
  double refusedFrom = INFINITY;
  /// The largest size of the row's shape, in the plane's units.
  double largestSize = 1000;
  /// The height typed into the popup, in the plane's units.
  double typedHeight = 95;
};

constexpr int32_t kDragModeId = 2007, kClickModeId = 2049, kPresetId = 2017;
constexpr int32_t kFree = DragModeFree, kCentre = DragModeCenter, kShort = ClickModeShort, kLong = ClickModeLong;
/// Places compared in the world: the objects are some hundred units wide.
/// A long drag's edge along the plane's x axis turns the frame by the
/// host's single-precision pi/2, or by the exact angle when the turned
/// plane's rounding tilts the edge by 1e-16: 4e-8 of a turn, 1e-5 at the
/// far corner.
constexpr double kTol = 1e-4;
/// The rounding, across a turned plane, of a lift along its normal, per
/// unit of the lift in the world.
constexpr double kLiftRounding = 1e-15;
constexpr int32_t kInstanceReferenceLink = 3001;
constexpr int32_t kRefreshMessage = 19;
constexpr int32_t kCameraLightPlaceCamera = 2603;
constexpr int32_t kFreePolygonMode = 3102, kFreePolygonPlane = 3103, kFreePolygonShape = 3127,
                  kFreePolygonFlat = 3129;

const std::vector<HVec3> kFreeClicks = {{-80, 0, -40}, {120, 0, 60}, {120, 70, 60}};
const std::vector<HVec3> kLongClicks = {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
const std::vector<HVec3> kCentreClicks = {{20, 0, 10}, {110, 0, 10}, {140, 60, 30}};
const std::vector<HVec3> kPresetClicks = {{40, 0, -30}};
const std::vector<HVec3> kPickHeightClicks = {{40, 0, -30}, {40, 80, -30}};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  enum Has : unsigned {
    kPickHeight = 1,
    kTyped = 2,
    kLongDrag = 4,
    /// The centre drag's height is at least a minimum in the plane's units.
    kCentreMinimum = 8
  };
  const struct {
    const char* name;
    int32_t tool;
    std::vector<ToolSetting> settings;
    int32_t pickHeightFlag;
    unsigned has;
  } tools[] = {
      {"cube", PluginId_Cube, {}, CubePickHeightFlag, kPickHeight | kTyped | kLongDrag},
      {"cone", PluginId_Cone, {}, 3141, kPickHeight | kTyped | kLongDrag},
      {"cylinder", PluginId_Cylinder, {}, 3140, kPickHeight | kTyped | kLongDrag},
      {"sphere", PluginId_Sphere, {}, 0, kTyped | kLongDrag},
      {"torus", PluginId_Torus, {}, 0, kTyped | kLongDrag},
      {"tube", PluginId_Tube, {}, 3241, kPickHeight | kTyped | kLongDrag},
      {"capsule", PluginId_Capsule, {}, 3130, kPickHeight | kTyped | kLongDrag},
      {"oil tank", PluginId_OilTank, {}, 3171, kPickHeight | kTyped | kLongDrag | kCentreMinimum},
      {"pyramid", PluginId_Pyramid, {}, 3199, kPickHeight | kTyped | kLongDrag},
      {"platonic", PluginId_Platonic, {}, 0, kTyped | kLongDrag},
      {"plane", PluginId_Plane, {}, 0, kLongDrag},
      {"single polygon", PluginId_SinglePolygon, {}, 0, kLongDrag},
      {"disc", PluginId_Disc, {}, 0, kLongDrag},
      {"relief", PluginId_Relief, {}, 0, kLongDrag},
      {"figure", PluginId_Figure, {}, 0, kLongDrag},
      {"plane guide", PluginId_Guide, {IntSetting(GuideKind, GuideKindPlane)}, 0, kLongDrag},
      {"instance", PluginId_Instance, {}, 0, kLongDrag},
  };
  const std::string image = std::string(MV_SOURCE_DIR) + "/examples/hills.png";
  for (const auto& t : tools) {
    const auto add = [&](const char* mode, std::vector<ToolSetting> settings, const std::vector<HVec3>& clicks,
                         Input input = Input::Click) {
      Row row{std::string(t.name) + ", " + mode, t.tool, t.settings, clicks, input};
      row.inPlaneUnits = input == Input::TypedThenSet || &clicks == &kPresetClicks || &clicks == &kPickHeightClicks;
      row.settings.insert(row.settings.end(), settings.begin(), settings.end());
      if (t.tool == PluginId_Relief) row.text = {ReliefImageFile, image};
      row.reference = t.tool == PluginId_Instance;
      rows.push_back(row);
    };
    const auto modes = [](int32_t drag, int32_t click, bool preset) {
      return std::vector<ToolSetting>{IntSetting(kDragModeId, drag), IntSetting(kClickModeId, click),
                                      BoolSetting(kPresetId, preset)};
    };
    add("free drag", modes(kFree, kShort, false), kFreeClicks);
    if ((t.has & kLongDrag) != 0) add("long free drag", modes(kFree, kLong, false), kLongClicks);
    add("centre drag", modes(kCentre, kShort, false), kCentreClicks);
    if ((t.has & kCentreMinimum) != 0) rows.back().inPlaneUnits = true;
    add("preset", modes(kCentre, kShort, true), kPresetClicks);
    if ((t.has & kPickHeight) != 0) {
      std::vector<ToolSetting> s = modes(kCentre, kShort, true);
      s.push_back(BoolSetting(t.pickHeightFlag, true));
      add("preset with a picked height", s, kPickHeightClicks);
    }
    if ((t.has & kTyped) != 0) {
      add("free drag, typed height", modes(kFree, kShort, false), kFreeClicks, Input::TypedThenSet);
      add("centre drag, typed height", modes(kCentre, kShort, false), kCentreClicks, Input::TypedThenSet);
    }
  }
  // A preset ten billion of the plane's units wide: on axes of 1e300 its
  // frame passes the largest double, and the click must make nothing.
  Row hugePreset{"cube, preset 1e10 wide",
                 PluginId_Cube,
                 {IntSetting(kDragModeId, kCentre), IntSetting(kClickModeId, kShort), BoolSetting(kPresetId, true),
                  RealSetting(3101, 1e10), RealSetting(3102, 1e10), RealSetting(3103, 1e10)},
                 kPresetClicks};
  hugePreset.inPlaneUnits = true;
  hugePreset.refusedFrom = 1e300;
  hugePreset.largestSize = 1e10;
  rows.push_back(hugePreset);
  // A typed height of 1e100 of the plane's units: on axes of 1e300 it
  // stands past the largest double, and the popup takes it as no number
  // (the shape keeps the height it had), so "Set" makes that shape.
  Row hugeTyped{"cone, free drag, a height of 1e100 typed",
                PluginId_Cone,
                {IntSetting(kDragModeId, kFree), IntSetting(kClickModeId, kShort), BoolSetting(kPresetId, false)},
                kFreeClicks,
                Input::TypedThenSet};
  hugeTyped.typedHeight = 1e100;
  hugeTyped.inPlaneUnits = true;
  hugeTyped.largestSize = 1e100;
  rows.push_back(hugeTyped);
  // The line guide: its position, then its direction.
  rows.push_back({"line guide", PluginId_Guide, {IntSetting(GuideKind, GuideKindLine)}, {{-80, 0, -40}, {120, 0, 60}}});
  // The tools with their own interaction that take the work plane.
  rows.push_back({"null", PluginId_Null, {}, kPresetClicks});
  rows.push_back({"camera", PluginId_CameraLight, {}, {{-80, 0, -40}, {120, 0, 60}}, Input::Click,
                  {kCameraLightPlaceCamera}});
  Row polygon{"free polygon, a flat square",
              PluginId_FreePolygon,
              {IntSetting(kFreePolygonMode, kFreePolygonPlane), IntSetting(kFreePolygonShape, kFreePolygonFlat),
               BoolSetting(ToolSnapWorkplane, false)},
              {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {-80, 0, 60}}};
  polygon.closesWithDoubleClick = true;
  rows.push_back(polygon);
  return rows;
}

// ===== Fixture ==============================================================

class HugeAndTinyPlanes : public mvtest::SolidToolRoad, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    // The view of the runner's sessions; nothing to snap to, so the clicks
    // land on the plane where they point.
    host::views::setSize(view_, 800, 600);
    HMat camera;
    ASSERT_TRUE(host::views::lookAt({0, 600, -1200}, {0, 0, 0}, camera));
    host::views::setCamera(view_, camera);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    reference_ = addBox("Reference", {0, 0, 0}, {100, 60, 40}, {{600, -500, 600}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    for (const Row& row : Rows()) {
      auto [at, fresh] = factory_.try_emplace(row.tool);
      if (fresh) {
        at->second = std::make_unique<hostapi::Settings>();
        Cfg_Assign(at->second->get(), host_.toolSettings(row.tool));
      }
    }
  }

  HNode* addBox(const char* name, HVec3 lo, HVec3 hi, const HMat& at) {
    return mvtest::AddPolygonBox(doc_, name, lo, hi, at);
  }

  /// Every object of the document, depth first.
  std::vector<HNode*> everything() { return mvtest::ObjectsDepthFirst(doc_); }
  /// The objects the row made: all but the base and the reference.
  std::vector<HNode*> made() {
    std::vector<HNode*> out;
    for (HNode* n : everything())
      if (n != base_ && n != reference_) out.push_back(n);
    return out;
  }
  void removeMade() {
    for (HNode* n : made()) {
      if (Node_Parent(n) != nullptr && Node_Parent(n) != base_ && Node_Parent(n) != reference_) continue;
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  /// The work-plane object: a box 10 wide centred on (0, -500, 0), its axes
  /// `turn`'s at length s.
  void placeBase(const HMat& turn, double s) {
    if (base_ != nullptr) {
      Node_Remove(base_);
      Node_FreeAndClear(&base_);
    }
    unit_ = turn;
    unit_.off = {0, -500, 0};
    const HMat at{unit_.off, Times(turn.v1, s), Times(turn.v2, s), Times(turn.v3, s)};
    base_ = addBox("Base", {-5, -5, -5}, {5, 5, 5}, at);
  }

  /// The work-plane object at the world matrix `at` as it is (the base's
  /// unit frame is then of no use: the far table clicks at pixels).
  void placeBaseAt(const HMat& at) {
    if (base_ != nullptr) {
      Node_Remove(base_);
      Node_FreeAndClear(&base_);
    }
    unit_ = Upright();
    base_ = addBox("Base", {-5, -5, -5}, {5, 5, 5}, at);
  }

  /// The row's tool selected from its factory settings with the row's
  /// values, linked to the base as its work plane.
  void start(const Row& row) {
    Cfg_Assign(host_.toolSettings(row.tool), factory_.at(row.tool)->get());
    tool_ = row.tool;
    ASSERT_TRUE(host_.selectTool(row.tool));
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    apply(row.settings);
    Cfg_SetLink(settings(), ToolPlaneObject, base_);
    if (row.reference) {
      ASSERT_TRUE(panel_.setLink(kInstanceReferenceLink, reference_)) << panel_.lastRefusal();
    }
    if (row.text.first != 0) Cfg_SetText(settings(), row.text.first, hostapi::Text(row.text.second.c_str()).get());
    // The refresh a panel change sends: the null takes its tool plane from
    // the linked object only then.
    panel_.message(kRefreshMessage);
    for (const int32_t command : row.commands) ASSERT_TRUE(panel_.command(command)) << panel_.lastRefusal();
    // Linking the instance's reference measures it, an undo step of its
    // own: the clicks' steps are counted from here.
    undoAtStart_ = host::SceneQuery(host_).undoDepth();
  }

  /// Where a row's click (in the plane's directions) is pressed: by
  /// default the view's pixel of that point in the base's unit frame.
  using Pixels = std::function<HVec3(const HVec3&)>;
  Pixels onBase() {
    return [this](const HVec3& c) { return screen(Apply(unit_, c)); };
  }

  /// Plays the row's clicks until one makes something, or until a click
  /// after the first puts a drag tool back at its first click (the shape
  /// was refused: a further click would begin another); each click is
  /// hovered and drawn first, as a user sees it.
  void play(const Row& row) { play(row, onBase()); }
  void play(const Row& row, const Pixels& pixel) {
    start(row);
    for (size_t i = 0; i < row.clicks.size(); ++i) {
      const HVec3 at = pixel(row.clicks[i]);
      const bool last = i + 1 == row.clicks.size();
      if (row.input == Input::TypedThenSet && last) {
        events_.qualifiers(QualifierHeightDialog);
        events_.hover(at.x, at.y);
        const bool shown = dialogs_.shown(row.tool).has_value();
        if (shown) {
          events_.redraw();
          EXPECT_TRUE(dialogs_.set(HeightValueField, row.typedHeight));
          events_.redraw();
          EXPECT_TRUE(dialogs_.press(HeightSetButton));
        }
        events_.qualifiers(0);
        if (shown) return;
        // A plane whose earlier clicks were refused has no height stage.
        if (made().empty() && clickState(row.tool) == 0) return;
        ADD_FAILURE() << "the height popup did not open";
      }
      events_.hover(at.x, at.y);
      events_.redraw();
      if (last && row.closesWithDoubleClick) {
        events_.doubleClick(at.x, at.y);
      } else {
        events_.hover(at.x, at.y);
        events_.press(at.x, at.y);
      }
      events_.redraw();
      if (!made().empty()) return;
      if (i > 0 && clickState(row.tool) == 0) return;
    }
  }

  /// What the row left: the tool's click state where the tool runs on the
  /// drag engine (-1 for the others).
  int32_t clickState(int32_t tool) {
    switch (tool) {
      case PluginId_Null:
      case PluginId_CameraLight:
      case PluginId_FreePolygon:
        return -1;
      default:
        return mvtest::StateOf(mvtest::DragTool(host_, tool)).ClickState;
    }
  }

  /// The origins of the top-level objects made, in the base's frame at
  /// unit length, in document order.
  std::vector<HVec3> madeOrigins() {
    std::vector<HVec3> out;
    for (HNode* n : made())
      if (Node_Parent(n) == nullptr) out.push_back(InUnitFrame(Obj_GetGlobalMatrix(n).off));
    return out;
  }
  /// The row's tool put away, what it made taken out, its settings back at
  /// their factory values.
  void finish(const Row& row) {
    host_.deselectTool();
    removeMade();
    Cfg_Assign(host_.toolSettings(row.tool), factory_.at(row.tool)->get());
  }

  /// p in the base's frame at unit length: along the plane (x, z) and off
  /// it (y). The unit frame is a rotation.
  HVec3 InUnitFrame(const HVec3& p) const {
    const HVec3 d{p.x - unit_.off.x, p.y - unit_.off.y, p.z - unit_.off.z};
    const auto dot = [](const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    return {dot(d, unit_.v1), dot(d, unit_.v2), dot(d, unit_.v3)};
  }

  host::Panel panel_{host_};
  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory_;
  HNode* base_ = nullptr;
  HNode* reference_ = nullptr;
  /// The base's frame with its axes at unit length: where the clicks go.
  HMat unit_{};
  /// The document's undo steps when the row's tool was ready for its clicks.
  size_t undoAtStart_ = 0;
};

// ===== Tests ================================================================

TEST_P(HugeAndTinyPlanes, EveryValueWrittenIsFiniteOrTheClickMakesNothing) {
  const double magnitude = GetParam();
  // Frames whose every product stays within the range of doubles: there
  // each row must make its object, so that refusing everything cannot pass.
  const bool mustMake = magnitude >= 1e-160 && magnitude <= 1e200;
  char axes[32];
  std::snprintf(axes, sizeof axes, "%g", magnitude);
  host::SceneQuery scene(host_);
  for (const auto& [frameName, frame] : {std::pair{"upright", Upright()}, std::pair{"turned", Turned()}}) {
    // Where each row's objects stand on the same plane with axes of 1.
    std::vector<std::vector<HVec3>> ordinary;
    placeBase(frame, 1.0);
    for (const Row& row : Rows()) {
      play(row);
      ordinary.push_back(madeOrigins());
      finish(row);
    }
    placeBase(frame, magnitude);
    const std::vector<Row> rows = Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
      const Row& row = rows[r];
      SCOPED_TRACE(row.name + " on the " + frameName + " plane with axes of " + axes);
      play(row);
      const bool madeSomething = !made().empty();
      const std::string bad = NonFiniteValue();
      EXPECT_EQ(bad, "") << "a value that is not finite";
      EXPECT_EQ(NonFiniteMeshPoint(scene.sceneObj()), "") << "a mesh point that is not finite";
      if (!madeSomething) {
        const int32_t state = clickState(row.tool);
        if (state >= 0) {
          EXPECT_EQ(state, 0) << "a click that makes nothing resets the tool";
        }
      }
      if (magnitude >= row.refusedFrom) {
        EXPECT_FALSE(madeSomething) << "a frame past the largest double makes nothing";
      } else if (mustMake) {
        EXPECT_TRUE(madeSomething) << "the row makes its object";
      }
      // The plane's inverse taken the plain way is zero or not a number
      // past axes of 1e103 and below 1e-103: an object made then stands at
      // the world's origin instead of under the clicks. Across the plane
      // it stands where it stands on the ordinary plane (the clicks are the
      // same world points); a drag's object, measured in the plane's units
      // and built back in them, also at the same height. A size in the
      // plane's units (a preset, a typed height) lifts the object by a
      // multiple of the axes' length, whose rounding in a turned frame
      // moves it across by 1e-16 of that.
      const std::vector<HVec3> origins = madeOrigins();
      if (madeSomething && origins.size() == ordinary[r].size()) {
        // Either lift, this plane's or the ordinary one's.
        const double lift = row.largestSize * std::max(magnitude, 1.0);
        const double across = kTol + (row.inPlaneUnits ? kLiftRounding * lift : 0.0);
        for (size_t i = 0; i < origins.size(); ++i) {
          EXPECT_NEAR(origins[i].x, ordinary[r][i].x, across) << "where it was clicked, across the plane";
          EXPECT_NEAR(origins[i].z, ordinary[r][i].z, across) << "where it was clicked, across the plane";
          if (!row.inPlaneUnits) {
            EXPECT_NEAR(origins[i].y, ordinary[r][i].y, kTol) << "at the dragged height";
          }
        }
      } else if (madeSomething) {
        ADD_FAILURE() << "made " << origins.size() << " objects, on the ordinary plane " << ordinary[r].size();
      }
      if (std::getenv("MV_PLANES_TABLE") != nullptr)
        std::printf("ROW %s | %s | %g | %s%s\n", row.name.c_str(), frameName, magnitude,
                    madeSomething ? "made" : "nothing", bad.empty() ? "" : (" BAD " + bad).c_str());
      finish(row);
    }
  }
}

/// A far plane: turned by heading 30, pitch 45 and bank 15 degrees (the
/// host's angles), its axes scaled by (2, 0.5, zScale), moved to x = offset.
HMat FarPlane(double zScale, double offset) {
  constexpr double kDegree = std::numbers::pi / 180;
  constexpr int32_t kHostRotationOrder = 6;
  HMat m = Math_AnglesToMatrix({30 * kDegree, 45 * kDegree, 15 * kDegree}, kHostRotationOrder);
  m.v1 = Times(m.v1, 2);
  m.v2 = Times(m.v2, 0.5);
  m.v3 = Times(m.v3, zScale);
  m.off = {offset, 0, 0};
  return m;
}

/// A row's click (x, height, z in the plane's directions) as a pixel of
/// the 800 x 600 view: across from its middle, a height further up.
HVec3 FarPixel(const HVec3& c) { return {400 + c.x, 300 - c.z - c.y, 0}; }

TEST_F(HugeAndTinyPlanes, OnAFarStretchedPlaneEveryWorldPointIsFiniteOrTheClickMakesNothing) {
  host::SceneQuery scene(host_);
  int madeRows = 0, rowsPlayed = 0;
  for (const double zScale : {1e100, -1e100}) {
    for (const double offset : {1e300, -1e300}) {
      char plane[64];
      std::snprintf(plane, sizeof plane, "axes (2, 0.5, %g) at x = %g", zScale, offset);
      placeBaseAt(FarPlane(zScale, offset));
      for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name + " on the turned plane with " + plane);
        play(row, FarPixel);
        const bool madeSomething = !made().empty();
        ++rowsPlayed;
        if (madeSomething) ++madeRows;
        EXPECT_EQ(NonFiniteValue(), "") << "a value that is not finite";
        EXPECT_EQ(NonFiniteMeshPoint(scene.sceneObj()), "") << "a world point of a mesh that is not finite";
        if (!madeSomething) {
          EXPECT_EQ(scene.undoDepth(), undoAtStart_) << "a click that makes nothing records no undo step";
          const int32_t state = clickState(row.tool);
          if (state >= 0) {
            EXPECT_EQ(state, 0) << "a click that makes nothing resets the tool";
          }
        }
        if (std::getenv("MV_PLANES_TABLE") != nullptr)
          std::printf("FAR %s | %s | %s %d\n", row.name.c_str(), plane, madeSomething ? "made" : "nothing",
                      clickState(row.tool));
        finish(row);
      }
    }
  }
  // The null, the camera and the line guide stand at a clicked point
  // without a mesh: these planes do not refuse everything.
  EXPECT_GT(madeRows, 0);
  EXPECT_LT(madeRows, rowsPlayed);
}

// ===== Through the runner ===================================================

/// The cone of three clicks on a polygon object 10 wide, scaled by `scale`
/// and used as the work plane, as a session of the runner.
std::string ConeSession(const std::string& scale) {
  return "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
         "scene add polygon name Base at 0 0 0 size 10 10 10\n"
         "scale Base " + scale + " " + scale + " " + scale + "\n"
         "move Base 0 -500 0\n"
         "tool MVcone\n"
         "set 2021 false\n"
         "set 2006 Base\n"
         "hover @0,0,0\n"
         "click @0,0,0\n"
         "click @100,0,100\n"
         "hover @100,50,100\n"
         "click @100,50,100\n";
}

TEST(HugeAndTinyPlanesRunner, TheConeOnAScaledWorkPlaneIsTheOneMadeOnAnOrdinaryOne) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "mvplanes-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // What each run printed and wrote as meshes; the first, on axes of 1,
  // is what every other must give.
  std::string ordinaryPrinted;
  for (const std::string scale : {"1", "1e-300", "1e-160", "1e154", "1e155", "1e200", "1e300"}) {
    SCOPED_TRACE("axes of " + scale);
    const fs::path dir = root / scale;
    fs::create_directories(dir);
    std::ofstream(dir / "cone.session") << ConeSession(scale);
    std::ostringstream printed, errors;
    const int code = mvrun::runSessionFile((dir / "cone.session").string(), (dir / "out").string(),
                                           host::builtModulePath(), (dir / "prefs").string(), printed, errors);
    EXPECT_EQ(code, 0) << errors.str();
    std::ifstream objFile(dir / "out" / "scene.obj");
    const std::string obj((std::istreambuf_iterator<char>(objFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(obj.find("v "), std::string::npos) << "the meshes are written";
    EXPECT_EQ(NonFiniteMeshPoint(obj), "") << "scene.obj holds a point that is not a number";
    // "created Base ...", then the cone with its place.
    const std::string cone = printed.str().substr(printed.str().find('\n') + 1);
    EXPECT_EQ(cone.rfind("created Cone#", 0), 0u) << printed.str();
    if (ordinaryPrinted.empty()) {
      ordinaryPrinted = cone;
    } else {
      EXPECT_EQ(cone, ordinaryPrinted) << "the same cone in the same place";
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

std::string MagnitudeName(const ::testing::TestParamInfo<double>& info) {
  std::string s = std::to_string(static_cast<int>(std::lround(std::log10(info.param))));
  return "axes_1e" + (s[0] == '-' ? "minus" + s.substr(1) : s);
}

INSTANTIATE_TEST_SUITE_P(Magnitudes, HugeAndTinyPlanes, ::testing::ValuesIn(kMagnitudes), MagnitudeName);

}  // namespace
