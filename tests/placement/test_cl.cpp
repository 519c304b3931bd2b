// The camera/light tool end to end: aiming cameras and lights, targets, area
// lights, the panel choice, its defaults file and its example session.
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

#include "host/dialogs.h"
#include "placement/mvcl.h"
#include "support/placement_tools.h"

namespace {

using namespace placementtest;

// ===== 3. Camera/light tool =================================================

using CameraLight = PlacementTools;

// With the tool active but no kind button pressed, a click is refused and creates nothing, and all
// five kind buttons 2603 to 2607 stay enabled and ready to be chosen.
TEST_F(CameraLight, WithoutAChosenKindAPressDoesNothing) {
  activate(kClTool);
  EXPECT_FALSE(click({0, 0, 0}));
  EXPECT_TRUE(scene_.objects().empty());
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << id;
}

// Each case aims from the origin. A cursor on +x needs a turn of -pi/2 about Y, -z needs -pi, and
// +z needs none. A cursor on the first point gives distance 0 and leaves the axes unturned.
// Parameter 1010 must equal the cursor's distance from the first click.
TEST_F(CameraLight, TheCameraTurnsTowardsTheCursorAndTakesItsDistance) {
  struct Case {
    const char* name;
    HVec3 cursor;
    double turn;      ///< about Y, radians
    double distance;
  };
  const Case cases[] = {
      {"along x", {100, 0, 0}, -std::numbers::pi / 2, 100},
      {"along -z", {0, 0, -100}, -std::numbers::pi, 100},
      {"along +z", {0, 0, 250}, 0.0, 250},
      {"at the first point", {0, 0, 0}, 0.0, 0},
  };
  // The tool is activated once, but 2603 is pressed again in every case because the second click
  // clears the chosen kind.
  activate(kClTool);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(panel_.command(2603));
    ASSERT_TRUE(click({0, 0, 0}));
    // front() is taken as the camera this click made. Cameras from earlier cases stay in the
    // scene, so this relies on the newest top-level object being listed first.
    HNode* camera = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(camera), kCamera);
    // The hover alone aims the camera. The matrix and distance are checked before the second click
    // ends the aim.
    hover(c.cursor);
    const HMat m = scene_.globalMatrix(camera);
    ExpectVec(m.off, {0, 0, 0}, "at the first click");
    ExpectAxes(m, Math_AxisYRotation(c.turn));
    EXPECT_NEAR(scene_.paramFloat(camera, 1010), c.distance, kTol);
    // The second press ends the aiming: the next press does nothing.
    ASSERT_TRUE(click(c.cursor));
    EXPECT_FALSE(click({500, 0, 500}));
  }
  // Four cases make four cameras, numbered Camera.1 to Camera.4 by one counter that keeps counting
  // across the cases.
  EXPECT_EQ(ofType(kCamera).size(), std::size(cases));
  EXPECT_NE(scene_.find("Camera.1"), nullptr);
  EXPECT_NE(scene_.find("Camera.4"), nullptr);
}

// The cursor (150, 0, 40) is mostly along +x, so qualifier 2 locks the heading to +x, a turn of
// -pi/2. The distance may be the projected 150 or the full sqrt(150² + 40²) ≈ 155.2, and the
// bounds 140 to 160 accept either.
TEST_F(CameraLight, TheAngleSnapQualifierLocksTheAimToTheDominantAxis) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  events_.qualifiers(2);
  hover({150, 0, 40});
  events_.redraw();  // the heading label draws
  // The qualifier is cleared so the snap does not affect later events in this fixture.
  events_.qualifiers(0);
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  ExpectAxes(scene_.globalMatrix(camera), Math_AxisYRotation(-std::numbers::pi / 2));
  const double distance = scene_.paramFloat(camera, 1010);
  EXPECT_GT(distance, 140.0);
  EXPECT_LT(distance, 160.0);
}

// Kind 2606 is a light with a target. While it is chosen, every other kind button is disabled and
// only its own stays on. The second click at (300, 0, 0) gives parameter 90025 a value of 300, the
// distance from the first click.
TEST_F(CameraLight, ALightWithTargetLinksANullAtTheSecondClick) {
  activate(kClTool);
  ASSERT_TRUE(panel_.command(2606));
  for (int32_t id : {2603, 2604, 2605, 2607}) EXPECT_FALSE(panel_.enabled(id)) << id;
  EXPECT_TRUE(panel_.enabled(2606));
  click({0, 0, 0});
  click({300, 0, 0});
  HNode* light = scene_.find("Light.1");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(scene_.paramInt(light, 90002), 1);
  EXPECT_EQ(scene_.paramInt(light, 90003), 1);
  EXPECT_NEAR(scene_.paramFloat(light, 90025), 300, kTol);
  HNode* target = scene_.find("Light.1.Target");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(scene_.type(target), kNull);
  ExpectVec(scene_.globalMatrix(target).off, {300, 0, 0});
  // The target link lives in a tag on the light. Setting 1001 of the tag holds the linked null,
  // and setting 1003 is set true.
  HNode* tag = scene_.tag(light, kTargetTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(tag), 1003, false));
  EXPECT_EQ(Cfg_ReadLinkedObject(Node_GetSettings(tag), 1001, doc_), target);
  // Once the placement ends, the kind is cleared and all five buttons are enabled again.
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << "reset: " << id;
}

// Cameras, lights and their targets share one counter. The camera takes 1, its target takes 2 but
// is named after the camera, and the next light becomes Light.3.
TEST_F(CameraLight, TheCounterNamesEveryObjectThisToolMakes) {
  activate(kClTool);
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

// The clicks (0, 0, 0) and (200, 0, 100) span a 200 × 100 rectangle. Its width goes to parameter
// 100010, its height to 100011, and its centre (100, 0, 50) becomes the light's position. Setting
// 2616 is tried off and on, and when on it negates the Y axis of the expected quarter turn about
// X.
TEST_F(CameraLight, TheAreaLightSpansTheRectangleOfTheTwoClicks) {
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    activate(kClTool);
    ASSERT_TRUE(panel_.command(2607));
    EXPECT_TRUE(panel_.enabled(2616));
    Cfg_SetBool(settings(kClTool), 2616, flip);
    click({0, 0, 0});
    hover({200, 0, 100});
    events_.redraw();  // the rectangle preview draws
    click({200, 0, 100});
    // Each pass deselects the tool before the next one, so front() here is this pass's light. The
    // scene is not cleared between passes.
    HNode* light = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(light), kLight);
    // Parameter 90002 reads 1 for the targeted light above and 8 for this area kind.
    EXPECT_EQ(scene_.paramInt(light, 90002), 8);
    EXPECT_NEAR(scene_.paramFloat(light, 100010), 200, kTol);
    EXPECT_NEAR(scene_.paramFloat(light, 100011), 100, kTol);
    const HMat m = scene_.globalMatrix(light);
    ExpectVec(m.off, {100, 0, 50}, "at the rectangle's centre");
    HMat turn = Math_AxisXRotation(std::numbers::pi / 2);
    if (flip) turn = Product(Math_DiagonalMatrix({1, -1, 1}), turn);
    ExpectAxes(m, turn);
    // Deselecting resets the tool, so the next pass's activate starts with no kind chosen.
    h_.deselectTool();
  }
}

// The cancel key stops the aim at the last hover, so the distance stays 100 from (100, 0, 0). A
// later hover to (0, 0, 300) would have made it 300 if aiming were still going on.
TEST_F(CameraLight, TheCancelKeyLeavesThePlacedCameraAsAimed) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  hover({100, 0, 0});
  h_.key(kCancelKey);
  hover({0, 0, 300});
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(scene_.paramFloat(camera, 1010), 100, kTol) << "no longer aimed";
  EXPECT_FALSE(click({0, 0, 0})) << "the kind was reset";
}

// The panel choice is written while a camera is mid-aim. The aim stops following the cursor, the
// chosen kind is dropped, and the camera already placed remains.
TEST_F(CameraLight, AWrittenPanelChoiceDropsTheKindButKeepsThePlacement) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.set(2600, int32_t{2601}));
  // Choice 2601 shows control 2608 and hides 2609.
  EXPECT_FALSE(panel_.hidden(2608));
  EXPECT_TRUE(panel_.hidden(2609));
  // The next press ends nothing and makes nothing.
  EXPECT_FALSE(click({100, 0, 0}));
  EXPECT_EQ(ofType(kCamera).size(), 1u);
}

TEST_F(CameraLight, ThePanelShowsOnlyWhatTheToolAnswersTo) {
  activate(kClTool);
  panel_.build();
  ASSERT_TRUE(panel_.built());
  // No mode toggles and no layer: the shared resource's 2104, 2105 and 2101
  // would be buttons and a link that nothing reads.
  for (int32_t id : {2104, 2105, 2101}) EXPECT_TRUE(panel_.hidden(id)) << id;
  for (int32_t id : {2104, 2105}) {
    EXPECT_FALSE(panel_.press(id)) << id;
    // A press on a hidden control is refused, and the refusal text names the reason.
    EXPECT_NE(panel_.lastRefusal().find("hidden"), std::string::npos) << panel_.lastRefusal();
  }
  // What it does answer stays: the plane commands, the insert mode, the
  // angle step of the aim, "Set As Default" and the kind buttons.
  for (int32_t id : {2018, 2019, 2108, 2010, 2091, 2094, 2600, 2603, 2604, 2605, 2606, 2617})
    EXPECT_FALSE(panel_.hidden(id)) << id;
  // The area-light button 2607 is missing from the visible list above. It is checked only after
  // the panel choice is set to 2601.
  ASSERT_TRUE(panel_.set(2600, int32_t{2601}));
  EXPECT_FALSE(panel_.hidden(2607));
}

// Kind 2604 makes a camera with a target. Once the camera has been removed and freed, the hover
// must not touch it, and the second click must neither succeed nor leave a stray target null.
TEST_F(CameraLight, ACameraDeletedWhileAimedEndsThePlacement) {
  activate(kClTool);
  panel_.command(2604);
  click({0, 0, 0});
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  Node_Remove(camera);
  Node_FreeAndClear(&camera);
  hover({100, 0, 0});
  // The placement ended: no target for an object that is gone.
  EXPECT_FALSE(click({100, 0, 0}));
  EXPECT_TRUE(scene_.objects().empty());
}

// ===== Work plane: pick, back to the world, name =============================

/// The camera/light tool active with its state at hand.
class CameraLightPlane : public PlacementTools {
 protected:
  // Every test in this fixture starts with the camera/light tool already active.
  void SetUp() override {
    PlacementTools::SetUp();
    activate(kClTool);
  }
  // Reads the tool's state directly. This assumes the tool registered under kClTool is an MVcl.
  const CameraLightState& state() { return static_cast<MVcl*>(h_.tool(kClTool))->State(); }
  /// Host snapping off again (the plane pick switches it on).
  void snappingOff() {
    // The changed setting is followed by a settings-validation message, as a panel edit would
    // send. Later clicks are then checked at exact positions without the snapping that the pick
    // turned on.
    Cfg_SetBool(settings(kClTool), kSnapEnable, false);
    panel_.message(hostapi::MsgValidateSettings);
  }
  /// Command 2018, then a click on the top face of a slab 40 high: the
  /// face is the work plane from the next hover on.
  HNode* pickTheSlabsTop() {
    // The slab is 40 high and centred at y = 20, so its top face is at y = 40 and the click (50,
    // 40, 30) lands on it.
    HNode* slab = addBox("Slab", {400, 40, 400}, {0, 20, 0});
    EXPECT_TRUE(panel_.command(2018));
    // A single click on the face finishes the pick. PlanePicked goes to 1 and PlanePickActive
    // drops back to 0.
    EXPECT_EQ(state().PlanePick.PlanePickActive, 1);
    EXPECT_TRUE(click({50, 40, 30}));
    EXPECT_EQ(state().PlanePick.PlanePicked, 1);
    EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
    snappingOff();
    return slab;
  }
  /// A camera placed at the point and aimed along +x; answers it.
  HNode* placeCamera(HVec3 at) {
    EXPECT_TRUE(panel_.command(2603));
    EXPECT_TRUE(click(at));
    // Returns null when no camera was made, so the callers' ASSERT_NE reports the failure instead
    // of front() being read on an empty scene.
    HNode* camera = ofType(kCamera).empty() ? nullptr : scene_.topLevel().front();
    EXPECT_TRUE(click({at.x + 100, at.y, at.z}));
    return camera;
  }
};

// The slab spans -200 to 200 in x and z, so the camera at (300, 40, 300) lies off the face but
// still at its height: the picked plane extends past the face.
TEST_F(CameraLightPlane, APickedFaceCarriesTheNextCameraAndBlocksAnotherPick) {
  pickTheSlabsTop();
  // The camera is placed beside the slab, on the plane of its top face.
  HNode* camera = placeCamera({300, 40, 300});
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(scene_.type(camera), kCamera);
  ExpectVec(scene_.globalMatrix(camera).off, {300, 40, 300}, "on the picked face's plane");
  ExpectVec(Obj_GetGlobalMatrix(h_.workPlane()).off, {50, 40, 30}, "the work plane goes through the pick");
  // A picked plane: no second pick and no naming until it is reset.
  EXPECT_FALSE(panel_.enabled(2018));
  EXPECT_FALSE(panel_.enabled(2006));
  EXPECT_FALSE(panel_.enabled(2108));
  EXPECT_TRUE(panel_.enabled(2019));
}

// Work-plane snapping is switched on first, so the test can show that the pick leaves it as the
// user set it.
TEST_F(CameraLightPlane, PickingStartsFreshAndPressesDuringItPlaceNothing) {
  // The pick drops a chosen kind and switches the host's vertex and polygon
  // snapping on; work-plane snapping stays as the user had it.
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
  ASSERT_TRUE(panel_.command(2603));
  ASSERT_TRUE(panel_.command(2018));
  EXPECT_EQ(state().PlacementKind, PlaceNothing);
  EXPECT_TRUE(Cfg_GetBool(settings(kClTool), kSnapEnable, false));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Vertex));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Polygon));
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
  // Nothing under the cursor: the press takes nothing and makes nothing.
  EXPECT_TRUE(click({600, 0, 600}));
  EXPECT_EQ(state().PlanePick.PlanePickActive, 1);
  EXPECT_TRUE(scene_.objects().empty());
}

// Before the reset, setting 2000 is moved to 2003 and a kind is chosen. Command 2019 must put 2000
// back to 2002, zero every pick field, drop the kind, put the work plane back at the world origin
// with identity axes, and request at least one redraw.
TEST_F(CameraLightPlane, BackToTheWorldEndsThePickAndThePlacement) {
  pickTheSlabsTop();
  // The next hover puts the host's work plane onto the picked face.
  hover({300, 40, 300});
  ExpectVec(Obj_GetGlobalMatrix(h_.workPlane()).off, {50, 40, 30}, "the work plane on the slab");
  Cfg_SetInt(settings(kClTool), 2000, 2003);
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
  ASSERT_TRUE(panel_.command(2603));
  const int redraws = h_.redrawRequests();
  ASSERT_TRUE(panel_.command(2019));
  EXPECT_GE(h_.redrawRequests() - redraws, 1);
  EXPECT_EQ(Cfg_GetInt(settings(kClTool), 2000, 0), 2002);
  EXPECT_EQ(state().PlanePick.PlanePicked, 0);
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  EXPECT_EQ(state().PlanePick.PlanePickState, 0);
  EXPECT_EQ(state().PlacementKind, PlaceNothing) << "the placement is reset";
  ExpectAxes(Obj_GetGlobalMatrix(h_.workPlane()), kIdentity, "the world plane");
  ExpectVec(Obj_GetGlobalMatrix(h_.workPlane()).off, {0, 0, 0}, "the world plane");
  EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
  EXPECT_FALSE(click({300, 0, 300})) << "no kind chosen any more";
  // The next camera stands on the world plane, beside the slab.
  HNode* camera = placeCamera({300, 0, 300});
  ASSERT_NE(camera, nullptr);
  ExpectVec(scene_.globalMatrix(camera).off, {300, 0, 300}, "on the world plane");
  EXPECT_TRUE(panel_.enabled(2018));
  EXPECT_TRUE(panel_.enabled(2108));
}

// The cube is 100 high and centred at y = 120, so its top is at y = 170. The click at (50, 170,
// 50) takes the first corner of a pick that is then cut short.
TEST_F(CameraLightPlane, ANamedPlaneIsMadeLinkedAndCarriesTheNextCamera) {
  HNode* box = addCube("Box", {100, 100, 100}, {0, 120, 0});
  scene_.select(box);
  host::Dialogs dialogs(h_);
  // A pick broken off by naming after one corner: the pick ends with its
  // points (no band is left drawn), and a cancelled dialog makes nothing.
  ASSERT_TRUE(panel_.command(2018));
  EXPECT_TRUE(click({50, 170, 50}));
  ASSERT_EQ(state().PlanePick.PlanePickState, 1) << "one corner taken";
  // The queued modal script presses 2111, which cancels the naming dialog. Naming still ends the
  // pick and clears its points, but it creates no plane.
  dialogs.queueModal({host::ModalAction::press(2111)});
  ASSERT_TRUE(panel_.command(2108));
  EXPECT_EQ(state().PlanePick.PlanePickActive, 0);
  EXPECT_EQ(state().PlanePick.PlanePicked, 0);
  EXPECT_EQ(state().PlanePick.PlanePickState, 0);
  for (const auto& p : state().PlanePick.PlanePoints)
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0) << "the pick's points are gone";
  EXPECT_EQ(scene_.find("Stage"), nullptr);
  EXPECT_EQ(dialogs.pendingModalScripts(), 0u) << "the dialog ran";

  snappingOff();
  // This time the script types "Stage" into 2109 and confirms with 2110. The named plane is
  // created at the selected cube's position (0, 120, 0) and linked through setting 2006.
  dialogs.queueModal({host::ModalAction::set(2109, std::string("Stage")), host::ModalAction::press(2110)});
  ASSERT_TRUE(panel_.command(2108));
  HNode* plane = scene_.find("Stage");
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(kClTool), 2006, doc_), plane);
  ExpectVec(scene_.globalMatrix(plane).off, {0, 120, 0}, "at the selected object");
  // A linked plane: no pick and no reset to the world.
  EXPECT_FALSE(panel_.enabled(2018));
  EXPECT_FALSE(panel_.enabled(2019));
  EXPECT_TRUE(panel_.enabled(2006));
  panel_.message(hostapi::MsgRefresh);
  HNode* camera = placeCamera({300, 120, 300});
  ASSERT_NE(camera, nullptr);
  ExpectVec(scene_.globalMatrix(camera).off, {300, 120, 300}, "on the named plane");
}

// Each row sets up one state on a fresh scene and compares the seven controls against its flags,
// matched by index to ids. Controls 2007 and 2017 are off in every row. Only view kinds 2 to 7
// disable the plane mode 2000.
TEST_F(CameraLightPlane, ThePlaneControlsFollowTheAimThePickTheLinkAndTheView) {
  struct Row {
    const char* state;
    bool on[7];  ///< 2000, 2006, 2007, 2017, 2018, 2019, 2108
  };
  const int32_t ids[] = {2000, 2006, 2007, 2017, 2018, 2019, 2108};
  const Row rows[] = {
      {"idle", {true, true, false, false, true, true, true}},
      {"no document", {false, false, false, false, false, false, false}},
      {"aiming", {false, false, false, false, false, false, false}},
      {"picked", {true, false, false, false, false, true, false}},
      {"linked", {true, true, false, false, false, false, true}},
      {"surface mode", {true, false, false, false, false, false, true}},
      // The plane mode is fixed in the side views 2 to 7 only.
      {"view kind 2", {false, true, false, false, true, true, true}},
      {"view kind 4", {false, true, false, false, true, true, true}},
      {"view kind 7", {false, true, false, false, true, true, true}},
      {"view kind 1", {true, true, false, false, true, true, true}},
      {"view kind 8", {true, true, false, false, true, true, true}},
  };
  const std::pair<const char*, int32_t> views[] = {
      {"view kind 2", 2}, {"view kind 4", 4}, {"view kind 7", 7}, {"view kind 1", 1}, {"view kind 8", 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    // Deselecting, clearing and reactivating make every row start idle, whatever the previous row
    // left behind.
    h_.deselectTool();
    clearScene();
    activate(kClTool);
    const std::string name = row.state;
    if (name == "aiming") {
      ASSERT_TRUE(panel_.command(2603));
      ASSERT_TRUE(click({0, 0, 0}));
      ASSERT_EQ(state().ClickState, 1);
    } else if (name == "picked") {
      pickTheSlabsTop();
    } else if (name == "linked") {
      // Linking any object through setting 2006 is enough to count as a linked plane. A plain null
      // made for the test stands in for it.
      Cfg_SetLink(settings(kClTool), 2006, reinterpret_cast<HElement*>(addObject(kNull, "Plane")));
    } else if (name == "surface mode") {
      Cfg_SetInt(settings(kClTool), 2000, 2005);
    }
    for (const auto& [viewName, kind] : views)
      if (name == viewName) host::views::setKind(view_, kind);
    // Documentless mode is switched on after activation, so the tool is still selected when its
    // controls are queried.
    if (name == "no document") h_.setDocumentless(true);
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(panel_.enabled(ids[i]), row.on[i]) << ids[i];
    // The document and the view kind are restored, so the next row and the fixture teardown run
    // normally.
    h_.setDocumentless(false);
    host::views::setKind(view_, 0);
  }
}

// ===== Targets =================================================================

TEST_F(CameraLight, TheHeightQualifierOverAnObjectTargetsThatObject) {
  // Only qualifier 4 held on its own, with the cursor on the cube's top at y = 60, picks the cube
  // as the target. Qualifier 5 carries 4 plus another bit and is refused, and so is a click beside
  // the cube. Each refused case falls back to a new null named after the camera.
  struct Case {
    const char* name;
    int32_t qualifier;
    HVec3 at;
    bool picksTheBox;
  };
  const Case cases[] = {
      {"qualifier 4 over the box", 4, {300, 60, 0}, true},
      {"qualifier 4 beside the box", 4, {300, 0, 300}, false},
      {"no qualifier over the box", 0, {300, 60, 0}, false},
      {"qualifier 4 with another held too", 5, {300, 60, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    HNode* box = addCube("Box", {60, 60, 60}, {300, 30, 0});
    const HMat boxBefore = scene_.globalMatrix(box);
    activate(kClTool);
    ASSERT_TRUE(panel_.command(2604));
    click({0, 0, 0});
    HNode* camera = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(camera), kCamera);
    // The undo depth is captured before the target click. Picking an existing object must add no
    // undo step.
    const size_t undo = scene_.undoDepth();
    events_.qualifiers(c.qualifier);
    click(c.at);
    events_.qualifiers(0);
    HNode* tag = scene_.tag(camera, kTargetTag);
    ASSERT_NE(tag, nullptr);
    HNode* target = Cfg_ReadLinkedObject(Node_GetSettings(tag), 1001, doc_);
    if (c.picksTheBox) {
      EXPECT_EQ(target, box);
      EXPECT_TRUE(ofType(kNull).empty()) << "no null is made";
      EXPECT_EQ(scene_.undoDepth(), undo) << "a picked object records no undo step";
      EXPECT_EQ(scene_.name(box), "Box") << "it keeps its name";
      ExpectVec(scene_.globalMatrix(box).off, boxBefore.off, "and its place");
    } else {
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(scene_.type(target), kNull);
      EXPECT_EQ(scene_.name(target), scene_.name(camera) + ".Target");
    }
    h_.deselectTool();
  }
}

// ===== Shared with the other placement tools =================================

TEST_F(PlacementTools, WithoutADocumentTheCameraLightToolRefuses) {
  // The document is restored after the refusal so the fixture tears down normally.
  h_.setDocumentless(true);
  EXPECT_FALSE(h_.selectTool(kClTool));
  h_.setDocumentless(false);
}

// ===== Defaults file ========================================================

TEST(CameraLightDefaults, AFreshFileHoldsTheFactoryKeysInOrderAndSetAsDefaultWritesIt) {
  // The module loads against temporary preferences. The first selection of the tool writes CL.dat
  // with the factory keys in their fixed order.
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(kClTool));
  ExpectKeys(ReadDat(prefs.file("CL.dat")), CamLightKeys());
  // Camera/light "Set As Default" writes and reports.
  ASSERT_TRUE(module.h.selectTool(kClTool));
  host::Panel panel(module.h);
  Cfg_SetInt(module.h.toolSettings(kClTool), 2010, 2013);
  const size_t boxes = module.h.messageBoxes().size();
  // Command 2094 saves the current value 2013 of setting 2010 into CL.dat and shows exactly one
  // message box.
  ASSERT_TRUE(panel.command(2094));
  EXPECT_EQ(module.h.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(ReadDat(prefs.file("CL.dat")).getInt(2010, 0), 2013);
  // The bitmap button saves through its parameter write, once a press.
  panel.build();
  ASSERT_TRUE(panel.press(2094));
  ASSERT_EQ(module.h.messageBoxes().size(), boxes + 2);
  // rfind with a start position of 0 checks that the box text begins with the given line.
  EXPECT_EQ(module.h.messageBoxes().back().text.rfind("Set to the default\n", 0), 0u);
}

TEST(CameraLightDefaults, ACorruptOrForeignFileReadsAsMissingAndIsRewritten) {
  // The shared helper is given CL.dat, the tool and the panel-choice control 2600 with its values.
  ExpectDamagedFilesReadAsMissing({"CL.dat", kClTool, 2600, false, 2601, 2602});
}

// ===== Example session ======================================================

TEST(PlacementSessions, TheCameraLightSessionAimsAndTargets) {
  // printed collects the session's output, and each assertion shows it on failure. The names
  // Light.2.Target and Light.4 show that the shared counter carries across the session's objects.
  std::string printed;
  const nlohmann::json scene = RunExample("camera-light.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* camera = Named(scene["objects"], "Camera.1");
  ASSERT_NE(camera, nullptr) << printed;
  EXPECT_NEAR((*camera)["params"]["1010"].get<double>(), 400, kTol);
  const nlohmann::json* target = Named(scene["objects"], "Light.2.Target");
  ASSERT_NE(target, nullptr) << printed;
  ExpectJsonVec((*target)["matrix"]["off"], {0, 0, 300}, "the target");
  const nlohmann::json* area = Named(scene["objects"], "Light.4");
  ASSERT_NE(area, nullptr) << printed;
  ExpectJsonVec((*area)["matrix"]["off"], {-300, 0, -150}, "the area light's centre");
  EXPECT_NEAR((*area)["params"]["100010"].get<double>(), 200, kTol);
}

}  // namespace
