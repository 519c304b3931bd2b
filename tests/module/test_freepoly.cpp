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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
#include "mvfreepoly.h"
#include "mvfreepoly_geometry.h"
#include "../../runner/session.h"
#include "mvids.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"

namespace {

// Id of the tool under test. The host uses it to select the tool, to hand out its settings and
// state, and to key its height dialog.
constexpr int32_t kToolId = 1027757;
// Object type that polygons() filters on, so the null objects that tests add never count as
// shapes.
constexpr int32_t kPolygonType = 5100;
// Tag the first test looks for on a new shape; it reads parameter 1002 of it.
constexpr int32_t kSmoothingTag = 5612;
// Key code that host_.key sends to take back an unfinished shape.
constexpr int32_t kCancelKey = 61723;
// Default absolute tolerance per axis. Tests whose points pass through arcs or extrusion heights
// pass a looser tolerance of their own.
constexpr double kTol = 1e-6;

using Points = std::vector<HVec3>;

// Compares axis by axis, so a failure names the axis that differs and not just the whole vector.
void ExpectVec(const HVec3& got, const HVec3& want, double tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}
// Lets the geometry tests compare module Vector3 results with the same per-axis tolerance, by
// converting both sides with ToHost first.
void ExpectVec(const Vector3& got, const Vector3& want, double tol = kTol) {
  ExpectVec(ToHost(got), ToHost(want), tol);
}

/// The polygon's corners as a list (3 for a triangle).
std::vector<int32_t> Corners(const HPolygon& p) {
  // A triangle is stored with its last two corners equal. For example {0,1,2,2} comes back as
  // {0,1,2}, while {0,1,2,3} keeps all four.
  return p.c == p.d ? std::vector<int32_t>{p.a, p.b, p.c} : std::vector<int32_t>{p.a, p.b, p.c, p.d};
}

// Each test gets a loaded module with host_, doc_ and view_ from LoadedModule. The helpers below
// turn world points into view events and read the resulting object back through q_.
class FreePoly : public mvtest::LoadedModule {
 protected:
  // Options are passed on to the host, so a derived fixture can make chosen host calls fail.
  explicit FreePoly(host::HostOptions options = {}) : LoadedModule(std::move(options)) {}

  // The base SetUp must run first so that doc_ exists before snapping is switched off for it.
  void SetUp() override {
    LoadedModule::SetUp();
    // No snap targets: every point lands on the plane of its stage.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }

  // Settings and state stay with the tool across the cases of one test, so looped tests reset what
  // they changed.
  HSettings* settings() { return host_.toolSettings(kToolId); }
  // The cast assumes the tool registered under kToolId is an MVfreeP.
  const FreePolygonState& state() { return static_cast<MVfreeP*>(host_.tool(kToolId))->State(); }

  // A failed ASSERT here returns only from this helper, not from the test. The tool must be
  // selected before its settings are written, and turning off work-plane snapping keeps each press
  // exactly on the plane.
  void select(int32_t mode, int32_t type) {
    ASSERT_TRUE(host_.selectTool(kToolId));
    Cfg_SetInt(settings(), PolygonMode, mode);
    Cfg_SetInt(settings(), ShapeType, type);
    Cfg_SetBool(settings(), ToolSnapWorkplane, false);
  }

  // Projects a world point to view pixels. Only x and y of the result are used as the cursor
  // position.
  HVec3 screen(HVec3 world) { return host::views::worldToScreen(view_, world); }
  void hover(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
  }
  // The hover comes first so the tool has already tracked the cursor to this spot when the press
  // arrives, as with a real mouse.
  void click(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }
  // The press carries the double-click flag. It lands on the same spot as the last click, so the
  // finishing step adds no new point.
  void doubleClick(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y, {}, true);
  }

  // Keeps the host's object order. The example session test relies on that order being newest
  // first at the top level.
  std::vector<HNode*> polygons() {
    std::vector<HNode*> out;
    for (HNode* n : q_.objects())
      if (q_.type(n) == kPolygonType) out.push_back(n);
    return out;
  }
  // Uses EXPECT rather than ASSERT and returns nullptr on a wrong count, so callers stop with
  // ASSERT_NE instead of dereferencing.
  HNode* only() {
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : nullptr;
  }
  /// The object's points in world coordinates.
  Points world(HNode* o) {
    Points out;
    const HMat g = q_.globalMatrix(o);
    for (const HVec3& p : q_.points(o))
      out.push_back(HVec3{g.off.x + p.x * g.v1.x + p.y * g.v2.x + p.z * g.v3.x,
                          g.off.y + p.x * g.v1.y + p.y * g.v2.y + p.z * g.v3.y,
                          g.off.z + p.x * g.v1.z + p.y * g.v2.z + p.z * g.v3.z});
    return out;
  }
  void expectPoints(HNode* o, const Points& want, double tol = kTol) {
    const Points got = world(o);
    // The size check is fatal so the loop never indexes past either list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      ExpectVec(got[i], want[i], tol);
    }
  }

  // These helpers are bound to host_, which the base class has already built by the time these
  // members are initialised.
  host::Events events_{host_};
  host::SceneQuery q_{host_};
  host::Panel panel_{host_};
  host::Dialogs dialogs_{host_};
};

// ===== Polygon plane ========================================================

TEST_F(FreePoly, PlaneClicksGrowOneFaceAndTheDoubleClickFinishesIt) {
  select(PolygonModePlane, ShapeTypePlane);
  const Points square = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {0, 0, 200}};
  // Undo counts are measured against this depth, so steps taken by the fixture's own setup don't
  // matter.
  const size_t undoBefore = q_.undoDepth();

  // The first press both creates the object and places its first point.
  click(square[0]);
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(state().DrawStage, DrawDrawing);
  EXPECT_EQ(q_.name(o), "Polygon#");
  EXPECT_NE(q_.tag(o, kSmoothingTag), nullptr);
  EXPECT_NEAR(q_.paramFloat(q_.tag(o, kSmoothingTag), 1002), 0.7853981633974483, 1e-12);
  EXPECT_EQ(q_.active(), o) << "the shape is the active object while it is drawn";
  expectPoints(o, {square[0]});
  EXPECT_EQ(q_.undoDepth() - undoBefore, 2u) << "new object (44), then the first point (40)";

  // Two points make no face yet; the third click produces the first triangle.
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
  EXPECT_EQ(q_.undoDepth() - undoBefore, 5u) << "one step per click";

  // Finishing adds one undo step (5 to 6) but no point, so the object still holds the four
  // corners.
  doubleClick(square[3]);
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_EQ(q_.undoDepth() - undoBefore, 6u);
  // World coordinates stay unchanged even though the finish moves the axis to (100,0,100), the
  // middle of 0..200 in x and z.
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
  // Five clicks followed by a double click on the last one, so the shape holds exactly the five
  // corners.
  for (const HVec3& p : pentagon) click(p);
  doubleClick(pentagon.back());
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  expectPoints(o, pentagon);
  // Five corners split into 5 - 2 = 3 triangles.
  EXPECT_EQ(q_.polygons(o).size(), 3u) << "the host tiles the five-corner face with fan triangles";
}

TEST_F(FreePoly, OneActiveObjectBeforeTheFirstClickIsMarkedAgainAfterTheFlatFinish) {
  HNode* before = q_.addObject(hostapi::HostObj_Null, "Before");
  q_.select(before);
  select(PolygonModePlane, ShapeTypePlane);
  // The insert mode is set after select(), so it applies to the object created by the next click.
  Cfg_SetInt(settings(), ToolInsertMode, InsertModeAsParent);
  for (const HVec3& p : Points{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}) click(p);
  doubleClick({100, 0, 100});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(q_.parent(before), o) << "insert as parent";
  // The child keeps its world place when the axis moves.
  ExpectVec(q_.globalMatrix(before).off, {0, 0, 0});
  // The object that was active before the first click gets the active mark back once the flat
  // shape is finished.
  EXPECT_EQ(q_.active(), before);
}

TEST_F(FreePoly, InsertModeOutsideItsSetPutsTheObjectAtTheTop) {
  HNode* before = q_.addObject(hostapi::HostObj_Null, "Before");
  q_.select(before);
  select(PolygonModePlane, ShapeTypePlane);
  // 9999 is not one of the insert modes. The test shows the object still gets made, with no
  // parent, and drawing goes on.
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
  // Centred alignment splits the width of 100 into 50 on each side of the clicked path.
  Cfg_SetInt(settings(), WidthAlign, WidthAlignCenter);
  Cfg_SetFloat(settings(), StripWidth, 100.0);

  click({0, 0, 0});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  // One click gives no direction yet, so the strip needs a second click before any corner exists.
  EXPECT_TRUE(q_.points(o).empty()) << "the first outline click places no point";
  click({400, 0, 0});
  // The first piece runs along +X from 0 to 400 with its edges at z = +50 and z = -50. The corner
  // order {0,2,3,1} walks around the quad instead of crossing it.
  expectPoints(o, {{0, 0, 50}, {0, 0, -50}, {400, 0, 50}, {400, 0, -50}});
  ASSERT_EQ(q_.polygons(o).size(), 1u);
  EXPECT_EQ(Corners(q_.polygons(o)[0]), (std::vector<int32_t>{0, 2, 3, 1}));

  click({400, 0, 400});
  // The previous end is mitred onto the turn, the new end is square.
  expectPoints(o, {{0, 0, 50}, {0, 0, -50}, {350, 0, 50}, {450, 0, -50}, {350, 0, 400}, {450, 0, 400}});
  ASSERT_EQ(q_.polygons(o).size(), 2u);
  // The second piece reuses the mitred pair 2 and 3 as its start, so consecutive pieces share an
  // edge.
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
  // Right offsets the strip to -Z and left to +Z along the +X piece. The clicked points themselves
  // stay as one edge of the strip.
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
    // Cancelling removes this case's shape so that only() sees a single object in the next case.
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
  // Four base points plus four cap points give 8.
  EXPECT_EQ(q_.points(o).size(), 8u) << "the cap is a copy of the base after it";
  EXPECT_EQ(q_.polygons(o).size(), 6u) << "cap, reversed bottom and four sides";

  Points raised = square;
  // Cap points follow the base at y = 150, in the same order, as indices 4 to 7.
  for (const HVec3& p : square) raised.push_back({p.x, 150, p.z});
  // The height is read on the upright plane through the closing point.
  hover({200, 150, 200});
  expectPoints(o, raised, 1e-6);
  const size_t undoBefore = q_.undoDepth();
  // The click fixes the height. It is one undo step, and it moves the axis to y = 75, half of 150,
  // centred in x and z.
  click({200, 150, 200});
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_EQ(q_.undoDepth() - undoBefore, 1u);
  ExpectVec(q_.globalMatrix(o).off, {100, 75, 100}, 1e-6);
  expectPoints(o, raised, 1e-6);

  // One undo step takes the finish back, the next the extrusion.
  ASSERT_TRUE(q_.undo());
  ExpectVec(q_.globalMatrix(o).off, {0, 0, 0}, 1e-6);
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(q_.points(o).size(), 4u);
}

TEST_F(FreePoly, HeightPopupTypesTheCapHeightAndSetFinishesTheSolid) {
  select(PolygonModePlane, ShapeTypeSolid);
  const Points square = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
  for (const HVec3& p : square) click(p);
  doubleClick(square.back());
  // The qualifier is set between two hovers so the tool sees it on a cursor move, which is what
  // opens the height dialog.
  hover({200, 40, 200});
  events_.qualifiers(QualifierHeightDialog);
  hover({200, 40, 200});
  ASSERT_TRUE(dialogs_.shown(kToolId).has_value());
  // A typed height, negative or not, raises the cap at the next draw.
  ASSERT_TRUE(dialogs_.set(HeightValueField, -80.0));
  // A typed value of -80 shows up as a cap at y = +80 at the next redraw, before Set is pressed.
  events_.redraw();
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  Points raised = square;
  for (const HVec3& p : square) raised.push_back({p.x, 80, p.z});
  expectPoints(o, raised, 1e-6);
  EXPECT_EQ(state().DrawStage, DrawExtruding);
  ASSERT_TRUE(dialogs_.press(HeightSetButton));
  // The qualifier is cleared before the redraw that finishes the shape. The axis ends at y = 40,
  // half of the cap height.
  events_.qualifiers(0);
  events_.redraw();
  EXPECT_EQ(state().DrawStage, DrawIdle);
  EXPECT_FALSE(dialogs_.shown(kToolId).has_value());
  ExpectVec(q_.globalMatrix(o).off, {100, 40, 100}, 1e-6);
  expectPoints(o, raised, 1e-6);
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
    // Snapping is switched on only after the extrusion starts, so the base corners are placed
    // unsnapped.
    Cfg_SetBool(settings(), ToolSnapWorkplane, true);
    Cfg_SetBool(settings(), ToolSnapGridLine, true);
    Cfg_SetFloat(settings(), ToolGridSpacing, c.spacing);
    Cfg_SetInt(settings(), ToolGridSpacing, static_cast<int32_t>(c.spacing));
    hover({200, c.height, 200});
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    const Points got = world(o);
    ASSERT_EQ(got.size(), 6u);
    // got[3] is the first cap point of the triangle solid: three base points come first.
    EXPECT_NEAR(got[3].y, c.want, 1e-6);
    EXPECT_NEAR(state().CursorPoint.y, c.height, 1e-6) << "the cursor keeps the measured point";
    host_.key(kCancelKey);
    EXPECT_TRUE(polygons().empty());
  }
}

TEST_F(FreePoly, OutlineSolidExtrudesTheStrip) {
  select(PolygonModeOutline, ShapeTypeSolid);
  Cfg_SetFloat(settings(), StripWidth, 100.0);
  click({0, 0, 0});
  click({300, 0, 0});
  // The strip has one piece, so its four corners plus a four-point cap give 8 points and 6 faces.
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
  // Indices 4 to 7 are the cap copy, raised to the clicked height of 80.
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
    // An Other object is added each time round. Its null type keeps it out of polygons(), so the
    // count checks stay at one shape.
    HNode* other = q_.addObject(hostapi::HostObj_Null, "Other");
    select(PolygonModePlane, c.type);
    for (const HVec3& p : Points{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}) click(p);
    if (c.extrude) doubleClick({100, 0, 100});
    EXPECT_EQ(state().DrawStage, c.extrude ? DrawExtruding : DrawDrawing);
    ASSERT_EQ(polygons().size(), 1u);
    // Another object made active meanwhile is not what the key removes.
    q_.select(other);
    // The key must remove the tool's own shape even though a different object is now active.
    host_.key(kCancelKey);
    EXPECT_EQ(state().DrawStage, DrawIdle);
    EXPECT_TRUE(polygons().empty());
    EXPECT_NE(q_.find("Other"), nullptr);
  }
}

TEST_F(FreePoly, CancelKeyWithAnArcChosenPrintsEnd) {
  select(PolygonModePlane, ShapeTypePlane);
  click({0, 0, 0});
  // The press is only accepted once a shape is under way, which is why the first click comes
  // before it.
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  EXPECT_EQ(state().ArcType, 3);
  host_.key(kCancelKey);
  ASSERT_FALSE(host_.console().empty());
  // With an arc chosen, the key prints "end" to the console and clears the arc choice.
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
  // Freeing also sets o to null, so the test holds no dangling pointer after the object is gone.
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
    // Marks the third Mdl_New call of the run to fail.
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
  // This press fails, so the tool drops back to idle and the two points already placed stay as
  // they were.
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
  // With the three-point arc chosen, the next click sets the arc's end; ArcClickIndex 1 means one
  // more point is awaited.
  click({200, 0, 0});  // the arc's end
  EXPECT_EQ(state().ArcClickIndex, 1);
  HNode* o = only();
  ASSERT_NE(o, nullptr);

  // Collinear points give no arc: the click is ignored.
  click({100, 0, 0});
  EXPECT_EQ(state().ArcType, 3);
  EXPECT_EQ(q_.points(o).size(), 1u);

  // While the cursor moves, the preview holds the start plus 12 subdivisions, 13 points.
  hover({100, 0, 100});
  EXPECT_EQ(state().ArcPointCount, 13);
  click({100, 0, 100});
  EXPECT_EQ(state().ArcType, 0);
  EXPECT_EQ(Cfg_GetInt(settings(), ArcChoice, -1), 0);
  // Ends (0,0,0) and (200,0,0) with the middle at (100,0,100) put the centre at (100,0,0) with
  // radius 100. Point 6 of 12 is therefore the top of the half circle.
  const Points got = world(o);
  ASSERT_EQ(got.size(), 13u) << "the start and the arc's twelve further points";
  // The arc's points carry the single-precision pi of VectorAngle.
  ExpectVec(got[0], {0, 0, 0}, 1e-4);
  ExpectVec(got[6], {100, 0, 100}, 1e-4);
  ExpectVec(got[12], {200, 0, 0}, 1e-4);
  for (const HVec3& p : got) EXPECT_NEAR(std::hypot(p.x - 100, p.z), 100.0, 1e-4);
  EXPECT_EQ(state().PointCount, 13);
}

TEST_F(FreePoly, CentreArcRunsFromTheStartAroundTheCentreToTheCursorDirection) {
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButtonClockwiseEnd)) << panel_.lastRefusal();
  // Start (0,0,0) and centre (100,0,0) fix the radius at 100.
  click({100, 0, 0});  // the centre
  hover({150, 0, 80});
  EXPECT_EQ(state().ArcPointCount, 13);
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
  // Centred width 40 puts the strip edges 20 either side of the path.
  Cfg_SetFloat(settings(), StripWidth, 40.0);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  click({200, 0, 0});
  ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
  // The arc's end; the hover and click that follow pick the middle, giving a half circle from
  // (200,0,0) to (400,0,0).
  click({400, 0, 0});
  hover({300, 0, 100});
  click({300, 0, 100});
  HNode* o = only();
  ASSERT_NE(o, nullptr);
  const Points got = world(o);
  // The straight piece gives 4 points; each of the 12 arc segments adds a mitred pair, 4 + 24 =
  // 28. Faces are 1 + 12 = 13.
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
  // With no shape under way the press changes nothing.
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
  // The preview arc is held in memory the host handed out; ExpectCleanUnload checks that unloading
  // mid-arc still frees it.
  EXPECT_EQ(state().ArcPointCount, 13) << "the arc on screen is held in host memory";
  mvtest::ExpectCleanUnload(host_);
}

// ===== Solid caps, deactivation, work plane =================================

TEST_F(FreePoly, CapModesOtherThanKeepTreatTheCapsAndStillExtrude) {
  // 3151 is not one of the named cap modes. The test shows it still goes through the cap
  // treatment, like the closing-face mode.
  for (int32_t capMode : {3151, SolidCapWithClosingFace}) {
    SCOPED_TRACE(capMode);
    select(PolygonModePlane, ShapeTypeSolid);
    Cfg_SetInt(settings(), SolidCapMode, capMode);
    const Points base = {{0, 0, 200}, {0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {100, 0, 300}};
    for (const HVec3& p : base) click(p);
    doubleClick(base.back());
    EXPECT_EQ(state().DrawStage, DrawExtruding);
    // The call log shows the cap treatment ran: one exact Obj_Call1000 entry and at least one
    // entry starting with Mdl_Call144.
    const std::vector<std::string>& log = host_.callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Obj_Call1000"), log.end());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("Mdl_Call144", 0) == 0; }));
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    // Five base corners plus their five-point cap give 10.
    EXPECT_EQ(q_.points(o).size(), 10u);
    // Cancel removes the solid so the next cap mode starts from an empty scene.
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
  // Validating the settings applies the grid override to the view, which the view parameter check
  // below confirms before the tool is left.
  ASSERT_TRUE(panel_.message(hostapi::MsgValidateSettings));
  ASSERT_EQ(mvtest::ViewParam(view_, 1081), 1.0);
  click({0, 0, 0});
  // Leaving the tool mid-shape clears the plane link and the view override, resets the stage, and
  // keeps the chosen plane mode.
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
  // The reset command works even with a shape half drawn: the mode goes back to XZ, the plane to
  // identity, and the stage to idle.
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
  // Traced: distance 100 along the heading from (0,0,0) to (300,0,0) gives (100,0,0). With x off,
  // the previous x of 0 is kept. An x offset of 10 moves 300 to 310.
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
    // The hover alone sets the pending point; the click that follows places that same point.
    ExpectVec(state().PendingPoint, FromHost(c.want), 1e-6);
    click(c.cursor);
    HNode* o = only();
    ASSERT_NE(o, nullptr);
    expectPoints(o, {{0, 0, 0}, c.want}, 1e-6);
    // Cancel drops the shape, and the three switches go back so the next case starts from the same
    // settings.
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
  // The message moves the pending point 100 from the last point (300,0,0) toward the cursor, to
  // (300,0,100). The placed points stay put.
  EXPECT_TRUE(panel_.message(hostapi::MsgPointEdit));
  ExpectVec(state().PendingPoint, {300, 0, 100}, 1e-6);
  expectPoints(o, before);
  Cfg_SetBool(settings(), DistanceEnable, false);
  // With the distance switch off and offsets not enabled, the message reports that it changed
  // nothing.
  EXPECT_FALSE(panel_.message(hostapi::MsgPointEdit)) << "neither constraint on";
}

// ===== Panel ================================================================

TEST_F(FreePoly, PanelHidesTheOutlineGroupInPolygonModeAndGatesItsControls) {
  select(PolygonModePlane, ShapeTypeSolid);
  // Plane mode with a solid shape: the outline group and the arc choice are hidden, and the cap
  // mode can be edited.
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
  // Once distance is on, every offset control is disabled.
  Cfg_SetBool(settings(), DistanceEnable, true);
  for (int32_t id : {OffsetEnable, OffsetXEnable, OffsetX, OffsetYEnable, OffsetY, OffsetZEnable, OffsetZ})
    EXPECT_FALSE(panel_.enabled(id)) << id;
  click({0, 0, 0});
  EXPECT_FALSE(panel_.enabled(PolygonMode)) << "the mode is fixed while a shape is drawn";
  EXPECT_FALSE(panel_.enabled(ToolPlaneMode));
}

// ===== The example session ==================================================

TEST_F(FreePoly, ExampleSessionDrawsAPlaneAnOutlineAndASolid) {
  // MV_SOURCE_DIR is expected as a compile definition pointing at the source tree.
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
  // Output printed by the session is attached to the count failure below, to help trace a run that
  // went wrong.
  const std::optional<std::string> error = mvrun::runSession(host_, parsed.commands, options, printed);
  ASSERT_FALSE(error.has_value()) << *error;

  // Newest first at the top level: the solid, the outline, the plane.
  const std::vector<HNode*> made = polygons();
  ASSERT_EQ(made.size(), 3u) << printed.str();
  HNode* solid = made[0];
  HNode* outline = made[1];
  HNode* plane = made[2];
  // The plane's axis sits in the middle of x -500..-300 and z -300..-100.
  ExpectVec(q_.globalMatrix(plane).off, {-400, 0, -200}, 1e-6);
  expectPoints(plane, {{-500, 0, -300}, {-300, 0, -300}, {-300, 0, -100}, {-500, 0, -100}}, 1e-6);
  // This outline matches the mitre pattern of the centred test: half width 50, a corner at x = 100
  // ± 50 and a square end at z = 0.
  expectPoints(outline, {{-100, 0, -250}, {-100, 0, -350}, {150, 0, -250}, {250, 0, -350}, {150, 0, 0}, {250, 0, 0}},
               1e-6);
  // The solid's cap is at y = 150, so its axis sits at y = 75.
  ExpectVec(q_.globalMatrix(solid).off, {500, 75, 100}, 1e-6);
  const Points s = world(solid);
  ASSERT_EQ(s.size(), 8u);
  for (size_t i = 4; i < 8; ++i) EXPECT_NEAR(s[i].y, 150.0, 1e-6) << i;
  EXPECT_EQ(q_.polygons(solid).size(), 6u);
  EXPECT_EQ(state().DrawStage, DrawIdle);
}

// ===== Segment geometry =====================================================

TEST(FreePolyGeometry, MitreRoutinesAgreeOnTheirSharedCorners) {
  // A default Matrix4x3 is used as the plane in these calls, the same as Matrix4x3{} below.
  const Matrix4x3 plane;
  // The path runs along +X to (10,0,0) and then turns toward +Z.
  const Vector3 p0{0, 0, 0}, p1{10, 0, 0}, p2{10, 0, 10};
  for (int32_t side : {1, 2}) {
    Vector3 A, B, C, D;
    // For both side codes, MiterJoin's A is the same point as MiterJoinOffset's D.
    ASSERT_TRUE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, side));
    ASSERT_TRUE(freepoly::MiterJoinOffset(p0, p1, p2, plane, C, D, 2.0, side));
    // Headings back along an edge carry the single-precision pi.
    ExpectVec(A, D, 1e-6);
  }
  Vector3 A, B;
  ASSERT_TRUE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, 2));
  // Side 2 with width 2 puts the join on the inner side of the turn: x = 10 - 2 = 8, with the next
  // edge running at x = 8 up to z = 10.
  ExpectVec(A, {8, 0, 2}, 1e-9);
  ExpectVec(B, {8, 0, 10}, 1e-9);
  std::array<Vector3, 4> quad{};
  // The quad's first two corners equal the centre-code offset pair in the order D then C.
  ASSERT_TRUE(freepoly::MiterJoinQuad(p0, p1, p2, plane, quad, 2.0));
  Vector3 C, D;
  ASSERT_TRUE(freepoly::MiterJoinOffset(p0, p1, p2, plane, C, D, 2.0, 0));
  ExpectVec(quad[0], D, 1e-6);
  ExpectVec(quad[1], C, 1e-6);
  // Turning straight back, a zero width or the centre code: no join.
  EXPECT_FALSE(freepoly::MiterJoin({1, 0, 0}, {0, 0, 0}, {2, 0, 0}, plane, A, B, 2.0, 1));
  EXPECT_FALSE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 0.0, 1));
  EXPECT_FALSE(freepoly::MiterJoin(p0, p1, p2, plane, A, B, 2.0, 0));
  EXPECT_FALSE(freepoly::MiterJoinQuad(p0, p1, p2, plane, quad, 0.0));
}

TEST(FreePolyGeometry, DistanceOfAZeroDirectionGoesAlongPlusZ) {
  // With both points equal, the step goes 10 along +Z: (5,3,5) becomes (5,3,15). In the second
  // call the result is 10 from (0,7,0) along -Z, keeping y = 7.
  ExpectVec(freepoly::PointTowardTarget({5, 3, 5}, {5, 3, 5}, Matrix4x3{}, 10.0), {5, 3, 15}, 1e-9);
  ExpectVec(freepoly::PointTowardTarget({0, 0, -30}, {0, 7, 0}, Matrix4x3{}, 10.0), {0, 7, -10}, 1e-9);
}

TEST(FreePolyGeometry, ChordArcsFollowTheCursorSideAndReverse) {
  struct Case {
    HVec3 cursor;
    bool reverse;
    HVec3 middle;
  };
  // Each cursor lies sqrt(50) from both chord ends (0,0,0) and (10,0,0), so that is the radius the
  // middle point is checked against.
  const double r = std::sqrt(50.0);
  const Case cases[] = {
      {{5, 0, -5}, false, {5, 0, -5 + r}},
      {{5, 0, 5}, false, {5, 0, 5 + r}},
      {{5, 0, -5}, true, {5, 0, -5 - r}},
      {{5, 0, 5}, true, {5, 0, 5 - r}},
  };
  for (const Case& c : cases) {
    // Twelve subdivisions give 13 points. Point 6 lies on x = 5, at r from the cursor; reverse
    // puts it on the other side of the cursor.
    const freepoly::ArcResult arc = freepoly::ChordArcPoints({0, 0, 0}, {10, 0, 0}, FromHost(c.cursor), 1, {}, 12,
                                                             c.reverse, Matrix4x3{}, {0, 0, 0});
    ASSERT_EQ(arc.points.size(), 13u);
    ExpectVec(arc.points.front(), {0, 0, 0}, 1e-9);
    ExpectVec(arc.points[6], FromHost(c.middle), 1e-9);
    ExpectVec(arc.points.back(), {10, 0, 0}, 1e-9);
  }
  // Here the subdivision is 1, and the result is an empty list rather than a single segment.
  EXPECT_TRUE(freepoly::ChordArcPoints({0, 0, 0}, {10, 0, 0}, {5, 0, 5}, 1, {}, 1, false, Matrix4x3{}, {})
                  .points.empty())
      << "a subdivision below 2 yields no arc";
  Vector3 centre;
  // Collinear points, or two equal points, have no circle through them, so no centre is returned.
  EXPECT_FALSE(freepoly::CircleCentreXZ({0, 0, 0}, {5, 0, 0}, {10, 0, 0}, centre));
  EXPECT_FALSE(freepoly::CircleCentreXZ({0, 0, 0}, {0, 0, 0}, {10, 0, 0}, centre));
}

TEST(FreePolyGeometry, DragQuadrantKeepsTheQuadrantOnTheQuarterLines) {
  int32_t q = 2;
  // With identical directions the angle is 0 and q keeps its value of 2.
  EXPECT_NEAR(freepoly::DragQuadrant({1, 0, 0}, {1, 0, 0}, Matrix4x3{}, q), 0.0, 1e-12);
  EXPECT_EQ(q, 2);
  // Turning toward +Z sets q to 0, and turning toward -Z sets it to 3.
  freepoly::DragQuadrant({1, 0, 0}, {1, 0, 1}, Matrix4x3{}, q);
  EXPECT_EQ(q, 0);
  freepoly::DragQuadrant({1, 0, 0}, {1, 0, -1}, Matrix4x3{}, q);
  EXPECT_EQ(q, 3);
}

// ===== Defaults file ========================================================

host::Container ReadDefaults(const std::string& path) {
  host::Container c;
  std::string error;
  // The read expects the "temp" kind. On failure the path and error are reported, and an empty
  // container comes back.
  EXPECT_TRUE(host::readSerFile(path, hostapi::FourCC("temp"), c, &error)) << path << ": " << error;
  return c;
}

TEST(FreePolyDefaults, SavedValuesComeBackAndACorruptFileGivesFactoryValues) {
  // Each block below loads a fresh module against the same prefs directory, so values can only
  // carry over through freepoly.dat.
  mvtest::TempPrefs prefs;
  const std::string file = prefs.file("freepoly.dat");
  {
    mvtest::LoadedWithPrefs loaded(prefs);
    ASSERT_TRUE(loaded.loaded());
    ASSERT_TRUE(loaded.h.selectTool(kToolId));
    // Selecting the tool for the first time writes the factory file, with strip width 100 and a
    // solid shape type.
    ASSERT_TRUE(std::filesystem::exists(file)) << "factory values written at the first use";
    HSettings* s = loaded.h.toolSettings(kToolId);
    EXPECT_EQ(Cfg_GetFloat(s, StripWidth, 0), 100.0);
    EXPECT_EQ(Cfg_GetInt(s, ShapeType, 0), ShapeTypeSolid);
    Cfg_SetFloat(s, StripWidth, 250.0);
    Cfg_SetInt(s, PolygonMode, PolygonModeOutline);
    Cfg_SetInt(s, SolidCapMode, SolidCapWithClosingFace);
    // 1 is below the minimum for this setting, so loading the file falls back to 12.
    Cfg_SetInt(s, ArcSubdivision, 1);  // below its minimum: not read back
    Cfg_SetFloat(s, ToolAngleStep, 0.5);
    host::Panel panel(loaded.h);
    ASSERT_TRUE(panel.press(PolySetAsDefaultButton)) << panel.lastRefusal();
    ASSERT_EQ(loaded.h.messageBoxes().size(), 1u);
    const std::string& text = loaded.h.messageBoxes().front().text;
    // The message box text starts with "Set to the default" and a newline and ends with the file
    // name, whose 12 characters are compared.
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
    // Overwriting the file with plain text makes the next load fall back to factory values.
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
    // The factory values include 100 for ToolViewGridValueA, which the saved file does not hold.
    EXPECT_EQ(Cfg_GetInt(s, ToolViewGridValueA, 0), 100);
    loaded.h.deselectTool();
  }
  EXPECT_EQ(ReadDefaults(file).getFloat(StripWidth, 0), 100.0) << "the corrupt file was rewritten";
}

}  // namespace
