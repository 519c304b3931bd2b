// The flat tools (plane, single polygon) and the guide tool end to end: the
// built module in the stand-in host, driven through hovers and presses as a
// user would, then the created object inspected (type, parameters, matrix,
// tags, undo), the previews read from the view's draw list, and the
// defaults files plane.dat, singlepoly.dat and guide.dat written, read back
// and replaced when corrupt.
//
// Points are world points on the default work plane (XZ) projected to the
// view's pixels; the scene is empty, so every click lands where the cursor
// ray meets the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "../../runner/session.h"
#include "core.h"
#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

namespace {

namespace fs = std::filesystem;

// Tolerance for lengths and unit-vector checks where the module's own arithmetic is the only
// rounding involved.
constexpr double kTol = 1e-6;
/// Points placed through a frame the host turned (its heading's pi is a float).
constexpr double kTurnTol = 1e-4;
// Ident handed to readSerFile when the defaults files are read back.
constexpr int32_t kIdent = hostapi::FourCC("temp");

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;
/// Builds the panel: the host takes the description as loaded by the
/// flag bits 6 (the tool's own answer is the host base's, false).
bool Built(host::Panel& panel) {
  // The result needs both a successful build and both bits of the mask 6 (values 2 and 4) set in
  // the build flags; either one alone fails.
  panel.build();
  return panel.built() && (panel.buildFlags() & 6) == 6;
}
/// |cos| of the angle between two directions: 1 when parallel either way.
double Alignment(const HVec3& a, const HVec3& b) {
  // Dot product over the product of lengths, so a zero-length input divides by zero; the case
  // runner only calls it for a non-zero zAlongOrNone.
  return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z) / (Len(a) * Len(b));
}

using mvtest::ToolSetting;
constexpr auto& Real = mvtest::RealSetting;
constexpr auto& Int = mvtest::IntSetting;
constexpr auto& Bool = mvtest::BoolSetting;

using Param = mvtest::ObjectParam;
constexpr auto& P = mvtest::RealParam;
constexpr auto& PInt = mvtest::IntParam;
constexpr auto& PBool = mvtest::BoolParam;

// ===== The fixture ==========================================================

class FlatRoad : public mvtest::SolidToolRoad {
 protected:
  /// The tool with its modes, and no snapping onto what earlier cases made.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    // Snapping is turned off after the base selection so a click on an empty-looking point cannot
    // jump onto an object a previous case left in the scene.
    SolidToolRoad::select(tool, dragMode, clickMode, preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
  }
  /// Hover at a, press there, drag to b and end the drag as cancelled.
  void dropDrag(HVec3 a, HVec3 b) { drag(a, b, true); }
  // Forwards to the shared checker; only the listed parameters are compared, so a case names just
  // the values it cares about.
  void expectParams(HNode* n, const std::vector<Param>& params) { mvtest::ExpectParams(n, params); }
  /// The polygon previews of one redraw.
  std::vector<host::views::DrawEntry> previews() {
    // The draw list is read right after a forced redraw, so it holds only what this redraw drew
    // with the current hover.
    events_.redraw();
    // Only entries tagged "polygonObject" count as previews; guide line bands are drawn under
    // another name and stay out of this list.
    return host::views::entries(view_, "polygonObject");
  }

};

// ===== Click sequences: one table per tool ==================================

/// One end-to-end case: settings, clicks, and what the created object holds.
struct RoadCase {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  // Applied after select(), so they override whatever the tool loaded for the case.
  std::vector<ToolSetting> settings;
  // World points on the XZ work plane, fed one click each; a preset case needs only one.
  std::vector<HVec3> clicks;
  std::vector<Param> params;
  HVec3 origin;       ///< offset of the object's matrix
  HVec3 zAlongOrNone; ///< a direction the matrix's z axis runs along (either way); zero: not checked
};

const std::vector<RoadCase>& PlaneCases() {
  // Each case's numbers follow from its clicks. Two corners: |dx| and |dz| are the sizes and the
  // midpoint is the origin. A centre drag gives a square of side twice the click distance. Three
  // clicks: the first edge sets depth, the third point's distance across it sets width. Preset
  // corner anchor: the origin moves half the size from the click.
  static const std::vector<RoadCase> cases = {
      {"two corners: width 300, depth 200, centred between them", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeFree, ClickModeShort, false, {Int(PlaneWidthSegments, 3), Int(PlaneDepthSegments, 2)},
       {{0, 0, 0}, {300, 0, -200}},
       {P(Plane_Width, 300), P(Plane_Depth, 200), PInt(Plane_SegmentsX, 3), PInt(Plane_SegmentsZ, 2)},
       {150, 0, -100}, {0, 0, 1}},
      {"centre drag: a square of twice the distance, on the first click", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeCenter, ClickModeShort, false, {},
       {{10, 0, 20}, {40, 0, 60}},
       {P(Plane_Width, 100), P(Plane_Depth, 100)},
       {10, 0, 20}, {0, 0, 1}},
      {"three clicks: depth along the first edge, width across it", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeFree, ClickModeLong, false, {},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(Plane_Width, 30), P(Plane_Depth, 40)},
       {20, 0, 15}, {1, 0, 0}},
      {"any other click mode runs the three clicks", PluginId_Plane, hostapi::HostObj_Plane, DragModeFree, 0,
       false, {},
       {{0, 0, 0}, {0, 0, 100}, {30, 0, 40}},
       {P(Plane_Width, 30), P(Plane_Depth, 40)},
       {15, 0, 20}, {0, 0, 1}},
      {"preset at the corner anchor 3169", PluginId_Plane, hostapi::HostObj_Plane, DragModeCenter, ClickModeShort,
       true, {Bool(PlaneAnchorCentre, false), Bool(3169, true), Bool(PlaneMirrorFlag, false)},
       {{0, 0, 0}},
       {P(Plane_Width, 400), P(Plane_Depth, 400)},
       {200, 0, -200}, {0, 0, 1}},
      {"preset mirrored: the anchor shift runs the other way", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeCenter, ClickModeShort, true,
       {Real(PlaneWidth, 100), Real(PlaneDepth, 60), Bool(PlaneAnchorCentre, false), Bool(3169, true),
        Bool(PlaneMirrorFlag, true)},
       {{0, 0, 0}},
       {P(Plane_Width, 100), P(Plane_Depth, 60)},
       {-50, 0, 30}, {0, 0, 1}},
  };
  // A function-local static, built once on first call and shared by every later run.
  return cases;
}

const std::vector<RoadCase>& SinglePolyCases() {
  // Worked origins: (0,0,0) to (30,0,-20) centres at (15,0,-10). The centre drag to (30,0,40) is
  // 50 away, giving a 100 by 100 square. The preset clicked at (10,0,10) with factory size 100
  // lands at (10+50, 0, 10-50) = (60,0,-40).
  static const std::vector<RoadCase> cases = {
      {"two corners: 30 x 20 with the panel's segments and option", PluginId_SinglePolygon,
       hostapi::HostObj_SinglePolygon, DragModeFree, ClickModeShort, false,
       {Int(SinglePolySegments, 5), Bool(SinglePolyFlag, true)},
       {{0, 0, 0}, {30, 0, -20}},
       {P(SinglePolygon_Width, 30), P(SinglePolygon_Height, 20), PInt(SinglePolygon_Segments, 5),
        PBool(SinglePolygon_Flag, true)},
       {15, 0, -10}, {0, 0, 1}},
      {"centre drag at distance 50: a 100 x 100 square", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeCenter, ClickModeShort, false, {},
       {{0, 0, 0}, {30, 0, 40}},
       {P(SinglePolygon_Width, 100), P(SinglePolygon_Height, 100)},
       {0, 0, 0}, {0, 0, 1}},
      {"three clicks: the z side along the first edge", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeFree, ClickModeLong, false, {},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(SinglePolygon_Width, 30), P(SinglePolygon_Height, 40)},
       {20, 0, 15}, {1, 0, 0}},
      {"preset with the factory sizes at anchor 3199", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeCenter, ClickModeShort, true, {Bool(SinglePolyAnchorCentre, false), Bool(3199, true)},
       {{10, 0, 10}},
       {P(SinglePolygon_Width, 100), P(SinglePolygon_Height, 100)},
       {60, 0, -40}, {0, 0, 1}},
  };
  return cases;
}

const std::vector<RoadCase>& GuideCases() {
  // The line case's delta (60,0,80) has length 100, and the matrix z axis runs along it. In the
  // plane cases dragged freely the origin is the smallest x and z of the two clicks, e.g. (0,0,0)
  // and (-40,0,-30) give (-40,0,-30). A drag straight along x gives length 0. The preset at 200 by
  // 100 shifts by (100,0,-50).
  static const std::vector<RoadCase> cases = {
      {"line: at the first click, along the second, its length", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindLine), Bool(GuideOption, true)},
       {{10, 0, 20}, {70, 0, 100}},
       {PInt(Guide_Kind, 0), PInt(Guide_LineKind, 0), PBool(Guide_Option, true), P(Guide_Length, 100)},
       {10, 0, 20}, {60, 0, 80}},
      {"line of the second kind, three-click mode changes nothing", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeLong, false, {Int(GuideKind, GuideKindLine), Int(GuideLineKind, GuideLineKind1)},
       {{0, 0, 0}, {-50, 0, 0}},
       {PInt(Guide_Kind, 0), PInt(Guide_LineKind, 1), P(Guide_Length, 50)},
       {0, 0, 0}, {1, 0, 0}},
      {"line of any other kind is kind 2", PluginId_Guide, hostapi::HostObj_Guide, DragModeFree, ClickModeShort,
       false, {Int(GuideKind, GuideKindLine), Int(GuideLineKind, GuideLineKind2)},
       {{0, 0, 0}, {0, 0, -30}},
       {PInt(Guide_LineKind, 2), P(Guide_Length, 30)},
       {0, 0, 0}, {0, 0, 1}},
      {"plane dragged up-left: the origin at the smallest corner", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {-40, 0, 30}},
       {PInt(Guide_Kind, 1), P(Guide_Width, 40), P(Guide_Length, 30), PBool(Guide_Centered, false)},
       {-40, 0, 0}, {0, 0, 1}},
      {"plane dragged up-right: the origin at the first click", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {40, 0, 30}},
       {P(Guide_Width, 40), P(Guide_Length, 30), PBool(Guide_Centered, false)},
       {0, 0, 0}, {0, 0, 1}},
      {"plane dragged exactly left (180 degrees)", PluginId_Guide, hostapi::HostObj_Guide, DragModeFree,
       ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 10}, {-40, 0, 10}},
       {P(Guide_Width, 40), P(Guide_Length, 0)},
       {-40, 0, 10}, {0, 0, 1}},
      {"plane dragged down-left: the origin at the second click", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {-40, 0, -30}},
       {P(Guide_Width, 40), P(Guide_Length, 30)},
       {-40, 0, -30}, {0, 0, 1}},
      {"plane centre drag: centred on the first click", PluginId_Guide, hostapi::HostObj_Guide, DragModeCenter,
       ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{10, 0, 20}, {40, 0, 60}},
       {P(Guide_Width, 100), P(Guide_Length, 100), PBool(Guide_Centered, true)},
       {10, 0, 20}, {0, 0, 1}},
      {"plane in three clicks: x across the edge runs to -z, so the origin is the far corner", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeLong, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(Guide_Width, 30), P(Guide_Length, 40), PBool(Guide_Centered, false)},
       {0, 0, 30}, {1, 0, 0}},
      {"plane preset at anchor 6254", PluginId_Guide, hostapi::HostObj_Guide, DragModeCenter, ClickModeShort, true,
       {Int(GuideKind, GuideKindPlane), Real(GuideWidth, 200), Real(GuideLength, 100), Real(GuideAngle, 0),
        Bool(GuideAnchorCentre, false), Bool(6254, true)},
       {{0, 0, 0}},
       {P(Guide_Width, 200), P(Guide_Length, 100), PBool(Guide_Centered, true)},
       {100, 0, -50}, {0, 0, 1}},
  };
  return cases;
}

class FlatCases : public FlatRoad {
 protected:
  void run(const std::vector<RoadCase>& cases) {
    // All cases share one fixture and one scene, which is why select() turns snapping off and each
    // case ends by deselecting the tool.
    for (const RoadCase& c : cases) {
      SCOPED_TRACE(c.name);
      select(c.tool, c.dragMode, c.clickMode, c.preset);
      apply(c.settings);
      // The clicks are made on the empty scene for the given object type.
      clickOnEmptyScene(c.type, c.clicks);
      // Expects exactly one object of the type. Objects from earlier cases of another tool do not
      // interfere because each table uses a single type.
      HNode* n = only(c.type);
      // A case that produced no single object skips its checks but still deselects the tool, so
      // the remaining cases in the table still run from a clean tool state.
      if (n == nullptr) {
        host_.deselectTool();
        continue;
      }
      expectParams(n, c.params);
      const HMat m = Obj_GetGlobalMatrix(n);
      // The host turns frames with a single-precision pi.
      ExpectVec(m.off, c.origin, kTurnTol);
      // Unscaled, flat on the plane, never inside out.
      EXPECT_NEAR(Len(m.v1), 1.0, kTol);
      // All three axes must be unit length: the size lives in the parameters, never in the matrix
      // scale.
      EXPECT_NEAR(Len(m.v2), 1.0, kTol);
      EXPECT_NEAR(Len(m.v3), 1.0, kTol);
      // The y axis runs along the world's up or down, so the object lies flat on the XZ work
      // plane.
      EXPECT_NEAR(Alignment(m.v2, {0, 1, 0}), 1.0, kTol);
      // A positive determinant rules out a mirrored (left-handed) frame.
      EXPECT_GT(Det(m), 0.0);
      // A zero vector in zAlongOrNone skips the z-axis check, which also keeps Alignment from
      // dividing by zero.
      if (Len(c.zAlongOrNone) > 0) {
        EXPECT_NEAR(Alignment(m.v3, c.zAlongOrNone), 1.0, kTol);
      }
      // The flat shapes get the smoothing and height tags; the guide none.
      const bool tagged = c.tool != PluginId_Guide;
      EXPECT_EQ(Obj_FindTag(n, hostapi::HostTag_Smoothing) != nullptr, tagged);
      EXPECT_EQ(Obj_FindTag(n, PluginId_HeightTag) != nullptr, tagged);
      hostapi::Text name;
      Node_GetName(n, name.get());
      // Checks only the last character of the object's name; the rest of the name is not compared.
      EXPECT_EQ(name.str().back(), '#');
      host_.deselectTool();
    }
  }
};

TEST_F(FlatCases, Plane) { run(PlaneCases()); }
TEST_F(FlatCases, SinglePolygon) { run(SinglePolyCases()); }
TEST_F(FlatCases, Guide) { run(GuideCases()); }

// ===== Drags, cancel, undo ====================================================

TEST_F(FlatRoad, DraggedFirstClickTakesTheMiddleAndCreatesNothing) {
  // In free drag with short clicks, two clicks make the plane.
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  // A press-drag-release as the first click counts as one click at the drag's middle, (0,0,20),
  // and must not finish the object by itself.
  drag({-20, 0, 0}, {20, 0, 40});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  // The corner is the middle of the drag, (0, 0, 20).
  click({100, 0, 120});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Plane_Width, 100), P(Plane_Depth, 100)});
  ExpectVec(Obj_GetGlobalMatrix(n).off, {50, 0, 70});
}

TEST_F(FlatRoad, DraggedSecondClickCreatesAtTheMiddleOfTheDrag) {
  select(PluginId_SinglePolygon, DragModeFree, ClickModeShort);
  // The corner at the origin, then a drag as the second click: (0,0,0) to (60,0,60) gives 60 by
  // 60.
  click({0, 0, 0});
  // Press at (40, 0, 40), release at (80, 0, 80): the corner is (60, 0, 60).
  drag({40, 0, 40}, {80, 0, 80});
  HNode* n = only(hostapi::HostObj_SinglePolygon);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(SinglePolygon_Width, 60), P(SinglePolygon_Height, 60)});
}

TEST_F(FlatRoad, DroppedDragDoesNotAdvance) {
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  click({0, 0, 0});
  // A drag ended as cancelled adds no point, so the sequence still waits for its second corner at
  // (0,0,0).
  dropDrag({50, 0, 50}, {60, 0, 60});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  // From (0,0,0) to (80,0,40): width 80 and depth 40, proving the dropped drag left no trace.
  click({80, 0, 40});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Plane_Width, 80), P(Plane_Depth, 40)});
}

TEST_F(FlatRoad, CancelKeyEndsTheSequenceAndKeepsTheLiveSize) {
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  click({0, 0, 0});
  // The hover 70 along x from the first corner sets the live width; the redraw makes the tool
  // publish it to ToolLiveSizeX.
  hover({70, 0, 30});
  events_.redraw();
  hostapi::Text before;
  Cfg_GetText(settings(), ToolLiveSizeX, before.get());
  EXPECT_EQ(std::stod(before.str()), 70.0);
  // The cancel key must return false here. The following checks show what it did: the preview is
  // gone, and the live size text stays as it was.
  EXPECT_FALSE(events_.key(CancelKeyCode));
  EXPECT_TRUE(previews().empty()) << "no preview after the reset";
  hostapi::Text after;
  Cfg_GetText(settings(), ToolLiveSizeX, after.get());
  EXPECT_EQ(after.str(), before.str());
  // The next click starts a new sequence.
  click({100, 0, 100});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  click({110, 0, 120});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  // Sizes come from the new pair (100,0,100) and (110,0,120), not from the old first corner.
  expectParams(n, {P(Plane_Width, 10), P(Plane_Depth, 20)});
}

TEST_F(FlatRoad, UndoRemovesEachCreatedObjectAndRedoBringsItBack) {
  const struct {
    int32_t tool;
    int32_t type;
    int32_t kind;  ///< guide kind, or 0
  } tools[] = {
      {PluginId_Plane, hostapi::HostObj_Plane, 0},
      {PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon, 0},
      {PluginId_Guide, hostapi::HostObj_Guide, GuideKindPlane},
      {PluginId_Guide, hostapi::HostObj_Guide, GuideKindLine},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    // Each tool starts from an empty scene so the single-object counts refer only to this round.
    clearScene();
    select(t.tool, DragModeFree, ClickModeShort);
    // Set after select() so the chosen kind overrides the tool's loaded default; 0 leaves the kind
    // as loaded.
    if (t.kind != 0) Cfg_SetInt(settings(), GuideKind, t.kind);
    click({0, 0, 0});
    click({50, 0, 50});
    ASSERT_EQ(ofType(t.type).size(), 1u);
    // The object must go in one undo step, and one redo must bring it back.
    ASSERT_TRUE(host::undo(host::sessionDocument()));
    EXPECT_TRUE(ofType(t.type).empty());
    ASSERT_TRUE(host::redo(host::sessionDocument()));
    EXPECT_EQ(ofType(t.type).size(), 1u);
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, InsertAsParentKeepsTheActiveObjectInPlace) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindPlane);
  // Insert-as-parent mode: the new object is meant to become the parent of the active object.
  Cfg_SetInt(settings(), ToolInsertMode, InsertModeAsParent);
  HNode* active = Obj_New(hostapi::HostObj_Null);
  Doc_AddObject(doc_, active, nullptr, nullptr, 0);
  // A translation-only frame at (5,6,7), so a change in the child's global offset would show
  // directly.
  const HMat placed{{5, 6, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(active, &placed);
  host::SceneQuery(host_).select(active);
  click({100, 0, 100});
  click({140, 0, 130});
  HNode* guide = only(hostapi::HostObj_Guide);
  ASSERT_NE(guide, nullptr);
  // The selected null object is now a child of the new guide, yet its global offset is unchanged,
  // so its local matrix had to be recomputed.
  EXPECT_EQ(Node_Parent(active), guide);
  ExpectVec(Obj_GetGlobalMatrix(active).off, {5, 6, 7});
}

TEST_F(FlatRoad, APresetSizeOrAngleThatIsNotANumberCreatesNothing) {
  const struct {
    const char* name;
    int32_t tool;
    std::vector<ToolSetting> settings;
  } cases[] = {
      {"plane width NaN", PluginId_Plane, {Real(PlaneWidth, std::nan(""))}},
      {"plane angle infinite", PluginId_Plane, {Real(PlanePresetAngle, INFINITY)}},
      {"polygon height NaN at a corner anchor", PluginId_SinglePolygon,
       {Real(SinglePolyHeight, std::nan("")), Bool(SinglePolyAnchorCentre, false), Bool(3199, true)}},
      {"guide length infinite", PluginId_Guide, {Int(GuideKind, GuideKindPlane), Real(GuideLength, INFINITY)}},
  };
  // Each case clears the scene, so Doc_FirstObject being null proves nothing was created by this
  // click.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    // Preset mode with a centre drag and short clicks: one click would create the object if the
    // values were finite.
    select(c.tool, DragModeCenter, ClickModeShort, true);
    apply(c.settings);
    click({10, 0, 10});
    EXPECT_EQ(Doc_FirstObject(doc_), nullptr);
    // The click sequence also returns to idle instead of waiting for more clicks.
    EXPECT_EQ(state().ClickState, ClickIdle);
    host_.deselectTool();
  }
}

// ===== The guide's panel follows the drag ====================================

TEST_F(FlatRoad, LineGuideHoverWritesHeadingAndLengthUnlessTheAngleSnaps) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  // With the angle snap off, the hover writes the drag's heading into GuideAngle.
  Cfg_SetBool(settings(), GuideAngleSnap, false);
  click({0, 0, 0});
  hover({0, 0, 80});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideLength, 0), 80.0, kTol);
  // Only the magnitude is checked; the sign of the heading for a +z drag is left open.
  EXPECT_NEAR(std::fabs(Cfg_GetFloat(settings(), GuideAngle, 0)), M_PI / 2, kTol);
  // With the snap on, the heading is the step, not written: 30 degrees.
  Cfg_SetFloat(settings(), GuideAngle, M_PI / 6);
  Cfg_SetBool(settings(), GuideAngleSnap, true);
  hover({100, 0, 10});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideAngle, 0), M_PI / 6, kTol);
  // From (0,0,0) to (100,0,10) the heading is about 5.7 degrees, whose nearest 30-degree multiple
  // is 0, so the guide runs along x.
  click({100, 0, 10});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  // The direction snapped to a multiple of 30 degrees: 0.
  const HMat m = Obj_GetGlobalMatrix(n);
  EXPECT_NEAR(Alignment(m.v3, {1, 0, 0}), 1.0, kTol);
}

TEST_F(FlatRoad, DraggedLineEndSetsTheLengthItCreates) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  click({0, 0, 0});
  // The second point is the middle of the drag, (0, 0, 60); the hover last
  // saw (0, 0, 40).
  drag({0, 0, 40}, {0, 0, 80});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Guide_Length, 60)});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideLength, 0), 60.0, kTol);
}

TEST_F(FlatRoad, PlaneGuideWithoutARedrawStillGetsItsDraggedSize) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindPlane);
  // A stale width that the click sequence must overwrite.
  Cfg_SetFloat(settings(), GuideWidth, 999);
  click({0, 0, 0});
  // No hover or redraw comes between the clicks, yet the guide gets 25 by 35 and GuideWidth is
  // rewritten to 25.
  click({25, 0, 35});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Guide_Width, 25), P(Guide_Length, 35)});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideWidth, 0), 25.0, kTol);
}

// ===== Previews ===============================================================

TEST_F(FlatRoad, PreviewsDrawTheirObjectWithTheToolsFlags) {
  // Each row gives the expected draw flags and colour for one tool in see-through or solid mode.
  // The flag values are compared as they stand.
  const struct {
    const char* name;
    int32_t tool;
    int32_t kind;
    bool seeThrough;
    int32_t flags;
    HVec3 colour;
  } cases[] = {
      {"plane solid", PluginId_Plane, 0, false, 0x6A02, {0, 1, 0}},
      {"plane see-through", PluginId_Plane, 0, true, 0x6003, {0.5, 1, 1}},
      {"polygon see-through", PluginId_SinglePolygon, 0, true, 0x6403, {0.5, 1, 1}},
      {"guide previews a plane", PluginId_Guide, GuideKindPlane, true, 0x6003, {0.5, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.tool, DragModeFree, ClickModeShort);
    if (c.kind != 0) Cfg_SetInt(settings(), GuideKind, c.kind);
    Cfg_SetBool(settings(), ToolPreviewSeeThrough, c.seeThrough);
    // From the corner at the origin, the hover to (60,0,40) gives the preview's bounds.
    click({0, 0, 0});
    hover({60, 0, 40});
    const auto drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].flags, c.flags);
    ExpectVec(drawn[0].colour, c.colour);
    ExpectVec(drawn[0].boundsMin, {0, 0, 0}, 1e-6);
    ExpectVec(drawn[0].boundsMax, {60, 0, 40}, 1e-6);
    // The preview is drawn only; the document stays empty until the second click.
    EXPECT_EQ(Doc_FirstObject(doc_), nullptr) << "the preview is not in the document";
    // Cancel resets the sequence so the next row starts with no first corner.
    EXPECT_FALSE(events_.key(CancelKeyCode));
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, MirroredPresetPreviewTurnsOnlyTheNormal) {
  select(PluginId_Plane, DragModeCenter, ClickModeShort, true);
  // A preset of 100 by 60 at the corner anchor, mirrored, drawn solid.
  apply({Real(PlaneWidth, 100), Real(PlaneDepth, 60), Bool(PlaneAnchorCentre, false), Bool(3169, true),
         Bool(PlaneMirrorFlag, true), Bool(ToolPreviewSeeThrough, false)});
  hover({0, 0, 0});
  const auto drawn = previews();
  ASSERT_EQ(drawn.size(), 1u);
  // The shift of the unmirrored frame (+50, -30), only y turned over.
  ExpectVec(drawn[0].matrix.off, {50, 0, -30});
  ExpectVec(drawn[0].matrix.v2, {0, -1, 0});
  ExpectVec(drawn[0].matrix.v1, {1, 0, 0});
  // Same flags as the unmirrored solid plane preview in the previews table.
  EXPECT_EQ(drawn[0].flags, 0x6A02);
}

TEST_F(FlatRoad, QualifierFourHoldsThePresetPreviewWhereItIs) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeCenter, ClickModeShort, true);
    // Preset mode with no clicks: the preview follows the cursor, here to (100,0,50).
    hover({100, 0, 50});
    auto drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {100, 0, 50});
    // While this qualifier is held, moving the cursor leaves the preview at its last position.
    events_.qualifiers(QualifierHeightDialog);
    hover({-200, 0, 10});
    drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {100, 0, 50});
    // Once the qualifier is released, the next hover moves the preview again.
    events_.qualifiers(0);
    hover({-200, 0, 10});
    drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {-200, 0, 10});
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, LineGuideDrawsItsBandAndNoPreview) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  click({0, 0, 0});
  hover({50, 0, 0});
  // A line guide draws no polygon preview.
  EXPECT_TRUE(previews().empty());
  bool band = false;
  // Looks among the "line" entries for one whose first argument is 0 and fourth is 50, the x
  // values of the click and the hover.
  for (const auto& e : host::views::entries(view_, "line")) {
    if (std::fabs(e.args[3] - 50) < 1e-6 && std::fabs(e.args[0]) < 1e-6) band = true;
  }
  EXPECT_TRUE(band);
  // The live sizes belong to the flat shapes: the guide leaves them alone.
  EXPECT_FALSE(Cfg_HasKey(settings(), ToolLiveSizeX) &&
               [&] {
                 hostapi::Text t;
                 Cfg_GetText(settings(), ToolLiveSizeX, t.get());
                 return t.str() == "50";
               }());
}

// ===== The panels =============================================================

TEST_F(FlatRoad, GuidePanelFollowsTheKind) {
  // Preset mode with a centre drag, so the panel has its full set of groups to hide or show.
  select(PluginId_Guide, DragModeCenter, ClickModeShort, true);
  host::Panel panel(host_);
  struct Row {
    int32_t kind;
    bool presetShown;
    bool shapeGroupsShown;
    bool lineKindEnabled;
    bool widthEnabled;
  };
  // Line kind: the preset and shape groups are hidden, the line kind is enabled, and the width is
  // disabled. The plane kind is the reverse. Length stays enabled in both.
  const Row rows[] = {
      {GuideKindLine, false, false, true, false},
      {GuideKindPlane, true, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    Cfg_SetInt(settings(), GuideKind, r.kind);
    // The panel is rebuilt after each kind change, since visibility and enabled state are decided
    // at build time.
    ASSERT_TRUE(Built(panel));
    EXPECT_EQ(!panel.hidden(GuidePresetGroup), r.presetShown);
    EXPECT_EQ(!panel.hidden(ToolShapeGroupA), r.shapeGroupsShown);
    EXPECT_TRUE(panel.hidden(ToolLiveSizeGroup));
    EXPECT_TRUE(panel.hidden(ToolCombineMode));
    // No mode toggles stand for the drag and click modes.
    EXPECT_TRUE(panel.hidden(ToolModeButton));
    EXPECT_TRUE(panel.hidden(ToolClickModeButton));
    // The drag and click mode fields are checked as shown only for the plane kind.
    if (r.kind == GuideKindPlane) {
      EXPECT_FALSE(panel.hidden(ToolDragMode));
      EXPECT_FALSE(panel.hidden(ToolClickMode));
    }
    EXPECT_EQ(panel.enabled(GuideLineKind), r.lineKindEnabled);
    EXPECT_EQ(panel.enabled(GuideWidth), r.widthEnabled);
    EXPECT_TRUE(panel.enabled(GuideLength));
  }
}

TEST_F(FlatRoad, ValidatingCentreDragForcesTheShortClickModeInEachTool) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon, PluginId_Guide}) {
    SCOPED_TRACE(tool);
    // Centre drag paired with long clicks is the combination that validation must correct.
    select(tool, DragModeCenter, ClickModeLong);
    host::Panel panel(host_);
    // Validation reports success and rewrites ToolClickMode to short instead of refusing.
    EXPECT_TRUE(panel.message(hostapi::MsgValidateSettings));
    EXPECT_EQ(Cfg_GetInt(settings(), ToolClickMode, 0), ClickModeShort);
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, FlatPanelsShowTheirToggles) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeFree, ClickModeShort);
    host::Panel panel(host_);
    ASSERT_TRUE(Built(panel));
    // The flat tools do offer the toggle buttons, while the drag mode field itself is hidden.
    EXPECT_TRUE(panel.param(ToolModeButton).has_value());
    EXPECT_TRUE(panel.param(ToolClickModeButton).has_value());
    EXPECT_TRUE(panel.hidden(ToolDragMode));
    // The angle step needs free drag and long clicks.
    EXPECT_FALSE(panel.enabled(ToolAngleStep));
    // Switching to long clicks enables the angle step at once; the panel is not rebuilt in
    // between.
    Cfg_SetInt(settings(), ToolClickMode, ClickModeLong);
    EXPECT_TRUE(panel.enabled(ToolAngleStep));
    host_.deselectTool();
  }
}

// ===== Defaults files ========================================================

host::Container ReadFile(const std::string& path) {
  host::Container c;
  std::string error;
  // An EXPECT, not an ASSERT: a failed read is reported and an empty container is returned, so the
  // size checks that follow fail as well.
  EXPECT_TRUE(host::readSerFile(path, kIdent, c, &error)) << path << ": " << error;
  return c;
}

struct FileCase {
  const char* file;
  int32_t tool;
  // The expected key sequence, compared position by position against the file's entries.
  std::vector<int32_t> keys;  ///< file order, 999 last
  int32_t sizeKey;            ///< a real own key with factory value `factory`
  double factory;
};

const std::vector<FileCase>& FileCases() {
  // The three files share a common run of keys after their own; guide.dat has its own count, one
  // key fewer in that shared run than the other two.
  static const std::vector<FileCase> cases = {
      {"plane.dat", PluginId_Plane,
       {3161, 3162, 3174, 3175, 3171, 3178, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091, 2097, 2103,
        2107, 999},
       PlaneWidth, 400.0},
      {"singlepoly.dat", PluginId_SinglePolygon,
       {3191, 3192, 3201, 1272, 3204, 3207, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091, 2097, 2103,
        2107, 999},
       SinglePolyWidth, 100.0},
      {"guide.dat", PluginId_Guide,
       {6241, 6244, 6248, 6249, 6250, 6251, 6262, 6252, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091,
        2103, 2107, 999},
       GuideWidth, 200.0},
  };
  return cases;
}

TEST(FlatDefaults, FirstStartWritesTheFactoryFileInKeyOrder) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    {
      // The inner scope ends the module before the file is read, so whatever the module writes on
      // start or unload is on disk.
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      // On first start with no file present, the tool loads its factory size.
      EXPECT_EQ(Cfg_GetFloat(module.h.toolSettings(f.tool), f.sizeKey, -1), f.factory);
    }
    const host::Container c = ReadFile(prefs.file(f.file));
    ASSERT_EQ(c.entries.size(), f.keys.size());
    // The keys are compared by position, so a key written out of order fails even when all keys
    // are present.
    for (size_t i = 0; i < f.keys.size(); ++i) EXPECT_EQ(c.entries[i].first, f.keys[i]) << "position " << i;
  }
}

TEST(FlatDefaults, SetAsDefaultIsLoadedAtTheNextStart) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      HSettings* s = module.h.toolSettings(f.tool);
      // Changes one own key and one shared key, so the check covers both parts of the file.
      Cfg_SetFloat(s, f.sizeKey, 321.0);
      Cfg_SetInt(s, ToolInsertMode, InsertModeAfter);
      host::Panel panel(module.h);
      ASSERT_TRUE(Built(panel));
      EXPECT_TRUE(panel.command(ToolSetAsDefaultButton));
      // Saving as default shows at least one message box.
      ASSERT_FALSE(module.h.messageBoxes().empty());
    }
    // A fresh module on the same preferences folder must load the saved values, not the factory
    // ones.
    mvtest::LoadedWithPrefs again(prefs);
    ASSERT_TRUE(again.loaded());
    ASSERT_TRUE(again.h.selectTool(f.tool));
    HSettings* s = again.h.toolSettings(f.tool);
    EXPECT_EQ(Cfg_GetFloat(s, f.sizeKey, -1), 321.0);
    EXPECT_EQ(Cfg_GetInt(s, ToolInsertMode, -1), InsertModeAfter);
  }
}

TEST(FlatDefaults, ACorruptFileReadsAsMissingAndIsRewritten) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    fs::create_directories(prefs.defaultsFolder());
    std::vector<uint8_t> garbage;
    // A fixed 200-byte pattern that is not a valid serialised file.
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<uint8_t>(i * 53 + 7));
    mvtest::WriteBytes(prefs.file(f.file), garbage);
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      // The unreadable file counts as missing, so the factory size applies.
      EXPECT_EQ(Cfg_GetFloat(module.h.toolSettings(f.tool), f.sizeKey, -1), f.factory);
    }
    // After unload, the file holds the full factory key set again.
    EXPECT_EQ(ReadFile(prefs.file(f.file)).entries.size(), f.keys.size());
  }
}

TEST(FlatDefaults, SinglePolygonFileKeepsItsOwnSegmentCount) {
  mvtest::TempPrefs prefs;
  {
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    ASSERT_TRUE(module.h.selectTool(PluginId_SinglePolygon));
    // The live segment count is set to 5 before the defaults are saved.
    Cfg_SetInt(module.h.toolSettings(PluginId_SinglePolygon), SinglePolySegments, 5);
    host::Panel panel(module.h);
    ASSERT_TRUE(Built(panel));
    EXPECT_TRUE(panel.command(ToolSetAsDefaultButton));
  }
  const host::Container c = ReadFile(prefs.file("singlepoly.dat"));
  // The live key is not stored; the file carries SinglePolyStoredSegments instead, whose value
  // stays 1 whatever the live count was.
  EXPECT_EQ(c.find(SinglePolySegments), nullptr);
  EXPECT_EQ(std::get<int32_t>(*c.find(SinglePolyStoredSegments)), 1);
}

TEST(FlatDefaults, GuideButtonSavesTheSameFile) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(PluginId_Guide));
  Cfg_SetInt(module.h.toolSettings(PluginId_Guide), GuideKind, GuideKindPlane);
  host::Panel panel(module.h);
  ASSERT_TRUE(Built(panel));
  // The guide panel has its own save button, shown for the plane kind.
  EXPECT_FALSE(panel.hidden(GuideSetAsDefaultButton));
  const size_t boxes = module.h.messageBoxes().size();
  // The press adds exactly one message box. The file is read while the module is still loaded, so
  // it was written by the press itself.
  EXPECT_TRUE(panel.press(GuideSetAsDefaultButton));
  EXPECT_EQ(module.h.messageBoxes().size(), boxes + 1);
  const host::Container c = ReadFile(prefs.file("guide.dat"));
  // The saved file records the guide kind as it was set before the press.
  EXPECT_EQ(std::get<int32_t>(*c.find(GuideKind)), GuideKindPlane);
}

// ===== The example sessions ===================================================

TEST(FlatExamples, EachToolsSessionRunsAndCreatesItsObjects) {
  const struct {
    const char* session;
    // The exact line the runner prints for each object it creates, with the type number as
    // printed.
    const char* created;  ///< the runner's line of each created object
    size_t count;
  } examples[] = {
      {"plane.session", "created Plane# type 5168", 4},
      {"singlepoly.session", "created Polygon# type 5174", 4},
      {"guide.session", "created Guide# type 1027657", 4},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    // Each replay gets its own temporary folder, and scene.json is expected in its output folder.
    const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
    EXPECT_EQ(run.code, 0) << run.errors;
    const std::string& text = run.printed;
    // The count of that exact line must match, so a missing object or an extra one fails.
    const size_t count = mvtest::CountOf(text, ex.created);
    EXPECT_EQ(count, ex.count) << text;
    EXPECT_TRUE(fs::is_regular_file(run.out + "/scene.json"));
  }
}

}  // namespace
