// The drag-tool interaction end to end with the cube tool: the built module
// in the stand-in host, driven through hovers, presses and keys as a user
// would, then the document inspected.
//
// Points are chosen in world coordinates on the default work plane (XZ) and
// projected to the view's pixels; the host's snap engine finds nothing, so
// every press lands where the cursor ray meets the plane of its stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

// The numbers the host and the descriptions see.
constexpr int32_t kAnchorGrid0 = 3111;
// A snapshot of the one cube read back after a sequence; every field has a default so that only()
// can return an empty snapshot when the count is wrong.
struct CubeSeen {
  HNode* node = nullptr;
  HVec3 size{};
  HMat global{};
  std::string name;
  bool smoothing = false;
  bool heightTag = false;
  HNode* layer = nullptr;
};

class CubeRoad : public mvtest::SolidToolRoad {
 protected:
  // tool_ is set in the constructor so the base road knows the tool before any select call.
  CubeRoad() { tool_ = PluginId_Cube; }
  // The base select is called with the preset flag false, and CubeSegmentsX is then set to 1 on
  // the tool settings; the first sequence expects that value back as Cube_SegmentsX on the created
  // cube.
  void select(int32_t dragMode = DragModeFree, int32_t clickMode = ClickModeShort) {
    SolidToolRoad::select(PluginId_Cube, dragMode, clickMode, false);
    Cfg_SetInt(settings(), CubeSegmentsX, 1);
  }

  // Walks only the first level of the document with Node_Next, so children are not listed; the
  // insertion test uses its first entry to check that the cube went to the top.
  std::vector<HNode*> topLevel() {
    std::vector<HNode*> out;
    for (HNode* n = Doc_FirstObject(doc_); n != nullptr; n = Node_Next(n)) out.push_back(n);
    return out;
  }
  std::vector<HNode*> cubes() { return ofType(hostapi::HostObj_Cube); }
  // Records a failure unless exactly one cube exists, and on any other count returns the default
  // snapshot with a null node. The size comes from the cube's own settings, the matrix is global,
  // and the layer is asked of the document.
  CubeSeen only() {
    CubeSeen c;
    const std::vector<HNode*> all = cubes();
    EXPECT_EQ(all.size(), 1u);
    if (all.size() != 1) return c;
    c.node = all[0];
    c.size = Cfg_GetVector(Node_GetSettings(c.node), Cube_Size);
    c.global = Obj_GetGlobalMatrix(c.node);
    hostapi::Text name;
    Node_GetName(c.node, name.get());
    c.name = name.str();
    c.smoothing = Obj_FindTag(c.node, hostapi::HostTag_Smoothing) != nullptr;
    c.heightTag = Obj_FindTag(c.node, PluginId_HeightTag) != nullptr;
    c.layer = Node_GetLayer(c.node, doc_);
    return c;
  }
  // Adds a null under parent, or at the top level when parent is null, and calls Node_SetBit2 on
  // it; the insertion test places the cube relative to the node returned.
  HNode* addActiveNull(HNode* parent = nullptr) {
    HNode* n = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, n, parent, nullptr, 0);
    Node_SetBit2(n);
    return n;
  }
};

using mvtest::ExpectVec;
using mvtest::Len;

// ===== Sequences ==========================================================

TEST_F(CubeRoad, ShortFreeClicksMakeTheCubeOfTheFootprintAndHeight) {
  select();
  click({-100, 0, -50});
  click({200, 0, 150});
  EXPECT_TRUE(cubes().empty()) << "no cube before the height click";
  // The height is read on the upright plane through the opposite corner.
  click({200, 80, 150});
  // The footprint runs from x -100 to 200 and z -50 to 150, so the size is (300, 80, 200), and the
  // centre is the footprint's middle raised by half the height: (50, 40, 50).
  const CubeSeen c = only();
  ExpectVec(c.size, {300, 80, 200});
  ExpectVec(c.global.off, {50, 40, 50});
  ExpectVec(c.global.v2, {0, 1, 0});
  EXPECT_TRUE(c.smoothing);
  EXPECT_TRUE(c.heightTag);
  EXPECT_EQ(c.name, "Cube#");
  EXPECT_EQ(Cfg_GetInt(Node_GetSettings(c.node), Cube_SegmentsX, 0), 1);
}

TEST_F(CubeRoad, ShortFreeDragsTakeTheMiddleOfEachDraggedBox) {
  select();
  // Base: the middle of (-100,0,-100)..(0,0,0); opposite corner: the middle
  // of (100,0,100)..(300,0,100).
  drag({-100, 0, -100}, {0, 0, 0});
  drag({100, 0, 100}, {300, 0, 100});
  click({200, 50, 100});
  const CubeSeen c = only();
  // The base lands at (-50, 0, -50) and the opposite corner at (200, 0, 100), giving 250 by 150
  // and the centre (75, 25, 25).
  ExpectVec(c.size, {250, 50, 150});
  ExpectVec(c.global.off, {75, 25, 25});
}

TEST_F(CubeRoad, LongFreeTurnsTheFrameAlongTheFirstEdge) {
  select(DragModeFree, ClickModeLong);
  // s is cos 45 degrees, so (s, 0, s) is the unit direction of the first edge and (-s, 0, s) runs
  // across it.
  const double s = std::sqrt(0.5);
  const HVec3 a{0, 0, 0};
  const HVec3 b{200, 0, 200};                         // first edge at 45 degrees
  const HVec3 c{200 - 100 * s, 0, 200 + 100 * s};     // 100 across the edge
  click(a);
  click(b);
  hover(c);
  click(c);
  // Three clicks have only fixed the footprint; the cube appears on the fourth, the height click.
  EXPECT_TRUE(cubes().empty());
  click({c.x, 60, c.z});
  const CubeSeen cube = only();
  // The width is the 100 across the edge, the depth is the edge length 200 * sqrt(2) (about
  // 282.84), and the looser tolerance covers the rotated frame.
  ExpectVec(cube.size, {100, 60, 200 * std::sqrt(2.0)}, 1e-4);
  ExpectVec(cube.global.off, {(a.x + c.x) / 2, 30, (a.z + c.z) / 2}, 1e-4);
  // The frame's z axis runs along the first edge, its y axis up.
  const HVec3 z = cube.global.v3;
  // The dot product of z with the edge direction, divided by the length of z, is 1 only when z is
  // parallel to the edge; fabs accepts either sense.
  EXPECT_NEAR(std::fabs(z.x * s + z.z * s) / Len(z), 1.0, 1e-6);
  ExpectVec(cube.global.v2, {0, 1, 0}, 1e-6);
}

TEST_F(CubeRoad, CentreDragStandsTheCubeOnItsCentre) {
  select(DragModeCenter, ClickModeShort);
  click({10, 0, 20});
  click({110, 0, 20});  // radius 100
  click({110, 70, 20});
  const CubeSeen c = only();
  // A radius of 100 from the centre click gives a width and depth of 200, and the centre stays at
  // the first click, raised by half of 70.
  ExpectVec(c.size, {200, 70, 200});
  ExpectVec(c.global.off, {10, 35, 20});
}

TEST_F(CubeRoad, HeightDraggedBelowThePlaneHangsTheCubeUnderIt) {
  select();
  click({0, 0, 0});
  click({100, 0, 100});
  click({100, -40, 100});
  const CubeSeen c = only();
  // The size stays positive; only the centre drops, to half of -40.
  ExpectVec(c.size, {100, 40, 100});
  ExpectVec(c.global.off, {50, -20, 50});
  // The frame is a proper rotation with unit axes.
  EXPECT_NEAR(Len(c.global.v1), 1.0, 1e-9);
  EXPECT_NEAR(Len(c.global.v2), 1.0, 1e-9);
  EXPECT_NEAR(Len(c.global.v3), 1.0, 1e-9);
}

// One row of the preset test: its trace name, the mirror setting and the centre expected.
struct PresetCase {
  const char* name;
  bool mirror;
  HVec3 centre;
};

TEST_F(CubeRoad, PresetPlacementAtTheCornerAnchorAndMirrored) {
  const PresetCase cases[] = {
      {"corner anchor", false, {100, 100, -100}},
      {"mirrored below the plane", true, {-100, -100, 100}},
  };
  for (const PresetCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    select(DragModeCenter, ClickModeShort);
    Cfg_SetBool(settings(), ToolPresetSize, true);
    Cfg_SetBool(settings(), CubePickHeightFlag, false);
    Cfg_SetFloat(settings(), CubePresetWidth, 200);
    Cfg_SetFloat(settings(), CubePresetHeight, 200);
    Cfg_SetFloat(settings(), CubePresetDepth, 200);
    Cfg_SetBool(settings(), CubeAnchorCentre, false);
    // kAnchorGrid0 is the anchor id set to true, while the centre anchor is turned off above.
    Cfg_SetBool(settings(), kAnchorGrid0, true);
    Cfg_SetBool(settings(), CubeMirrorFlag, pc.mirror);
    // Each row removes the cube left by the row before, so that only() sees just the new one.
    for (HNode* n : cubes()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    click({0, 0, 0});
    const CubeSeen c = only();
    ExpectVec(c.size, {200, 200, 200});
    // A 200 cube at this anchor is centred at (100, 100, -100); mirroring flips every sign, to
    // (-100, -100, 100).
    ExpectVec(c.global.off, pc.centre);
  }
}

TEST_F(CubeRoad, PresetWithPickedHeightTakesBaseThenHeight) {
  select(DragModeCenter, ClickModeShort);
  Cfg_SetBool(settings(), ToolPresetSize, true);
  Cfg_SetBool(settings(), CubePickHeightFlag, true);
  Cfg_SetFloat(settings(), CubePresetWidth, 200);
  Cfg_SetFloat(settings(), CubePresetDepth, 100);
  Cfg_SetBool(settings(), CubeAnchorCentre, true);
  // Off the camera's own upright plane, so the height ray meets the plane.
  click({100, 0, 0});
  EXPECT_TRUE(cubes().empty());
  click({100, 90, 0});
  const CubeSeen c = only();
  // Width and depth come from the preset (200 and 100), while the height, 90, comes from the
  // second click; with the centre anchor the base is centred on the first click.
  ExpectVec(c.size, {200, 90, 100});
  ExpectVec(c.global.off, {100, 45, 0});
}

// ===== Insertion ==========================================================

TEST_F(CubeRoad, InsertModesPutTheCubeInItsPlace) {
  struct Row {
    int32_t mode;
    const char* where;
  };
  // 2099 matches no case in the switch below, so it falls to the default branch and is checked the
  // same way as 2011, at the top.
  const Row rows[] = {{2011, "top"}, {2012, "before"}, {2013, "after"}, {2014, "parent"},
                      {2015, "child"}, {2016, "sibling"}, {2099, "outside: top"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    // The document is replaced on each row, so doc_ and view_ must be read again before anything
    // is added.
    host::resetSessionDocument();
    doc_ = host_.document();
    view_ = host_.activeView();
    HNode* group = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, group, nullptr, nullptr, 0);
    HNode* active = addActiveNull(group);
    // The reference node is moved to (5, 6, 7) so that the parent mode can show that putting it
    // under the cube keeps its global place.
    HMat place = Obj_GetGlobalMatrix(active);
    place.off = {5, 6, 7};
    Obj_SetGlobalMatrix(active, &place);
    select();
    Cfg_SetInt(settings(), ToolInsertMode, row.mode);
    click({0, 0, 0});
    click({100, 0, 100});
    click({100, 50, 100});
    const CubeSeen c = only();
    ASSERT_NE(c.node, nullptr);
    switch (row.mode) {
      case 2012:
        EXPECT_EQ(Node_Parent(c.node), group);
        EXPECT_EQ(Node_Next(c.node), active);
        break;
      case 2013:
        EXPECT_EQ(Node_Parent(c.node), group);
        EXPECT_EQ(Node_Next(active), c.node);
        break;
      case 2014:
        EXPECT_EQ(Node_Parent(c.node), group);
        EXPECT_EQ(Node_Parent(active), c.node);
        EXPECT_EQ(Node_FirstChild(c.node), active);
        ExpectVec(Obj_GetGlobalMatrix(active).off, {5, 6, 7});
        break;
      case 2015:
        EXPECT_EQ(Node_Parent(c.node), active);
        break;
      case 2016:
        EXPECT_EQ(Node_Parent(c.node), group);
        break;
      default:
        // Reached by 2011 and 2099: the cube has no parent and is the first top-level object.
        EXPECT_EQ(Node_Parent(c.node), nullptr);
        EXPECT_EQ(topLevel().front(), c.node);
        break;
    }
    // Wherever it went, the cube sits where the drag put it.
    ExpectVec(c.global.off, {50, 25, 50});
    // The tool is deselected so that the next row's select starts a fresh sequence.
    host_.deselectTool();
  }
}

TEST_F(CubeRoad, LayerOfTheSettingsIsAssigned) {
  select();
  HNode* layer = Layer_New();
  // The layer is put under the head of the document's layer list before it is linked into the tool
  // settings.
  Node_PlaceUnder(Doc_LayerListHead(doc_), layer, nullptr, nullptr);
  Cfg_SetLink(settings(), ToolLayer, layer);
  click({0, 0, 0});
  click({100, 0, 100});
  click({100, 50, 100});
  EXPECT_EQ(only().layer, layer);
}

// The layer field is meant for layers: an object dropped into it (a panel
// that does not filter what it takes) gives the new object no layer, and
// the host is handed no object as a layer.
TEST_F(CubeRoad, ObjectInTheLayerLinkGivesNoLayer) {
  select();
  HNode* notALayer = Obj_New(hostapi::HostObj_Null);
  Doc_AddObject(doc_, notALayer, nullptr, nullptr, 0);
  Cfg_SetLink(settings(), ToolLayer, notALayer);
  click({0, 0, 0});
  click({100, 0, 100});
  click({100, 50, 100});
  EXPECT_EQ(only().layer, nullptr);
  // gtest streams the message only when the check fails, so front() is called only when the error
  // list is not empty.
  EXPECT_TRUE(host_.errors().empty()) << host_.errors().front();
}

TEST_F(CubeRoad, NestedLayerOfTheSettingsIsAssigned) {
  select();
  HNode* outer = Layer_New();
  Node_PlaceUnder(Doc_LayerListHead(doc_), outer, nullptr, nullptr);
  HNode* inner = Layer_New();
  Node_PlaceUnder(outer, inner, nullptr, nullptr);
  Cfg_SetLink(settings(), ToolLayer, inner);
  click({0, 0, 0});
  click({100, 0, 100});
  click({100, 50, 100});
  EXPECT_EQ(only().layer, inner);
}

// ===== Cancel, dropped drags, undo ===========================================

TEST_F(CubeRoad, CancelKeyMidSequenceLeavesNoObject) {
  select();
  click({0, 0, 0});
  click({100, 0, 100});
  // The test expects the cancel key call to return false and the sequence to go back to its first
  // stage.
  EXPECT_FALSE(events_.key(CancelKeyCode));
  // After the reset the next two clicks start a new footprint.
  click({100, 0, 100});
  click({200, 0, 200});
  EXPECT_TRUE(cubes().empty());
  click({200, 30, 200});
  const CubeSeen c = only();
  // The footprint is (100, 100)..(200, 200) and the height 30; nothing is kept from before the
  // cancel.
  ExpectVec(c.size, {100, 30, 100});
}

TEST_F(CubeRoad, DroppedDragDoesNotAdvance) {
  select();
  // An aborted drag must leave the stage unchanged, so the next click is still the first corner.
  drag({0, 0, 0}, {50, 0, 0}, /*abort=*/true);
  // Had the drop been taken, these would be the second and third clicks.
  click({0, 0, 0});
  click({100, 0, 100});
  EXPECT_TRUE(cubes().empty());
  click({100, 40, 100});
  ExpectVec(only().size, {100, 40, 100});
}

TEST_F(CubeRoad, UndoRemovesTheCubeAndRedoBringsItBack) {
  select();
  click({0, 0, 0});
  click({100, 0, 100});
  click({100, 50, 100});
  ASSERT_EQ(cubes().size(), 1u);
  // Undo and redo act on the session document, not on doc_; cubes() reads the document again each
  // time.
  ASSERT_TRUE(host::undo(host::sessionDocument()));
  EXPECT_TRUE(cubes().empty());
  ASSERT_TRUE(host::redo(host::sessionDocument()));
  ExpectVec(only().size, {100, 50, 100});
}

// ===== Live preview and labels ===============================================

TEST_F(CubeRoad, HoverShowsTheLiveSizeAndTheSeeThroughPreview) {
  select();
  Cfg_SetBool(settings(), ToolPreviewSeeThrough, true);
  click({0, 0, 0});
  click({100, 0, 100});
  hover({100, 75, 100});
  events_.redraw();
  hostapi::Text live;
  Cfg_GetText(settings(), ToolLiveSizeY, live.get());
  // Hovering at height 75 during the height stage writes the live height into the tool settings as
  // text, which stod turns into a number.
  EXPECT_EQ(std::stod(live.str()), 75.0);
  const auto previews = host::views::entries(view_, "polygonObject");
  ASSERT_FALSE(previews.empty());
  // The last polygonObject entry in the view is the preview; its flags and colour are compared
  // with the values the test expects.
  EXPECT_EQ(previews.back().flags, 0x6003);
  ExpectVec(previews.back().colour, {0.5, 1, 1});
}

TEST_F(CubeRoad, AngleLabelOnlyWhileAngleSnapIsHeldAtTheFirstPoint) {
  select();
  click({0, 0, 0});
  events_.qualifiers(QualifierAngleSnap);
  hover({100, 0, 0});
  events_.redraw();
  // The label is drawn as a texturedPolygon entry only while the angle-snap qualifier is held; the
  // same hover after it is released draws none.
  EXPECT_FALSE(host::views::entries(view_, "texturedPolygon").empty());
  events_.qualifiers(0);
  hover({100, 0, 0});
  events_.redraw();
  EXPECT_TRUE(host::views::entries(view_, "texturedPolygon").empty());
}

// ===== Height dialog and work-plane snapping ===================================

class CubeRoadSnapping : public CubeRoad {
 protected:
  // Work-plane snapping is switched on both in the document and in the tool setting, and the tool
  // is selected only after that.
  void selectWithWorkplaneSnapping() {
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    select();
    Cfg_SetBool(settings(), ToolSnapWorkplane, true);
  }
  // The ASSERTs here end only this helper on failure, not the test that calls it.
  void reachHeightStage() {
    click({0, 0, 0});
    click({100, 0, 100});
    ASSERT_FALSE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "suspended for the height stage";
    ASSERT_FALSE(Cfg_GetBool(settings(), ToolSnapWorkplane, true));
  }
  void expectSnappingBack() {
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
    EXPECT_TRUE(Cfg_GetBool(settings(), ToolSnapWorkplane, false));
  }
};

TEST_F(CubeRoadSnapping, HeightDialogTypedHeightAndSetCreateAtOnce) {
  selectWithWorkplaneSnapping();
  reachHeightStage();
  // The work plane is recorded so that the check after creation can show the typed height did not
  // move or turn it.
  const HMat planeBefore = Obj_GetGlobalMatrix(host_.workPlane());
  // With this qualifier held, the hover opens the tool's height dialog instead of reading the
  // height from the cursor.
  events_.qualifiers(QualifierHeightDialog);
  hover({100, 30, 100});
  const std::optional<host::DialogInfo> shown = dialogs_.shown(PluginId_Cube);
  ASSERT_TRUE(shown.has_value());
  ASSERT_TRUE(dialogs_.set(HeightValueField, 120.0));
  ASSERT_TRUE(dialogs_.press(HeightSetButton));
  events_.qualifiers(0);
  const CubeSeen c = only();
  ExpectVec(c.size, {100, 120, 100});
  // Pressing Set creates the cube at once with the typed 120, so its centre is raised by 60.
  ExpectVec(c.global.off, {50, 60, 50});
  EXPECT_TRUE(c.heightTag);
  EXPECT_FALSE(dialogs_.shown(PluginId_Cube).has_value());
  const HMat planeAfter = Obj_GetGlobalMatrix(host_.workPlane());
  ExpectVec(planeAfter.off, planeBefore.off);
  ExpectVec(planeAfter.v2, planeBefore.v2);
  expectSnappingBack();
  // The sequence starts over.
  click({0, 0, 0});
  EXPECT_EQ(cubes().size(), 1u);
}

TEST_F(CubeRoad, TypedHeightOnAScaledWorkPlaneStandsOnThePlane) {
  // A polygon object scaled by 2 at y = -500 is the work plane: its units
  // are twice the world's, and the cube is created in it.
  HNode* floor = Obj_New(hostapi::HostObj_Polygon);
  host::views::setPolygonObject(floor, {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}},
                                {{0, 1, 2, 3}});
  Doc_AddObject(doc_, floor, nullptr, nullptr, 0);
  // The matrix is written as offset, then the three axes, each of length 2, with the offset at y
  // -500.
  const HMat scaled{{0, -500, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  Obj_SetGlobalMatrix(floor, &scaled);
  // No snap targets: the clicks land on the plane.
  Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  select();
  Cfg_SetLink(settings(), ToolPlaneObject, floor);

  // In world units the footprint is 200 by 100, which is 100 by 50 in the plane's doubled units.
  click({-100, -500, -50});
  click({100, -500, 50});
  events_.qualifiers(QualifierHeightDialog);
  hover({100, -470, 50});
  ASSERT_TRUE(dialogs_.shown(PluginId_Cube).has_value());
  ASSERT_TRUE(dialogs_.set(HeightValueField, 100.0));
  // state().ToolPlane.v2 must keep length 2, so the typed height is taken in plane units.
  EXPECT_NEAR(Len(ToHost(state().ToolPlane.v2)), 2.0, 1e-12) << "the work plane keeps its scale";
  ASSERT_TRUE(dialogs_.press(HeightSetButton));
  events_.qualifiers(0);

  // 100 plane units tall is 200 in the world: y -500 ... -300.
  const CubeSeen c = only();
  // The size is kept in plane units, (100, 100, 50); the axis length of 2 makes the cube 200 tall
  // in the world, with its centre at -500 + 100 = -400.
  ExpectVec(c.size, {100, 100, 50});
  EXPECT_NEAR(Len(c.global.v2), 2.0, 1e-9);
  ExpectVec(c.global.off, {0, -400, 0});
  // The bottom is the centre's y minus half the world height: -400 - 2 * 100 / 2 = -500.
  EXPECT_NEAR(c.global.off.y - Len(c.global.v2) * c.size.y / 2, -500.0, 1e-9) << "the bottom on the plane";
}

TEST_F(CubeRoadSnapping, WorkPlaneSnappingComesBackByEveryEndingPath) {
  enum class End { Creation, CancelKey, Deactivation };
  const struct {
    const char* name;
    End end;
  } paths[] = {{"creation", End::Creation}, {"cancel key", End::CancelKey}, {"deactivation", End::Deactivation}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    selectWithWorkplaneSnapping();
    reachHeightStage();
    switch (path.end) {
      case End::Creation: click({100, 50, 100}); break;
      case End::CancelKey: events_.key(CancelKeyCode); break;
      case End::Deactivation: host_.deselectTool(); break;
    }
    expectSnappingBack();
    // The tool is deselected after each path, a second time for the deactivation path, so the next
    // path starts fresh.
    host_.deselectTool();
  }
}

}  // namespace
