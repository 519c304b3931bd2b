// The anchor grid of every tool with a one-click preset placement, end to
// end: each of the nine anchor toggles is switched on in the panel, one
// click places the preset shape, and the created object's centre must lie
// where that toggle's cell of the 3 x 3 grid puts it; the preview drawn
// under the cursor before the click moves from cell to cell alike. The grid is the same
// for every tool (row by row: +x/-z, -z, -x/-z, +x, centre, -x, +x/+z, +z,
// -x/+z); each tool has its own toggle IDs, its own footprint and its own
// lift of the centre above the click.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/figure_bounds.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;

/// The cell of each grid index: the shift of the centre from the click, in
/// halves of the footprint along the preset frame's x and z.
struct Cell {
  double sx;
  double sz;
};
constexpr std::array<Cell, 9> kGrid = {{
    {+1, -1}, {0, -1}, {-1, -1},  //
    {+1, 0},  {0, 0},  {-1, 0},   //
    {+1, +1}, {0, +1}, {-1, +1},
}};

/// One tool's anchor grid and the preset it places.
struct AnchorTool {
  const char* name;
  int32_t tool;
  int32_t type;
  /// The toggle IDs in grid index order 0..8.
  std::array<int32_t, 9> toggles;
  /// The preset's settings (sizes, no mirror, no picked height, angle 0).
  std::function<void(HSettings*)> preset;
  /// The shift of a corner cell: half the footprint (the sphere and the
  /// disc shift by their whole radius).
  double halfX;
  double halfZ;
  /// How far the centre stands above the click.
  double lift;
  /// The preview's shift over the created object's. The instance previews
  /// the reference's own mesh scaled to the wanted size, and its anchor
  /// shift, in wanted units, is scaled with it.
  double previewScaleX = 1.0;
  double previewScaleZ = 1.0;
};

void Real(HSettings* s, int32_t id, double v) { Cfg_SetFloat(s, id, v); }
void Off(HSettings* s, int32_t id) { Cfg_SetBool(s, id, false); }

class PresetAnchorGrid : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    // A reference box centred on its own axis, far from the clicks: its
    // instance's centre is the placement point itself.
    reference_ = query_.addObject(hostapi::HostObj_Polygon, "Ref");
    host::views::setPolygonObject(reference_,
                                  {{-50, -50, -50}, {50, -50, -50}, {50, 50, -50}, {-50, 50, -50}, {-50, -50, 50},
                                   {50, -50, 50}, {50, 50, 50}, {-50, 50, 50}},
                                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    HMat m = query_.globalMatrix(reference_);
    m.off = {900, 0, 400};
    Obj_SetGlobalMatrix(reference_, &m);
  }

  std::vector<AnchorTool> tools() {
    const HVec3 figure = mvtest::HostFigureBounds(600).half;
    return {
        {"cube", PluginId_Cube, hostapi::HostObj_Cube, {3111, 3108, 3109, 3106, 3104, 3105, 3112, 3107, 3110},
         [](HSettings* s) {
           Real(s, CubePresetWidth, 200), Real(s, CubePresetHeight, 100), Real(s, CubePresetDepth, 60);
           Off(s, CubeMirrorFlag), Off(s, CubePickHeightFlag), Real(s, CubePresetAngle, 0);
         },
         100, 30, 50},
        {"cone", PluginId_Cone, hostapi::HostObj_Cone, {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
         [](HSettings* s) { Real(s, 3121, 80), Real(s, 3122, 120), Off(s, 3133), Off(s, 3141); }, 80, 80, 60},
        {"cylinder", PluginId_Cylinder, hostapi::HostObj_Cylinder,
         {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
         [](HSettings* s) { Real(s, 3121, 70), Real(s, 3122, 90), Off(s, 3133), Off(s, 3140), Real(s, 3139, 0); },
         70, 70, 45},
        {"sphere", PluginId_Sphere, hostapi::HostObj_Sphere, {3208, 3205, 3206, 3203, 3210, 3202, 3209, 3204, 3207},
         [](HSettings* s) { Cfg_SetInt(s, 3213, 3214), Real(s, 3201, 60), Off(s, 3212), Real(s, 3222, 0); }, 60, 60,
         60},
        {"torus", PluginId_Torus, hostapi::HostObj_Torus, {3219, 3216, 3217, 3214, 3221, 3213, 3220, 3215, 3218},
         [](HSettings* s) { Real(s, 3211, 120), Real(s, 3212, 30), Off(s, 3223), Real(s, 3228, 0); }, 150, 150, 30},
        {"tube", PluginId_Tube, hostapi::HostObj_Tube, {3230, 3227, 3228, 3225, 3232, 3224, 3231, 3226, 3229},
         [](HSettings* s) {
           Real(s, 3222, 90), Real(s, 3221, 40), Real(s, 3223, 70), Off(s, 3234), Off(s, 3241), Real(s, 3240, 0);
         },
         90, 90, 35},
        {"capsule", PluginId_Capsule, hostapi::HostObj_Capsule, {3119, 3116, 3117, 3114, 3121, 3113, 3120, 3115, 3118},
         [](HSettings* s) { Real(s, 3111, 40), Real(s, 3112, 160), Off(s, 3123), Off(s, 3130); }, 40, 40, 80},
        {"oil tank", PluginId_OilTank, hostapi::HostObj_OilTank, {3159, 3156, 3157, 3154, 3161, 3153, 3160, 3155, 3158},
         [](HSettings* s) { Real(s, 3151, 50), Real(s, 3152, 180), Off(s, 3163), Off(s, 3171), Real(s, 3170, 0); }, 50,
         50, 90},
        {"pyramid", PluginId_Pyramid, hostapi::HostObj_Pyramid, {3190, 3187, 3188, 3185, 3192, 3184, 3191, 3186, 3189},
         [](HSettings* s) { Real(s, 3181, 160), Real(s, 3182, 90), Real(s, 3183, 60), Off(s, 3194), Off(s, 3199); },
         80, 30, 45},
        {"platonic", PluginId_Platonic, hostapi::HostObj_Platonic,
         {3178, 3175, 3176, 3173, 3180, 3172, 3179, 3174, 3177},
         [](HSettings* s) { Real(s, 3171, 45), Off(s, 3182); }, 45, 45, 45},
        {"plane", PluginId_Plane, hostapi::HostObj_Plane, {3169, 3166, 3167, 3164, 3171, 3163, 3170, 3165, 3168},
         [](HSettings* s) {
           Real(s, PlaneWidth, 160), Real(s, PlaneDepth, 60), Off(s, PlaneMirrorFlag), Real(s, PlanePresetAngle, 0);
         },
         80, 30, 0},
        {"single polygon", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
         {3199, 3196, 3197, 3194, 3201, 3193, 3200, 3195, 3198},
         [](HSettings* s) {
           Real(s, SinglePolyWidth, 120), Real(s, SinglePolyHeight, 50), Off(s, SinglePolyMirrorFlag);
           Real(s, SinglePolyPresetAngle, 0);
         },
         60, 25, 0},
        {"disc", PluginId_Disc, hostapi::HostObj_Disc, {3139, 3136, 3137, 3134, 3141, 3133, 3140, 3135, 3138},
         [](HSettings* s) {
           Real(s, DiscOuterRadius, 70), Real(s, DiscInnerRadius, 0), Off(s, DiscMirrorFlag);
           Real(s, DiscPresetAngle, 0);
         },
         70, 70, 0},
        {"relief", PluginId_Relief, hostapi::HostObj_Relief, {3238, 3235, 3236, 3233, 3240, 3232, 3239, 3234, 3237},
         [](HSettings* s) {
           Cfg_SetText(s, ReliefImageFile, hostapi::Text("hills.png").get());
           Cfg_SetVector(s, ReliefPresetSize, {160, 60, 100});
           Off(s, ReliefMirrorFlag), Real(s, ReliefPresetAngle, 0);
         },
         80, 50, 30},
        {"figure", PluginId_Figure, hostapi::HostObj_Figure, {3148, 3145, 3146, 3143, 3150, 3142, 3149, 3144, 3147},
         [](HSettings* s) { Real(s, FigurePresetHeight, 600), Off(s, FigureMirrorFlag), Real(s, FigurePresetAngle, 0); },
         figure.x, figure.z, 300},
        {"instance", PluginId_Instance, hostapi::HostObj_Instance, {3008, 3005, 3006, 3003, 3010, 3002, 3009, 3004, 3007},
         [](HSettings* s) {
           Real(s, InstanceSizeX, 50), Real(s, InstanceSizeY, 200), Real(s, InstanceSizeZ, 100);
           Off(s, InstanceMirrorFlag), Real(s, InstancePresetAngle, 0);
         },
         // The 100-unit reference scaled to 50 x 200 x 100; the preview
         // moves with the anchor as the placed instance does.
         25, 50, 100, 1.0, 1.0},
        {"plane guide", PluginId_Guide, hostapi::HostObj_Guide, {6254, 6255, 6256, 6257, 6262, 6258, 6259, 6260, 6261},
         [](HSettings* s) {
           Cfg_SetInt(s, GuideKind, GuideKindPlane);
           Real(s, GuideWidth, 160), Real(s, GuideLength, 60), Off(s, GuideMirrorFlag), Real(s, GuideAngle, 0);
         },
         80, 30, 0},
    };
  }

  /// The created objects of the type (the reference box is never one).
  void removeAll(int32_t type) {
    for (HNode* n : ofType(type)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  /// The middle of the bounds of the green polygon object drawn last (the
  /// preset preview), in world coordinates.
  std::optional<HVec3> previewCentre() {
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject")) {
      if (e.colour.x != 0 || e.colour.y != 1 || e.colour.z != 0) continue;
      return HVec3{(e.boundsMin.x + e.boundsMax.x) / 2, (e.boundsMin.y + e.boundsMax.y) / 2,
                   (e.boundsMin.z + e.boundsMax.z) / 2};
    }
    return std::nullopt;
  }

  host::Panel panel_{host_};
  host::SceneQuery query_{host_};
  HNode* reference_ = nullptr;
};

TEST_F(PresetAnchorGrid, EachToggleMovesTheCentreToItsCellOfTheFootprint) {
  // Off the origin, so that a shift taken in the wrong frame shows.
  const HVec3 at{30, 0, -40};
  for (const AnchorTool& t : tools()) {
    SCOPED_TRACE(t.name);
    std::array<HVec3, 9> previews{};
    for (size_t index = 0; index < kGrid.size(); ++index) {
      const int32_t toggle = t.toggles[index];
      SCOPED_TRACE("grid index " + std::to_string(index) + ", toggle " + std::to_string(toggle));
      select(t.tool, DragModeCenter, ClickModeShort, true);
      ASSERT_TRUE(panel_.set(ToolSnapEnable, false)) << panel_.lastRefusal();
      if (t.tool == PluginId_Instance) {
        ASSERT_TRUE(panel_.setLink(InstanceReferenceObject, reference_)) << panel_.lastRefusal();
      }
      t.preset(settings());
      panel_.build();
      // The user picks the cell in the panel: it becomes the only one on
      // (the instance's reference-axis anchor goes off with the others).
      ASSERT_TRUE(panel_.set(toggle, true)) << panel_.lastRefusal();
      for (int32_t other : t.toggles) EXPECT_EQ(Cfg_GetBool(settings(), other, true), other == toggle) << other;
      if (t.tool == PluginId_Instance) {
        EXPECT_FALSE(Cfg_GetBool(settings(), InstanceReferenceAxisAnchor, true));
      }

      removeAll(t.type);
      // The green preview under the cursor before the click.
      hover(at);
      events_.redraw();
      const std::optional<HVec3> shown = previewCentre();
      ASSERT_TRUE(shown.has_value()) << "a preset preview is drawn";
      previews[index] = *shown;
      click(at);
      const std::vector<HNode*> made = ofType(t.type);
      ASSERT_EQ(made.size(), 1u) << "one click places one preset";
      const Cell c = kGrid[index];
      ExpectVec(Obj_GetGlobalMatrix(made[0]).off,
                {at.x + c.sx * t.halfX, at.y + t.lift, at.z + c.sz * t.halfZ}, 1e-6);
      removeAll(t.type);
      host_.deselectTool();
    }
    // The preview moves with the anchor as the created object does.
    for (size_t index = 0; index < kGrid.size(); ++index) {
      SCOPED_TRACE("preview at grid index " + std::to_string(index));
      const Cell c = kGrid[index];
      ExpectVec(previews[index],
                {previews[4].x + c.sx * t.halfX * t.previewScaleX, previews[4].y,
                 previews[4].z + c.sz * t.halfZ * t.previewScaleZ},
                1e-6);
    }
  }
}

}  // namespace
