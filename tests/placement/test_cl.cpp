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

#include "support/placement_tools.h"

namespace {

using namespace placementtest;

// ===== 3. Camera/light tool =================================================

using CameraLight = PlacementTools;

TEST_F(CameraLight, WithoutAChosenKindAPressDoesNothing) {
  activate(kClTool);
  EXPECT_FALSE(click({0, 0, 0}));
  EXPECT_TRUE(scene_.objects().empty());
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << id;
}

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
  activate(kClTool);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(panel_.command(2603));
    ASSERT_TRUE(click({0, 0, 0}));
    HNode* camera = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(camera), kCamera);
    hover(c.cursor);
    const HMat m = scene_.globalMatrix(camera);
    ExpectVec(m.off, {0, 0, 0}, "at the first click");
    ExpectAxes(m, Math_AxisYRotation(c.turn));
    EXPECT_NEAR(scene_.paramFloat(camera, 1010), c.distance, kTol);
    // The second press ends the aiming: the next press does nothing.
    ASSERT_TRUE(click(c.cursor));
    EXPECT_FALSE(click({500, 0, 500}));
  }
  EXPECT_EQ(ofType(kCamera).size(), std::size(cases));
  EXPECT_NE(scene_.find("Camera.1"), nullptr);
  EXPECT_NE(scene_.find("Camera.4"), nullptr);
}

TEST_F(CameraLight, TheAngleSnapQualifierLocksTheAimToTheDominantAxis) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  events_.qualifiers(2);
  hover({150, 0, 40});
  events_.redraw();  // the heading label draws
  events_.qualifiers(0);
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  ExpectAxes(scene_.globalMatrix(camera), Math_AxisYRotation(-std::numbers::pi / 2));
  const double distance = scene_.paramFloat(camera, 1010);
  EXPECT_GT(distance, 140.0);
  EXPECT_LT(distance, 160.0);
}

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
  HNode* tag = scene_.tag(light, kTargetTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(tag), 1003, false));
  EXPECT_EQ(Cfg_ReadLinkedObject(Node_GetSettings(tag), 1001, doc_), target);
  for (int32_t id : {2603, 2604, 2605, 2606, 2607}) EXPECT_TRUE(panel_.enabled(id)) << "reset: " << id;
}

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
    HNode* light = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(light), kLight);
    EXPECT_EQ(scene_.paramInt(light, 90002), 8);
    EXPECT_NEAR(scene_.paramFloat(light, 100010), 200, kTol);
    EXPECT_NEAR(scene_.paramFloat(light, 100011), 100, kTol);
    const HMat m = scene_.globalMatrix(light);
    ExpectVec(m.off, {100, 0, 50}, "at the rectangle's centre");
    HMat turn = Math_AxisXRotation(std::numbers::pi / 2);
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
  h_.key(kCancelKey);
  hover({0, 0, 300});
  HNode* camera = scene_.find("Camera.1");
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(scene_.paramFloat(camera, 1010), 100, kTol) << "no longer aimed";
  EXPECT_FALSE(click({0, 0, 0})) << "the kind was reset";
}

TEST_F(CameraLight, AWrittenPanelChoiceDropsTheKindButKeepsThePlacement) {
  activate(kClTool);
  panel_.command(2603);
  click({0, 0, 0});
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.set(2600, int32_t{2601}));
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
    EXPECT_NE(panel_.lastRefusal().find("hidden"), std::string::npos) << panel_.lastRefusal();
  }
  // What it does answer stays: the plane commands, the insert mode, the
  // angle step of the aim, "Set As Default" and the kind buttons.
  for (int32_t id : {2018, 2019, 2108, 2010, 2091, 2094, 2600, 2603, 2604, 2605, 2606, 2617})
    EXPECT_FALSE(panel_.hidden(id)) << id;
  ASSERT_TRUE(panel_.set(2600, int32_t{2601}));
  EXPECT_FALSE(panel_.hidden(2607));
}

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

// ===== Shared with the other placement tools =================================

TEST_F(PlacementTools, WithoutADocumentTheCameraLightToolRefuses) {
  h_.setDocumentless(true);
  EXPECT_FALSE(h_.selectTool(kClTool));
  h_.setDocumentless(false);
}

// ===== Defaults file ========================================================

TEST(CameraLightDefaults, AFreshFileHoldsTheFactoryKeysInOrderAndSetAsDefaultWritesIt) {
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
  ASSERT_TRUE(panel.command(2094));
  EXPECT_EQ(module.h.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(ReadDat(prefs.file("CL.dat")).getInt(2010, 0), 2013);
  // The bitmap button saves through its parameter write, once a press.
  panel.build();
  ASSERT_TRUE(panel.press(2094));
  ASSERT_EQ(module.h.messageBoxes().size(), boxes + 2);
  EXPECT_EQ(module.h.messageBoxes().back().text.rfind("Set to the default\n", 0), 0u);
}

TEST(CameraLightDefaults, ACorruptOrForeignFileReadsAsMissingAndIsRewritten) {
  ExpectDamagedFilesReadAsMissing({"CL.dat", kClTool, 2600, false, 2601, 2602});
}

// ===== Example session ======================================================

TEST(PlacementSessions, TheCameraLightSessionAimsAndTargets) {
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
