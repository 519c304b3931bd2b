// The instance's previews against what it makes, where the plane it is made
// on is not the world's ground: in a view along an axis the tool's plane
// is turned to face the viewer, the preset angle turns the instance about
// that plane's normal, and every preview is drawn on that plane. And a
// reference whose shape changes after it was measured: the preview is the
// instance the click makes from that measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "support/mesh_checks.h"
#include "support/placement_road.h"

namespace {

using namespace placementroad;

/// The clicks reach the tool through the view's pixels.
constexpr double kPointTol = 1e-5;

/// The front view (kind 4) turns the world plane to face the viewer: its
/// axis 2, the normal the tools stand shapes along, is the world's z.
constexpr int32_t kFrontView = 4;
constexpr HVec3 kFacingNormal{0, 0, 1};

double Dot3(const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
HVec3 Unit3(const HVec3& a) {
  const double l = Len(a);
  return {a.x / l, a.y / l, a.z / l};
}

class InstancePreviews : public PlacementRoad {
 protected:
  /// The points the view's last pass drew as polygon objects.
  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  /// What an instance shows: its reference's mesh under the instance's
  /// matrix in place of the reference's.
  std::vector<HVec3> shownPoints(HNode* instance, HNode* reference) {
    const HMat show = host::geo::multiply(Obj_GetGlobalMatrix(instance),
                                          host::geo::inverse(Obj_GetGlobalMatrix(reference)).value());
    std::vector<HVec3> out;
    host::MeshRef mesh;
    if (!host::objectMesh(&host::objectOf(reference), mesh)) return out;
    for (const HVec3& p : *mesh.points) out.push_back(Apply(show, Apply(mesh.world, p)));
    return out;
  }
  void removeInstances() {
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }
};

TEST_F(InstancePreviews, InTheFrontViewThePresetTurnsAboutTheFacingPlanesNormalAndIsPreviewedThere) {
  // The reference's own axis at the click; the preset size 150 x 90 x 60 of
  // a 100-unit box; turned by 0.5 radians, mirrored or not.
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  host::views::setKind(view_, kFrontView);
  const HVec3 at{-60, 40, 0};
  const struct {
    const char* name;
    double angle;
    bool mirrored;
  } cases[] = {{"turned", 0.5, false}, {"not turned", 0.0, false}, {"turned, mirrored", 0.5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeInstances();
    select(kInstance, kDragCentre, kClickShort, true);
    link(ref);
    Cfg_SetFloat(settings(), kSizeX, 150);
    Cfg_SetFloat(settings(), kSizeY, 90);
    Cfg_SetFloat(settings(), kSizeZ, 60);
    Cfg_SetFloat(settings(), kInstAngle, c.angle);
    Cfg_SetBool(settings(), kInstMirror, c.mirrored);
    ASSERT_TRUE(panel_.set(kAxisAnchor, true)) << panel_.lastRefusal();
    hover(at);
    events_.redraw();
    const std::vector<HVec3> preview = drawnPreview();
    click(at);
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    const HMat m = query_.globalMatrix(inst);
    ExpectVec(AxisLengths(m), {1.5, 0.9, 0.6});
    // Its axis 2 along the facing plane's normal (reversed when mirrored),
    // its axes 1 and 3 in that plane, axis 1 turned by the angle from the
    // plane's axis 1 (the world's x) about the normal.
    EXPECT_NEAR(Dot3(Unit3(m.v2), kFacingNormal), c.mirrored ? -1.0 : 1.0, 1e-12) << "axis 2 along the normal";
    EXPECT_NEAR(Dot3(m.v1, kFacingNormal), 0.0, 1e-9) << "axis 1 in the plane";
    EXPECT_NEAR(Dot3(m.v3, kFacingNormal), 0.0, 1e-9) << "axis 3 in the plane";
    EXPECT_NEAR(std::acos(std::clamp(Unit3(m.v1).x, -1.0, 1.0)), c.angle, 1e-9) << "axis 1 turned by the angle";
    // The reference's own axis at the click, on the facing plane.
    ExpectVec(m.off, at);
    mvtest::ExpectSamePoints(preview, shownPoints(inst, ref), kPointTol);
    host_.deselectTool();
  }
}

TEST_F(InstancePreviews, AReferenceChangedAfterItsMeasurementIsPreviewedAsTheClickMakesIt) {
  // The reference is measured once, when it is linked, and the instance
  // scales by that measurement. Edited afterwards (its points spread to
  // twice their extent, its bounds centre moved, as another tool or the
  // attribute panel changes it while the instance tool stays active), the
  // preview must still stand where the click makes the instance and at its
  // size: scaled by the same measurement, not by the bounds it has now.
  const struct {
    const char* name;
    int32_t dragMode;
    bool preset;
    std::vector<HVec3> clicks;
  } cases[] = {
      {"free drag", kDragFree, false, {{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}},
      {"preset", kDragCentre, true, {{-120, 0, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeInstances();
    HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
    select(kInstance, c.dragMode, kClickShort, c.preset);
    link(ref);
    ASSERT_TRUE(instanceTool()->ReferenceMeasured());
    // Twice as large, its bounds centre moved from (50, 50, 50) to
    // (100, 100, 100); the host tells the active tool of the change.
    host::views::setPolygonObject(
        ref,
        {{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}, {0, 0, 200}, {200, 0, 200}, {200, 200, 200},
         {0, 200, 200}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    instanceTool()->OnToolMessage(doc_, settings(), kMsgDataChanged, nullptr);
    if (c.preset) {
      Cfg_SetFloat(settings(), kSizeX, 150);
      Cfg_SetFloat(settings(), kSizeY, 90);
      Cfg_SetFloat(settings(), kSizeZ, 60);
      ASSERT_TRUE(panel_.set(kAxisAnchor, true)) << panel_.lastRefusal();
    }
    std::vector<HVec3> preview;
    for (const HVec3& p : c.clicks) {
      hover(p);
      events_.redraw();
      preview = drawnPreview();
      click(p);
    }
    HNode* inst = only(kInstanceType);
    if (inst != nullptr) mvtest::ExpectSamePoints(preview, shownPoints(inst, ref), kPointTol);
    host_.deselectTool();
    removeInstances();
    Node_Remove(ref);
    Node_FreeAndClear(&ref);
  }
}

}  // namespace
