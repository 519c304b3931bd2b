// The work-plane pick of a drag tool after command 2018, end to end with the
// cube in the stand-in host: clicks on three vertices chain the pick and
// lay the work plane through them, a click on a face takes the face's
// plane at once, and while the pick runs the rubber band joins the picked
// points to the cursor. The shape dragged afterwards stands on the picked
// plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;
using mvtest::kRoadTolerance;

constexpr HVec3 kCyan{0, 1, 1};
constexpr HVec3 kBlue{0, 0, 1};

bool Same(const HVec3& a, const HVec3& b, double tol = kRoadTolerance) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}
HVec3 Minus(const HVec3& a, const HVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
HVec3 Cross(const HVec3& a, const HVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
HVec3 Unit(const HVec3& v) {
  const double l = mvtest::Len(v);
  return {v.x / l, v.y / l, v.z / l};
}
HVec3 ToHostVec(const Vector3& v) { return {v.x, v.y, v.z}; }

/// A ramp: a quad rising 100 over 200 along z, seen from the default
/// perspective camera. Its corners are the vertices the pick clicks.
constexpr HVec3 kA{-100, 50, -100};
constexpr HVec3 kB{100, 50, -100};
constexpr HVec3 kC{100, 150, 100};
constexpr HVec3 kD{-100, 150, 100};

class PlanePickByClicks : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    start({"cube, free", PluginId_Cube, DragModeFree, ClickModeShort, false});
  }
  /// A tool in its sequence.
  struct ToolRow {
    const char* name;
    int32_t tool;
    int32_t dragMode;
    int32_t clickMode;
    bool preset;
  };
  /// The ramp on an empty scene, the tool chosen, the pick started.
  void start(const ToolRow& r) {
    host_.deselectTool();
    clearScene();
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
    ramp_ = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(ramp_, {kA, kB, kC, kD}, {{0, 3, 2, 1}});
    Doc_AddObject(doc_, ramp_, nullptr, nullptr, 0);
    select(r.tool, r.dragMode, r.clickMode, r.preset);
    hover({400, 0, 400});
    host::Panel panel(host_);
    ASSERT_TRUE(panel.command(ToolPickPlaneButton));
    ASSERT_EQ(state().PlanePick.PlanePickActive, 1);
  }
  /// The rubber band of the last draw: the cyan handles and the blue lines
  /// that start at the first picked point.
  struct Band {
    std::vector<HVec3> handles;
    std::vector<std::pair<HVec3, HVec3>> lines;
  };
  Band band() {
    events_.redraw();
    Band b;
    const HVec3 first = ToHostVec(state().PlanePick.PlanePoints[0]);
    for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
      if (Same(e.pen, kCyan)) b.handles.push_back({e.args[0], e.args[1], e.args[2]});
    for (const host::views::DrawEntry& e : host::views::entries(view_, "line")) {
      const HVec3 from{e.args[0], e.args[1], e.args[2]};
      if (Same(e.pen, kBlue) && Same(from, first)) b.lines.push_back({from, {e.args[3], e.args[4], e.args[5]}});
    }
    return b;
  }
  /// Drags a cube out on the work plane, from the plane's own points: the
  /// footprint's corners and a height above the far corner.
  HNode* dragCube(const HMat& plane, HVec3 corner1, HVec3 corner2, double height) {
    const auto at = [&](HVec3 l) {
      return HVec3{plane.off.x + l.x * plane.v1.x + l.y * plane.v2.x + l.z * plane.v3.x,
                   plane.off.y + l.x * plane.v1.y + l.y * plane.v2.y + l.z * plane.v3.y,
                   plane.off.z + l.x * plane.v1.z + l.y * plane.v2.z + l.z * plane.v3.z};
    };
    click(at(corner1));
    click(at(corner2));
    click(at({corner2.x, height, corner2.z}));
    return only(hostapi::HostObj_Cube);
  }
  HNode* ramp_ = nullptr;
};

TEST_F(PlanePickByClicks, ThreeVerticesChainThePickAndLayTheWorkPlaneThroughThem) {
  // Pick state, points and rubber band after each vertex, the cursor then
  // resting on the face.
  const HVec3 rest{0, 100, 0};
  click(kA);
  EXPECT_EQ(state().PlanePick.PlanePickState, 1);
  ExpectVec(ToHostVec(state().PlanePick.PlanePoints[0]), kA);
  hover(rest);
  Band b = band();
  ASSERT_EQ(b.handles.size(), 1u) << "a handle at the first point";
  ExpectVec(b.handles[0], kA);
  ASSERT_EQ(b.lines.size(), 1u) << "a line from it to the cursor";
  ExpectVec(b.lines[0].second, ToHostVec(state().SnappedPoint));

  click(kD);
  EXPECT_EQ(state().PlanePick.PlanePickState, 2);
  ExpectVec(ToHostVec(state().PlanePick.PlanePoints[1]), kD);
  EXPECT_EQ(state().PlanePick.PlanePickActive, 1);
  hover(rest);
  b = band();
  ASSERT_EQ(b.handles.size(), 2u) << "handles at both points";
  ExpectVec(b.handles[0], kA);
  ExpectVec(b.handles[1], kD);
  ASSERT_EQ(b.lines.size(), 2u) << "the first edge and a line to the cursor";
  ExpectVec(b.lines[0].second, kD);
  ExpectVec(b.lines[1].second, ToHostVec(state().SnappedPoint));

  click(kB);
  EXPECT_EQ(state().PlanePick.PlanePickState, 0);
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  EXPECT_EQ(state().PlanePick.PlanePicked, 1);
  // The plane through A, D, B: its origin at A, its normal (D-A) x (B-A).
  const HVec3 normal = Unit(Cross(Minus(kD, kA), Minus(kB, kA)));
  const HMat picked = Obj_GetGlobalMatrix(host_.workPlane());
  ExpectVec(picked.off, kA);
  ExpectVec(picked.v2, normal);
  hover({400, 0, 400});
  EXPECT_TRUE(band().handles.empty()) << "the band ends with the pick";
  ExpectVec(ToHostVec(state().ToolPlane.v2), normal);
  ExpectVec(ToHostVec(state().ToolPlane.off), kA);

  // A cube dragged next stands on the picked plane.
  Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  HNode* cube = dragCube(picked, {20, 0, 20}, {80, 0, 60}, 30);
  ASSERT_NE(cube, nullptr);
  const HMat m = Obj_GetGlobalMatrix(cube);
  ExpectVec(Unit(m.v2), normal);
  ExpectVec(Cfg_GetVector(Node_GetSettings(cube), Cube_Size), {60, 30, 40});
}

TEST_F(PlanePickByClicks, AClickOnTheFaceTakesItsPlaneAtOnce) {
  const HVec3 onFace{20, 110, 20};
  hover(onFace);
  ASSERT_EQ(state().LastSnapMode, hostapi::SnapMode_Polygon);
  click(onFace);
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  EXPECT_EQ(state().PlanePick.PlanePicked, 1);
  EXPECT_EQ(state().PlanePick.PlanePickState, 0);
  // The ramp's normal, up the slope's face toward the viewer.
  HVec3 normal = Unit(Cross(Minus(kD, kA), Minus(kB, kA)));
  hover({400, 0, 400});
  ExpectVec(ToHostVec(state().ToolPlane.v2), normal);
  const HVec3 lo = ToHostVec(state().ToolPlane.off);
  EXPECT_NEAR(lo.y - 50 - (lo.z + 100) / 2, 0.0, 1e-6) << "the plane's origin on the face";

  Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  const HMat plane = Obj_GetGlobalMatrix(host_.workPlane());
  HNode* cube = dragCube(plane, {-30, 0, -20}, {30, 0, 20}, 50);
  ASSERT_NE(cube, nullptr);
  ExpectVec(Unit(Obj_GetGlobalMatrix(cube).v2), normal);
  ExpectVec(Cfg_GetVector(Node_GetSettings(cube), Cube_Size), {60, 50, 40});
}

TEST_F(PlanePickByClicks, ClicksOnNothingOrAnEdgeLeaveThePickRunning) {
  // Far off the ramp nothing snaps; half way along an edge the hit is the
  // edge's. Neither takes a point.
  for (const HVec3 p : {HVec3{600, 0, 600}, HVec3{0, 50, -100}}) {
    SCOPED_TRACE(p.x);
    click(p);
    EXPECT_EQ(state().PlanePick.PlanePickActive, 1);
    EXPECT_EQ(state().PlanePick.PlanePickState, 0);
    EXPECT_EQ(state().PlanePick.PlanePicked, 0);
  }
  EXPECT_TRUE(ofType(hostapi::HostObj_Cube).empty()) << "no shape while the pick runs";
  EXPECT_TRUE(band().handles.empty());
}

TEST_F(PlanePickByClicks, EverySolidInEverySequencePicksByClicksAndDrawsTheBand) {
  const ToolRow rows[] = {
      {"cube, long", PluginId_Cube, DragModeFree, ClickModeLong, false},
      {"cone, centre", PluginId_Cone, DragModeCenter, ClickModeShort, false},
      {"cylinder, preset", PluginId_Cylinder, DragModeCenter, ClickModeShort, true},
      {"sphere, free", PluginId_Sphere, DragModeFree, ClickModeShort, false},
      {"sphere, centre", PluginId_Sphere, DragModeCenter, ClickModeShort, false},
      {"torus, preset", PluginId_Torus, DragModeCenter, ClickModeShort, true},
      {"tube, free", PluginId_Tube, DragModeFree, ClickModeShort, false},
      {"capsule, preset", PluginId_Capsule, DragModeCenter, ClickModeShort, true},
      {"oil tank, long", PluginId_OilTank, DragModeFree, ClickModeLong, false},
      {"pyramid, centre", PluginId_Pyramid, DragModeCenter, ClickModeShort, false},
      {"platonic, preset", PluginId_Platonic, DragModeCenter, ClickModeShort, true},
  };
  const HVec3 normal = Unit(Cross(Minus(kD, kA), Minus(kB, kA)));
  for (const ToolRow& r : rows) {
    SCOPED_TRACE(r.name);
    start(r);
    click(kA);
    hover({0, 100, 0});
    EXPECT_EQ(band().lines.size(), 1u);
    click(kD);
    hover({0, 100, 0});
    const Band b = band();
    EXPECT_EQ(b.handles.size(), 2u);
    EXPECT_EQ(b.lines.size(), 2u);
    click(kB);
    EXPECT_EQ(state().PlanePick.PlanePicked, 1);
    hover({400, 0, 400});
    ExpectVec(ToHostVec(state().ToolPlane.v2), normal);
    EXPECT_TRUE(ofType(hostapi::HostObj_Cube).empty() && Doc_FirstObject(doc_) == ramp_ &&
                Node_Next(ramp_) == nullptr)
        << "the pick's clicks make nothing";

    start(r);
    click({20, 110, 20});
    EXPECT_EQ(state().PlanePick.PlanePicked, 1);
    hover({400, 0, 400});
    ExpectVec(ToHostVec(state().ToolPlane.v2), normal);
  }
}

TEST_F(PlanePickByClicks, APickStartedAgainOrBrokenOffLeavesNoPointBehind) {
  // After one vertex: the pick started once more begins with no point; the
  // pick broken off by naming a plane (the dialog cancelled) draws no band.
  host::Panel panel(host_);
  click(kA);
  ASSERT_EQ(state().PlanePick.PlanePickState, 1);
  ASSERT_TRUE(panel.command(ToolPickPlaneButton));
  EXPECT_EQ(state().PlanePick.PlanePickState, 0);
  hover({0, 100, 0});
  EXPECT_TRUE(band().handles.empty()) << "no band before the first vertex";
  click(kD);
  click(kB);
  click(kC);
  EXPECT_EQ(state().PlanePick.PlanePicked, 1);
  // D, B, C: origin D, normal (B - D) x (C - D).
  const HMat picked = Obj_GetGlobalMatrix(host_.workPlane());
  ExpectVec(picked.off, kD);
  ExpectVec(picked.v2, Unit(Cross(Minus(kB, kD), Minus(kC, kD))));

  ASSERT_TRUE(panel.command(ToolResetPlaneButton));
  ASSERT_TRUE(panel.command(ToolPickPlaneButton));
  click(kA);
  ASSERT_EQ(state().PlanePick.PlanePickState, 1);
  ASSERT_TRUE(panel.command(ToolNamePlaneButton));
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  hover({0, 100, 0});
  const Band b = band();
  EXPECT_TRUE(b.handles.empty());
  EXPECT_TRUE(b.lines.empty());
}

}  // namespace
