// The free polygon tool end to end: the built module in the stand-in host,
// driven through hovers, presses, double clicks and keys as a user would,
// then the polygon object in the document inspected (points in world
// coordinates, polygons, undo steps), plus the segment and arc geometry on
// its own and the defaults file "freepoly.dat".
//
// Points are chosen on the default work plane (XZ) and projected to the
// view's pixels; host snapping is switched off, so every press lands where
// the cursor ray meets the plane of its stage.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "files/serfile.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_geometry.h"
#include "../../runner/session.h"
#include "core/mvids.h"
#include "support/freepoly_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"

namespace {

constexpr int32_t kToolId = 1027757;
constexpr int32_t kSmoothingTag = 5612;
constexpr int32_t kCancelKey = 61723;
constexpr double kTol = 1e-6;

using Points = std::vector<HVec3>;

void ExpectVec(const HVec3& got, const HVec3& want, double tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}
void ExpectVec(const Vector3& got, const Vector3& want, double tol = kTol) {
  ExpectVec(ToHost(got), ToHost(want), tol);
}

/// The polygon's corners as a list (3 for a triangle).
std::vector<int32_t> Corners(const HPolygon& p) {
  return p.c == p.d ? std::vector<int32_t>{p.a, p.b, p.c} : std::vector<int32_t>{p.a, p.b, p.c, p.d};
}

// The free polygon selected in a loaded host with no snap targets: every
// point lands on the plane of its stage.
class FreePoly : public mvtest::FreePolyScene {
 protected:
  explicit FreePoly(host::HostOptions options = {}) : FreePolyScene(std::move(options)) {}

  /// A solid square of 200 drawn on the work plane of an object scaled by 2
  /// at y = -500, closed and extruding, with the height popup shown: the
  /// square's corners in the world.
  Points extrudingOnAScaledPlaneWithTheHeightPopupOpen();
  /// Presses "Set" in the height popup: the tool is idle again and the one
  /// object is the square with its cap at world height `capY`.
  void pressSetAndExpectTheSolidsCapAt(const Points& square, double capY);

  HNode* only() {
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : nullptr;
  }
  void expectPoints(HNode* o, const Points& want, double tol = kTol) {
    const Points got = world(o);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      ExpectVec(got[i], want[i], tol);
    }
  }

  /// An extruded solid's points once its faces are turned outward, where
  /// the cap went to the side the clicks' winding faces away from: each
  /// base point and its cap copy trade places (the same faces in the same
  /// places, each turned over).
  static Points TurnedOutward(const Points& extruded) {
    const size_t half = extruded.size() / 2;
    Points out(extruded.begin() + static_cast<std::ptrdiff_t>(half), extruded.end());
    out.insert(out.end(), extruded.begin(), extruded.begin() + static_cast<std::ptrdiff_t>(half));
    return out;
  }

  host::Panel panel_{host_};
  host::Dialogs dialogs_{host_};
};

// ===== Polygon plane ========================================================

TEST_F(FreePoly, PlaneClicksGrowOneFaceAndTheDoubleClickFinishesIt) {
  select(PolygonModePlane, ShapeTypePlane);
  const Points square = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {0, 0, 200}};
  const size_t undoBefore = q_.undoDepth();

  click(square[0]);
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(state().DrawStage, DrawDrawing);
  EXPECT_EQ(q_.name(o), "Polygon#");
  EXPECT_NE(q_.tag(o, kSmoothingTag), nullptr);
  EXPECT_NEAR(q_.paramFloat(q_.tag(o, kSmoothingTag), 1002), 0.7853981633974483, 1e-12);
  EXPECT_EQ(q_.active(), o) << "the shape is the active object while it is drawn";
  expectPoints(o, {square[0]});
  EXPECT_EQ(q_.undoDepth() - undoBefore, 1u) << "the new object and its first point, one step";

  click(square[1]);
  expectPoints(o, {square[0], square[1]});
  EXPECT_TRUE(q_.polygons(o).empty());
  click(square[2]);
  ASSERT_EQ(q_.polygons(o).size(), 1u);
  EXPECT_EQ(Corners(q_.polygons(o)[0]), (std::vector<int32_t>{0, 1, 2}));
  click(square[3]);
  // The fourth corner goes between the last and the first point.
  ASSERT_EQ(q_.polygons(o).size(), 1u);
  EXPECT_EQ(Corners(q_.polygons(o)[0]), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(q_.undoDepth() - undoBefore, 4u) << "one step per click";

  doubleClick(square[3]);
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_EQ(q_.undoDepth() - undoBefore, 5u);
  expectPoints(o, square);
  // The axis sits at the centre of the bounding box.
  ExpectVec(q_.globalMatrix(o).off, {100, 0, 100});
  EXPECT_NE(q_.active(), o) << "the finished shape is no longer marked active";

  // Undo walks the clicks back one by one.
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(q_.points(o).size(), 4u);
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(q_.points(o).size(), 3u);
}

TEST_F(FreePoly, AFifthCornerMakesOneNgon) {
  select(PolygonModePlane, ShapeTypePlane);
  const Points pentagon = {{0, 0, 0}, {200, 0, 0}, {300, 0, 150}, {100, 0, 300}, {-100, 0, 150}};
  for (const HVec3& p : pentagon) click(p);
  doubleClick(pentagon.back());
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  expectPoints(o, pentagon);
  EXPECT_EQ(q_.polygons(o).size(), 3u) << "the host tiles the five-corner face with fan triangles";
}

TEST_F(FreePoly, DoubleClickRightAfterTheFirstPointClosesAShapeWithoutFaces) {
  // A shape closed before it has a polygon has no polygon range to mark:
  // closing it must not hand the host an empty range.
  for (int32_t type : {ShapeTypePlane, ShapeTypeSolid}) {
    SCOPED_TRACE(type == ShapeTypePlane ? "plane" : "solid");
    select(PolygonModePlane, type);
    click({0, 0, 0});
    doubleClick({100, 0, 100});
    EXPECT_TRUE(host_.errors().empty()) << host_.errors().front();
    host_.deselectTool();
  }
}

TEST_F(FreePoly, OneActiveObjectBeforeTheFirstClickIsMarkedAgainAfterTheFlatFinish) {
  HNode* before = q_.addObject(hostapi::HostObj_Null, "Before");
  q_.select(before);
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ToolInsertMode, InsertModeAsParent);
  for (const HVec3& p : Points{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}) click(p);
  doubleClick({100, 0, 100});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(q_.parent(before), o) << "insert as parent";
  // The child keeps its world place when the axis moves.
  ExpectVec(q_.globalMatrix(before).off, {0, 0, 0});
  EXPECT_EQ(q_.active(), before);
}

TEST_F(FreePoly, InsertModeOutsideItsSetPutsTheObjectAtTheTop) {
  HNode* before = q_.addObject(hostapi::HostObj_Null, "Before");
  q_.select(before);
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ToolInsertMode, 9999);
  click({0, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(q_.parent(o), nullptr);
  EXPECT_EQ(state().DrawStage, DrawDrawing);
  expectPoints(o, {{0, 0, 0}});
}

// ===== Outline strip ========================================================

TEST_F(FreePoly, CentredOutlineMitresItsCornerAndKeepsASquareEnd) {
  select(PolygonModeOutline, ShapeTypePlane);
  Cfg_SetInt(settings(), WidthAlign, WidthAlignCenter);
  Cfg_SetFloat(settings(), StripWidth, 100.0);

  click({0, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(q_.points(o).empty()) << "the first outline click places no point";
  click({400, 0, 0});
  expectPoints(o, {{0, 0, 50}, {0, 0, -50}, {400, 0, 50}, {400, 0, -50}});
  ASSERT_EQ(q_.polygons(o).size(), 1u);
  EXPECT_EQ(Corners(q_.polygons(o)[0]), (std::vector<int32_t>{0, 2, 3, 1}));

  click({400, 0, 400});
  // The previous end is mitred onto the turn, the new end is square.
  expectPoints(o, {{0, 0, 50}, {0, 0, -50}, {350, 0, 50}, {450, 0, -50}, {350, 0, 400}, {450, 0, 400}});
  ASSERT_EQ(q_.polygons(o).size(), 2u);
  EXPECT_EQ(Corners(q_.polygons(o)[1]), (std::vector<int32_t>{2, 4, 5, 3}));

  doubleClick({400, 0, 400});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  expectPoints(o, {{0, 0, 50}, {0, 0, -50}, {350, 0, 50}, {450, 0, -50}, {350, 0, 400}, {450, 0, 400}});
}

TEST_F(FreePoly, OneSidedOutlineLiesOnItsSide) {
  struct Case {
    int32_t align;
    double offsetZ;  ///< z of the offset corners of the first piece along +X
  };
  for (const Case& c : {Case{WidthAlignRight, -60.0}, Case{WidthAlignLeft, 60.0}}) {
    SCOPED_TRACE(c.align);
    select(PolygonModeOutline, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, c.align);
    Cfg_SetFloat(settings(), StripWidth, 60.0);
    click({0, 0, 0});
    click({300, 0, 0});
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    expectPoints(o, {{0, 0, 0}, {0, 0, c.offsetZ}, {300, 0, 0}, {300, 0, c.offsetZ}});
    host_.key(kCancelKey);
    EXPECT_TRUE(polygons().empty());
  }
}

// ===== Extruded solid =======================================================

TEST_F(FreePoly, SolidIsExtrudedAndItsCapFollowsTheCursorUntilTheLastClick) {
  select(PolygonModePlane, ShapeTypeSolid);
  // The closing point lies off the camera's plane x = 0, so the upright
  // plane of the height (x = 200) faces the cursor ray.
  const Points square = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
  for (const HVec3& p : square) click(p);
  doubleClick(square.back());
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(state().DrawStage, DrawExtruding);
  EXPECT_EQ(q_.points(o).size(), 8u) << "the cap is a copy of the base after it";
  EXPECT_EQ(q_.polygons(o).size(), 6u) << "cap, reversed bottom and four sides";

  Points raised = square;
  for (const HVec3& p : square) raised.push_back({p.x, 150, p.z});
  // The height is read on the upright plane through the closing point.
  hover({200, 150, 200});
  expectPoints(o, raised, 1e-6);
  const size_t undoBefore = q_.undoDepth();
  click({200, 150, 200});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_EQ(q_.undoDepth() - undoBefore, 1u);
  ExpectVec(q_.globalMatrix(o).off, {100, 75, 100}, 1e-6);
  // Clicked so that the cap rose against the winding: turned outward.
  expectPoints(o, TurnedOutward(raised), 1e-6);

  // One undo step takes the finish back, the next the extrusion.
  ASSERT_TRUE(q_.undo());
  ExpectVec(q_.globalMatrix(o).off, {0, 0, 0}, 1e-6);
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(q_.points(o).size(), 4u);
}

// An undo in the extrusion stage takes the closing click back: the object
// is flat again with the corners that click found, and the drawing goes on
// with them (no reset): the next click adds a corner to the same object, as
// the same clicks without the undone close do. Each step the click records
// changes the document, and undoing it gives back the flat object.
TEST_F(FreePoly, AnUndoInTheExtrusionStageGoesBackToDrawingWithTheShapesCorners) {
  select(PolygonModePlane, ShapeTypeSolid);
  const Points triangle = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}};
  for (const HVec3& p : triangle) click(p);
  doubleClick(triangle.back());
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(state().DrawStage, DrawExtruding);
  hover({200, 80, 0});
  ASSERT_EQ(q_.points(o).size(), 6u) << "the extruded triangle";

  const auto objects = [&] { return nlohmann::json::parse(q_.sceneJson())["objects"].dump(); };
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(q_.points(o).size(), 3u) << "the undo left the flat triangle";
  EXPECT_EQ(state().DrawStage, DrawDrawing) << "back to drawing";
  const std::string flat = objects();
  const size_t depth = q_.undoDepth();

  click({200, 0, 200});
  EXPECT_EQ(polygons().size(), 1u) << "no new shape";
  expectPoints(o, {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}});
  EXPECT_EQ(q_.undoDepth(), depth + 1);
  while (q_.undoDepth() > depth) {
    const std::string before = objects();
    ASSERT_TRUE(q_.undo());
    EXPECT_NE(objects(), before) << "an undo step that changes nothing";
  }
  EXPECT_EQ(objects(), flat);
}

// The same undo, then a press or a hover. The host evaluates the document
// and draws after the undo; that draw meets the flat object first and goes
// back to drawing with its corners. A press then adds the next corner at
// its own pixel, as a hover there and a press would. A hover hovers as the
// drawing does: with vertex snapping on, the point a click would add is
// the flat object's corner under the pointer, not the plane point beside
// it, and the hover changes nothing in the document.
TEST_F(FreePoly, AfterAnUndoInTheExtrusionStageAPressOrAHoverGoesOnDrawing) {
  const auto objects = [&] { return nlohmann::json::parse(q_.sceneJson())["objects"].dump(); };
  const Points triangle = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}};
  for (const bool byPress : {true, false}) {
    SCOPED_TRACE(byPress ? "a press" : "a hover");
    const size_t start = q_.undoDepth();
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    select(PolygonModePlane, ShapeTypeSolid);
    for (const HVec3& p : triangle) click(p);
    doubleClick(triangle.back());
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(state().DrawStage, DrawExtruding);
    hover({200, 80, 0});
    ASSERT_EQ(q_.points(o).size(), 6u) << "the extruded triangle";
    const int drawsBefore = events_.redraws();
    ASSERT_TRUE(q_.undo());
    ASSERT_EQ(q_.points(o).size(), 3u) << "the undo left the flat triangle";
    EXPECT_EQ(events_.redraws(), drawsBefore + 1) << "the host draws after the undo";
    EXPECT_EQ(state().DrawStage, DrawDrawing) << "back to drawing";
    const std::string flat = objects();
    const size_t depth = q_.undoDepth();
    if (byPress) {
      press({100, 0, 50});
      EXPECT_EQ(polygons().size(), 1u) << "no new shape";
      expectPoints(o, {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {100, 0, 50}});
    } else {
      Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
      Snap_SwitchMode(true, doc_, hostapi::SnapMode_Vertex);
      const HVec3 corner = pixel({200, 0, 0});
      events_.hover(corner.x + 3, corner.y - 2);
      EXPECT_EQ(state().DrawStage, DrawDrawing);
      ExpectVec(state().CursorPoint, Vector3{200, 0, 0});
      EXPECT_EQ(objects(), flat);
      EXPECT_EQ(q_.undoDepth(), depth);
    }
    events_.key(kCancelKey);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    while (q_.undoDepth() > start) ASSERT_TRUE(q_.undo());
  }
}

TEST_F(FreePoly, HeightPopupTypesTheCapHeightAndSetFinishesTheSolid) {
  select(PolygonModePlane, ShapeTypeSolid);
  const Points square = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
  for (const HVec3& p : square) click(p);
  doubleClick(square.back());
  hover({200, 40, 200});
  events_.qualifiers(QualifierHeightDialog);
  hover({200, 40, 200});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  // A typed height, negative or not, raises the cap at the next draw.
  ASSERT_TRUE(dialogs_.set(HeightValueField, -80.0));
  events_.redraw();
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  Points raised = square;
  for (const HVec3& p : square) raised.push_back({p.x, 80, p.z});
  expectPoints(o, raised, 1e-6);
  EXPECT_EQ(state().DrawStage, DrawExtruding);
  ASSERT_TRUE(dialogs_.press(HeightSetButton));
  events_.qualifiers(0);
  events_.redraw();
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
  ExpectVec(q_.globalMatrix(o).off, {100, 40, 100}, 1e-6);
  expectPoints(o, TurnedOutward(raised), 1e-6);
}

Points FreePoly::extrudingOnAScaledPlaneWithTheHeightPopupOpen() {
  HNode* plane = q_.addObject(hostapi::HostObj_Null, "Plane");
  const HMat scaled{{0, -500, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  Obj_SetGlobalMatrix(plane, &scaled);
  select(PolygonModePlane, ShapeTypeSolid);
  Cfg_SetLink(settings(), ToolPlaneObject, plane);
  const Points square = {{0, -500, 200}, {0, -500, 0}, {200, -500, 0}, {200, -500, 200}};
  for (const HVec3& p : square) click(p);
  doubleClick(square.back());
  EXPECT_EQ(state().DrawStage, DrawExtruding);
  events_.qualifiers(QualifierHeightDialog);
  hover({200, -460, 200});
  EXPECT_TRUE(dialogs_.shown(kToolId).has_value());
  return square;
}

void FreePoly::pressSetAndExpectTheSolidsCapAt(const Points& square, double capY) {
  ASSERT_TRUE(dialogs_.press(HeightSetButton));
  events_.qualifiers(0);
  events_.redraw();
  EXPECT_EQ(state().DrawStage, DrawIdle);
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  Points raised = square;
  for (const HVec3& p : square) raised.push_back({p.x, capY, p.z});
  expectPoints(o, TurnedOutward(raised), 1e-6);
}

TEST_F(FreePoly, HeightPopupOnAScaledWorkPlaneCountsInThePlanesUnits) {
  // An object scaled by 2 at y = -500 is the work plane. The typed height is
  // taken along the plane in its own units, as the cube's height dialog
  // takes it: 100 raises the cap 200 in the world, to y = -300.
  const Points square = extrudingOnAScaledPlaneWithTheHeightPopupOpen();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(dialogs_.set(HeightValueField, 100.0));
  pressSetAndExpectTheSolidsCapAt(square, -300);
}

// On that plane a typed 1e308 would put the cap at 2e308, beyond the
// largest double: the height is refused as one that is no number, the field
// shows the height held, and "Set" finishes the solid with that one.
TEST_F(FreePoly, HeightPopupRefusesAHeightWhoseCapIsNoFinitePoint) {
  for (const double typed : {1e308, -1e308}) {
    SCOPED_TRACE(typed);
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    const Points square = extrudingOnAScaledPlaneWithTheHeightPopupOpen();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dialogs_.set(HeightValueField, 100.0));
    ASSERT_TRUE(dialogs_.set(HeightValueField, typed));
    const std::optional<host::GadgetInfo> g = dialogs_.gadget(HeightValueField);
    ASSERT_TRUE(g.has_value());
    ASSERT_TRUE(std::holds_alternative<double>(g->value));
    EXPECT_NEAR(std::get<double>(g->value), 100.0, 1e-9) << "the field shows the height kept";
    pressSetAndExpectTheSolidsCapAt(square, -300);
  }
}

TEST_F(FreePoly, CapHeightSnapsToTheGridWithAFixedRoundUpThreshold) {
  struct Case {
    double spacing;
    double height;
    double want;
  };
  // Heights half a unit off the threshold: the measured point carries rounding noise.
  const Case cases[] = {{100, 149, 100}, {100, 151.5, 200}, {100, -151.5, -200}, {40, 79.5, 40}, {200, 60.5, 200},
                        {0, 137, 137} /* a spacing below 1 leaves the height as measured */};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.spacing) + " " + std::to_string(c.height));
    select(PolygonModePlane, ShapeTypeSolid);
    const Points tri = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
    for (const HVec3& p : tri) click(p);
    doubleClick(tri.back());
    Cfg_SetBool(settings(), ToolSnapWorkplane, true);
    Cfg_SetBool(settings(), ToolSnapGridLine, true);
    Cfg_SetFloat(settings(), ToolGridSpacing, c.spacing);
    Cfg_SetInt(settings(), ToolGridSpacing, static_cast<int32_t>(c.spacing));
    hover({200, c.height, 200});
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    const Points got = world(o);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_NEAR(got[3].y, c.want, 1e-6);
    EXPECT_NEAR(state().CursorPoint.y, c.height, 1e-6) << "the cursor keeps the measured point";
    host_.key(kCancelKey);
    EXPECT_TRUE(polygons().empty());
  }
}

TEST_F(FreePoly, CapHeightRoundsUpOnlyWhenTheWholeUnitsLeaveMoreThanFifty) {
  // The spacing is the real the panel stores; the tool reads it as a whole
  // number. The remainder is taken of the height cut to whole units, so
  // everything from 150 up to (not including) 151 keeps a remainder of 50
  // and stays on the step below. (Heights are taken a little inside a
  // whole unit: the measured point carries rounding noise.)
  struct Case {
    const char* name;
    double spacing;
    double height;
    double want;
  };
  const Case cases[] = {
      {"150: remainder 50 is not above 50", 100, 150.02, 100},
      {"150.98: cut, not rounded, to 150", 100, 150.98, 100},
      {"151: remainder 51 rounds up", 100, 151.02, 200},
      {"250: the same at the next step", 100, 250.5, 200},
      {"251: the next step up", 100, 251.02, 300},
      {"-150: negative heights mirror the rule", 100, -150.5, -100},
      {"-151", 100, -151.02, -200},
      {"-49: under one step and under the threshold: down to the plane", 100, -49.5, 0},
      {"spacing 70, 120: remainder 50 stays on one step", 70, 120.5, 70},
      {"spacing 70, 121: remainder 51 goes up", 70, 121.5, 140},
      {"spacing 0.9 reads as 0: the height as measured", 0.9, 151.5, 151.5},
      {"negative spacing: the height as measured", -100, 151.5, 151.5},
      {"negative spacing, negative height: as measured", -100, -151.5, -151.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(PolygonModePlane, ShapeTypeSolid);
    const Points tri = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
    for (const HVec3& p : tri) click(p);
    doubleClick(tri.back());
    ASSERT_EQ(state().DrawStage, DrawExtruding);
    Cfg_SetBool(settings(), ToolSnapWorkplane, true);
    Cfg_SetBool(settings(), ToolSnapGridPoint, true);
    Cfg_SetFloat(settings(), ToolGridSpacing, c.spacing);
    hover({200, c.height, 200});
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    const Points got = world(o);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(got[i].y, c.want, 1e-6) << "cap point " << i;
    EXPECT_NEAR(state().CursorPoint.y, c.height, 1e-6) << "the cursor keeps the measured point";
    // The last click makes the solid the hover showed.
    click({200, c.height, 200});
    EXPECT_EQ(state().DrawStage, DrawIdle);
    // Turned outward where the cap rose against the clicks' winding.
    const Points made = c.want > 0.0 ? TurnedOutward(world(o)) : world(o);
    ASSERT_EQ(made.size(), 6u);
    for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(made[i].y, c.want, 1e-6) << "cap point " << i;
    Node_Remove(o);
    Node_FreeAndClear(&o);
    host_.deselectTool();
  }
}

TEST_F(FreePoly, OutlineSolidExtrudesTheStrip) {
  select(PolygonModeOutline, ShapeTypeSolid);
  Cfg_SetFloat(settings(), StripWidth, 100.0);
  click({0, 0, 0});
  click({300, 0, 0});
  doubleClick({300, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(state().DrawStage, DrawExtruding);
  EXPECT_EQ(q_.points(o).size(), 8u);
  EXPECT_EQ(q_.polygons(o).size(), 6u);
  hover({300, 80, 0});
  click({300, 80, 0});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  Points got = world(o);
  ASSERT_EQ(got.size(), 8u);
  for (size_t i = 4; i < 8; ++i) EXPECT_NEAR(got[i].y, 80.0, 1e-6) << i;
}

// ===== Cancel key and failures ==============================================

TEST_F(FreePoly, CancelKeyTakesTheUnfinishedShapeOut) {
  struct Case {
    const char* name;
    int32_t type;
    bool extrude;
  };
  for (const Case& c : {Case{"drawing", ShapeTypePlane, false}, Case{"extruding", ShapeTypeSolid, true}}) {
    SCOPED_TRACE(c.name);
    HNode* other = q_.addObject(hostapi::HostObj_Null, "Other");
    select(PolygonModePlane, c.type);
    for (const HVec3& p : Points{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}) click(p);
    if (c.extrude) doubleClick({100, 0, 100});
    EXPECT_EQ(state().DrawStage, c.extrude ? DrawExtruding : DrawDrawing);
    ASSERT_EQ(polygons().size(), 1u);
    // Another object made active meanwhile is not what the key removes.
    q_.select(other);
    host_.key(kCancelKey);
    EXPECT_EQ(state().DrawStage, DrawIdle);
    EXPECT_TRUE(polygons().empty());
    EXPECT_NE(q_.find("Other"), nullptr);
  }
}

TEST_F(FreePoly, CancelKeyWithAnArcChosenPrintsEnd) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  EXPECT_EQ(state().ArcType, 3);
  host_.key(kCancelKey);
  ASSERT_FALSE(host_.console().empty());
  EXPECT_EQ(host_.console().back(), "end");
  EXPECT_EQ(state().ArcType, 0);
}

TEST_F(FreePoly, AShapeDeletedUnderTheToolResetsIt) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  click({100, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  // The object goes away behind the tool's back: the next hover finds no
  // shape and resets instead of touching something else.
  Node_Remove(o);
  Node_FreeAndClear(&o);
  hover({100, 0, 100});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  click({0, 0, 0});
  EXPECT_EQ(state().DrawStage, DrawDrawing) << "a new shape starts";
}

/// The third modelling context of the run cannot be made.
class FreePolyThirdContextFails : public FreePoly {
 protected:
  static host::HostOptions Options() {
    host::HostOptions o;
    o.failCall["Mdl_New"] = 3;
    return o;
  }
  FreePolyThirdContextFails() : FreePoly(Options()) {}
};

TEST_F(FreePolyThirdContextFails, TheClickFailsAndTheObjectKeepsWhatItHad) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  click({100, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  click({100, 0, 100});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  expectPoints(o, {{0, 0, 0}, {100, 0, 0}});
}

// ===== Arcs =================================================================

TEST_F(FreePoly, ThreePointArcBecomesCornersOfThePolygon) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  click({200, 0, 0});  // the arc's end
  EXPECT_EQ(state().ArcClickIndex, 1);
  HNode* o = only();
  ASSERT_NE(o, nullptr);

  // Collinear points give no arc: the click is ignored.
  click({100, 0, 0});
  EXPECT_EQ(state().ArcType, 3);
  EXPECT_EQ(q_.points(o).size(), 1u);

  hover({100, 0, 100});
  EXPECT_EQ(state().ArcPoints.count, 13);
  click({100, 0, 100});
  EXPECT_EQ(state().ArcType, 0);
  EXPECT_EQ(Cfg_GetInt(settings(), ArcChoice, -1), 0);
  const Points got = world(o);
  ASSERT_EQ(got.size(), 13u) << "the start and the arc's twelve further points";
  // The arc's points carry the single-precision pi of VectorAngle.
  ExpectVec(got[0], {0, 0, 0}, 1e-4);
  ExpectVec(got[6], {100, 0, 100}, 1e-4);
  ExpectVec(got[12], {200, 0, 0}, 1e-4);
  for (const HVec3& p : got) EXPECT_NEAR(std::hypot(p.x - 100, p.z), 100.0, 1e-4);
  EXPECT_EQ(state().PointCount, 13);
}

/// One three-point arc from the start (0, 0, 0): the button, the point the
/// first arc click takes and the cursor at the click that builds it; the
/// arc runs from the start to `end` through `through`.
struct ThreePointArcRow {
  const char* name;
  int32_t button;
  HVec3 firstClick;
  HVec3 cursor;
  HVec3 end;
  HVec3 through;
};

TEST_F(FreePoly, AThreePointArcLiesOnTheCircleThroughItsThreePointsAndPassesThroughThem) {
  // The third point away from the half circle's top: the centre then lies
  // off the chord, on one side of it or the other.
  const ThreePointArcRow rows[] = {
      {"end first, the cursor low over the chord", ArcButton3PointEnd, {200, 0, 0}, {100, 0, 50}, {200, 0, 0},
       {100, 0, 50}},
      {"end first, a small arc", ArcButton3PointEnd, {10, 0, 0}, {5, 0, 2.5}, {10, 0, 0}, {5, 0, 2.5}},
      {"end first, the cursor off to one side", ArcButton3PointEnd, {200, 0, 0}, {150, 0, 60}, {200, 0, 0},
       {150, 0, 60}},
      {"end first, the cursor past the top: more than half a circle", ArcButton3PointEnd, {200, 0, 0}, {40, 0, 120},
       {200, 0, 0}, {40, 0, 120}},
      {"end first, the cursor on the other side of the chord", ArcButton3PointEnd, {200, 0, 0}, {150, 0, -60},
       {200, 0, 0}, {150, 0, -60}},
      {"middle first, low over the chord", ArcButton3PointMid, {100, 0, 50}, {200, 0, 0}, {200, 0, 0},
       {100, 0, 50}},
      {"middle first, past the top", ArcButton3PointMid, {40, 0, 120}, {200, 0, 0}, {200, 0, 0}, {40, 0, 120}},
      {"middle first, the end turned away", ArcButton3PointMid, {100, 0, 50}, {160, 0, 120}, {160, 0, 120},
       {100, 0, 50}},
  };
  const HVec3 start{0, 0, 0};
  for (const ThreePointArcRow& r : rows) {
    SCOPED_TRACE(r.name);
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetInt(settings(), ArcSubdivision, 12);
    click(start);
    ASSERT_TRUE(panel_.press(r.button)) << panel_.lastRefusal();
    click(r.firstClick);
    hover(r.cursor);
    ASSERT_EQ(state().ArcPoints.count, 13);
    click(r.cursor);
    EXPECT_EQ(state().ArcType, 0) << "the arc is built";
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    const Points got = world(o);
    ASSERT_EQ(got.size(), 13u);

    // The circle through the three points, in XZ.
    const double bx = r.end.x, bz = r.end.z, cx = r.through.x, cz = r.through.z;
    const double d = 2 * (bx * cz - bz * cx);
    const HVec3 centre{(cz * (bx * bx + bz * bz) - bz * (cx * cx + cz * cz)) / d, 0,
                       (bx * (cx * cx + cz * cz) - cx * (bx * bx + bz * bz)) / d};
    const double radius = std::hypot(centre.x, centre.z);
    const double tol = 1e-4 * std::max(1.0, radius / 100);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].y, 0.0, tol) << "point " << i;
      EXPECT_NEAR(std::hypot(got[i].x - centre.x, got[i].z - centre.z), radius, tol) << "point " << i;
    }
    ExpectVec(got.front(), start, tol);
    ExpectVec(got.back(), r.end, tol);
    // The third point lies on the arc: between two neighbouring arc points,
    // the turns from one to it and from it to the next adding up to the
    // turn between them.
    const auto turn = [&](const HVec3& a, const HVec3& b) {
      const double ax = a.x - centre.x, az = a.z - centre.z, qx = b.x - centre.x, qz = b.z - centre.z;
      return std::atan2(ax * qz - az * qx, ax * qx + az * qz);
    };
    bool passes = false;
    for (size_t i = 0; i + 1 < got.size() && !passes; ++i) {
      const double whole = turn(got[i], got[i + 1]);
      const double a = turn(got[i], r.through);
      const double b = turn(r.through, got[i + 1]);
      passes = std::abs(a + b - whole) < 1e-6 && a * whole >= -1e-9 && b * whole >= -1e-9;
    }
    EXPECT_TRUE(passes) << "the arc passes through " << r.through.x << ", " << r.through.z;
    Node_Remove(o);
    Node_FreeAndClear(&o);
    host_.deselectTool();
  }
}

TEST_F(FreePoly, CentreArcRunsFromTheStartAroundTheCentreToTheCursorDirection) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButtonClockwiseEnd)) << panel_.lastRefusal();
  click({100, 0, 0});  // the centre
  hover({150, 0, 80});
  EXPECT_EQ(state().ArcPoints.count, 13);
  click({150, 0, 80});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  const Points got = world(o);
  ASSERT_EQ(got.size(), 13u);
  for (const HVec3& p : got) EXPECT_NEAR(std::hypot(p.x - 100, p.z), 100.0, 1e-4);
  // The end lies on the ray from the centre through the cursor.
  const double len = std::hypot(50.0, 80.0);
  ExpectVec(got.back(), {100 + 100 * 50 / len, 0, 100 * 80 / len}, 1e-4);
  ExpectVec(state().LastPlacedPoint, FromHost(got.back()), 1e-4);
}

TEST_F(FreePoly, OutlineArcAddsOneMitredPiecePerArcSegment) {
  select(PolygonModeOutline, ShapeTypePlane);
  Cfg_SetInt(settings(), WidthAlign, WidthAlignCenter);
  Cfg_SetFloat(settings(), StripWidth, 40.0);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  click({200, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  click({400, 0, 0});
  hover({300, 0, 100});
  click({300, 0, 100});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  const Points got = world(o);
  ASSERT_EQ(got.size(), 4u + 2 * 12) << "two points per arc segment";
  EXPECT_EQ(q_.polygons(o).size(), 13u);
  // Each new pair straddles the half circle around (300, 0, 0): 20 inside
  // and 20 outside its radius of 100.
  for (size_t i = 4; i < got.size(); i += 2) {
    const double a = std::hypot(got[i].x - 300, got[i].z);
    const double b = std::hypot(got[i + 1].x - 300, got[i + 1].z);
    EXPECT_NEAR(std::min(a, b), 80.0, 0.5) << i;
    EXPECT_NEAR(std::max(a, b), 120.0, 0.5) << i;
  }
  EXPECT_EQ(state().PointCount, 28);
}

TEST_F(FreePoly, ArcButtonsChooseTheArcOnlyWhileDrawing) {
  select(PolygonModePlane, ShapeTypePlane);
  EXPECT_FALSE(panel_.enabled(ArcButton3PointEnd));
  panel_.press(ArcButton3PointEnd);
  EXPECT_EQ(state().ArcType, 0);
  click({0, 0, 0});
  EXPECT_TRUE(panel_.enabled(ArcButton3PointEnd));
  ASSERT_TRUE(panel_.press(ArcButtonClockwiseCenter));
  EXPECT_EQ(state().ArcType, 2);
}

TEST_F(FreePoly, UnloadWithAnArcPendingLeavesNothingBehind) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButtonClockwiseCenter));
  click({200, 0, 0});
  hover({100, 0, -100});
  EXPECT_EQ(state().ArcPoints.count, 13) << "the arc on screen is held in host memory";
  mvtest::ExpectCleanUnload(host_);
}

// ===== Solid caps, deactivation, work plane =================================

TEST_F(FreePoly, CapModesOtherThanKeepTreatTheCapsAndStillExtrude) {
  for (int32_t capMode : {3151, SolidCapWithClosingFace}) {
    SCOPED_TRACE(capMode);
    select(PolygonModePlane, ShapeTypeSolid);
    Cfg_SetInt(settings(), SolidCapMode, capMode);
    const Points base = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {100, 0, 300}};
    for (const HVec3& p : base) click(p);
    doubleClick(base.back());
    EXPECT_EQ(state().DrawStage, DrawExtruding);
    const std::vector<std::string>& log = host_.callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Obj_Call1000"), log.end());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("Mdl_Call144", 0) == 0; }));
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(q_.points(o).size(), 10u);
    host_.key(kCancelKey);
  }
}

TEST_F(FreePoly, DeactivationClearsTheGridOverrideAndThePlaneLinkButKeepsThePlaneMode) {
  select(PolygonModePlane, ShapeTypePlane);
  HNode* plane = q_.addObject(hostapi::HostObj_Null, "Plane");
  ASSERT_TRUE(panel_.setLink(ToolPlaneObject, plane));
  Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeXY);
  // The view grid override on, as the panel's grid settings set it.
  Cfg_SetBool(settings(), ToolViewGridOverride, true);
  ASSERT_TRUE(panel_.message(hostapi::MsgValidateSettings));
  ASSERT_EQ(mvtest::ViewParam(view_, 1081), 1.0);
  click({0, 0, 0});
  host_.deselectTool();
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(), ToolPlaneObject, doc_), nullptr);
  EXPECT_EQ(Cfg_GetInt(settings(), ToolPlaneMode, 0), PlaneModeXY);
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_EQ(mvtest::ViewParam(view_, 1081), 0.0);
}

TEST_F(FreePoly, WorldPlaneCommandResetsModeAndToolEvenMidShape) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeYZ);
  click({0, 0, 0});
  EXPECT_EQ(state().DrawStage, DrawDrawing);
  ASSERT_TRUE(panel_.command(ToolResetPlaneButton));
  EXPECT_EQ(Cfg_GetInt(settings(), ToolPlaneMode, 0), PlaneModeXZ);
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_TRUE(state().ToolPlane == Matrix4x3::Identity());
  EXPECT_EQ(polygons().size(), 1u) << "the half-built shape stays";
}

// ===== Constraints ==========================================================

TEST_F(FreePoly, DistanceAndOffsetsShapeThePendingPoint) {
  struct Case {
    const char* name;
    bool distance;
    bool xOn;
    bool offsets;
    HVec3 cursor;
    HVec3 want;
  };
  const Case cases[] = {
      {"distance along the cursor's heading", true, true, false, {300, 0, 0}, {100, 0, 0}},
      {"x switched off keeps the previous x", false, false, false, {300, 0, 50}, {0, 0, 50}},
      {"offsets shift the cursor", false, true, true, {300, 0, 50}, {310, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetBool(settings(), DistanceEnable, c.distance);
    Cfg_SetFloat(settings(), DistanceValue, 100.0);
    Cfg_SetBool(settings(), OffsetXEnable, c.xOn);
    Cfg_SetBool(settings(), OffsetEnable, c.offsets);
    Cfg_SetFloat(settings(), OffsetX, 10.0);
    click({0, 0, 0});
    hover(c.cursor);
    ExpectVec(state().PendingPoint, FromHost(c.want), 1e-6);
    click(c.cursor);
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    expectPoints(o, {{0, 0, 0}, c.want}, 1e-6);
    host_.key(kCancelKey);
    Cfg_SetBool(settings(), DistanceEnable, false);
    Cfg_SetBool(settings(), OffsetXEnable, true);
    Cfg_SetBool(settings(), OffsetEnable, false);
  }
}

TEST_F(FreePoly, DistanceMessageMovesOnlyThePendingPoint) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  click({300, 0, 0});
  hover({300, 0, 300});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  const Points before = world(o);
  Cfg_SetBool(settings(), DistanceEnable, true);
  Cfg_SetFloat(settings(), DistanceValue, 100.0);
  EXPECT_TRUE(panel_.message(hostapi::MsgPointEdit));
  ExpectVec(state().PendingPoint, {300, 0, 100}, 1e-6);
  expectPoints(o, before);
  Cfg_SetBool(settings(), DistanceEnable, false);
  EXPECT_FALSE(panel_.message(hostapi::MsgPointEdit)) << "neither constraint on";
}

// ===== Panel ================================================================

TEST_F(FreePoly, PanelHidesTheOutlineGroupInPolygonModeAndGatesItsControls) {
  select(PolygonModePlane, ShapeTypeSolid);
  ASSERT_FALSE(panel_.build());
  EXPECT_TRUE(panel_.hidden(OutlineGroup));
  EXPECT_TRUE(panel_.hidden(ArcChoice));
  ASSERT_TRUE(panel_.param(ArcButton3PointEnd).has_value());
  EXPECT_EQ(panel_.param(ArcButton3PointEnd)->icon, IconArc3PointEnd);
  EXPECT_TRUE(panel_.enabled(SolidCapMode));
  Cfg_SetInt(settings(), PolygonMode, PolygonModeOutline);
  panel_.build();
  EXPECT_FALSE(panel_.hidden(OutlineGroup));
  EXPECT_FALSE(panel_.enabled(SolidCapMode));
  Cfg_SetBool(settings(), DistanceEnable, true);
  for (int32_t id : {OffsetEnable, OffsetXEnable, OffsetX, OffsetYEnable, OffsetY, OffsetZEnable, OffsetZ})
    EXPECT_FALSE(panel_.enabled(id)) << id;
  click({0, 0, 0});
  EXPECT_FALSE(panel_.enabled(PolygonMode)) << "the mode is fixed while a shape is drawn";
  EXPECT_FALSE(panel_.enabled(ToolPlaneMode));
}

// ===== The example session ==================================================

TEST_F(FreePoly, ExampleSessionDrawsAPlaneAnOutlineAndASolid) {
  std::ifstream in(std::string(MV_SOURCE_DIR) + "/examples/freepoly.session");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const mvrun::ParseResult parsed = mvrun::parseSession(text.str());
  ASSERT_FALSE(parsed.error.has_value()) << *parsed.error;
  mvtest::TempPrefs out;
  mvrun::RunOptions options;
  options.outDir = out.root();
  std::ostringstream printed;
  const std::optional<std::string> error = mvrun::runSession(host_, parsed.commands, options, printed);
  ASSERT_FALSE(error.has_value()) << *error;

  // Newest first at the top level: the solid, the outline, the plane.
  const std::vector<HNode*> made = polygons();
  ASSERT_EQ(made.size(), 3u) << printed.str();
  HNode* solid = made[0];
  HNode* outline = made[1];
  HNode* plane = made[2];
  ExpectVec(q_.globalMatrix(plane).off, {-400, 0, -200}, 1e-6);
  expectPoints(plane, {{-500, 0, -300}, {-300, 0, -300}, {-300, 0, -100}, {-500, 0, -100}}, 1e-6);
  expectPoints(outline, {{-100, 0, -250}, {-100, 0, -350}, {150, 0, -250}, {250, 0, -350}, {150, 0, 0}, {250, 0, 0}},
               1e-6);
  ExpectVec(q_.globalMatrix(solid).off, {500, 75, 100}, 1e-6);
  // The square, clicked so that the cap rose against its winding, with its
  // faces turned outward: the base's points hold the top.
  const Points s = world(solid);
  ASSERT_EQ(s.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(s[i].y, i < 4 ? 150.0 : 0.0, 1e-6) << i;
  EXPECT_EQ(q_.polygons(solid).size(), 6u);
  EXPECT_EQ(state().DrawStage, DrawIdle);
}

// ===== Arc dialog, axis HUD and its dialogs ==================================

/// The free polygon tool with the axis HUD at hand: the HUD qualifier held,
/// its elements' screen positions, and the dialogs it opens.
class FreePolyHud : public FreePoly {
 protected:
  /// Holds the HUD qualifier and hovers at `world`: the HUD is anchored
  /// there and drawn (its tips stored) by the hover's redraw.
  void showHud(HVec3 world) {
    events_.qualifiers(QualifierAngleSnap);
    hover(world);
    hover(world);
  }
  HVec3 at(const Vector3& p) { return pixel(ToHost(p)); }
  void hoverScreen(HVec3 s) { events_.hover(s.x, s.y); }
  /// The screen point halfway along an axis shaft.
  HVec3 shaftMiddle(int axis) {
    const HVec3 c = at(state().AxisHudCenter);
    const HVec3 t = at(state().AxisTipPoints[axis]);
    return {(c.x + t.x) / 2, (c.y + t.y) / 2, 0};
  }
  /// Presses at the HUD centre and drags by (dx, dy) in `steps` moves.
  void gesture(std::vector<host::GestureStep> steps) {
    const HVec3 c = at(state().AxisHudCenter);
    host::Gesture g;
    g.steps = std::move(steps);
    events_.press(c.x, c.y, g);
  }
  bool flag(int32_t id) { return Cfg_GetBool(settings(), id, false); }
  std::optional<host::GadgetInfo> lastGadget(int32_t id) { return mvtest::LastGadget(dialogs_, id); }
  HSettings* hostSnap(hostapi::Settings& out) {
    Snap_CopySettings(doc_, -1, out.get());
    return out.get();
  }
};

TEST_F(FreePolyHud, ArcCommandTakesTheDialogsChoiceOnlyWhileDrawing) {
  select(PolygonModePlane, ShapeTypePlane);
  // At stage 0 the command runs nothing.
  ASSERT_TRUE(panel_.command(ArcDialogButton));
  EXPECT_EQ(dialogs_.list().size(), 0u);
  EXPECT_EQ(state().ArcType, 0);

  click({0, 0, 0});
  // The dialog's third and fourth buttons are swapped against the panel's.
  const std::pair<int32_t, int32_t> cases[] = {{ArcButtonClockwiseEnd, 1},
                                               {ArcButtonClockwiseCenter, 2},
                                               {ArcButton3PointMid, 3},
                                               {ArcButton3PointEnd, 4}};
  for (const auto& [button, kind] : cases) {
    SCOPED_TRACE(button);
    dialogs_.queueModal({host::ModalAction::press(button)});
    ASSERT_TRUE(panel_.command(ArcDialogButton));
    EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
    EXPECT_EQ(Cfg_GetInt(settings(), ArcChoice, 0), kind);
    EXPECT_EQ(state().ArcType, kind);
  }
  const std::vector<host::DialogInfo> all = dialogs_.list();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].title, "Arc");
  EXPECT_TRUE(all[0].modal);
  std::vector<int32_t> buttons;
  for (const host::GadgetInfo& g : all[0].gadgets)
    if (g.kind == "custom") buttons.push_back(g.id);
  EXPECT_EQ(buttons, (std::vector<int32_t>{3134, 3135, 3137, 3136}));

  // A closed dialog still copies the stored choice; one outside the four
  // kinds enters no arc.
  Cfg_SetInt(settings(), ArcChoice, 99);
  dialogs_.queueModal({host::ModalAction::close()});
  ASSERT_TRUE(panel_.command(ArcDialogButton));
  EXPECT_EQ(state().ArcType, 0);
}

TEST_F(FreePolyHud, HudIsDrawnInAxisColoursAndDimsASwitchedOffAxis) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetBool(settings(), OffsetXEnable, false);
  Cfg_SetBool(settings(), OffsetYEnable, true);
  Cfg_SetBool(settings(), OffsetZEnable, true);
  showHud({100, 0, 100});
  EXPECT_EQ(state().AxisHudShown, 1);
  EXPECT_EQ(state().AxisHudAnchored, 1);
  // Away from every HUD element: the centre stays where it was anchored.
  const HVec3 anchored = at(state().AxisHudCenter);
  hoverScreen({anchored.x + 150, anchored.y + 150, 0});
  EXPECT_EQ(state().AxisHudHit, -1);
  const HVec3 centre = ToHost(state().AxisHudCenter);
  struct Drawn {
    HVec3 a, b, pen;
    double width;
  };
  std::vector<Drawn> lines;
  for (const host::views::DrawEntry& e : host::views::entries(view_, "line"))
    lines.push_back({{e.args[0], e.args[1], e.args[2]}, {e.args[3], e.args[4], e.args[5]}, e.pen,
                     e.params.count(1000) ? e.params.at(1000) : 0.0});
  const auto find = [&](const Vector3& a, const Vector3& b) -> const Drawn* {
    for (const Drawn& d : lines) {
      const HVec3 da{d.a.x - a.x, d.a.y - a.y, d.a.z - a.z};
      const HVec3 db{d.b.x - b.x, d.b.y - b.y, d.b.z - b.z};
      if (std::abs(da.x) + std::abs(da.y) + std::abs(da.z) < 1e-9 &&
          std::abs(db.x) + std::abs(db.y) + std::abs(db.z) < 1e-9)
        return &d;
    }
    return nullptr;
  };
  const auto& tips = state().AxisTipPoints;
  const auto& corners = state().PlaneHandlePoints;
  // Shafts: X dimmed, Y and Z full, drawn three pixels wide.
  const HVec3 shaftPens[3] = {{0.3, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Drawn* d = find(FromHost(centre), tips[i]);
    ASSERT_NE(d, nullptr);
    ExpectVec(d->pen, shaftPens[i]);
    EXPECT_EQ(d->width, 3.0);
    // Perspective: tips 50 units from the centre.
    const Vector3 v = tips[i] - FromHost(centre);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 50.0, 1e-6);
    EXPECT_EQ(ToHost(state().AxisLabelPoints[i]).x, ToHost(tips[i]).x);
  }
  // Squares: only YZ has both axes on.
  const HVec3 squarePens[3] = {{0.3, 0, 0}, {0, 1, 0}, {0, 0, 0.3}};
  const int squareAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (int q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    for (int a : squareAxes[q]) {
      const Drawn* d = find(tips[a], corners[q]);
      ASSERT_NE(d, nullptr);
      ExpectVec(d->pen, squarePens[q]);
      EXPECT_EQ(d->width, 1.0);
    }
  }
  // Orange tip handles at the tips' screen positions, the cursor circle.
  const std::vector<host::views::DrawEntry> handles = host::views::entries(view_, "handle2d");
  ASSERT_EQ(handles.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ExpectVec(handles[i].pen, {1, 0.5, 0.3});
    EXPECT_NEAR(handles[i].args[0], at(tips[i]).x, 1e-9);
    EXPECT_EQ(handles[i].args[3], 3);
  }
  const std::vector<host::views::DrawEntry> circles = host::views::entries(view_, "circle2d");
  ASSERT_EQ(circles.size(), 1u);
  ExpectVec(circles[0].pen, {255, 225, 0});
  EXPECT_EQ(circles[0].args[2], Cfg_GetInt(settings(), ToolSnapRadius, 0));

  // Over the centre every shaft takes the highlight colour, no square does.
  hoverScreen(at(state().AxisHudCenter));
  EXPECT_EQ(state().AxisHudHit, 30);
  const HVec3 highlight = Sys_HostColor(47);
  for (const host::views::DrawEntry& e : host::views::entries(view_, "line")) {
    const bool shaft = std::abs(e.args[0] - centre.x) + std::abs(e.args[1] - centre.y) +
                           std::abs(e.args[2] - centre.z) < 1e-9;
    if (shaft) ExpectVec(e.pen, highlight);
    else EXPECT_FALSE(std::abs(e.pen.x - highlight.x) + std::abs(e.pen.y - highlight.y) +
                          std::abs(e.pen.z - highlight.z) < 1e-12);
  }
}

TEST_F(FreePolyHud, HudClicksSwitchAxesAndThePlaneSquaresSetTwoAgainstTheThird) {
  select(PolygonModePlane, ShapeTypePlane);
  for (int32_t id : {OffsetEnable, OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(settings(), id, true);
  Cfg_SetBool(settings(), OffsetEnable, false);
  // An isometric view shows all three shafts apart.
  host::views::setKind(view_, 8);
  showHud({0, 0, 0});
  struct Case {
    const char* what;
    int element;  ///< 0..2 shaft X, Y, Z; 3 the centre
    int32_t hit;
    int32_t flips;
  };
  const Case cases[] = {{"X shaft", 0, 1, OffsetXEnable},
                        {"Y shaft", 1, 3, OffsetYEnable},
                        {"Z shaft", 2, 7, OffsetZEnable},
                        {"centre", 3, 30, OffsetEnable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HVec3 p = c.element == 3 ? at(state().AxisHudCenter) : shaftMiddle(c.element);
    hoverScreen(p);
    ASSERT_EQ(state().AxisHudHit, c.hit);
    const bool before[4] = {flag(OffsetXEnable), flag(OffsetYEnable), flag(OffsetZEnable), flag(OffsetEnable)};
    events_.press(p.x, p.y);
    const int32_t ids[4] = {OffsetXEnable, OffsetYEnable, OffsetZEnable, OffsetEnable};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flag(ids[i]), ids[i] == c.flips ? !before[i] : before[i]) << ids[i];
    EXPECT_EQ(state().DrawStage, DrawIdle) << "a HUD click places no point";
  }
  EXPECT_TRUE(polygons().empty());

  // The XY square: X and Y one way, Z the other; the next click reverses.
  hoverScreen(at(state().PlaneHandlePoints[0]));
  ASSERT_EQ(state().AxisHudHit, 150);
  const HVec3 corner = at(state().PlaneHandlePoints[0]);
  events_.press(corner.x, corner.y);
  const bool first = flag(OffsetXEnable);
  EXPECT_EQ(flag(OffsetYEnable), first);
  EXPECT_EQ(flag(OffsetZEnable), !first);
  events_.press(corner.x, corner.y);
  EXPECT_EQ(flag(OffsetXEnable), !first);
  EXPECT_EQ(flag(OffsetYEnable), !first);
  EXPECT_EQ(flag(OffsetZEnable), first);

  // Releasing the qualifier lets the next hover take the cursor again.
  events_.qualifiers(0);
  hover({0, 0, 0});
  EXPECT_EQ(state().AxisHudAnchored, 0);
  EXPECT_EQ(state().AxisHudShown, 0);
}

// The plane squares' last states are the module's own, shared by every
// free polygon while it is loaded; a module loaded again starts them at
// nothing chosen, even where the host keeps its code mapped between the
// end message and the next start (here a second handle holds it): the same
// clicks after a reload choose what they chose after the first load.
TEST(FreePolyHudModuleWide, ThePlaneSquaresStartAgainWhenTheModuleIsLoadedAgain) {
  void* held = dlopen(host::builtModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr);
  // The XY square's click, then the YZ square's, then the XZ square's, in
  // a host with the tool selected and X, Y and Z on: the X, Y and Z
  // switches after them (each square's state must start again).
  const auto squares = [&](host::Host& h) {
    std::vector<bool> chosen;
    EXPECT_TRUE(h.selectTool(kToolId));
    HSettings* tool = h.toolSettings(kToolId);
    HView* view = h.activeView();
    if (tool == nullptr || view == nullptr) return chosen;
    Snap_SwitchMode(false, h.document(), hostapi::SnapMode_Master);
    Cfg_SetInt(tool, PolygonMode, PolygonModePlane);
    Cfg_SetInt(tool, ShapeType, ShapeTypePlane);
    Cfg_SetBool(tool, ToolSnapWorkplane, false);
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(tool, id, true);
    host::views::setKind(view, 8);
    host::Events events(h);
    const auto state = [&]() -> const FreePolygonState& { return static_cast<MVfreeP*>(h.tool(kToolId))->State(); };
    const HVec3 origin = host::views::worldToScreen(view, HVec3{0, 0, 0});
    events.qualifiers(QualifierAngleSnap);
    events.hover(origin.x, origin.y);
    events.hover(origin.x, origin.y);
    for (const int square : {0, 1, 2}) {
      const HVec3 corner = host::views::worldToScreen(view, ToHost(state().PlaneHandlePoints[square]));
      events.hover(corner.x, corner.y);
      EXPECT_EQ(state().AxisHudHit, 150 + 10 * square);
      events.press(corner.x, corner.y);
    }
    events.qualifiers(0);
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) chosen.push_back(Cfg_GetBool(tool, id, false));
    return chosen;
  };
  std::vector<bool> chosen[2];
  for (std::vector<bool>& after : chosen) {
    host::Host h;
    ASSERT_TRUE(h.load(host::builtModulePath()));
    hostapi::SetTable(h.table());
    after = squares(h);
    for (const std::string& e : h.errors()) ADD_FAILURE() << "host error: " << e;
    h.unload();
    hostapi::SetTable(nullptr);
  }
  dlclose(held);
  const std::vector<bool>& first = chosen[0];
  const std::vector<bool>& again = chosen[1];
  EXPECT_EQ(again, first);
  // The XZ square's first click sets X and Z on and Y off.
  EXPECT_EQ(again, (std::vector<bool>{true, false, true}));
}

TEST_F(FreePolyHud, TipClickRunsTheOffsetEntryOfItsAxis) {
  select(PolygonModePlane, ShapeTypePlane);
  for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(settings(), id, true);
  Cfg_SetFloat(settings(), OffsetY, 12.5);
  showHud({0, 0, 0});
  const HVec3 tip = at(state().AxisTipPoints[1]);
  hoverScreen(tip);
  ASSERT_EQ(state().AxisHudHit, 200);

  // "F" negates what the field shows and stores it at once.
  dialogs_.queueModal({host::ModalAction::press(3141)});
  events_.press(tip.x, tip.y);
  EXPECT_EQ(state().OffsetDialogAxis, 2);
  EXPECT_EQ(Cfg_GetFloat(settings(), OffsetY, 0), -12.5);
  ASSERT_TRUE(lastGadget(3139).has_value());
  EXPECT_EQ(std::get<std::string>(lastGadget(3139)->value), "Y:");
  EXPECT_EQ(std::get<double>(lastGadget(3140)->value), -12.5);

  struct Case {
    const char* what;
    host::ModalScript script;
    double stored;
  };
  const Case cases[] = {
      {"F again", {host::ModalAction::press(3141)}, 12.5},
      {"typed, then closed", {host::ModalAction::set(3140, 7.0), host::ModalAction::close()}, 7.0},
      {"R", {host::ModalAction::press(3142)}, 0.0},
      {"typed, then OK", {host::ModalAction::set(3140, -3.0), host::ModalAction::press(2102)}, -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hoverScreen(tip);
    dialogs_.queueModal(c.script);
    events_.press(tip.x, tip.y);
    EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
    EXPECT_EQ(Cfg_GetFloat(settings(), OffsetY, 99), c.stored);
    EXPECT_EQ(std::get<double>(lastGadget(3140)->value), c.stored);
  }
  EXPECT_EQ(Cfg_GetFloat(settings(), OffsetX, 99), 0.0) << "the other axes stay";
  EXPECT_EQ(Cfg_GetFloat(settings(), OffsetZ, 99), 0.0);
  events_.qualifiers(0);
  hover({0, 0, 0});
  EXPECT_EQ(state().OffsetDialogAxis, 0);
}

TEST_F(FreePolyHud, InPerspectiveTheArrowsFollowTheLinkedPlanesOwnAxes) {
  // A plane object under a parent that carries the frame, linked as the
  // work plane: the arrows run along the plane's axes at length 1 (the
  // axes the hover's X, Y and Z switches act along), mirrored ones
  // included; a skewed plane's second arrow along its normal, on its second
  // axis's side. The hover hit-tests the drawn tips.
  const auto m = [](HVec3 a, HVec3 b, HVec3 c) { return HMat{{0, 0, 0}, a, b, c}; };
  constexpr double kDeg = 3.141592653589793 / 180;
  const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
  const double c20 = std::cos(20 * kDeg), s20 = std::sin(20 * kDeg);
  struct Case {
    const char* name;
    HMat parent;
    HMat child;
  };
  const HMat unit = m({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const Case cases[] = {
      {"the world plane", unit, unit},
      {"turned by heading 30, scaled 2, 1, 0.5", m({2 * c30, 0, -2 * s30}, {0, 1, 0}, {0.5 * s30, 0, 0.5 * c30}), unit},
      {"mirrored on x", m({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), unit},
      {"mirrored on x and turned by heading 20", m({-c20, 0, s20}, {0, 1, 0}, {s20, 0, c20}), unit},
      {"mirrored on three axes", m({-1, 0, 0}, {0, -1, 0}, {0, 0, -1}), unit},
      {"mirrored on x, scaled by 1e-300", m({-1e-300, 0, 0}, {0, 1e-300, 0}, {0, 0, 1e-300}), unit},
      // Banked 30 inside a parent scaled 2 along x: the second axis leans.
      {"skewed", m({2, 0, 0}, {0, 1, 0}, {0, 0, 1}), m({c30, s30, 0}, {-s30, c30, 0}, {0, 0, 1})},
  };
  const auto linear = [](const HMat& a, HVec3 p) {
    return HVec3{a.v1.x * p.x + a.v2.x * p.y + a.v3.x * p.z, a.v1.y * p.x + a.v2.y * p.y + a.v3.y * p.z,
                 a.v1.z * p.x + a.v2.z * p.y + a.v3.z * p.z};
  };
  const auto unitOf = [](HVec3 v) {
    const double k = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    v = {v.x / k, v.y / k, v.z / k};
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return HVec3{v.x / l, v.y / l, v.z / l};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    HNode* parent = q_.addObject(hostapi::HostObj_Null, "Parent");
    Obj_SetGlobalMatrix(parent, &c.parent);
    HNode* object = q_.addObject(hostapi::HostObj_Null, "Plane");
    Node_Remove(object);
    Node_InsertUnderLast(object, parent);
    Obj_SetLocalMatrix(object, &c.child);
    q_.select(nullptr);
    select(PolygonModePlane, ShapeTypePlane);
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(settings(), id, true);
    Cfg_SetLink(settings(), ToolPlaneObject, object);
    ASSERT_TRUE(panel_.message(hostapi::MsgRefresh));
    // The world's axes in the world's frame, not the plane: the HUD stands
    // at a fixed depth under the cursor whatever plane is linked.
    showHud({100, 0, 100});
    ASSERT_EQ(state().AxisHudShown, 1);

    const HVec3 a1 = unitOf(linear(c.parent, c.child.v1));
    const HVec3 a2 = unitOf(linear(c.parent, c.child.v2));
    const HVec3 a3 = unitOf(linear(c.parent, c.child.v3));
    // The normal of the plane axes 1 and 3 span, on axis 2's side.
    HVec3 n = unitOf({a3.y * a1.z - a3.z * a1.y, a3.z * a1.x - a3.x * a1.z, a3.x * a1.y - a3.y * a1.x});
    if (n.x * a2.x + n.y * a2.y + n.z * a2.z < 0) n = {-n.x, -n.y, -n.z};
    const HVec3 want[3] = {a1, n, a3};
    const Vector3 centre = state().AxisHudCenter;
    const std::vector<host::views::DrawEntry> lines = host::views::entries(view_, "line");
    const std::vector<host::views::DrawEntry> handles = host::views::entries(view_, "handle2d");
    ASSERT_EQ(handles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // The shaft drawn from the centre to the tip the hover tests.
      const Vector3 tip = state().AxisTipPoints[i];
      bool drawn = false;
      for (const host::views::DrawEntry& e : lines)
        drawn = drawn || (e.args[0] == centre.x && e.args[1] == centre.y && e.args[2] == centre.z &&
                          e.args[3] == tip.x && e.args[4] == tip.y && e.args[5] == tip.z);
      EXPECT_TRUE(drawn) << "a shaft from the centre to the stored tip";
      const Vector3 d = tip - centre;
      ExpectVec(ToHost(d), {50 * want[i].x, 50 * want[i].y, 50 * want[i].z}, 1e-9);
      // The tip's handle where it is drawn, and a hover there hits that tip.
      const HVec3 shown = at(tip);
      EXPECT_NEAR(handles[i].args[0], shown.x, 1e-9);
      EXPECT_NEAR(handles[i].args[1], shown.y, 1e-9);
    }
    for (int i = 0; i < 3; ++i) {
      hoverScreen(at(state().AxisTipPoints[i]));
      EXPECT_EQ(state().AxisHudHit, 100 * (i + 1)) << "the drawn tip " << i << " is hit";
    }
    events_.qualifiers(0);
  }
}

TEST_F(FreePolyHud, DragGestureOpensTheSnapOrOptionWindowByDirection) {
  struct Case {
    const char* what;
    std::vector<host::GestureStep> steps;
    int32_t subId;  ///< -1: nothing opens
  };
  const Case cases[] = {
      {"right 60", {host::GestureStep::by(30, 0), host::GestureStep::by(30, 0)}, 0},
      {"left 60", {host::GestureStep::by(-30, 0), host::GestureStep::by(-30, 0)}, 1},
      {"up 60", {host::GestureStep::by(0, -60)}, -1},
      {"down 60", {host::GestureStep::by(0, 60)}, -1},
      {"right 40", {host::GestureStep::by(40, 0)}, -1},
      {"right 60 and back", {host::GestureStep::by(60, 0), host::GestureStep::by(-50, 0)}, 0},
  };
  select(PolygonModePlane, ShapeTypePlane);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showHud({0, 0, 0});
    const HVec3 centre = at(state().AxisHudCenter);
    double x = centre.x;
    double y = centre.y;
    for (const host::GestureStep& s : c.steps) {
      x += s.x;
      y += s.y;
    }
    gesture(c.steps);
    EXPECT_EQ(state().GestureDirection, -1);
    const std::optional<host::DialogInfo> shown = dialogs_.shown(kToolId);
    if (c.subId < 0) {
      EXPECT_FALSE(shown.has_value());
      EXPECT_EQ(state().OpenToolDialog, 0);
    } else {
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(shown->subId, c.subId);
      EXPECT_EQ(shown->kind, 21);
      EXPECT_EQ(shown->title, c.subId == 0 ? "Snap Setting" : "Option");
      EXPECT_EQ(shown->x, static_cast<int32_t>(x));
      EXPECT_EQ(shown->y, static_cast<int32_t>(y));
      EXPECT_EQ(state().OpenToolDialog, c.subId == 0 ? 1 : 4);
    }
    // Without the HUD the window it opened closes.
    events_.qualifiers(0);
    hover({0, 0, 0});
    EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
    EXPECT_EQ(state().OpenToolDialog, 0);
  }
}

TEST_F(FreePolyHud, GestureLineAndLabelFollowTheDrag) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetBool(settings(), OffsetEnable, false);
  showHud({0, 0, 0});
  const HVec3 c = at(state().AxisHudCenter);
  // An aborted drag opens nothing and keeps its sector, so the redraw
  // shows the line toward it.
  host::Gesture g;
  g.steps = {host::GestureStep::by(-70, 0)};
  g.abort = true;
  events_.press(c.x, c.y, g);
  EXPECT_EQ(state().GestureDirection, 4);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
  events_.redraw();
  const std::vector<host::views::DrawEntry> lines = host::views::entries(view_, "line2d");
  ASSERT_EQ(lines.size(), 1u);
  ExpectVec(lines[0].pen, {1, 0, 1});
  EXPECT_EQ(lines[0].params.at(1000), 1.5);
  EXPECT_NEAR(lines[0].args[0], c.x, 1e-9);
  EXPECT_NEAR(lines[0].args[3], c.x - 70, 1e-6);
  // Offsets off: the only label is the gesture's "Option Setting".
  EXPECT_GT(host::views::entries(view_, "texturedPolygon").size(), 0u);
  // Upward: the line without a label.
  g.steps = {host::GestureStep::by(0, -70)};
  events_.press(c.x, c.y, g);
  EXPECT_EQ(state().GestureDirection, 2);
  events_.redraw();
  EXPECT_EQ(host::views::entries(view_, "line2d").size(), 1u);
  EXPECT_EQ(host::views::entries(view_, "texturedPolygon").size(), 0u);
}

TEST_F(FreePolyHud, OffsetLabelsShowForEnabledAxesOnly) {
  select(PolygonModePlane, ShapeTypePlane);
  struct Case {
    bool offsets, x, y, z;
    size_t labels;
  };
  const Case cases[] = {{false, true, true, true, 0}, {true, true, true, true, 3}, {true, true, false, true, 2},
                        {true, false, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    Cfg_SetBool(settings(), OffsetEnable, c.offsets);
    Cfg_SetBool(settings(), OffsetXEnable, c.x);
    Cfg_SetBool(settings(), OffsetYEnable, c.y);
    Cfg_SetBool(settings(), OffsetZEnable, c.z);
    showHud({0, 0, 0});
    EXPECT_EQ(host::views::entries(view_, "texturedPolygon").size(), c.labels);
    // Every draw writes the (always zero) live size texts of the panel.
    for (int32_t id : {ToolLiveSizeX, ToolLiveSizeY, ToolLiveSizeZ}) {
      hostapi::Text t;
      Cfg_GetText(settings(), id, t.get());
      EXPECT_EQ(t.str(), "0") << id;
    }
    events_.qualifiers(0);
    hover({0, 0, 0});
  }
}

TEST_F(FreePolyHud, SnapWindowWritesToolAndHostAtOnceAndFlagsThePush) {
  select(PolygonModePlane, ShapeTypePlane);
  {
    hostapi::Settings host;
    Snap_CopySettings(doc_, -1, host.get());
    Cfg_SetFloat(host.get(), hostapi::SnapSetting_Radius, 7.0);
    Cfg_SetInt(host.get(), hostapi::SnapSetting_SnapType, 1);
    Snap_StoreSettings(doc_, host.get(), -1);
  }
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Vertex);
  Snap_SwitchMode(false, doc_, hostapi::SnapMode_Workplane);
  for (int32_t mode : {hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon, hostapi::SnapMode_Spline})
    Snap_SwitchMode(false, doc_, mode);
  showHud({0, 0, 0});
  gesture({host::GestureStep::by(70, 0)});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  const auto value = [&](int32_t id) { return dialogs_.gadget(id)->value; };
  const auto enabled = [&](int32_t id) { return dialogs_.gadget(id)->enabled; };

  // Shown from the host: snapping off, vertex on, radius 7, "Snap 2D".
  EXPECT_EQ(std::get<bool>(value(ToolSnapEnable)), false);
  EXPECT_EQ(std::get<bool>(value(ToolSnapVertex)), true);
  EXPECT_EQ(std::get<int32_t>(value(ToolSnapType)), SnapType2D);
  EXPECT_EQ(std::get<double>(value(ToolSnapRadius)), 7.0);
  for (int32_t id : {ToolSnapVertex, ToolSnapEdge, ToolSnapWorkplane, 3144, 3145, ToolSnapGridPoint})
    EXPECT_FALSE(enabled(id)) << id;
  for (int32_t id : {ToolSnapEnable, ToolSnapType, ToolSnapRadius, ToolSnapVisibleOnly, ToolAutoWeld,
                     ToolQuantizeEnable})
    EXPECT_TRUE(enabled(id)) << id;

  ASSERT_TRUE(dialogs_.set(ToolSnapEnable, true));
  EXPECT_TRUE(flag(ToolSnapEnable));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Master));
  EXPECT_EQ(state().SnapSettingsDirty, 1);
  EXPECT_TRUE(enabled(ToolSnapVertex));
  // Grid snapping needs the work plane; midpoint needs edge, polygon or spline.
  EXPECT_FALSE(enabled(ToolSnapGridPoint));
  EXPECT_FALSE(enabled(ToolSnapMidpoint));
  EXPECT_FALSE(enabled(ToolSnapDynamicGuide));
  EXPECT_FALSE(enabled(ToolSnapPerpendicular)) << "no perpendicular snap without guide snapping";
  ASSERT_TRUE(dialogs_.set(ToolSnapWorkplane, true));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
  EXPECT_TRUE(flag(ToolSnapWorkplane));
  EXPECT_TRUE(enabled(ToolSnapGridPoint));
  EXPECT_TRUE(enabled(ToolSnapGridLine));
  ASSERT_TRUE(dialogs_.set(ToolSnapEdge, true));
  EXPECT_TRUE(enabled(ToolSnapMidpoint));
  ASSERT_TRUE(dialogs_.set(ToolSnapGuide, true));
  EXPECT_TRUE(enabled(ToolSnapDynamicGuide));
  EXPECT_TRUE(enabled(ToolSnapPerpendicular));

  // The snap type goes to the host as 0 auto, 1 2D, 2 3D.
  for (const auto& [type, hostValue] : {std::pair{SnapType2D, 1}, {SnapType3D, 2}, {SnapTypeAuto, 0}}) {
    ASSERT_TRUE(dialogs_.set(ToolSnapType, type));
    hostapi::Settings host;
    EXPECT_EQ(Cfg_GetInt(hostSnap(host), hostapi::SnapSetting_SnapType, -1), hostValue) << type;
    EXPECT_EQ(Cfg_GetInt(settings(), ToolSnapType, 0), type);
  }
  // Raised minimums, shown back in the field.
  ASSERT_TRUE(dialogs_.set(ToolSnapRadius, 0.0));
  EXPECT_EQ(std::get<double>(value(ToolSnapRadius)), 1.0);
  EXPECT_EQ(Cfg_GetInt(settings(), ToolSnapRadius, 0), 1);
  ASSERT_TRUE(dialogs_.set(3145, 1.0));
  EXPECT_EQ(std::get<double>(value(3145)), 2.0);
  EXPECT_EQ(Cfg_GetInt(settings(), 3145, 0), 2);
  {
    // The radius reaches the host only with the tool's next hover.
    hostapi::Settings host;
    EXPECT_EQ(Cfg_GetFloat(hostSnap(host), hostapi::SnapSetting_Radius, 0), 7.0);
  }
  ASSERT_TRUE(dialogs_.set(ToolAutoWeld, true));
  EXPECT_TRUE(flag(ToolAutoWeld));
  ASSERT_TRUE(dialogs_.set(ToolQuantizeEnable, true));
  {
    hostapi::Settings host;
    EXPECT_TRUE(Cfg_GetBool(hostSnap(host), hostapi::SnapSetting_QuantizeEnable, false));
  }
  hoverScreen(at(state().AxisHudCenter));
  EXPECT_EQ(state().SnapSettingsDirty, 0);
  {
    hostapi::Settings host;
    EXPECT_EQ(Cfg_GetFloat(hostSnap(host), hostapi::SnapSetting_Radius, 0), 1.0);
  }
  EXPECT_TRUE(dialogs_.shown(kToolId).has_value()) << "open while the HUD is held";

  // Snapping off disables the modes but keeps their states.
  ASSERT_TRUE(dialogs_.set(ToolSnapEnable, false));
  EXPECT_FALSE(enabled(ToolSnapEdge));
  EXPECT_FALSE(enabled(ToolSnapGridPoint));
  EXPECT_TRUE(flag(ToolSnapEdge));
  EXPECT_TRUE(std::get<bool>(value(ToolSnapEdge)));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Edge));
}

TEST_F(FreePolyHud, OptionWindowEditsTheDrawingOptionsAndChoosesTheNextArc) {
  select(PolygonModePlane, ShapeTypeSolid);
  Cfg_SetFloat(settings(), AngleValue, 1.5707963267948966);
  showHud({0, 0, 0});
  gesture({host::GestureStep::by(-70, 0)});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  const auto value = [&](int32_t id) { return dialogs_.gadget(id)->value; };
  const auto enabled = [&](int32_t id) { return dialogs_.gadget(id)->enabled; };
  EXPECT_NEAR(std::get<double>(value(AngleValue)), 90.0, 1e-9);
  // Nothing drawn yet: the mode may change, no arc may be chosen; polygon
  // mode has no width.
  EXPECT_TRUE(enabled(PolygonMode));
  for (int32_t id : {3131, 3134, 3135, 3136, 3137, StripWidth, WidthAlign}) EXPECT_FALSE(enabled(id)) << id;

  ASSERT_TRUE(dialogs_.set(AngleValue, 45.0));
  EXPECT_NEAR(Cfg_GetFloat(settings(), AngleValue, 0), 0.7853981633974483, 1e-15);
  ASSERT_TRUE(dialogs_.set(PolygonMode, PolygonModeOutline));
  EXPECT_EQ(Cfg_GetInt(settings(), PolygonMode, 0), PolygonModeOutline);
  EXPECT_TRUE(enabled(StripWidth));
  EXPECT_TRUE(enabled(WidthAlign));
  struct Case {
    int32_t id;
    double typed;
    double stored;
  };
  const Case cases[] = {{StripWidth, -5.0, 0.0}, {StripWidth, 40.0, 40.0}, {DistanceValue, -1.0, 0.0},
                        {ArcSubdivision, 1.0, 2.0}, {ArcSubdivision, 7.0, 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(dialogs_.set(c.id, c.typed));
    EXPECT_EQ(std::get<double>(value(c.id)), c.stored);
    const double stored = c.id == ArcSubdivision ? Cfg_GetInt(settings(), c.id, 0) : Cfg_GetFloat(settings(), c.id, 9);
    EXPECT_EQ(stored, c.stored);
  }
  ASSERT_TRUE(dialogs_.set(ShapeType, ShapeTypePlane));
  EXPECT_EQ(Cfg_GetInt(settings(), ShapeType, 0), ShapeTypePlane);
  ASSERT_TRUE(dialogs_.set(ArcReverse, true));
  EXPECT_TRUE(flag(ArcReverse));
  ASSERT_TRUE(dialogs_.set(PolygonMode, PolygonModePlane));
  EXPECT_FALSE(enabled(StripWidth));

  // While drawing: the arc buttons choose the next arc and close the window.
  events_.qualifiers(0);
  click({0, 0, 0});
  ASSERT_EQ(state().DrawStage, DrawDrawing);
  showHud({100, 0, 0});
  gesture({host::GestureStep::by(-70, 0)});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  EXPECT_FALSE(enabled(PolygonMode));
  EXPECT_TRUE(enabled(3136));
  ASSERT_TRUE(dialogs_.press(3136));
  EXPECT_EQ(state().ArcType, 3);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
  EXPECT_EQ(state().DrawStage, DrawDrawing) << "the HUD press placed no point";
  EXPECT_EQ(q_.points(only()).size(), 1u);

  // "Arc" runs the window's own arc dialog, whose fourth button is kind 4.
  gesture({host::GestureStep::by(-70, 0)});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  dialogs_.queueModal({host::ModalAction::press(ArcButton3PointEnd)});
  ASSERT_TRUE(dialogs_.press(3131));
  EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
  EXPECT_EQ(state().ArcType, 4);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
}

TEST_F(FreePolyHud, ViewsAlongAnAxisSwitchThatAxisOffUnlessOverTheCentre) {
  select(PolygonModePlane, ShapeTypePlane);
  struct Case {
    int32_t kind;
    int32_t off;
  };
  for (const Case& c : {Case{2, OffsetXEnable}, Case{4, OffsetZEnable}, Case{6, OffsetYEnable}}) {
    SCOPED_TRACE(c.kind);
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(settings(), id, true);
    events_.qualifiers(0);
    hover({0, 0, 0});
    host::views::setKind(view_, c.kind);
    events_.qualifiers(QualifierAngleSnap);
    const HVec3 anchor = pixel({0, 0, 0});
    hoverScreen(anchor);
    ASSERT_EQ(state().AxisHudHit, 30);
    EXPECT_TRUE(flag(c.off)) << "over the centre nothing is switched";
    hoverScreen({anchor.x + 200, anchor.y + 200, 0});
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) EXPECT_EQ(flag(id), id != c.off) << id;
  }
}

TEST_F(FreePolyHud, DimetricViewDrawsTheHudsYAxisAThirdAsLong) {
  select(PolygonModePlane, ShapeTypePlane);
  // The document's active view is the drawn one: a parallel projection.
  host::views::setKind(view_, 9);
  showHud({0, 0, 0});
  const Vector3 c = state().AxisHudCenter;
  const auto length = [&](int i) {
    const Vector3 v = state().AxisTipPoints[i] - c;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  };
  ASSERT_GT(length(0), 0.0);
  EXPECT_NEAR(length(2), length(0), 1e-9);
  EXPECT_NEAR(length(1), length(0) * 0.333, 1e-9);
}

TEST_F(FreePolyHud, ParallelHudTipsLieAnEighthOfTheViewsSmallerSideFromTheCentre) {
  // In a parallel view the tips stand 2.5 times the world length of a
  // fifth of m pixels from the centre, m being the smaller side over 4
  // with the remainder dropped: min(width, height) / 8 pixels on screen.
  struct Case {
    int32_t width;
    int32_t height;
    double tipPixels;
  };
  const Case cases[] = {
      {800, 600, 75.0},    // wider than high: the height decides
      {600, 800, 75.0},    // higher than wide: the width decides
      {800, 603, 75.0},    // 603 / 4 drops its remainder: m is 150
      {1000, 1000, 125.0},
  };
  select(PolygonModePlane, ShapeTypePlane);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    events_.qualifiers(0);
    hover({0, 0, 0});
    // A top view: X and Z lie in the screen, Y looks at the viewer.
    host::views::setKind(view_, 6);
    host::views::setSize(view_, c.width, c.height);
    showHud({0, 0, 0});
    const HVec3 centre = at(state().AxisHudCenter);
    for (int axis : {0, 2}) {
      const HVec3 tip = at(state().AxisTipPoints[axis]);
      EXPECT_NEAR(std::hypot(tip.x - centre.x, tip.y - centre.y), c.tipPixels, 1e-6) << "axis " << axis;
    }
  }
}

TEST_F(FreePolyHud, DialogsWithoutToolSettingsWriteNothing) {
  // A document that never had the tool: no settings for it.
  OffsetDialog offset;
  offset.OffsetAxis = 2;
  dialogs_.queueModal({host::ModalAction::press(3141)});
  EXPECT_FALSE(ModalDlg_Run(&offset, -1, -1, 0, 0));
  ZTarkDialog arc;
  dialogs_.queueModal({host::ModalAction::press(ArcButtonClockwiseEnd)});
  EXPECT_FALSE(ModalDlg_Run(&arc, -1, -1, 0, 0));
  SnapToolDialog snap;
  EXPECT_FALSE(Dlg_Show(&snap, 21, kToolId, 0, 0, 0, 0, 0));
  OptionToolDialog option;
  EXPECT_FALSE(Dlg_Show(&option, 21, kToolId, 0, 0, 0, 0, 1));
  EXPECT_EQ(Doc_GetToolSettings(doc_, kToolId), nullptr);
  // The runs were refused, so their scripts were never used.
  EXPECT_EQ(dialogs_.pendingModalScripts(), 2u);
}

TEST_F(FreePolyHud, OffsetEntryOfAnUnknownAxisShowsNoLabelAndWritesNothing) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetFloat(settings(), OffsetX, 1.0);
  OffsetDialog offset;
  offset.OffsetAxis = 5;
  dialogs_.queueModal({host::ModalAction::set(3140, 4.0), host::ModalAction::press(3141),
                       host::ModalAction::press(3142)});
  ModalDlg_Run(&offset, -1, -1, 0, 0);
  EXPECT_EQ(std::get<std::string>(lastGadget(3139)->value), "");
  EXPECT_EQ(std::get<double>(lastGadget(3140)->value), 0.0) << "R still shows 0";
  for (int32_t id : {OffsetX, OffsetY, OffsetZ}) EXPECT_EQ(Cfg_GetFloat(settings(), id, 9), id == OffsetX ? 1.0 : 0.0);
}

TEST_F(FreePolyHud, ExampleSessionSetsTheOutlineThroughTheOptionWindow) {
  std::ifstream in(std::string(MV_SOURCE_DIR) + "/examples/freepoly-hud.session");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const mvrun::ParseResult parsed = mvrun::parseSession(text.str());
  ASSERT_FALSE(parsed.error.has_value()) << *parsed.error;
  mvtest::TempPrefs out;
  mvrun::RunOptions options;
  options.outDir = out.root();
  std::ostringstream printed;
  const std::optional<std::string> error = mvrun::runSession(host_, parsed.commands, options, printed);
  ASSERT_FALSE(error.has_value()) << *error;
  EXPECT_EQ(Cfg_GetInt(settings(), PolygonMode, 0), PolygonModeOutline);
  EXPECT_EQ(Cfg_GetFloat(settings(), StripWidth, 0), 60.0);
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  expectPoints(o, {{0, 0, 30}, {0, 0, -30}, {300, 0, 30}, {300, 0, -30}}, 1e-6);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value()) << "released with the qualifier";
}

// ===== Segment geometry =====================================================

TEST(FreePolyGeometry, MitreRoutinesAgreeOnTheirSharedCorners) {
  const Matrix4x3 plane;
  const Vector3 p0{0, 0, 0}, p1{10, 0, 0}, p2{10, 0, 10};
  for (int32_t side : {1, 2}) {
    Vector3 A, B, C, D;
    ASSERT_TRUE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, side));
    ASSERT_TRUE(freepoly::MiterJoinOffset(p0, p1, p2, plane, C, D, 2.0, side));
    // Headings back along an edge carry the single-precision pi.
    ExpectVec(A, D, 1e-6);
  }
  Vector3 A, B;
  ASSERT_TRUE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, 2));
  ExpectVec(A, {8, 0, 2}, 1e-9);
  ExpectVec(B, {8, 0, 10}, 1e-9);
  std::array<Vector3, 4> quad{};
  ASSERT_TRUE(freepoly::MiterJoinQuad(p0, p1, p2, plane, quad, 2.0));
  Vector3 C, D;
  ASSERT_TRUE(freepoly::MiterJoinOffset(p0, p1, p2, plane, C, D, 2.0, 0));
  ExpectVec(quad[0], D, 1e-6);
  ExpectVec(quad[1], C, 1e-6);
  // Turning straight back or the centre code: no join.
  EXPECT_FALSE(freepoly::MiterJoin({1, 0, 0}, {0, 0, 0}, {2, 0, 0}, plane, A, B, 2.0, 1));
  EXPECT_FALSE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, 0));
  // A zero width joins with every corner on the path.
  for (const int32_t side : {1, 2}) {
    ASSERT_TRUE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 0.0, side));
    ExpectVec(A, p1, 1e-9);
    ExpectVec(B, p2, 1e-9);
    ASSERT_TRUE(freepoly::MiterJoinOffset(p0, p1, p2, plane, C, D, 0.0, side));
    ExpectVec(D, p1, 1e-9);
  }
  ASSERT_TRUE(freepoly::MiterJoinQuad(p0, p1, p2, plane, quad, 0.0));
  for (size_t i = 0; i < 4; ++i) ExpectVec(quad[i], i < 2 ? p1 : p2, 1e-9);
}

TEST(FreePolyGeometry, DistanceOfAZeroDirectionGoesAlongPlusZ) {
  ExpectVec(freepoly::PointTowardTarget({5, 3, 5}, {5, 3, 5}, Matrix4x3{}, 10.0), {5, 3, 15}, 1e-9);
  ExpectVec(freepoly::PointTowardTarget({0, 0, -30}, {0, 7, 0}, Matrix4x3{}, 10.0), {0, 7, -10}, 1e-9);
}

TEST(FreePolyGeometry, ChordArcsFollowTheCursorSideAndReverse) {
  struct Case {
    HVec3 cursor;
    bool reverse;
    HVec3 middle;
  };
  const double r = std::sqrt(50.0);
  const Case cases[] = {
      {{5, 0, -5}, false, {5, 0, -5 + r}},
      {{5, 0, 5}, false, {5, 0, 5 + r}},
      {{5, 0, -5}, true, {5, 0, -5 - r}},
      {{5, 0, 5}, true, {5, 0, 5 - r}},
  };
  for (const Case& c : cases) {
    const freepoly::ArcResult arc = freepoly::ChordArcPoints({0, 0, 0}, {10, 0, 0}, FromHost(c.cursor), 1, {}, 12,
                                                             c.reverse, Matrix4x3{}, {0, 0, 0});
    ASSERT_EQ(arc.points.size(), 13u);
    ExpectVec(arc.points.front(), {0, 0, 0}, 1e-9);
    ExpectVec(arc.points[6], FromHost(c.middle), 1e-9);
    ExpectVec(arc.points.back(), {10, 0, 0}, 1e-9);
  }
  EXPECT_TRUE(freepoly::ChordArcPoints({0, 0, 0}, {10, 0, 0}, {5, 0, 5}, 1, {}, 1, false, Matrix4x3{}, {})
                  .points.empty())
      << "a subdivision below 2 yields no arc";
  Vector3 centre;
  EXPECT_FALSE(freepoly::CircleCentreXZ({0, 0, 0}, {5, 0, 0}, {10, 0, 0}, centre));
  EXPECT_FALSE(freepoly::CircleCentreXZ({0, 0, 0}, {0, 0, 0}, {10, 0, 0}, centre));
}

TEST(FreePolyGeometry, DragQuadrantKeepsTheQuadrantOnTheQuarterLines) {
  int32_t q = 2;
  EXPECT_NEAR(freepoly::DragQuadrant({1, 0, 0}, {1, 0, 0}, Matrix4x3{}, q), 0.0, 1e-12);
  EXPECT_EQ(q, 2);
  freepoly::DragQuadrant({1, 0, 0}, {1, 0, 1}, Matrix4x3{}, q);
  EXPECT_EQ(q, 0);
  freepoly::DragQuadrant({1, 0, 0}, {1, 0, -1}, Matrix4x3{}, q);
  EXPECT_EQ(q, 3);
}

// ===== Defaults file ========================================================

host::Container ReadDefaults(const std::string& path) {
  host::Container c;
  std::string error;
  EXPECT_TRUE(host::readSerFile(path, hostapi::FourCC("temp"), c, &error)) << path << ": " << error;
  return c;
}

TEST(FreePolyDefaults, SavedValuesComeBackAndACorruptFileGivesFactoryValues) {
  mvtest::TempPrefs prefs;
  const std::string file = prefs.file("freepoly.dat");
  {
    mvtest::LoadedWithPrefs loaded(prefs);
    ASSERT_TRUE(loaded.loaded());
    ASSERT_TRUE(loaded.h.selectTool(kToolId));
    ASSERT_TRUE(std::filesystem::exists(file)) << "factory values written at the first use";
    HSettings* s = loaded.h.toolSettings(kToolId);
    EXPECT_EQ(Cfg_GetFloat(s, StripWidth, 0), 100.0);
    EXPECT_EQ(Cfg_GetInt(s, ShapeType, 0), ShapeTypeSolid);
    Cfg_SetFloat(s, StripWidth, 250.0);
    Cfg_SetInt(s, PolygonMode, PolygonModeOutline);
    Cfg_SetInt(s, SolidCapMode, SolidCapWithClosingFace);
    Cfg_SetInt(s, ArcSubdivision, 1);  // below its minimum: not read back
    Cfg_SetFloat(s, ToolAngleStep, 0.5);
    host::Panel panel(loaded.h);
    ASSERT_TRUE(panel.press(PolySetAsDefaultButton)) << panel.lastRefusal();
    ASSERT_EQ(loaded.h.messageBoxes().size(), 1u);
    const std::string& text = loaded.h.messageBoxes().front().text;
    EXPECT_EQ(text.rfind("Set to the default\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 12), "freepoly.dat");
    loaded.h.deselectTool();
  }
  const host::Container saved = ReadDefaults(file);
  EXPECT_EQ(saved.getFloat(StripWidth, 0), 250.0);
  EXPECT_TRUE(saved.find(ToolClickMode) != nullptr) << "written, never read back";
  EXPECT_TRUE(saved.find(ToolAngleStep) == nullptr) << "this file has no angle step";
  EXPECT_TRUE(saved.find(ToolViewGridValueA) == nullptr);
  {
    mvtest::LoadedWithPrefs loaded(prefs);
    ASSERT_TRUE(loaded.loaded());
    ASSERT_TRUE(loaded.h.selectTool(kToolId));
    HSettings* s = loaded.h.toolSettings(kToolId);
    EXPECT_EQ(Cfg_GetFloat(s, StripWidth, 0), 250.0);
    EXPECT_EQ(Cfg_GetInt(s, PolygonMode, 0), PolygonModeOutline);
    EXPECT_EQ(Cfg_GetInt(s, SolidCapMode, 0), SolidCapWithClosingFace);
    EXPECT_EQ(Cfg_GetInt(s, ArcSubdivision, 0), 12) << "out of range: the factory value";
    loaded.h.deselectTool();
  }
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "not a defaults file";
  }
  {
    mvtest::LoadedWithPrefs loaded(prefs);
    ASSERT_TRUE(loaded.loaded());
    ASSERT_TRUE(loaded.h.selectTool(kToolId));
    HSettings* s = loaded.h.toolSettings(kToolId);
    EXPECT_EQ(Cfg_GetFloat(s, StripWidth, 0), 100.0);
    EXPECT_EQ(Cfg_GetInt(s, PolygonMode, 0), PolygonModePlane);
    EXPECT_EQ(Cfg_GetInt(s, ToolViewGridValueA, 0), 100);
    loaded.h.deselectTool();
  }
  EXPECT_EQ(ReadDefaults(file).getFloat(StripWidth, 0), 100.0) << "the corrupt file was rewritten";
}

}  // namespace
