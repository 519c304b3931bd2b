// The null, camera/light and primitive fitting tools end to end: the built
// module in the stand-in host (with its own preferences folder, so the
// defaults files are fresh), driven through hovers, presses, keys and panel
// commands, then the document, the undo stack and the defaults files read.
//
// Points are world points on the default work plane (XZ) projected to the
// view's pixels; snapping is switched off so every press lands on its plane.
//
// Index
//   1. Fixture and helpers
//   2. Null tool
//   3. Camera/light tool
//   4. Fitting tool
//   5. Defaults files of the three tools
//   6. Example sessions
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "../../runner/session.h"
#include "support/example_support.h"
#include "support/settings_support.h"

namespace {

// ===== 1. Fixture and helpers ===============================================

constexpr int32_t kNullTool = 1023780;
constexpr int32_t kClTool = 1025258;
constexpr int32_t kFitTool = 1025216;
// Object type ids, compared with scene_.type and passed to addObject; a kCube object carries its
// size as a vector under parameter 1100 (see addCube).
constexpr int32_t kNull = 5140, kCamera = 5103, kLight = 5102, kCube = 5159, kSphere = 5160, kPolygon = 5100;
// Tag types looked up on made objects with scene_.tag: kTargetTag on a light with target,
// kSmoothingTag on fitted primitives, kCarriedTag copied over when a source is replaced.
constexpr int32_t kTargetTag = 5676, kSmoothingTag = 5612, kCarriedTag = 5616;
// Tool settings keys written by the tests: kInsertMode by the null insert-mode test, kSnapEnable
// by activate, kLayer by the shared layer test.
constexpr int32_t kInsertMode = 2010, kSnapEnable = 2021, kLayer = 2101;
constexpr int32_t kCancelKey = 61723;
// Every defaults file is read and written with this identifier; readSerFile and writeSerFile take
// it on each call.
constexpr int32_t kIdent = hostapi::FourCC("temp");
// Absolute tolerance for every vector, axis and float parameter comparison below.
constexpr double kTol = 1e-6;

// Compares component by component with an absolute tolerance; `what` only labels the failure
// output.
void ExpectVec(const HVec3& got, const HVec3& want, const char* what = "", double tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}
// Checks the three axis vectors only, not `off`, so callers that care about the place check it
// separately with ExpectVec.
void ExpectAxes(const HMat& got, const HMat& want, const char* what = "") {
  ExpectVec(got.v1, want.v1, what);
  ExpectVec(got.v2, want.v2, what);
  ExpectVec(got.v3, want.v3, what);
}
// Composes two frames, with v1..v3 as axis columns and off as translation, so a point goes through
// b first and then a. For example, a = diag(1, -1, 1) negates the y component of each of b's axes:
// (0, 1, 0) becomes (0, -1, 0).
HMat Product(const HMat& a, const HMat& b) {
  const auto apply = [&](const HVec3& d) {
    return HVec3{a.v1.x * d.x + a.v2.x * d.y + a.v3.x * d.z, a.v1.y * d.x + a.v2.y * d.y + a.v3.y * d.z,
                 a.v1.z * d.x + a.v2.z * d.y + a.v3.z * d.z};
  };
  // The offset goes through a's axes like a direction, then a.off is added: result.off = a.off +
  // A·b.off.
  const HVec3 o = apply(b.off);
  return {{a.off.x + o.x, a.off.y + o.y, a.off.z + o.z}, apply(b.v1), apply(b.v2), apply(b.v3)};
}
// World axes at the origin; addObject copies it and replaces only `off`, so made objects start
// aligned with the world.
const HMat kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Each test gets its own preferences folder and a module loaded against it, so the defaults files
// start fresh. Members initialise in declaration order: prefs_, then module_ from it, then the h_
// reference into module_, then the events, panel and scene helpers built on h_.
class PlacementTools : public ::testing::Test {
 protected:
  // doc_ and view_ are read once here; screen() projects through view_ for every hover and press
  // of the test.
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    doc_ = h_.document();
    view_ = h_.activeView();
    ASSERT_NE(doc_, nullptr);
  }

  /// The tool active, host snapping off (every press lands on its plane).
  void activate(int32_t tool) {
    // A failed ASSERT here leaves only this helper. The fitting tool gets no snap write, and for
    // the other two tools the validate and refresh messages follow the direct write to the
    // settings container.
    ASSERT_TRUE(h_.selectTool(tool));
    if (tool != kFitTool) {
      Cfg_SetBool(settings(tool), kSnapEnable, false);
      panel_.message(hostapi::MsgValidateSettings);
      panel_.message(hostapi::MsgRefresh);
    }
  }
  // Returns the host's settings container for the tool; tests write into it directly between panel
  // messages.
  HSettings* settings(int32_t tool) { return h_.toolSettings(tool); }

  // Only x and y of the projected point are used, as pixel coordinates for the events.
  HVec3 screen(HVec3 world) { return host::views::worldToScreen(view_, world); }
  // Moves the cursor without pressing; the tools place at the last hovered point, as the origin
  // test shows.
  void hover(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
  }
  // Hovers first so the tool has the point under the cursor, then presses at the same pixel;
  // returns what the press handler answers.
  bool click(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
    return events_.press(s.x, s.y);
  }
  // Presses without a hover, so the tool sees no new cursor point; used to show that a press alone
  // does not set the place.
  bool pressOnly(HVec3 world) {
    const HVec3 s = screen(world);
    return events_.press(s.x, s.y);
  }

  // Keeps the document order of scene_.objects(), so index 0 is the first object of the type in
  // that order.
  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    for (HNode* n : scene_.objects())
      if (scene_.type(n) == type) out.push_back(n);
    return out;
  }
  // The matrix is set in world terms after the object is added, so `at` is its world place
  // wherever it sits.
  HNode* addObject(int32_t type, const std::string& name, HVec3 at = {}) {
    HNode* o = scene_.addObject(type, name);
    HMat m = kIdentity;
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    return o;
  }
  /// Every object out of the document and freed.
  void clearScene() {
    // Walks only the top level. Each node is removed, then freed through a local copy, so
    // Node_FreeAndClear gets the address of `gone` and the loop variable is left alone.
    for (HNode* n : scene_.topLevel()) {
      HNode* gone = n;
      Node_Remove(gone);
      Node_FreeAndClear(&gone);
    }
  }
  /// A cube primitive of the size at a place.
  HNode* addCube(const std::string& name, HVec3 size, HVec3 at) {
    // Parameter 1100 is the cube size, read back later with paramVector(p, 1100).
    HNode* o = addObject(kCube, name, at);
    Cfg_SetVector(Node_GetSettings(o), 1100, size);
    return o;
  }
  /// A polygon box of the size centred on its axis.
  HNode* addBox(const std::string& name, HVec3 size, HVec3 at) {
    HNode* o = addObject(kPolygon, name, at);
    // Half sizes put the box's centre on its axis. For size (100, 50, 20), point 0 is (-50, -25,
    // -10) and point 6 is (50, 25, 10).
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    // Points 0–3 lie at -z and 4–7 at +z; the six quads are the two z faces, then the -y, +y, +x
    // and -x faces. Polygon 1 is the +z face (points 4, 5, 6, 7).
    host::views::setPolygonObject(
        o, {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    return o;
  }

  // Declared first, so the folder exists before module_ loads against it.
  mvtest::TempPrefs prefs_;
  mvtest::LoadedWithPrefs module_{prefs_};
  host::Host& h_ = module_.h;
  HDoc* doc_ = nullptr;
  HView* view_ = nullptr;
  host::Events events_{h_};
  host::Panel panel_{h_};
  host::SceneQuery scene_{h_};
};

// ===== 2. Null tool =========================================================

using NullTool = PlacementTools;

// Settings 2067, 2085, 2083 and 2084 are written on the tool; parameters 1000, 1003, 1001 and 1002
// are read back from the made null. The want columns give the expected mapping, and values outside
// the known sets give 0.
TEST_F(NullTool, AClickPlacesANullAtTheHoveredPointWithTheChosenParameters) {
  struct Case {
    int32_t display, orientation;
    double radius;
    int32_t ratio;
    int32_t wantDisplay, wantOrientation;
  };
  const Case cases[] = {
      {2070, 2086, 10.0, 1, 2, 0},   // the factory circle
      {2068, 2089, 25.0, 3, 0, 3},   // the first display, the last orientation
      {2069, 2087, 5.0, 2, 1, 1},    // point display: the disabled fields still reach the null
      {2082, 2088, 1.0, 0, 14, 2},   // the last display
      {2099, 2050, 7.0, 1, 0, 0},    // values outside the sets give 0
  };
  // Activated once: each case only rewrites the four settings before its click.
  activate(kNullTool);
  HSettings* s = settings(kNullTool);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    Cfg_SetInt(s, 2067, c.display);
    Cfg_SetInt(s, 2085, c.orientation);
    Cfg_SetFloat(s, 2083, c.radius);
    Cfg_SetInt(s, 2084, c.ratio);
    // Nulls step 100 along x on the plane, so case 3 lands at (300, 0, -50) and no two clicks
    // share a point.
    const HVec3 at{100.0 * static_cast<double>(i), 0, -50};
    EXPECT_TRUE(click(at));
    const std::vector<HNode*> nulls = ofType(kNull);
    // Exactly one new null per click; i + 1 after case i.
    ASSERT_EQ(nulls.size(), i + 1);
    HNode* n = scene_.find("Null#");
    ASSERT_NE(n, nullptr);
    // The newest null is first at the top level (insert mode top).
    HNode* made = scene_.topLevel().front();
    EXPECT_EQ(scene_.name(made), "Null#");
    // Display and orientation come back as indices, while radius and ratio pass through unchanged.
    EXPECT_EQ(scene_.paramInt(made, 1000), c.wantDisplay);
    EXPECT_EQ(scene_.paramInt(made, 1003), c.wantOrientation);
    EXPECT_DOUBLE_EQ(scene_.paramFloat(made, 1001), c.radius);
    EXPECT_EQ(scene_.paramInt(made, 1002), c.ratio);
    const HMat m = scene_.globalMatrix(made);
    ExpectVec(m.off, at, "at the hovered point");
    // The default work plane is the world XZ plane, so the null gets identity axes.
    ExpectAxes(m, kIdentity, "the work plane's axes");
  }
  // Each null is its own undo step.
  EXPECT_TRUE(scene_.undo());
  EXPECT_EQ(ofType(kNull).size(), std::size(cases) - 1);
}

TEST_F(NullTool, APressBeforeAnyHoverPlacesTheNullAtTheOrigin) {
  activate(kNullTool);
  // The press pixel is far from the origin, yet the null lands at (0, 0, 0) because no hover has
  // given the tool a point.
  EXPECT_TRUE(pressOnly({300, 0, 300}));
  const std::vector<HNode*> nulls = ofType(kNull);
  ASSERT_EQ(nulls.size(), 1u);
  ExpectVec(scene_.globalMatrix(nulls[0]).off, {0, 0, 0});
}

TEST_F(NullTool, TheInsertModesPlaceTheNullAroundTheActiveObject) {
  struct Case {
    int32_t mode;
    const char* parentOfNull;     ///< "" top level
    const char* parentOfActive;
  };
  // Mode 2014 is the one case that moves the active object under the new null; 2099 lies outside
  // the set and behaves like 2011, top level with A left in Group.
  const Case cases[] = {
      {2011, "", "Group"}, {2012, "Group", "Group"}, {2015, "A", "Group"},
      {2016, "Group", "Group"}, {2014, "Group", "Null#"}, {2099, "", "Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts from an empty scene, so find("Null#") returns this case's null.
    clearScene();
    HNode* group = addObject(kNull, "Group");
    HNode* a = addCube("A", {100, 100, 100}, {50, 0, 0});
    // A is moved under Group, and its world matrix is set only after that move, so the last check
    // compares against (50, 10, 0) whatever the move did to it.
    Node_Remove(a);
    Doc_AddObject(doc_, a, group, nullptr, 0);
    HMat aWorld = kIdentity;
    aWorld.off = {50, 10, 0};
    Obj_SetGlobalMatrix(a, &aWorld);
    // A must be the active object before the tool activates and places.
    scene_.select(a);
    activate(kNullTool);
    Cfg_SetInt(settings(kNullTool), kInsertMode, c.mode);
    click({200, 0, 100});
    HNode* made = scene_.find("Null#");
    ASSERT_NE(made, nullptr);
    HNode* parent = scene_.parent(made);
    // A null parent maps to "" to match the table's top-level rows.
    EXPECT_EQ(parent ? scene_.name(parent) : "", c.parentOfNull);
    HNode* aParent = scene_.parent(a);
    EXPECT_EQ(aParent ? scene_.name(aParent) : "", c.parentOfActive);
    ExpectVec(scene_.globalMatrix(a).off, {50, 10, 0}, "the active object keeps its world place");
    ExpectVec(scene_.globalMatrix(made).off, {200, 0, 100}, "the null at the click");
    // Deselected so the next case's activate selects the tool afresh.
    h_.deselectTool();
  }
}

TEST_F(NullTool, WhileThePlanePickRunsPressesPickAndTheCancelKeyKeepsIt) {
  // The slab covers x and z in [-200, 200] up to y = 40, so the clicks at 600 and 700 find nothing
  // under the cursor.
  addBox("Slab", {400, 40, 400}, {0, 20, 0});
  activate(kNullTool);
  // Command 2018 starts the plane pick; from here presses pick instead of placing.
  ASSERT_TRUE(panel_.command(2018));
  // Nothing snapped under the cursor: the press takes nothing, makes nothing.
  EXPECT_TRUE(click({600, 0, 600}));
  EXPECT_TRUE(ofType(kNull).empty());
  // The cancel key answers false while the pick runs.
  EXPECT_TRUE(h_.key(kCancelKey) == false);
  EXPECT_TRUE(click({700, 0, 700}));
  EXPECT_TRUE(ofType(kNull).empty()) << "the cancel key does not end the pick";
  // The reset command ends it; then presses place nulls again.
  ASSERT_TRUE(panel_.command(2019));
  // The reset command writes 2002 back to setting 2000.
  EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2002);
  click({10, 0, 10});
  EXPECT_EQ(ofType(kNull).size(), 1u);
}

TEST_F(NullTool, ThePanelShowsItsOwnButtonAndGatesTheSizeFields) {
  activate(kNullTool);
  // The panel is built so hidden, enabled and parameter queries have a layout to read.
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t id : {2049, 2054, 2044, 2053, 2052, 2097}) EXPECT_TRUE(panel_.hidden(id)) << id;
  const std::optional<host::PanelParam> button = panel_.param(2106);
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(button->customGui, 1000479);
  EXPECT_EQ(button->icon, 2000008);
  EXPECT_EQ(button->tooltip, "Set As Default");
  // The drag mode is stored, not hidden itself (its shape group is).
  ASSERT_TRUE(panel_.param(2007).has_value());
  EXPECT_FALSE(panel_.param(2007)->hidden);
  // Passes when 2104 is absent or not a custom-GUI button.
  EXPECT_FALSE(panel_.param(2104).has_value() && panel_.param(2104)->customGui == 1000479)
      << "no mode buttons are made";
  for (int32_t id : {2083, 2084, 2085}) EXPECT_TRUE(panel_.enabled(id)) << id;
  // Display 2069 is the point display; radius, ratio and orientation become disabled, though the
  // first test shows their values still reach the null.
  ASSERT_TRUE(panel_.set(2067, int32_t{2069}));
  for (int32_t id : {2083, 2084, 2085}) EXPECT_FALSE(panel_.enabled(id)) << id;
  // The plane commands follow the link and the pick only.
  Cfg_SetInt(settings(kNullTool), 2000, 2005);
  EXPECT_TRUE(panel_.enabled(2018));
  EXPECT_TRUE(panel_.enabled(2019));
  // Deactivating keeps the plane mode.
  h_.deselectTool();
  EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2005);
}

TEST_F(NullTool, DeactivationMarksTheToolChangedWithOrWithoutADocument) {
  // With a document the work plane goes back to the world; without one only
  // the host's base handling runs. Both tell the host the tool's data
  // changed, once.
  const struct {
    const char* name;
    bool documentless;
    bool planeBackToWorld;
  } rows[] = {{"with a document", false, true}, {"without a document", true, false}};
  // An offset plane whose axes are permuted, so a reset to identity is visible in every axis.
  const HMat turned{{10, 20, 30}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  // Counts ToolDesc_MarkDirty entries in the whole host call log, so a before/after difference
  // gives the marks made by one deselect.
  const auto dirtyMarks = [&] {
    const std::vector<std::string>& log = h_.callLog();
    return std::count(log.begin(), log.end(), std::string("ToolDesc_MarkDirty"));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    activate(kNullTool);
    Cfg_SetInt(settings(kNullTool), 2000, 2005);
    Obj_SetGlobalMatrix(h_.workPlane(), &turned);
    const auto before = dirtyMarks();
    // Documentless only for the deselect; it is turned back off before the checks and before the
    // next row's activate.
    h_.setDocumentless(row.documentless);
    h_.deselectTool();
    h_.setDocumentless(false);
    // Exactly one mark per deactivation in both rows.
    EXPECT_EQ(dirtyMarks(), before + 1);
    ExpectAxes(Obj_GetGlobalMatrix(h_.workPlane()), row.planeBackToWorld ? kIdentity : turned);
    EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2005) << "the plane mode is kept";
  }
}

TEST_F(NullTool, SetAsDefaultSavesOnceAndReportsThePath) {
  activate(kNullTool);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.set(2083, 33.0));
  const size_t boxes = h_.messageBoxes().size();
  ASSERT_TRUE(panel_.press(2106));
  ASSERT_EQ(h_.messageBoxes().size(), boxes + 1);
  // rfind with position 0 is a starts-with check; the rest of the text is not checked.
  EXPECT_EQ(h_.messageBoxes().back().text.rfind("Set to the default\n", 0), 0u);
  host::Container c;
  std::string error;
  // The saved file lands in this test's own preferences folder, so 33 can only come from this
  // press.
  ASSERT_TRUE(host::readSerFile(prefs_.file("null.dat"), kIdent, c, &error)) << error;
  EXPECT_EQ(c.getFloat(2083, 0), 33.0);
}

// ===== 3. Camera/light tool =================================================

using CameraLight = PlacementTools;

TEST_F(CameraLight, WithoutAChosenKindAPressDoesNothing) {
  activate(kClTool);
  // No kind command has run, so the press answers false and the scene stays empty.
  EXPECT_FALSE(click({0, 0, 0}));
  EXPECT_TRUE(scene_.objects().empty());
  // With no kind chosen, all five kind commands are enabled.
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << id;
}

TEST_F(CameraLight, TheCameraTurnsTowardsTheCursorAndTakesItsDistance) {
  struct Case {
    const char* name;
    HVec3 cursor;
    double turn;      ///< about Y, radians
    double distance;
  };
  // The camera sits at the first click, at the origin, and turns about Y to face the cursor. (100,
  // 0, 0) gives -π/2 and distance 100; a cursor on the first point gives turn 0 and distance 0.
  const Case cases[] = {
      {"along x", {100, 0, 0}, -std::numbers::pi / 2, 100},
      {"along -z", {0, 0, -100}, -std::numbers::pi, 100},
      {"along +z", {0, 0, 250}, 0.0, 250},
      {"at the first point", {0, 0, 0}, 0.0, 0},
  };
  activate(kClTool);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is chosen again in each case because the second press resets it.
    ASSERT_TRUE(panel_.command(2603));
    ASSERT_TRUE(click({0, 0, 0}));
    // The newest object is first at the top level.
    HNode* camera = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(camera), kCamera);
    hover(c.cursor);
    const HMat m = scene_.globalMatrix(camera);
    ExpectVec(m.off, {0, 0, 0}, "at the first click");
    ExpectAxes(m, Math_AxisYRotation(c.turn));
    EXPECT_NEAR(scene_.paramFloat(camera, 1010), c.distance, kTol);
    // The second press ends the aiming: the next press does nothing.
    ASSERT_TRUE(click(c.cursor));
    // After the second press the kind is reset, so this press answers false and makes nothing.
    EXPECT_FALSE(click({500, 0, 500}));
  }
  // One camera per case, named by the counter from Camera.1 to Camera.4.
  EXPECT_EQ(ofType(kCamera).size(), std::size(cases));
  EXPECT_NE(scene_.find("Camera.1"), nullptr);
  EXPECT_NE(scene_.find("Camera.4"), nullptr);
}

TEST_F(CameraLight, TheAngleSnapQualifierLocksTheAimToTheDominantAxis) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  // Qualifier 2 is held only for this hover and the redraw, then released.
  events_.qualifiers(2);
  hover({150, 0, 40});
  events_.redraw();  // the heading label draws
  events_.qualifiers(0);
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  ExpectAxes(scene_.globalMatrix(camera), Math_AxisYRotation(-std::numbers::pi / 2));
  const double distance = scene_.paramFloat(camera, 1010);
  // The cursor (150, 0, 40) is dominated by x, so the aim locks to -π/2. The bounds admit both the
  // x length 150 and the full length √(150² + 40²) ≈ 155.2.
  EXPECT_GT(distance, 140.0);
  EXPECT_LT(distance, 160.0);
}

TEST_F(CameraLight, ALightWithTargetLinksANullAtTheSecondClick) {
  activate(kClTool);
  ASSERT_TRUE(panel_.command(2606));
  // Once a kind is chosen, only its own command stays enabled.
  for (int32_t id : {2603, 2604, 2605, 2607}) EXPECT_FALSE(panel_.enabled(id)) << id;
  EXPECT_TRUE(panel_.enabled(2606));
  click({0, 0, 0});
  click({300, 0, 0});
  HNode* light = scene_.find("Light.1");
  ASSERT_NE(light, nullptr);
  // Parameter 90025 takes the distance from the first click to the second, 300 here.
  EXPECT_EQ(scene_.paramInt(light, 90002), 1);
  EXPECT_EQ(scene_.paramInt(light, 90003), 1);
  EXPECT_NEAR(scene_.paramFloat(light, 90025), 300, kTol);
  HNode* target = scene_.find("Light.1.Target");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(scene_.type(target), kNull);
  ExpectVec(scene_.globalMatrix(target).off, {300, 0, 0});
  // The target tag on the light holds the link to the target null under 1001, with flag 1003 set.
  HNode* tag = scene_.tag(light, kTargetTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(tag), 1003, false));
  EXPECT_EQ(Cfg_ReadLinkedObject(Node_GetSettings(tag), 1001, doc_), target);
  // After the second press the kind is reset and all five commands are enabled again.
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << "reset: " << id;
}

TEST_F(CameraLight, TheCounterNamesEveryObjectThisToolMakes) {
  activate(kClTool);
  // This kind makes a camera and a target null: the camera takes counter 1, the target counter 2,
  // so the light of the next kind takes 3.
  panel_.command(2604);
  click({0, 0, 0});
  click({0, 0, 200});
  panel_.command(2605);
  click({100, 0, 0});
  click({100, 0, 100});
  EXPECT_NE(scene_.find("Camera.1"), nullptr);
  EXPECT_NE(scene_.find("Camera.1.Target"), nullptr) << "the target uses counter 2, named after the camera";
  EXPECT_NE(scene_.find("Light.3"), nullptr);
}

TEST_F(CameraLight, TheAreaLightSpansTheRectangleOfTheTwoClicks) {
  // Runs unflipped and flipped; each pass ends with a deselect so the next activate starts clean.
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    activate(kClTool);
    ASSERT_TRUE(panel_.command(2607));
    EXPECT_TRUE(panel_.enabled(2616));
    // Setting 2616 is enabled only for this kind and is written before the first click.
    Cfg_SetBool(settings(kClTool), 2616, flip);
    click({0, 0, 0});
    hover({200, 0, 100});
    events_.redraw();  // the rectangle preview draws
    click({200, 0, 100});
    HNode* light = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(light), kLight);
    EXPECT_EQ(scene_.paramInt(light, 90002), 8);
    // Corners (0, 0, 0) and (200, 0, 100) give a width of 200 from the x span and a height of 100
    // from the z span; the centre is their midpoint (100, 0, 50).
    EXPECT_NEAR(scene_.paramFloat(light, 100010), 200, kTol);
    EXPECT_NEAR(scene_.paramFloat(light, 100011), 100, kTol);
    const HMat m = scene_.globalMatrix(light);
    ExpectVec(m.off, {100, 0, 50}, "at the rectangle's centre");
    HMat turn = Math_AxisXRotation(std::numbers::pi / 2);
    // Flipped, diag(1, -1, 1) is applied after the turn, which negates the y component of each
    // turned axis.
    if (flip) turn = Product(Math_DiagonalMatrix({1, -1, 1}), turn);
    ExpectAxes(m, turn);
    h_.deselectTool();
  }
}

TEST_F(CameraLight, TheCancelKeyLeavesThePlacedCameraAsAimed) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  hover({100, 0, 0});
  // The cancel key stops the aiming, so the later hover at distance 300 leaves 100 in place.
  h_.key(kCancelKey);
  hover({0, 0, 300});
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(scene_.paramFloat(camera, 1010), 100, kTol) << "no longer aimed";
  // The press answers false because the key also reset the kind.
  EXPECT_FALSE(click({0, 0, 0})) << "the kind was reset";
}

TEST_F(CameraLight, AWrittenPanelChoiceDropsTheKindButKeepsThePlacement) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  // Writing 2601 to 2600 through the panel shows 2608 and hides 2609.
  ASSERT_TRUE(panel_.set(2600, int32_t{2601}));
  EXPECT_FALSE(panel_.hidden(2608));
  EXPECT_TRUE(panel_.hidden(2609));
  // The next press ends nothing and makes nothing.
  EXPECT_FALSE(click({100, 0, 0}));
  EXPECT_EQ(ofType(kCamera).size(), 1u);
}

TEST_F(CameraLight, ACameraDeletedWhileAimedEndsThePlacement) {
  activate(kClTool);
  panel_.command(2604);
  click({0, 0, 0});
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  // The camera is freed between the first click and any hover, while the tool still aims it.
  Node_Remove(camera);
  Node_FreeAndClear(&camera);
  hover({100, 0, 0});
  // The placement ended: no target for an object that is gone.
  EXPECT_FALSE(click({100, 0, 0}));
  EXPECT_TRUE(scene_.objects().empty());
}

// ===== 4. Fitting tool ======================================================

class Fitting : public PlacementTools {
 protected:
  // The base SetUp runs first; activate then skips the snap write for this tool.
  void SetUp() override {
    PlacementTools::SetUp();
    activate(kFitTool);
  }
  HSettings* fit() { return settings(kFitTool); }
  // Command 2520 gathers the selection into a list and 2501 creates from it; both answer the panel
  // command's result.
  bool gather() { return panel_.command(2520); }
  bool create() { return panel_.command(2501); }
};

TEST_F(Fitting, CubesFitTheSelectedObjectsInTheirFrames) {
  HNode* a = addCube("A", {100, 50, 20}, {100, 0, 0});
  HNode* b = addBox("B", {40, 60, 80}, {-200, 30, 0});
  HMat turned = Math_AxisYRotation(0.5);
  turned.off = {0, 0, 300};
  HNode* c = addCube("C", {10, 10, 10}, {});
  Obj_SetGlobalMatrix(c, &turned);
  scene_.select(a);
  // A is the active object, while B and C are marked with bit 2; all three are gathered.
  Node_SetBit2(b);
  Node_SetBit2(c);
  // Create is disabled until a list exists, and gather is disabled while one does.
  EXPECT_FALSE(panel_.enabled(2501));
  ASSERT_TRUE(gather());
  EXPECT_TRUE(panel_.enabled(2501));
  EXPECT_FALSE(panel_.enabled(2520));
  events_.redraw();  // the preview draws every record
  ASSERT_TRUE(create());
  EXPECT_FALSE(panel_.enabled(2501)) << "the list is dropped";

  struct Want {
    HNode* source;
    const char* name;
    HVec3 size;
    HMat frame;
  };
  // `at` is reused through comma expressions. The braced list is evaluated left to right, so the
  // first frame copies off (100, 0, 0) and the second (-200, 30, 0).
  HMat at = kIdentity;
  const Want wants[] = {
      {a, "#A", {100, 50, 20}, (at.off = {100, 0, 0}, at)},
      {b, "#B", {40, 60, 80}, (at.off = {-200, 30, 0}, at)},
      {c, "#C", {10, 10, 10}, turned},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    HNode* p = scene_.find(w.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_.type(p), kCube);
    // The cube's size is the source's full extent in its own frame: C, turned by 0.5 about Y,
    // still gives (10, 10, 10) and keeps the turned frame.
    ExpectVec(scene_.paramVector(p, 1100), w.size);
    const HMat m = scene_.globalMatrix(p);
    ExpectVec(m.off, w.frame.off);
    ExpectAxes(m, w.frame);
    EXPECT_NE(scene_.tag(p, kSmoothingTag), nullptr);
    EXPECT_EQ(Node_Next(p), w.source) << "inserted directly before its source";
    // Bit 2 moves from each source to its primitive.
    EXPECT_TRUE((Node_GetBits(p) & 2) != 0);
    EXPECT_FALSE((Node_GetBits(w.source) & 2) != 0);
  }
  // Each primitive is its own undo step.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene_.undo());
  EXPECT_EQ(ofType(kCube).size(), 2u);
  EXPECT_EQ(scene_.find("#A"), nullptr);
}

TEST_F(Fitting, WithNothingSelectedGatheringFailsAndNothingIsMade) {
  addCube("A", {100, 100, 100}, {});
  scene_.select(nullptr);
  // Nothing is active or marked, so gather answers false and create stays disabled.
  EXPECT_FALSE(gather());
  EXPECT_FALSE(panel_.enabled(2501));
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  // Only the source cube remains.
  EXPECT_EQ(scene_.objects().size(), 1u);
}

TEST_F(Fitting, ThePointModesFitTheSelectedElements) {
  struct Case {
    int32_t mode;
    host::selections::Elements which;
    std::vector<int32_t> indices;
    HVec3 size;
    HVec3 centre;
  };
  // Box corners: 0 (-50,-25,-10) ... 6 (50,25,10); the box stands at (0,100,0).
  const Case cases[] = {
      {5, host::selections::Elements::Points, {0, 6}, {100, 50, 20}, {0, 100, 0}},
      {5, host::selections::Elements::Points, {6}, {0, 0, 0}, {50, 125, 10}},
      {6, host::selections::Elements::Edges, {4}, {100, 0, 0}, {0, 75, 10}},  // polygon 1, side 0: points 4, 5
      {7, host::selections::Elements::Polygons, {1}, {100, 50, 0}, {0, 100, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clearScene();
    HNode* box = addBox("Box", {100, 50, 20}, {0, 100, 0});
    // Empty is marked with bit 2 but has no selected elements, so it yields no primitive.
    HNode* empty = addBox("Empty", {10, 10, 10}, {500, 0, 0});
    ASSERT_TRUE(host::selections::select(box, c.which, c.indices));
    scene_.select(box);
    Node_SetBit2(empty);
    // Edit mode picks which element selection is read: 5 reads points, 6 edges, 7 polygons.
    ASSERT_TRUE(host::selections::setEditMode(h_, c.mode));
    // Kind 2505 is the factory kind (see the defaults test), which makes cubes.
    Cfg_SetInt(fit(), 2518, 2505);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    ASSERT_EQ(ofType(kCube).size(), 1u) << "the object without selected elements makes nothing";
    HNode* p = ofType(kCube)[0];
    ExpectVec(scene_.paramVector(p, 1100), c.size);
    ExpectVec(scene_.globalMatrix(p).off, c.centre);
    // Back to mode 1 so the next case's gather starts in the same mode.
    host::selections::setEditMode(h_, 1);
  }
}

TEST_F(Fitting, TheKindsSizeTheirPrimitiveFromTheHalfExtents) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<std::pair<int32_t, int32_t>> ints;  ///< settings
    int32_t type;
    std::vector<std::pair<int32_t, double>> want;   ///< primitive parameters
    bool smoothing;
  };
  // Source half-extents (100, 50, 25).
  const Case cases[] = {
      {"sphere", 2506, {{2537, 2538}}, kSphere, {{1110, 100}}, true},
      {"sphere on z", 2506, {{2537, 2540}, {2530, 2536}}, kSphere, {{1110, 25}, {1112, 5}}, true},
      {"cone", 2507, {{2553, 2540}}, 5162, {{1131, 25}, {1132, 100}, {1300, 2}}, true},
      {"cylinder along x", 2508, {{2575, 2549}}, 5170, {{5000, 100}, {5005, 200}, {1300, 0}}, true},
      {"pyramid", 2512, {}, 5167, {}, false},
      {"capsule", 2513, {{2611, 2539}}, 5171, {{5200, 50}, {5201, 100}}, true},
      {"oil tank along z", 2514, {{2619, 2552}}, 5172, {{5100, 100}, {5102, 50}, {1300, 5}}, true},
      {"tube outside", 2516, {{2645, 2663}}, 5165, {{1170, 100}, {1171, 50}, {1172, 100}}, true},
      {"tube inside", 2516, {{2645, 2661}}, 5165, {{1170, 150}, {1171, 100}}, true},
      {"tube without a rule", 2516, {{2645, 2662}}, 5165, {{1170, 0}, {1171, 0}}, true},
      {"torus inside", 2517, {{2660, 2661}, {2664, 2538}}, 5163, {{1150, 70}}, true},
      {"torus factory", 2517, {}, 5163, {{1150, 50}}, true},  // factory axis y: r = 50
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    // Deselecting and activating again reloads the defaults file, so the previous case's writes
    // are gone.
    h_.deselectTool();
    activate(kFitTool);  // the file's values again
    HNode* src = addCube("S", {200, 100, 50}, {});
    scene_.select(src);
    Cfg_SetInt(fit(), 2518, c.kind);
    for (const auto& [id, v] : c.ints) Cfg_SetInt(fit(), id, v);
    // Validation runs after the writes so the hidden height axes follow the chosen orientations
    // (see the orientation test).
    panel_.message(hostapi::MsgValidateSettings);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_.type(p), c.type);
    for (const auto& [id, v] : c.want) EXPECT_NEAR(scene_.paramFloat(p, id), v, kTol) << id;
    EXPECT_EQ(scene_.tag(p, kSmoothingTag) != nullptr, c.smoothing);
    // The pyramid takes the source's full size, (200, 100, 50), not its half-extents.
    if (c.kind == 2512) ExpectVec(scene_.paramVector(p, 1220), {200, 100, 50});
  }
}

TEST_F(Fitting, StretchScalesTheAxesByTheHalfExtentsOverTheSize) {
  struct Case {
    bool stretch;
    HVec3 source;      ///< source cube size
    HMat want;
  };
  // Stretched axes are the half-extents over the sphere radius: with radius 100, they are 100/100,
  // 50/100 and 25/100.
  const Case cases[] = {
      {true, {200, 100, 50}, {{0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 0.25}}},
      {false, {200, 100, 50}, kIdentity},
      // A flat source: the divisor r is 0, that axis scales by 1.
      {true, {0, 100, 50}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    clearScene();
    HNode* src = addCube("S", c.source, {});
    scene_.select(src);
    Cfg_SetInt(fit(), 2518, 2506);
    Cfg_SetInt(fit(), 2537, 2538);
    // Stretch is on for gather and the preview, then set to the case's value, so create uses the
    // value at create time.
    Cfg_SetBool(fit(), 2665, true);
    ASSERT_TRUE(gather());
    events_.redraw();  // previewed stretched ...
    Cfg_SetBool(fit(), 2665, c.stretch);
    ASSERT_TRUE(create());  // ... created as now chosen
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(scene_.paramFloat(p, 1110), c.source.x / 2, kTol);
    const HMat m = scene_.globalMatrix(p);
    for (double v : {m.v1.x, m.v2.y, m.v3.z}) EXPECT_TRUE(std::isfinite(v));
    ExpectAxes(m, c.want);
  }
}

TEST_F(Fitting, ReplacingTheSourceTakesItsPlaceNameLayerDataAndChildren) {
  HNode* src = addCube("Src", {100, 100, 100}, {0, 50, 0});
  HNode* kid1 = addObject(kNull, "Kid1", {10, 0, 0});
  HNode* kid2 = addObject(kNull, "Kid2", {0, 0, 10});
  // Each kid's world matrix is read before moving it under Src and set again after, so the kids
  // stay at (10, 0, 0) and (0, 0, 10).
  for (HNode* kid : {kid1, kid2}) {
    const HMat w = scene_.globalMatrix(kid);
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, src, nullptr, 0);
    Obj_SetGlobalMatrix(kid, &w);
  }
  // Children placed the other way round keep their order at the end.
  HNode* data = Obj_CreateAttachedTag(src, kCarriedTag);
  // The block is 8 bytes including the terminator; the copied tag must report that same size.
  const char block[] = "weights";
  ASSERT_TRUE(TagData_Set(data, block, sizeof block));
  HNode* layer = scene_.layer("Walls", true);
  Node_AssignLayer(src, layer);
  // A second cube that is not selected, so the count of 2 after create proves that only the source
  // left.
  HNode* other = addCube("Other", {10, 10, 10}, {300, 0, 0});
  (void)other;
  scene_.select(src);
  Cfg_SetInt(fit(), 2518, 2505);
  // Setting 2666 switches create from inserting beside the source to replacing it.
  Cfg_SetBool(fit(), 2666, true);
  ASSERT_TRUE(gather());
  ASSERT_TRUE(create());
  EXPECT_EQ(ofType(kCube).size(), 2u) << "the source is out, Other stays";
  HNode* p = scene_.find("Src");
  ASSERT_NE(p, nullptr);
  // The primitive is a new node that took the name Src.
  EXPECT_NE(p, src);
  EXPECT_EQ(scene_.type(p), kCube);
  EXPECT_EQ(scene_.layerName(p), "Walls");
  HNode* copied = scene_.tag(p, kCarriedTag);
  ASSERT_NE(copied, nullptr);
  int32_t size = 0;
  const void* got = TagData_Get(copied, &size);
  ASSERT_EQ(size, static_cast<int32_t>(sizeof block));
  EXPECT_EQ(std::string(static_cast<const char*>(got)), "weights");
  const std::vector<HNode*> kids = scene_.children(p);
  ASSERT_EQ(kids.size(), 2u);
  ExpectVec(scene_.globalMatrix(scene_.find("Kid1")).off, {10, 0, 0}, "children keep their world place");
  ExpectVec(scene_.globalMatrix(scene_.find("Kid2")).off, {0, 0, 10});
  // Undo: the source comes back, the primitive goes.
  ASSERT_TRUE(scene_.undo());
  // Two undos are needed: one brings the source back and one removes the primitive.
  ASSERT_TRUE(scene_.undo());
  HNode* back = scene_.find("Src");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ofType(kCube).size(), 2u);
  // A size x of 100 shows the restored node is the original cube with its parameters.
  EXPECT_EQ(scene_.paramVector(back, 1100).x, 100);
}

TEST_F(Fitting, AKindWithoutPrimitiveMakesNothingAndDropsTheList) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  ASSERT_TRUE(gather());
  // Kind 2515 is written after gathering; it has no primitive, and the panel hides every kind
  // group.
  Cfg_SetInt(fit(), 2518, 2515);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t group : {2521, 2528, 2541, 2571, 2596, 2599, 2613, 2628, 2648})
    EXPECT_TRUE(panel_.hidden(group)) << group;
  EXPECT_FALSE(panel_.enabled(2665));
  // The list is dropped without making anything, so gather is enabled again.
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  EXPECT_EQ(scene_.objects().size(), 1u);
  EXPECT_TRUE(panel_.enabled(2520));
}

TEST_F(Fitting, OnlyAKindChangeDropsTheGatheredList) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  ASSERT_TRUE(gather());
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  // Writing the segment count 2522 keeps the list; only the write to kind 2518 drops it.
  ASSERT_TRUE(panel_.set(2522, int32_t{4}));  // a segment count: the list stays
  EXPECT_TRUE(panel_.enabled(2501));
  ASSERT_TRUE(panel_.set(2518, int32_t{2506}));  // another kind: dropped
  EXPECT_FALSE(panel_.enabled(2501));
  // A hover with nothing active drops a new list as well.
  ASSERT_TRUE(gather());
  scene_.select(nullptr);
  // With nothing selected and nothing active, a hover drops the new list too.
  hover({0, 0, 0});
  EXPECT_FALSE(panel_.enabled(2501));
}

TEST_F(Fitting, ASourceDeletedAfterGatheringYieldsNothing) {
  HNode* a = addCube("A", {100, 100, 100}, {});
  HNode* b = addCube("B", {100, 100, 100}, {300, 0, 0});
  scene_.select(a);
  Node_SetBit2(b);
  ASSERT_TRUE(gather());
  Node_Remove(a);
  // A is freed after gathering; its record yields nothing while B's still makes #B.
  Node_FreeAndClear(&a);
  events_.redraw();
  ASSERT_TRUE(create());
  EXPECT_NE(scene_.find("#B"), nullptr);
  EXPECT_EQ(scene_.find("#A"), nullptr);
}

TEST_F(Fitting, OrientationsSetTheHiddenHeightAxesAtValidation) {
  // Each pair is an orientation key and its hidden height-axis key; 2653 has no pair here, and
  // 2664 is the torus axis.
  const std::pair<int32_t, int32_t> pairs[] = {{2575, 2595}, {2546, 2554}, {2604, 2612}, {2619, 2627}, {2635, 2647}};
  // Orientation 2549 gives axis 2538, 2552 gives 2540, and 2548 gives 2539.
  const std::pair<int32_t, int32_t> orientationToAxis[] = {{2549, 2538}, {2552, 2540}, {2548, 2539}};
  for (const auto& [orientation, axis] : orientationToAxis) {
    for (const auto& [o, h] : pairs) Cfg_SetInt(fit(), o, orientation);
    Cfg_SetInt(fit(), 2653, orientation);
    panel_.message(hostapi::MsgValidateSettings);
    for (const auto& [o, h] : pairs) EXPECT_EQ(Cfg_GetInt(fit(), h, 0), axis) << h;
    // The torus axis 2664 stays at its factory 2539 whatever 2653 holds.
    EXPECT_EQ(Cfg_GetInt(fit(), 2664, 0), 2539) << "the torus keeps its axis";
  }
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t id : {2554, 2595, 2612, 2627, 2647, 2664}) EXPECT_TRUE(panel_.hidden(id)) << id;
  // With the factory kind, group 2521 is shown and 2528 hidden.
  EXPECT_FALSE(panel_.hidden(2521));
  EXPECT_TRUE(panel_.hidden(2528));
}

// ===== Shared by the three tools ============================================

TEST_F(PlacementTools, TheLinkedLayerGoesToNullsAndFittedPrimitives) {
  HNode* layer = scene_.layer("Props", true);
  activate(kNullTool);
  // The link setting takes the layer node as an HElement; the same layer is linked on both tools.
  Cfg_SetLink(settings(kNullTool), kLayer, reinterpret_cast<HElement*>(layer));
  click({0, 0, 0});
  ASSERT_NE(scene_.find("Null#"), nullptr);
  EXPECT_EQ(scene_.layerName(scene_.find("Null#")), "Props");
  h_.deselectTool();
  HNode* src = addCube("S", {50, 50, 50}, {200, 0, 0});
  scene_.select(src);
  activate(kFitTool);
  Cfg_SetLink(settings(kFitTool), kLayer, reinterpret_cast<HElement*>(layer));
  // Src is the active object, so gather takes it and create makes "#S" on the linked layer.
  ASSERT_TRUE(panel_.command(2520));
  ASSERT_TRUE(panel_.command(2501));
  ASSERT_NE(scene_.find("#S"), nullptr);
  EXPECT_EQ(scene_.layerName(scene_.find("#S")), "Props");
}

TEST_F(PlacementTools, WithoutADocumentTheToolsRefuseAndDisableEverything) {
  h_.setDocumentless(true);
  // Without a document the null and camera/light tools refuse to become active.
  EXPECT_FALSE(h_.selectTool(kNullTool));
  EXPECT_FALSE(h_.selectTool(kClTool));
  // The fitting tool needs no document to become active, but its panel
  // is all disabled and nothing can be gathered.
  ASSERT_TRUE(h_.selectTool(kFitTool));
  EXPECT_FALSE(panel_.enabled(2520));
  EXPECT_FALSE(panel_.command(2520));
  h_.deselectTool();
  h_.setDocumentless(false);
}

// ===== 5. Defaults files ====================================================

using FileValue = std::variant<bool, int32_t, double>;
// A defaults-file key paired with its factory value, in the kind the file must hold it.
struct FileKey {
  int32_t key;
  FileValue factory;
};

/// The entry holds exactly this value, of the same kind.
bool Holds(const host::Value& v, const FileValue& want) {
  // The alternative held by `want` picks the type, and get_if checks that the entry holds that
  // same type. An int 10 against a wanted real 10.0 fails.
  return std::visit(
      [&](auto w) {
        using T = decltype(w);
        const T* got = std::get_if<T>(&v);
        return got != nullptr && *got == w;
      },
      want);
}

host::Container ReadDat(const std::string& path) {
  host::Container c;
  std::string error;
  // EXPECT rather than ASSERT, so a failed read reports the path and returns an empty container
  // that fails the later checks.
  EXPECT_TRUE(host::readSerFile(path, kIdent, c, &error)) << path << ": " << error;
  return c;
}

void ExpectKeys(const host::Container& c, const std::vector<FileKey>& keys) {
  // One more entry than keys: the last entry, 999, holds the version, and keys are checked by
  // position, so order matters.
  ASSERT_EQ(c.entries.size(), keys.size() + 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(c.entries[i].first, keys[i].key) << "position " << i;
    EXPECT_TRUE(Holds(c.entries[i].second, keys[i].factory)) << keys[i].key;
  }
  EXPECT_EQ(c.entries.back().first, 999);
}

std::vector<FileKey> CommonGroup(double angleStep) {
  // The nine keys shared by the null and camera/light files; only the angle step differs between
  // them.
  return {{2000, int32_t{2002}}, {2007, int32_t{2009}}, {2010, int32_t{2011}}, {2058, false},
          {2057, 100.0},         {2060, int32_t{10}},   {2061, int32_t{2063}}, {2049, int32_t{2050}},
          {2091, angleStep}};
}

std::vector<FileKey> NullKeys() {
  // Four null keys, then the nine shared ones, then 2103 and 2107: 15 keys, 16 entries with the
  // version.
  std::vector<FileKey> k = {{2067, int32_t{2070}}, {2083, 10.0}, {2084, int32_t{1}}, {2085, int32_t{2086}}};
  for (const FileKey& c : CommonGroup(10.0)) k.push_back(c);
  k.push_back({2103, false});
  k.push_back({2107, false});
  return k;
}
std::vector<FileKey> CamLightKeys() {
  // Three keys, nine shared and two more: 14 keys, 15 entries with the version.
  std::vector<FileKey> k = {{2600, int32_t{2602}}, {2603, true}, {2605, true}};
  for (const FileKey& c : CommonGroup(0.17453292519943295)) k.push_back(c);
  k.push_back({2103, false});
  k.push_back({2107, false});
  return k;
}

TEST(PlacementDefaults, FreshFilesHoldTheFactoryKeysInOrder) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  // Selecting each tool with fresh preferences writes its factory file.
  for (int32_t tool : {kNullTool, kClTool, kFitTool}) ASSERT_TRUE(module.h.selectTool(tool));
  ExpectKeys(ReadDat(prefs.file("null.dat")), NullKeys());
  ExpectKeys(ReadDat(prefs.file("CL.dat")), CamLightKeys());
  const host::Container fit = ReadDat(prefs.file("PriFit.dat"));
  ASSERT_EQ(fit.entries.size(), 84u) << "83 keys and the version";
  EXPECT_EQ(fit.entries.front().first, 2518);
  EXPECT_EQ(fit.getInt(2518, 0), 2505);
  EXPECT_EQ(fit.getInt(2664, 0), 2539);
  EXPECT_EQ(fit.getFloat(2568, 0), 6.283185307179586);
  EXPECT_EQ(fit.getFloat(2591, 0), 3.141592653589793);
  EXPECT_EQ(fit.entries[83].first, 999);
  // These keys are settings of the tool but never reach the file.
  for (int32_t notStored : {2665, 2666, 2525, 2559, 2000, 2097}) EXPECT_EQ(fit.find(notStored), nullptr) << notStored;
  // Camera/light "Set As Default" writes and reports.
  ASSERT_TRUE(module.h.selectTool(kClTool));
  host::Panel panel(module.h);
  // Insert mode 2013 is written on the tool and must reach CL.dat through command 2094.
  Cfg_SetInt(module.h.toolSettings(kClTool), 2010, 2013);
  const size_t boxes = module.h.messageBoxes().size();
  ASSERT_TRUE(panel.command(2094));
  EXPECT_EQ(module.h.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(ReadDat(prefs.file("CL.dat")).getInt(2010, 0), 2013);
  // The bitmap button saves through its parameter write, once a press.
  panel.build();
  ASSERT_TRUE(panel.press(2094));
  // The button press makes one more message box, two in all since `boxes` was counted.
  ASSERT_EQ(module.h.messageBoxes().size(), boxes + 2);
  EXPECT_EQ(module.h.messageBoxes().back().text.rfind("Set to the default\n", 0), 0u);
}

TEST(PlacementDefaults, CorruptOrForeignFilesReadAsMissingAndAreRewritten) {
  struct Case {
    const char* file;
    int32_t tool;
    int32_t key;
    bool real;       ///< the key holds a real, else an int
    double stored;
    double factory;
  };
  // One key per file, with a value unlike its factory one, so keeping and resetting read
  // differently.
  const Case cases[] = {
      {"null.dat", kNullTool, 2083, true, 44.0, 10.0},
      {"CL.dat", kClTool, 2600, false, 2601, 2602},
      {"PriFit.dat", kFitTool, 2537, false, 2540, 2538},
  };
  // Real keys are read as floats and int keys converted to double; -1 as the default shows a
  // missing key.
  const auto read = [](HSettings* s, const Case& c) {
    return c.real ? Cfg_GetFloat(s, c.key, -1) : static_cast<double>(Cfg_GetInt(s, c.key, -1));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string version;
    // "none" rewrites the file with only the stored value changed, "garbage" replaces it with
    // bytes, "bad value" puts text into the key, and "other version" also replaces entry 999.
    for (const char* damage : {"none", "garbage", "other version", "bad value"}) {
      SCOPED_TRACE(damage);
      mvtest::TempPrefs prefs;
      {
        // The first module writes the factory file and is destroyed at the end of this block,
        // before the file is damaged.
        mvtest::LoadedWithPrefs first(prefs);  // writes the factory files
        ASSERT_TRUE(first.loaded());
        ASSERT_TRUE(first.h.selectTool(c.tool));
        version = mvtest::ResourceText(10032);
      }
      host::Container stored = ReadDat(prefs.file(c.file));
      const std::string path = prefs.file(c.file);
      std::string error;
      if (std::string(damage) == "garbage") {
        std::vector<uint8_t> bytes;
        // A byte pattern of 200 entries from i * 53 + 7, cut to 8 bits.
        for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<uint8_t>(i * 53 + 7));
        mvtest::WriteBytes(path, bytes);
      } else {
        const host::Value value = c.real ? host::Value(c.stored) : host::Value(static_cast<int32_t>(c.stored));
        stored.set(c.key, std::string(damage) == "bad value" ? host::Value(std::string("x")) : value);
        if (std::string(damage) == "other version") stored.set(999, std::string("0.0-other"));
        ASSERT_TRUE(host::writeSerFile(path, kIdent, stored, &error)) << error;
      }
      mvtest::LoadedWithPrefs second(prefs);
      ASSERT_TRUE(second.loaded());
      ASSERT_TRUE(second.h.selectTool(c.tool));
      HSettings* s = second.h.toolSettings(c.tool);
      // Only the undamaged file keeps the stored value. With a foreign version the whole file
      // reads as missing, even though the key itself holds the stored value.
      const bool kept = std::string(damage) == "none";
      EXPECT_EQ(read(s, c), kept ? c.stored : c.factory);
      const host::Container now = ReadDat(path);
      // Every case ends with the current version in the file: the damaged ones are rewritten on
      // load.
      EXPECT_EQ(now.getText(999), version) << "a readable, current file afterwards";
    }
  }
}

TEST(PlacementDefaults, TheFittingToolReloadsItsFileAtEveryActivation) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(kFitTool));
  HSettings* s = h.toolSettings(kFitTool);
  // 2529 and the stretch switch are changed between two activations.
  Cfg_SetInt(s, 2529, 48);
  Cfg_SetBool(s, 2665, true);
  h.deselectTool();
  ASSERT_TRUE(h.selectTool(kFitTool));
  // Reactivation reads the file again, so 2529 returns to 24 from 48.
  EXPECT_EQ(Cfg_GetInt(s, 2529, 0), 24) << "panel changes last until the next activation";
  EXPECT_TRUE(Cfg_GetBool(s, 2665, false)) << "the stretch switch is not stored";
  // No "Set As Default": the file changes only when it is replaced.
  host::Panel panel(h);
  // The command answers true for this tool, yet PriFit.dat still holds 24.
  ASSERT_TRUE(panel.command(2094));
  EXPECT_EQ(ReadDat(prefs.file("PriFit.dat")).getInt(2529, 0), 24);
}

// ===== 6. Example sessions ==================================================

nlohmann::json RunExample(const char* name, std::string* printed) { return mvtest::SceneOfExample(name, printed); }

// Looks up an object by name in a scene's object array and returns a pointer, null if absent.
constexpr auto& Named = mvtest::NamedBelow;

// Compares a JSON vector with kTol, like ExpectVec.
void ExpectJsonVec(const nlohmann::json& v, HVec3 want, const char* what) { mvtest::ExpectJsonVec(v, want, what, kTol); }

TEST(PlacementSessions, TheNullSessionPlacesThreeNulls) {
  std::string printed;
  const nlohmann::json scene = RunExample("null.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* parent = Named(scene["objects"], "Null#");
  ASSERT_NE(parent, nullptr) << printed;
  // The first null of the session sits at (-200, 0, 0) with display parameter 1000 at 14.
  ExpectJsonVec((*parent)["matrix"]["off"], {-200, 0, 0}, "the first null");
  EXPECT_EQ((*parent)["params"]["1000"], 14);
  const nlohmann::json* box = Named(scene["objects"], "Box");
  ASSERT_NE(box, nullptr);
  // The box was adopted by a null in the session and kept its world place.
  ExpectJsonVec((*box)["matrix"]["off"], {300, 50, 0}, "the adopted box keeps its place");
}

TEST(PlacementSessions, TheCameraLightSessionAimsAndTargets) {
  std::string printed;
  const nlohmann::json scene = RunExample("camera-light.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* camera = Named(scene["objects"], "Camera.1");
  ASSERT_NE(camera, nullptr) << printed;
  // Camera.1 was aimed at a point 400 from its first click.
  EXPECT_NEAR((*camera)["params"]["1010"].get<double>(), 400, kTol);
  const nlohmann::json* target = Named(scene["objects"], "Light.2.Target");
  ASSERT_NE(target, nullptr) << printed;
  // Light.2's target is at the light's second click, (0, 0, 300).
  ExpectJsonVec((*target)["matrix"]["off"], {0, 0, 300}, "the target");
  const nlohmann::json* area = Named(scene["objects"], "Light.4");
  ASSERT_NE(area, nullptr) << printed;
  // The area light sits at its rectangle's centre, with width 200 from the clicks' span.
  ExpectJsonVec((*area)["matrix"]["off"], {-300, 0, -150}, "the area light's centre");
  EXPECT_NEAR((*area)["params"]["100010"].get<double>(), 200, kTol);
}

TEST(PlacementSessions, TheFittingSessionWrapsTheSelectedObjects) {
  std::string printed;
  const nlohmann::json scene = RunExample("fitting.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* a = Named(scene["objects"], "#Crate");
  ASSERT_NE(a, nullptr) << printed;
  // Type 5170 is the cylinder primitive, as in the kinds test; parameter 5000 holds 100.
  EXPECT_EQ((*a)["type"], 5170);
  EXPECT_NEAR((*a)["params"]["5000"].get<double>(), 100, kTol);
  const nlohmann::json* b = Named(scene["objects"], "#Beam");
  ASSERT_NE(b, nullptr) << printed;
  const nlohmann::json* replaced = Named(scene["objects"], "Post");
  ASSERT_NE(replaced, nullptr) << printed;
  // With replacing on, Post keeps its name but becomes the cylinder type.
  EXPECT_EQ((*replaced)["type"], 5170) << "the post was replaced by its cylinder";
}

}  // namespace
