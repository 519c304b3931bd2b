// Combining by boolean: the new object goes into the boolean a thousandth
// larger on each axis of its own world frame, so the target's scale does not
// scale the nudge, and the work plane's scale does not change it either: a
// cube drawn on a plane of 1e-150 or 1e150 is nudged as one drawn on the
// world plane (an absolute 0.001 would grow the one 1e147 times and be lost
// in rounding on the other).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/mvids.h"
#include "host/events.h"
#include "host/modelling.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/mesh_checks.h"
#include "support/solid_road.h"

namespace {

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
          m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

class CombineBooleanNudge : public mvtest::LoadedModule {
 protected:
  /// A 100 x 100 quad on the XZ plane of its frame, selected.
  HNode* AddTarget(const HMat& world) {
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Floor";
    t->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    host::setGlobalMatrix(t, world);
    HNode* h = host::handleOf<HNode>(t);
    host::SceneQuery(host_).select(h);
    return h;
  }

  void Click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(view_, world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }

  host::Events events_{host_};
};

TEST_F(CombineBooleanNudge, TheNudgeIsTheNewObjectsOwnWorldScaleWhateverTheTargetsScale) {
  const struct {
    const char* name;
    double targetScale;
  } cases[] = {{"unscaled target", 1.0}, {"target scaled 2", 2.0}, {"target scaled 0.5", 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::resetSessionDocument();
    doc_ = host_.document();
    view_ = host_.activeView();
    const double k = c.targetScale;
    // Away from the cube's clicks, so that nothing snaps to it.
    const HMat targetWorld{{400, 0, 400}, {k, 0, 0}, {0, k, 0}, {0, 0, k}};
    AddTarget(targetWorld);
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    HSettings* s = host_.toolSettings(PluginId_Cube);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    Cfg_SetInt(s, ToolCombineMode, CombineModeBoolType0);

    // A cube from (-100, 0, -50) to (200, 80, 150): centre (50, 40, 50).
    Click({-100, 0, -50});
    Click({200, 0, 150});
    events_.qualifiers(QualifierCombine);
    Click({200, 80, 150});
    events_.qualifiers(0);

    host::SceneQuery q(host_);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    HNode* r = top[0];
    ASSERT_TRUE(host::approximateBoolean(r).has_value());
    const auto pts = q.points(r);
    ASSERT_GT(pts.size(), 4u);
    HVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (size_t i = 4; i < pts.size(); ++i) {
      const HVec3 w = Apply(q.globalMatrix(r), pts[i]);
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // 1.001 of the cube's own size about its centre, on every axis.
    EXPECT_NEAR(hi.x, 50 + 150 * 1.001, 1e-6);
    EXPECT_NEAR(lo.x, 50 - 150 * 1.001, 1e-6);
    EXPECT_NEAR(hi.y, 40 + 40 * 1.001, 1e-6);
    EXPECT_NEAR(hi.z, 50 + 100 * 1.001, 1e-6);
    host_.deselectTool();
  }
}

// ===== On work planes of any scale ===========================================

/// A turn about x by 0.5, then about y by 0.7, its axes of length 1.
HMat Turned() {
  const double a = 0.5, b = 0.7;
  return {{0, 0, 0},
          {std::cos(b), 0, -std::sin(b)},
          {std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b)},
          {std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b)}};
}
HMat Upright() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
HVec3 Times(const HVec3& v, double k) { return {v.x * k, v.y * k, v.z * k}; }

/// On the work plane: a cube from (-40, 0, -40) to (40, 0, 40), 80 high, in
/// the plane's directions at unit length (80 world units whatever the
/// plane's scale; its size parameter holds 80 / scale). It goes into the
/// boolean 80.08 wide about its centre (0, 40, 0): from -0.04 to 80.04 up.
constexpr double kNudged = 80 * 1.001;
constexpr double kCube = kNudged * kNudged * kNudged;
constexpr double kBox = 300.0 * 300.0 * 300.0;

struct Plane {
  const char* name;
  HMat turn;
  double scale;
};

/// A target 300 units wide, in the plane's directions.
struct Target {
  const char* name;
  HVec3 lo, hi;
  double common;  ///< the nudged cube's volume inside it
};

class CombineOnScaledPlanes : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    HMat camera;
    ASSERT_TRUE(host::views::lookAt({0, 600, -1200}, {0, 0, 0}, camera));
    host::views::setCamera(view_, camera);
    // The clicks lie inside the target: nothing may snap to it.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }

  /// The cube drawn on the plane and combined with the target in `mode`;
  /// the target's mesh checked against the volume the nudged cube gives.
  void Combine(const Plane& plane, const Target& target, int32_t mode) {
    const bool unite = mode == CombineModeBoolType0;
    clearScene();
    const HMat unit = plane.turn;
    const HMat planeFrame{unit.off, Times(unit.v1, plane.scale), Times(unit.v2, plane.scale),
                          Times(unit.v3, plane.scale)};
    HNode* workPlane = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, workPlane, nullptr, nullptr, 0);
    Obj_SetGlobalMatrix(workPlane, &planeFrame);
    host::SceneQuery(host_).select(mvtest::AddPolygonBox(doc_, "Target", target.lo, target.hi, unit));

    select(PluginId_Cube, DragModeFree, ClickModeShort);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetInt(settings(), ToolCombineMode, mode);
    Cfg_SetLink(settings(), ToolPlaneObject, workPlane);
    click(Apply(unit, {-40, 0, -40}));
    click(Apply(unit, {40, 0, 40}));
    events_.qualifiers(QualifierCombine);
    click(Apply(unit, {40, 80, 40}));
    events_.qualifiers(0);
    host_.deselectTool();

    host::SceneQuery q(host_);
    ASSERT_EQ(q.find("Cube#"), nullptr) << "the cube went into the target";
    HNode* r = q.find("Target");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(host::approximateBoolean(r).has_value()) << "evaluated for real";
    const auto pts = q.points(r);
    const auto polys = q.polygons(r);
    ASSERT_FALSE(pts.empty()) << "the target emptied";
    // The result's points are in the target's frame, whose axes have length
    // 1: its volume is the world volume.
    const double want = unite ? kBox + kCube - target.common : kBox - target.common;
    EXPECT_NEAR(mvtest::SignedVolume(pts, polys), want, 1e-3);
    // Nothing beyond the target and the nudged cube.
    HVec3 lo = pts[0], hi = pts[0];
    for (const HVec3& p : pts) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(lo.x, target.lo.x, 1e-6);
    EXPECT_NEAR(hi.x, target.hi.x, 1e-6);
    EXPECT_NEAR(hi.y, unite ? std::max(target.hi.y, 40 + kNudged / 2) : target.hi.y, 1e-6);
    mvtest::ExpectClosedAndConsistent(polys, "combined");
  }
};

TEST_F(CombineOnScaledPlanes, TheNudgeIsAThousandthOfTheObjectWhateverThePlanesScale) {
  const Target targets[] = {
      {"a box holding the cube", {-150, -150, -150}, {150, 150, 150}, kCube},
      {"a box the cube pokes 40.04 out of", {-150, -260, -150}, {150, 40, 150}, kNudged * kNudged * (40 + 0.04)},
  };
  const Plane planes[] = {
      {"plane of 1e-150", Upright(), 1e-150},
      {"plane of 0.5", Upright(), 0.5},
      {"plane of 1", Upright(), 1},
      {"plane of 1e150", Upright(), 1e150},
      {"turned plane of 1e-150", Turned(), 1e-150},
      {"turned plane of 0.5", Turned(), 0.5},
      {"turned plane of 1e150", Turned(), 1e150},
  };
  for (const Plane& plane : planes)
    for (const Target& target : targets)
      for (const int32_t mode : {CombineModeBoolType0, CombineModeBoolType1}) {
        SCOPED_TRACE(std::string(plane.name) + ", " + target.name +
                     (mode == CombineModeBoolType0 ? ", union" : ", subtraction"));
        Combine(plane, target, mode);
      }
}

}  // namespace
