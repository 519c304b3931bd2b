// The last guards that keep a number that is not finite out of the
// document, each met by the clicks that reach it:
//
//  guard                                   | reached by
//  ----------------------------------------+----------------------------------------------
//  the null's plane and point              | a linked plane whose world matrix the host
//  the camera/light's frame at creation    |   answers past the range of doubles (the
//  the free polygon's first-click plane    |   product of finite frames, 1e200 under 1e200)
//  the camera/light's aim                  | a plane with axes of 1e-300, the aim hovered
//                                          |   1e9 away: in the plane's units past 1e308
//  the free polygon's corner in its        | a corner clicked 1e9 away on an ordinary
//    object's own space                    |   plane, into an object scaled to 1e-300
//                                          |   between the clicks
//  the creation's numbers (DragSolidBase:: | the plane of 1e-300, a disc, plane, single
//    CreateCore)                           |   polygon or plane guide dragged 1e9 wide
//                                          |   (free, long, centre): the frame and centre
//                                          |   past the doubles
//
// A document here cannot hold a world matrix past the doubles (the runner
// refuses such a hand edit), so the first three are reached through the
// host's test switch that answers such a matrix for the linked object, as
// a host whose product overflowed would. Each click that meets a guard
// makes nothing and records no undo step, the tool is back at its start,
// and every number the document holds stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"
#include "freepoly/mvfreepoly.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "placement/mvcl.h"
#include "scene/scene.h"
#include "session.h"
#include "support/solid_road.h"

namespace {

// ===== The document's numbers ===============================================

bool Finite(const HVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const HMat& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }
bool Finite(const host::Value& v) {
  if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (const HVec3* p = std::get_if<HVec3>(&v)) return Finite(*p);
  return true;
}

/// The first number of the document that is not finite ("" for none): an
/// object's matrix, parameters or points, the work-plane object's matrix,
/// a world point of the meshes as scene.obj writes them.
std::string NonFiniteValue(host::SceneQuery& scene) {
  host::DocBody* d = host::sessionDocument();
  if (d == nullptr) return "";
  std::string bad;
  const auto check = [&](host::NodeBody* n) {
    if (!bad.empty()) return;
    const std::string who = "'" + n->name + "'";
    if (!Finite(n->local)) bad = who + ": matrix";
    for (const auto& [key, v] : n->params.c().entries)
      if (bad.empty() && !Finite(v)) bad = who + ": parameter " + std::to_string(key);
    for (const HVec3& p : n->points)
      if (bad.empty() && !Finite(p)) bad = who + ": a point";
  };
  host::forEachNode(d, check);
  if (d->workPlane) check(d->workPlane);
  if (!bad.empty()) return bad;
  const std::string obj = scene.sceneObj();
  for (size_t at = obj.find("\nv "); at != std::string::npos; at = obj.find("\nv ", at + 1)) {
    const std::string line = obj.substr(at + 1, obj.find('\n', at + 1) - at - 1);
    if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos) return "scene.obj: " + line;
  }
  return "";
}

// ===== Fixture ==============================================================

constexpr int32_t kRefreshMessage = 19;
constexpr int32_t kCameraLightPlaceCamera = 2603;
constexpr int32_t kFreePolygonMode = 3102, kFreePolygonPlane = 3103, kFreePolygonShape = 3127,
                  kFreePolygonFlat = 3129;
constexpr int32_t kDragModeId = 2007, kClickModeId = 2049, kPresetId = 2017;

/// Where the plane's origin stands; the clicks are given from it.
constexpr HVec3 kPlaneOrigin{0, -500, 0};
/// A click near the plane's origin, and one a billion units away along the
/// plane, still in front of the view (near its horizon).
constexpr HVec3 kNear{-80, 0, -40};
constexpr HVec3 kFar{0, 0, 1e9};

HMat Axes(double s) { return {kPlaneOrigin, {s, 0, 0}, {0, s, 0}, {0, 0, s}}; }

class FiniteRefusals : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    HMat camera;
    ASSERT_TRUE(host::views::lookAt({0, 600, -1200}, {0, 0, 0}, camera));
    host::views::setCamera(view_, camera);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }

  /// The work-plane object: a box 10 wide at `at`.
  void placeBase(const HMat& at) { base_ = mvtest::AddPolygonBox(doc_, "Base", {-5, -5, -5}, {5, 5, 5}, at); }
  /// The host answers a world matrix past the range of doubles for the
  /// base from now on, as for a child of axes 1e200 under a parent of
  /// axes 1e200.
  void overflowBase() {
    const double inf = INFINITY;
    host_.answerGlobalMatrixFromNow(base_, {kPlaneOrigin, {inf, 0, 0}, {0, inf, 0}, {0, 0, inf}});
  }

  /// The tool selected with snapping off, the base linked as its plane
  /// (the refresh a panel change sends after it).
  void start(int32_t tool, const std::vector<mvtest::ToolSetting>& values = {}) {
    tool_ = tool;
    ASSERT_TRUE(host_.selectTool(tool));
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    apply(values);
    Cfg_SetLink(settings(), ToolPlaneObject, base_);
    panel_.message(kRefreshMessage);
    if (tool == PluginId_CameraLight) {
      ASSERT_TRUE(panel_.command(kCameraLightPlaceCamera)) << panel_.lastRefusal();
    }
  }

  HVec3 at(const HVec3& c) const { return {kPlaneOrigin.x + c.x, kPlaneOrigin.y + c.y, kPlaneOrigin.z + c.z}; }
  void clickAt(const HVec3& c) {
    hover(at(c));
    events_.redraw();
    click(at(c));
    events_.redraw();
  }

  /// The objects besides the base.
  size_t madeCount() { return mvtest::ObjectsDepthFirst(doc_).size() - 1; }

  /// Where the tool stands: the drag engine's click state, the camera/
  /// light's, the free polygon's drawing stage.
  int32_t toolStage() {
    switch (tool_) {
      case PluginId_CameraLight: return static_cast<MVcl*>(host_.tool(tool_))->State().ClickState;
      case PluginId_FreePolygon: return static_cast<MVfreeP*>(host_.tool(tool_))->State().DrawStage;
      default: return mvtest::StateOf(mvtest::DragTool(host_, tool_)).ClickState;
    }
  }

  /// A refused sequence: nothing made, no undo step beyond `undoBefore`,
  /// the tool back at its start, every number in the document finite.
  void expectRefused(size_t undoBefore) {
    EXPECT_EQ(madeCount(), 0u) << "nothing made";
    EXPECT_EQ(scene_.undoDepth(), undoBefore) << "no undo step";
    EXPECT_EQ(toolStage(), 0) << "the tool back at its start";
    EXPECT_EQ(NonFiniteValue(scene_), "");
  }

  host::Panel panel_{host_};
  host::SceneQuery scene_{host_};
  HNode* base_ = nullptr;
};

// ===== Tests ================================================================

TEST_F(FiniteRefusals, AFirstClickOnAPlaneThatIsNotFiniteMakesNothing) {
  struct Case {
    const char* name;
    int32_t tool;
    std::vector<mvtest::ToolSetting> settings;
  };
  const Case cases[] = {
      {"null", PluginId_Null, {}},
      {"camera", PluginId_CameraLight, {}},
      {"free polygon", PluginId_FreePolygon,
       {mvtest::IntSetting(kFreePolygonMode, kFreePolygonPlane), mvtest::IntSetting(kFreePolygonShape, kFreePolygonFlat),
        mvtest::BoolSetting(ToolSnapWorkplane, false)}},
  };
  placeBase(Axes(1));
  overflowBase();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.tool, c.settings);
    const HMat shownPlane = Obj_GetGlobalMatrix(host_.workPlane());
    const size_t undo = scene_.undoDepth();
    clickAt(kNear);
    expectRefused(undo);
    const HMat nowShown = Obj_GetGlobalMatrix(host_.workPlane());
    EXPECT_TRUE(Finite(nowShown) && nowShown.off.x == shownPlane.off.x && nowShown.off.y == shownPlane.off.y)
        << "the work-plane object keeps the plane it showed";
    host_.deselectTool();
  }
}

// One part of the plane alone past the doubles (an axis or the origin, as a
// host answers it whose product overflowed in that column only): the free
// polygon's first click makes nothing either, whichever part it is.
TEST_F(FiniteRefusals, AFreePolygonsFirstClickOnAPlaneWithOnePartNotFiniteMakesNothing) {
  const double inf = INFINITY;
  const struct {
    const char* name;
    HMat plane;
  } rows[] = {
      {"the first axis", {kPlaneOrigin, {inf, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"the second axis", {kPlaneOrigin, {1, 0, 0}, {0, inf, 0}, {0, 0, 1}}},
      {"the third axis", {kPlaneOrigin, {1, 0, 0}, {0, 1, 0}, {0, 0, inf}}},
      {"the origin", {{0, -inf, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  placeBase(Axes(1));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host_.answerGlobalMatrixFromNow(base_, row.plane);
    start(PluginId_FreePolygon,
          {mvtest::IntSetting(kFreePolygonMode, kFreePolygonPlane), mvtest::IntSetting(kFreePolygonShape, kFreePolygonFlat),
           mvtest::BoolSetting(ToolSnapWorkplane, false)});
    const size_t undo = scene_.undoDepth();
    clickAt(kNear);
    expectRefused(undo);
    host_.deselectTool();
  }
}

// The frame guard itself, which the tools' frames pass through before they
// reach the guards above: a frame is finite only when its origin and each
// of its axes are, whichever one part alone is not.
TEST(FiniteFrame, AnyOnePartAloneNotFiniteMakesTheFrameNotFinite) {
  EXPECT_TRUE(mvgeo::Finite(Matrix4x3{}));
  const char* const parts[] = {"origin", "first axis", "second axis", "third axis"};
  for (size_t part = 0; part < 4; ++part) {
    for (size_t component = 0; component < 3; ++component) {
      for (const double bad : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(std::string(parts[part]) + ", component " + std::to_string(component) + ", " +
                     std::to_string(bad));
        Matrix4x3 m;
        Vector3* const axes[] = {&m.off, &m.v1, &m.v2, &m.v3};
        double* const values[] = {&axes[part]->x, &axes[part]->y, &axes[part]->z};
        *values[component] = bad;
        EXPECT_FALSE(mvgeo::Finite(m));
      }
    }
  }
}

TEST_F(FiniteRefusals, AnAimPastTheDoublesInThePlanesUnitsLeavesTheCameraAsPlaced) {
  placeBase(Axes(1e-300));
  start(PluginId_CameraLight);
  clickAt(kNear);
  ASSERT_EQ(madeCount(), 1u) << "the first click places the camera";
  HNode* camera = Doc_FirstObject(doc_);
  // A hover near the first click aims it: the aim works.
  hover(at({120, 0, 60}));
  const HMat aimed = Obj_GetGlobalMatrix(camera);
  const double distance = Cfg_GetFloat(Node_GetSettings(camera), Camera_Distance, -1);
  EXPECT_GT(distance, 0.0);
  const size_t undo = scene_.undoDepth();
  hover(at(kFar));
  events_.redraw();
  EXPECT_EQ(NonFiniteValue(scene_), "");
  const HMat kept = Obj_GetGlobalMatrix(camera);
  EXPECT_TRUE(kept.v3.x == aimed.v3.x && kept.v3.z == aimed.v3.z && kept.off.x == aimed.off.x) << "not turned";
  EXPECT_EQ(Cfg_GetFloat(Node_GetSettings(camera), Camera_Distance, -1), distance);
  EXPECT_EQ(scene_.undoDepth(), undo);
  // The second click ends the placement; nothing more is made.
  click(at(kFar));
  EXPECT_EQ(madeCount(), 1u);
  EXPECT_EQ(toolStage(), 0);
  EXPECT_EQ(NonFiniteValue(scene_), "");
}

TEST_F(FiniteRefusals, AFreePolygonCornerPastTheDoublesInItsObjectsSpaceEndsTheShape) {
  // On a plane with axes of 1e-300 the cursor itself leaves the doubles in
  // the plane's units and is refused first; the corner's own check meets an
  // object the user scaled down between two clicks, on an ordinary plane.
  placeBase(Axes(1));
  start(PluginId_FreePolygon, {mvtest::IntSetting(kFreePolygonMode, kFreePolygonPlane),
                               mvtest::IntSetting(kFreePolygonShape, kFreePolygonFlat),
                               mvtest::BoolSetting(ToolSnapWorkplane, false)});
  clickAt(kNear);
  ASSERT_EQ(madeCount(), 1u) << "the first corner makes the polygon object";
  HNode* shape = Doc_FirstObject(doc_);
  const HMat tiny = Axes(1e-300);
  Obj_SetGlobalMatrix(shape, &tiny);
  const int32_t corners = Obj_ElementCount(shape, 0);
  const size_t undo = scene_.undoDepth();
  clickAt(kFar);
  EXPECT_EQ(Obj_ElementCount(shape, 0), corners) << "no corner added";
  EXPECT_EQ(scene_.undoDepth(), undo) << "no undo step";
  EXPECT_EQ(toolStage(), 0) << "the tool back at its start";
  EXPECT_EQ(NonFiniteValue(scene_), "");
}

TEST_F(FiniteRefusals, AFlatShapeDraggedPastTheDoublesInThePlanesUnitsMakesNothing) {
  // Complete with their last click. The disc's frame and centre reach the
  // creation not finite; the relief's click is refused before it gets there.
  // The plane, single polygon and plane guide measure a shape past the
  // doubles at the hover before that click: it has no preview (the host
  // builds no mesh of that size), and the click fails as the disc's does;
  // the draw does not end the sequence first, which left the click to start
  // a new one from the far point. A solid's footprint so measured fails at
  // the click that would take it.
  struct Case {
    const char* name;
    int32_t tool;
    int32_t dragMode;
    int32_t clickMode;
    std::vector<HVec3> clicks;
    /// Each click but the last takes its stage (the relief without its
    /// image takes none).
    bool stagesTaken = true;
  };
  constexpr HVec3 kEdge{120, 0, -40};
  const auto freeShort = [](const char* name, int32_t tool) {
    return Case{name, tool, DragModeFree, ClickModeShort, {kNear, kFar}};
  };
  const Case cases[] = {
      freeShort("disc", PluginId_Disc),
      {"relief", PluginId_Relief, DragModeFree, ClickModeShort, {kNear, kFar}, false},
      freeShort("plane", PluginId_Plane),
      freeShort("single polygon", PluginId_SinglePolygon),
      freeShort("plane guide", PluginId_Guide),
      {"plane, long", PluginId_Plane, DragModeFree, ClickModeLong, {kNear, kEdge, kFar}},
      {"single polygon, long", PluginId_SinglePolygon, DragModeFree, ClickModeLong, {kNear, kEdge, kFar}},
      {"plane guide, long", PluginId_Guide, DragModeFree, ClickModeLong, {kNear, kEdge, kFar}},
      {"plane, centre", PluginId_Plane, DragModeCenter, ClickModeShort, {kNear, kFar}},
      {"single polygon, centre", PluginId_SinglePolygon, DragModeCenter, ClickModeShort, {kNear, kFar}},
      {"plane guide, centre", PluginId_Guide, DragModeCenter, ClickModeShort, {kNear, kFar}},
      // A solid's footprint past the doubles fails at its own click, not at
      // the end of a height stage that can only fail.
      freeShort("cube footprint", PluginId_Cube),
      freeShort("cone footprint", PluginId_Cone),
  };
  placeBase(Axes(1e-300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.tool, {mvtest::IntSetting(kDragModeId, c.dragMode), mvtest::IntSetting(kClickModeId, c.clickMode),
                   mvtest::BoolSetting(kPresetId, false), mvtest::IntSetting(GuideKind, GuideKindPlane)});
    // The user's work-plane snapping is on, and stays so.
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    const size_t undo = scene_.undoDepth();
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      clickAt(c.clicks[i]);
      if (c.stagesTaken && i + 1 < c.clicks.size()) {
        EXPECT_EQ(toolStage(), static_cast<int32_t>(i + 1)) << "click " << i + 1 << " taken";
      }
    }
    expectRefused(undo);
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "the work-plane snapping as the user left it";
    host_.deselectTool();
  }
}

}  // namespace
