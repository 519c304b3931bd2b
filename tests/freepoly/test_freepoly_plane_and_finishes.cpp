// The free polygon tool's work-plane commands and messages, and the finishes
// that the plain clicks do not reach: a plane picked by clicks or named by
// the user carrying the next shape, the refresh and snap-settings messages,
// an arc added to a face that already exists, an outline closed onto its
// start, and the layer a finished solid goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/dialogs.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "support/freepoly_support.h"
#include "support/settings_support.h"

namespace {

using Points = std::vector<HVec3>;
using mvtest::ExpectNear;

constexpr double kTol = 1e-6;

class FreePolyPlane : public mvtest::FreePolyScene {
 protected:
  /// The only polygon object, or null (with a failure).
  HNode* only() {
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : nullptr;
  }
  /// A polygon box of the size centred on its axis, not active.
  HNode* addBox(const std::string& name, HVec3 size, HVec3 at) {
    HNode* o = q_.addObject(hostapi::HostObj_Polygon, name);
    HMat m = q_.globalMatrix(o);
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    host::views::setPolygonObject(
        o, {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    q_.select(nullptr);
    return o;
  }
  /// Every polygon object taken out and freed, for the next row.
  void removePolygons() {
    for (HNode* n : polygons()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }
  /// A 400 x 40 x 400 slab alone in the scene, the plane mode chosen and
  /// the work-plane pick started; false when the pick command is refused.
  bool startPickOnFreshSlab() {
    removePolygons();
    addBox("Slab", {400, 40, 400}, {0, 20, 0});
    select(PolygonModePlane, ShapeTypePlane);
    return panel_.command(ToolPickPlaneButton);
  }
  /// Host snapping off again (the plane pick switches it on).
  void snappingOff() {
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    ASSERT_TRUE(panel_.message(hostapi::MsgValidateSettings));
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }
  /// A flat triangle drawn with three clicks and a double click; answers it.
  HNode* drawTriangle(const Points& corners) {
    const size_t before = polygons().size();
    for (const HVec3& p : corners) click(p);
    doubleClick(corners.back());
    EXPECT_EQ(state().DrawStage, DrawIdle);
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), before + 1);
    for (HNode* n : all)
      if (q_.name(n) != "Slab") return n;
    return nullptr;
  }
  /// The corner loop of each n-gon of the object, from the scene's JSON.
  std::vector<std::vector<int>> ngons(HNode* o) {
    const nlohmann::json scene = nlohmann::json::parse(q_.sceneJson());
    const std::string name = q_.name(o);
    std::vector<std::vector<int>> out;
    const auto walk = [&](const auto& self, const nlohmann::json& list) -> void {
      for (const nlohmann::json& j : list) {
        if (j.value("name", "") == name && j.contains("ngons"))
          for (const nlohmann::json& g : j["ngons"]) out.push_back(g.get<std::vector<int>>());
        self(self, j["children"]);
      }
    };
    walk(walk, scene["objects"]);
    return out;
  }

  host::Panel panel_{host_};
  host::Dialogs dialogs_{host_};
};

// ===== Work-plane commands =====================================================

TEST_F(FreePolyPlane, APlanePickedByClicksCarriesTheNextShape) {
  struct Case {
    const char* name;
    Points clicks;       ///< on the slab's top (y = 40), while the pick runs
    HVec3 planeOrigin;   ///< of the work plane afterwards
  };
  const Case cases[] = {
      {"a face", {{50, 40, 30}}, {50, 40, 30}},
      {"three corners", {{-200, 40, -200}, {-200, 40, 200}, {200, 40, -200}}, {-200, 40, -200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startPickOnFreshSlab());
    EXPECT_EQ(state().PlanePick.PlanePickActive, 1);
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Vertex));
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Polygon));
    for (const HVec3& p : c.clicks) click(p);
    EXPECT_EQ(polygons().size(), 1u) << "pick clicks draw nothing";
    EXPECT_EQ(state().DrawStage, DrawIdle);
    EXPECT_EQ(state().PlanePick.PlanePicked, 1);
    EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
    EXPECT_FALSE(panel_.enabled(ToolPickPlaneButton));
    EXPECT_FALSE(panel_.enabled(ToolNamePlaneButton));
    snappingOff();
    ASSERT_TRUE(panel_.message(hostapi::MsgRefresh));
    const HMat plane = Obj_GetGlobalMatrix(host_.workPlane());
    ExpectNear(plane.off, c.planeOrigin, kTol);
    ExpectNear(plane.v2, {0, 1, 0}, kTol);
    // Beside the slab, on the plane of its top.
    HNode* shape = drawTriangle({{300, 40, 300}, {500, 40, 300}, {500, 40, 500}});
    ASSERT_NE(shape, nullptr);
    for (const HVec3& p : world(shape)) EXPECT_NEAR(p.y, 40.0, kTol);
    ASSERT_TRUE(panel_.command(ToolResetPlaneButton));
    host_.deselectTool();
  }
}

TEST_F(FreePolyPlane, ANamedPlaneIsLinkedAndCarriesTheNextShape) {
  HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
  HMat m = q_.globalMatrix(box);
  m.off = {0, 120, 0};
  Obj_SetGlobalMatrix(box, &m);
  q_.select(box);
  select(PolygonModePlane, ShapeTypePlane);
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
  // Naming breaks a running pick off; cancelled, it makes nothing.
  ASSERT_TRUE(panel_.command(ToolPickPlaneButton));
  dialogs_.queueModal({host::ModalAction::press(2111)});
  ASSERT_TRUE(panel_.command(ToolNamePlaneButton));
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  EXPECT_EQ(state().PlanePick.PlanePicked, 0);
  EXPECT_EQ(q_.find("Deck"), nullptr);
  EXPECT_EQ(dialogs_.pendingModalScripts(), 0u) << "the dialog ran";
  // The user's work-plane snapping is left as it was.
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));

  snappingOff();
  dialogs_.queueModal({host::ModalAction::set(2109, std::string("Deck")), host::ModalAction::press(2110)});
  ASSERT_TRUE(panel_.command(ToolNamePlaneButton));
  HNode* plane = q_.find("Deck");
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(), ToolPlaneObject, doc_), plane);
  EXPECT_FALSE(panel_.enabled(ToolPickPlaneButton));
  EXPECT_FALSE(panel_.enabled(ToolResetPlaneButton));
  q_.select(nullptr);
  HNode* shape = drawTriangle({{300, 120, 300}, {500, 120, 300}, {500, 120, 500}});
  ASSERT_NE(shape, nullptr);
  for (const HVec3& p : world(shape)) EXPECT_NEAR(p.y, 120.0, kTol);
}

TEST_F(FreePolyPlane, APickBrokenOffOrStartedAgainLeavesNoPointAndNoBandBehind) {
  // One corner of the slab's top taken, then the pick ended by naming a
  // plane (the dialog cancelled) or started once more.
  const HVec3 taken{-200, 40, -200};
  const auto bandDrawn = [&] {
    events_.redraw();
    bool drawn = false;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
      drawn = drawn || (e.pen.x == 0 && e.pen.y == 1 && e.pen.z == 1);
    for (const host::views::DrawEntry& e : host::views::entries(view_, "line"))
      drawn = drawn || (e.pen.x == 0 && e.pen.y == 0 && e.pen.z == 1);
    return drawn;
  };
  const struct {
    const char* name;
    int32_t command;
    bool pickRuns;  ///< the pick runs on after the command
  } rows[] = {{"named", ToolNamePlaneButton, false}, {"started again", ToolPickPlaneButton, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(startPickOnFreshSlab());
    click(taken);
    ASSERT_EQ(state().PlanePick.PlanePickState, 1);
    hover({100, 40, 100});
    ASSERT_TRUE(bandDrawn()) << "the band from the corner to the cursor";

    if (r.command == ToolNamePlaneButton) dialogs_.queueModal({host::ModalAction::press(2111)});
    ASSERT_TRUE(panel_.command(r.command));
    EXPECT_EQ(state().PlanePick.PlanePickActive, r.pickRuns ? 1 : 0);
    EXPECT_EQ(state().PlanePick.PlanePickState, 0);
    for (const Vector3& p : state().PlanePick.PlanePoints) ExpectNear(p, {0, 0, 0}, 0.0);
    hover({100, 40, 100});
    EXPECT_FALSE(bandDrawn()) << "no band once the pick has ended or begun afresh";

    if (r.pickRuns) {
      // Three other corners: the plane goes through them, not through the
      // corner the abandoned pick took.
      for (const HVec3& p : {HVec3{-200, 40, 200}, HVec3{200, 40, -200}, HVec3{200, 40, 200}}) click(p);
      EXPECT_EQ(state().PlanePick.PlanePicked, 1);
      ExpectNear(Obj_GetGlobalMatrix(host_.workPlane()).off, {-200, 40, 200}, kTol);
      ASSERT_TRUE(panel_.command(ToolResetPlaneButton));
    } else {
      // The next shape is drawn with no band following the cursor.
      snappingOff();
      click({300, 0, 300});
      hover({500, 0, 300});
      EXPECT_FALSE(bandDrawn()) << "no band while the next shape is drawn";
      host_.key(CancelKeyCode);
    }
    host_.deselectTool();
  }
}

// ===== Messages ================================================================

TEST_F(FreePolyPlane, RefreshTakesTheWorkPlaneOnlyWhileIdle) {
  select(PolygonModePlane, ShapeTypePlane);
  HNode* raised = q_.addObject(hostapi::HostObj_Null, "Raised");
  HMat m = q_.globalMatrix(raised);
  m.off = {0, 70, 0};
  Obj_SetGlobalMatrix(raised, &m);
  q_.select(nullptr);
  Cfg_SetLink(settings(), ToolPlaneObject, reinterpret_cast<HElement*>(raised));
  struct Step {
    const char* name;
    bool drawing;
    HVec3 planeOrigin;
  };
  // Linked while idle: the refresh takes the plane at once. Moved while a
  // shape is drawn: the plane stays under the shape.
  const Step steps[] = {{"idle", false, {0, 70, 0}}, {"drawing", true, {0, 70, 0}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.drawing) {
      click({0, 70, 0});
      ASSERT_EQ(state().DrawStage, DrawDrawing);
      m.off = {0, 300, 0};
      Obj_SetGlobalMatrix(raised, &m);
    }
    const int updates = host_.updateRequests();
    const int redraws = host_.redrawRequests();
    ASSERT_TRUE(panel_.message(hostapi::MsgRefresh));
    EXPECT_EQ(host_.updateRequests() - updates, 1);
    EXPECT_EQ(host_.redrawRequests() - redraws, 1);
    ExpectNear(state().ToolPlane.off, s.planeOrigin, kTol);
  }
}

// A plane linked while a shape is drawn, the shape cancelled, and a double
// click: its press makes a new shape of one point, which the double press
// closes. The point and the plane are what the last hover took; while the
// height qualifier is held the hover takes nothing, so they stay those of
// the hover before the link (on the world plane), wherever the pointer is.
TEST_F(FreePolyPlane, ADoubleClickAfterCancelMakesOnePointWhereTheLastFreeHoverWas) {
  select(PolygonModePlane, ShapeTypePlane);
  HNode* raised = q_.addObject(hostapi::HostObj_Null, "Raised");
  HMat m = q_.globalMatrix(raised);
  m.off = {0, 70, 0};
  Obj_SetGlobalMatrix(raised, &m);
  q_.select(nullptr);
  struct Row {
    const char* name;
    int32_t qualifier;
    HVec3 planeOrigin;
    HVec3 point;
  };
  const HVec3 before{-150, 0, -100};
  const HVec3 pointer{120, 70, 80};
  const Row rows[] = {
      {"height qualifier held", QualifierHeightDialog, {0, 0, 0}, before},
      {"no qualifier", 0, {0, 70, 0}, pointer},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    removePolygons();
    Cfg_SetLink(settings(), ToolPlaneObject, nullptr);
    ASSERT_TRUE(panel_.message(hostapi::MsgRefresh));
    click({-300, 0, -200});
    hover(before);
    ASSERT_EQ(state().DrawStage, DrawDrawing);
    events_.qualifiers(r.qualifier);
    Cfg_SetLink(settings(), ToolPlaneObject, reinterpret_cast<HElement*>(raised));
    ASSERT_TRUE(panel_.message(hostapi::MsgRefresh));
    host_.key(CancelKeyCode);
    ASSERT_EQ(state().DrawStage, DrawIdle);
    EXPECT_TRUE(polygons().empty());
    // As the host delivers it: a press, then the double press.
    const HVec3 at = host::views::worldToScreen(view_, pointer);
    events_.hover(at.x, at.y);
    events_.doubleClick(at.x, at.y);
    events_.qualifiers(0);
    EXPECT_EQ(state().DrawStage, DrawIdle);
    HNode* made = only();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(q_.polygons(made).empty());
    const std::vector<HVec3> pts = world(made);
    ASSERT_EQ(pts.size(), 1u);
    ExpectNear(pts[0], r.point, 1e-3);
    // The flat finish moved the axis onto the point: the plane's height.
    EXPECT_NEAR(q_.globalMatrix(made).off.y, r.planeOrigin.y, kTol);
  }
}

TEST_F(FreePolyPlane, ChangedHostSnapSettingsReachTheToolsFlags) {
  select(PolygonModePlane, ShapeTypePlane);
  struct Case {
    const char* name;
    bool enabled, vertex, edge;
  };
  const Case cases[] = {{"all on", true, true, true}, {"edges off", true, true, false}, {"off", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::HostSnapChange change;
    change.enabled = c.enabled;
    change.modes = {{hostapi::SnapMode_Vertex, c.vertex}, {hostapi::SnapMode_Edge, c.edge}};
    ASSERT_TRUE(panel_.changeHostSnap(change));
    EXPECT_EQ(Cfg_GetBool(settings(), ToolSnapEnable, !c.enabled), c.enabled);
    EXPECT_EQ(Cfg_GetBool(settings(), ToolSnapVertex, !c.vertex), c.vertex);
    EXPECT_EQ(Cfg_GetBool(settings(), ToolSnapEdge, !c.edge), c.edge);
  }
  host_.setDocumentless(true);
  EXPECT_FALSE(panel_.message(hostapi::MsgSnapSettingsChanged)) << "no document: refused";
  host_.setDocumentless(false);
}

// ===== Arcs on a face, closed outlines ============================================

TEST_F(FreePolyPlane, AnArcAfterAFaceBecomesCornersOfThatFace) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ArcSubdivision, 4);
  click({0, 0, 0});
  click({200, 0, 0});
  click({200, 0, 200});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(q_.polygons(o).size(), 1u) << "a face before the arc";
  // From the last corner (200, 0, 200) to (0, 0, 200), through (100, 0, 300).
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  click({0, 0, 200});
  hover({100, 0, 300});
  ASSERT_EQ(state().ArcPoints.count, 5);
  click({100, 0, 300});
  EXPECT_EQ(state().ArcType, 0);
  const Points got = world(o);
  ASSERT_EQ(got.size(), 7u) << "the three corners and the arc's four further points";
  ExpectNear(got[0], {0, 0, 0}, 1e-4);
  ExpectNear(got[1], {200, 0, 0}, 1e-4);
  ExpectNear(got[2], {200, 0, 200}, 1e-4);
  ExpectNear(got[4], {100, 0, 300}, 1e-4);
  ExpectNear(got[6], {0, 0, 200}, 1e-4);
  for (size_t i = 2; i < got.size(); ++i) EXPECT_NEAR(std::hypot(got[i].x - 100, got[i].z - 200), 100.0, 1e-4) << i;
  EXPECT_EQ(state().PointCount, 7);
  ExpectNear(state().LastPlacedPoint, {0, 0, 200}, 1e-4);
  // Still one face, running through the arc and back to the first corner.
  const std::vector<std::vector<int>> faces = ngons(o);
  ASSERT_EQ(faces.size(), 1u);
  std::vector<int> loop = faces[0];
  std::rotate(loop.begin(), std::find(loop.begin(), loop.end(), 0), loop.end());
  std::vector<int> reversed = {loop[0]};
  reversed.insert(reversed.end(), loop.rbegin(), loop.rend() - 1);
  const std::vector<int> order = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(loop == order || reversed == order) << nlohmann::json(faces[0]).dump();
  // The next click grows the same face.
  click({-100, 0, 100});
  EXPECT_EQ(q_.points(o).size(), 8u);
  EXPECT_EQ(ngons(o).size(), 1u);
}

TEST_F(FreePolyPlane, AnOutlineEndingOnItsStartIsClosedIntoARing) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "ending on the start" : "ending beside it");
    removePolygons();
    select(PolygonModeOutline, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, WidthAlignCenter);
    Cfg_SetFloat(settings(), StripWidth, 40.0);
    const HVec3 end = closed ? HVec3{0, 0, 0} : HVec3{0, 0, 100};
    for (const HVec3& p : Points{{0, 0, 0}, {400, 0, 0}, {400, 0, 400}, {0, 0, 400}, end}) click(p);
    hover(end);
    EXPECT_EQ(state().OutlineClosing, closed ? 1 : 0);
    doubleClick(end);
    EXPECT_EQ(state().DrawStage, DrawIdle);
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    const std::vector<HPolygon> quads = q_.polygons(o);
    ASSERT_EQ(quads.size(), 4u);
    // How many quads use each point: a ring uses every point twice, an open
    // strip its two end pairs once.
    std::vector<int> uses(q_.points(o).size(), 0);
    for (const HPolygon& p : quads)
      for (int32_t i : std::set<int32_t>{p.a, p.b, p.c, p.d}) ++uses.at(static_cast<size_t>(i));
    EXPECT_EQ(uses.size(), closed ? 8u : 10u);
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 1), closed ? 0 : 4);
    if (closed) {
      // The ring's corners sit 20 inside and outside the square's corners
      // (the turns carry the single-precision pi of the angle routines).
      const Points got = world(o);
      for (const HVec3& corner : Points{{0, 0, 0}, {400, 0, 0}, {400, 0, 400}, {0, 0, 400}}) {
        int near = 0;
        for (const HVec3& p : got)
          near += std::abs(std::abs(p.x - corner.x) - 20) < 1e-4 && std::abs(std::abs(p.z - corner.z) - 20) < 1e-4;
        EXPECT_EQ(near, 2) << corner.x << " " << corner.z;
      }
    }
    host_.deselectTool();
  }
}

// ===== The finished shape's layer ==================================================

TEST_F(FreePolyPlane, TheLinkedLayerGoesToFinishedSolidsOnly) {
  struct Case {
    const char* name;
    int32_t shapeType;
    bool bySetButton;  ///< the height popup's "Set" finishes the solid
    const char* layer;
  };
  const Case cases[] = {
      {"a solid finished by a click", ShapeTypeSolid, false, "Walls"},
      {"a solid finished by \"Set\"", ShapeTypeSolid, true, "Walls"},
      {"a flat shape", ShapeTypePlane, false, ""},
  };
  HNode* layer = q_.layer("Walls", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removePolygons();
    select(PolygonModePlane, c.shapeType);
    Cfg_SetLink(settings(), ToolLayer, reinterpret_cast<HElement*>(layer));
    const Points square = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
    for (const HVec3& p : square) click(p);
    doubleClick(square.back());
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(q_.layerName(o), "") << "no layer while it is drawn";
    if (c.shapeType == ShapeTypeSolid) {
      if (c.bySetButton) {
        hover({200, 40, 200});
        events_.qualifiers(QualifierHeightDialog);
        hover({200, 40, 200});
        ASSERT_TRUE(dialogs_.set(HeightValueField, 60.0));
        ASSERT_TRUE(dialogs_.press(HeightSetButton));
        events_.qualifiers(0);
        events_.redraw();
      } else {
        click({200, 150, 200});
      }
    }
    EXPECT_EQ(state().DrawStage, DrawIdle);
    EXPECT_EQ(q_.layerName(o), c.layer);
    host_.deselectTool();
  }
}

}  // namespace
