// The preset preview of the flat tools (plane, single polygon, disc, plane
// guide) shows the object where and as the click makes it, mirrored or not:
// a mirrored preset at a corner anchor lands on the other side of the click
// from the unmirrored one, and its preview must stand there too, not where
// the unmirrored shift would put it. End to end in the stand-in host: the
// last preview the view draws before the preset click holds the world
// points of the object that click makes, point for point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/mesh_checks.h"
#include "support/solid_road.h"

namespace {

using mvtest::BoolSetting;
using mvtest::IntSetting;
using mvtest::RealSetting;
using mvtest::ToolSetting;

/// The clicks reach the tools through the view's pixels, which leave a few
/// millionths of a unit on points some hundred units from the origin.
constexpr double kTol = 1e-5;

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

/// A work plane turned about two axes, scaled by 2 and moved away from the
/// origin.
HMat TurnedScaledMovedPlane() {
  const double a = 0.5, b = 0.7, s = 2.0;
  const HVec3 x{std::cos(b), 0, -std::sin(b)};
  const HVec3 y{std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b)};
  const HVec3 z{std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b)};
  return {{300, -150, 200}, {s * x.x, s * x.y, s * x.z}, {s * y.x, s * y.y, s * y.z}, {s * z.x, s * z.y, s * z.z}};
}

/// A plane guide's corners in world space (it has no mesh): its width along
/// its frame's x and its length along z, from its origin or centred on it.
void GuideCorners(HNode* guide, std::vector<HVec3>& out) {
  const HSettings* p = Node_GetSettings(guide);
  const double w = Cfg_GetFloat(p, Guide_Width, 0), l = Cfg_GetFloat(p, Guide_Length, 0);
  const bool centred = Cfg_GetBool(p, Guide_Centered, false);
  const double x0 = centred ? -w / 2 : 0.0, z0 = centred ? -l / 2 : 0.0;
  const HMat m = Obj_GetGlobalMatrix(guide);
  for (double x : {x0, x0 + w})
    for (double z : {z0, z0 + l}) out.push_back(Apply(m, {x, 0, z}));
}

/// One flat tool with its preset settings and two of its corner anchors.
struct FlatTool {
  const char* name;
  int32_t tool;
  int32_t type;
  std::vector<ToolSetting> settings;
  int32_t mirror, angle;
  int32_t corners[2];
};

const FlatTool kTools[] = {
    {"plane", PluginId_Plane, hostapi::HostObj_Plane,
     {RealSetting(PlaneWidth, 160), RealSetting(PlaneDepth, 90), IntSetting(PlaneWidthSegments, 3)},
     PlaneMirrorFlag, PlanePresetAngle, {3169, 3168}},
    {"single polygon", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
     {RealSetting(SinglePolyWidth, 140), RealSetting(SinglePolyHeight, 70)}, SinglePolyMirrorFlag,
     SinglePolyPresetAngle, {3199, 3198}},
    {"disc", PluginId_Disc, hostapi::HostObj_Disc, {RealSetting(DiscOuterRadius, 80), RealSetting(DiscInnerRadius, 20)},
     DiscMirrorFlag, DiscPresetAngle, {3139, 3138}},
    {"plane guide", PluginId_Guide, hostapi::HostObj_Guide,
     {IntSetting(GuideKind, GuideKindPlane), RealSetting(GuideWidth, 120), RealSetting(GuideLength, 50)},
     GuideMirrorFlag, GuideAngle, {6254, 6261}},
};

class FlatPresetPreview : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    // Nothing to snap to: the click lands on the plane where it points.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    floor_ = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(floor_, {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}},
                                  {{0, 1, 2, 3}});
    Doc_AddObject(doc_, floor_, nullptr, nullptr, 0);
    const HMat turned = TurnedScaledMovedPlane();
    Obj_SetGlobalMatrix(floor_, &turned);
  }

  /// The tool's preset on the plane (the floor's, or the world's), at the
  /// anchor, turned by the angle, mirrored or not.
  void start(const FlatTool& t, bool onFloor, int32_t anchor, double angle, bool mirror) {
    select(t.tool, DragModeCenter, ClickModeShort, true);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetLink(settings(), ToolPlaneObject, onFloor ? floor_ : nullptr);
    apply(t.settings);
    Cfg_SetFloat(settings(), t.angle, angle);
    Cfg_SetBool(settings(), t.mirror, mirror);
    ASSERT_TRUE(panel_.set(anchor, true)) << panel_.lastRefusal();
  }
  /// The points of the preview drawn with the cursor at the world point.
  std::vector<HVec3> previewAt(const HVec3& world) {
    hover(world);
    events_.redraw();
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  /// The made object's points in world space.
  static std::vector<HVec3> worldPoints(HNode* n) {
    std::vector<HVec3> out;
    if (Node_GetType(n) == hostapi::HostObj_Guide) {
      GuideCorners(n, out);
      return out;
    }
    host::MeshRef ref;
    if (!host::objectMesh(&host::objectOf(n), ref)) return out;
    for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    return out;
  }
  /// Removes what the tool made; the floor stays.
  void removeMade() {
    for (HNode* n = Doc_FirstObject(doc_); n != nullptr;) {
      HNode* next = Node_Next(n);
      if (n != floor_) {
        Node_Remove(n);
        Node_FreeAndClear(&n);
      }
      n = next;
    }
  }

  host::Panel panel_{host_};
  HNode* floor_ = nullptr;
};

TEST_F(FlatPresetPreview, TheLastPreviewBeforeThePresetClickIsTheObjectMade) {
  // The click in plane coordinates, away from the plane's origin.
  const HVec3 click{40, 0, -30};
  for (const FlatTool& t : kTools) {
    for (bool onFloor : {false, true}) {
      for (int32_t anchor : t.corners) {
        for (double angle : {0.0, 0.4}) {
          for (bool mirror : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (onFloor ? ", turned, scaled, moved plane" : ", world plane") +
                         ", anchor " + std::to_string(anchor) + ", angle " + std::to_string(angle) +
                         (mirror ? ", mirrored" : ""));
            start(t, onFloor, anchor, angle, mirror);
            const HVec3 at = Apply(onFloor ? Obj_GetGlobalMatrix(floor_) : HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                                                   {0, 0, 1}},
                                   click);
            const std::vector<HVec3> preview = previewAt(at);
            this->click(at);
            const std::vector<HNode*> made = ofType(t.type);
            ASSERT_EQ(made.size(), 1u) << "one object made";
            mvtest::ExpectSamePoints(preview, worldPoints(made.front()), kTol);
            host_.deselectTool();
            removeMade();
          }
        }
      }
    }
  }
}

TEST_F(FlatPresetPreview, AMirroredPresetAtACornerIsPreviewedWhereItIsMade) {
  // On the world plane, unturned: the mirrored preset's anchor shift runs
  // along the negated axes, so the object's centre lies on the other side
  // of the click from the unmirrored one; the preview's frame stands there.
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    std::vector<ToolSetting> settings;
    int32_t mirror, anchor;
    HVec3 click, centre;
  } rows[] = {
      {"disc, anchor 3139", PluginId_Disc, hostapi::HostObj_Disc, {RealSetting(DiscOuterRadius, 200)}, DiscMirrorFlag,
       3139, {100, 0, 100}, {-100, 0, 300}},
      {"single polygon, anchor 3199", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       {RealSetting(SinglePolyWidth, 100), RealSetting(SinglePolyHeight, 100)}, SinglePolyMirrorFlag, 3199,
       {-300, 0, -300}, {-350, 0, -250}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    select(r.tool, DragModeCenter, ClickModeShort, true);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    apply(r.settings);
    Cfg_SetBool(settings(), r.mirror, true);
    ASSERT_TRUE(panel_.set(r.anchor, true)) << panel_.lastRefusal();
    hover(r.click);
    events_.redraw();
    const std::vector<host::views::DrawEntry> drawn = host::views::entries(view_, "polygonObject");
    ASSERT_EQ(drawn.size(), 1u);
    mvtest::ExpectVec(drawn[0].matrix.off, r.centre, kTol);
    click(r.click);
    HNode* n = only(r.type);
    ASSERT_NE(n, nullptr);
    const HMat made = Obj_GetGlobalMatrix(n);
    mvtest::ExpectVec(made.off, r.centre, kTol);
    // Drawn in the frame the object is made in: the same face up.
    mvtest::ExpectVec(drawn[0].matrix.v1, made.v1, kTol);
    mvtest::ExpectVec(drawn[0].matrix.v2, made.v2, kTol);
    mvtest::ExpectVec(drawn[0].matrix.v3, made.v3, kTol);
    host_.deselectTool();
    removeMade();
  }
}

}  // namespace
