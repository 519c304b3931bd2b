// The figure tool end to end: its drags, preset, insertion, panel, its
// defaults file and its example session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "placement/mvinstance.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

#include "support/placement_road.h"

namespace {

using namespace placementroad;

// ===== Figure: the drags ====================================================

/// One figure made by clicks: the settings, the clicks, and what the figure
/// holds.
struct FigureCase {
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  std::vector<std::pair<int32_t, double>> reals;  ///< real settings
  std::vector<int32_t> anchorsOn;                 ///< the anchor toggles on (all others off)
  std::vector<HVec3> clicks;
  double height;     ///< Figure_Height
  HVec3 axisLengths; ///< of its matrix
  HVec3 centre;      ///< its matrix offset
};

const std::vector<FigureCase>& FigureCases() {
  // The free drag keeps the height at 600 and scales by box / (610.2, 600,
  // 105); the host's figure at height h measures 1.017 h by 0.175 h on the
  // plane (610.2 by 105 at 600), measured on its parts joined.
  static const std::vector<FigureCase> cases = {
      {"free short: 305.1 x 52.5 x 300 is half the natural figure", kDragFree, kClickShort, false, {}, {kFigCentre},
       {{0, 0, 0}, {305.1, 0, 52.5}, {305.1, 300, 52.5}}, 600, {0.5, 0.5, 0.5}, {152.55, 150, 26.25}},
      {"free long: the edge along x gives the depth axis", kDragFree, kClickLong, false, {}, {kFigCentre},
       {{0, 0, 0}, {305.1, 0, 0}, {305.1, 0, 52.5}, {305.1, 300, 52.5}}, 600,
       {52.5 / 610.2, 0.5, 305.1 / 105}, {152.55, 150, 26.25}},
      {"centre: a distance of 150 stands a figure of 300", kDragCentre, kClickShort, false, {}, {kFigCentre},
       {{0, 0, 0}, {150, 0, 0}}, 300, {1, 1, 1}, {0, 150, 0}},
      {"preset at the centre anchor stands on the click", kDragCentre, kClickShort, true,
       {{kFigPresetHeight, 600}, {kFigAngle, 0}}, {kFigCentre}, {{10, 0, 20}}, 600, {1, 1, 1}, {10, 300, 20}},
      {"preset at the top-left anchor moves by half the measured footprint", kDragCentre, kClickShort, true,
       {{kFigPresetHeight, 600}, {kFigAngle, 0}}, {kFigTopLeft}, {{10, 0, 20}}, 600, {1, 1, 1},
       {10 + 305.1, 300, 20 - 52.5}},
  };
  return cases;
}

TEST_F(PlacementRoad, FigureDragsMakeTheFigureTheTableSays) {
  for (const FigureCase& c : FigureCases()) {
    SCOPED_TRACE(c.name);
    for (HNode* n : query_.objects()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kFigure, c.dragMode, c.clickMode, c.preset);
    for (const auto& [id, value] : c.reals) Cfg_SetFloat(settings(), id, value);
    for (int32_t anchor : kFigAnchors) Cfg_SetBool(settings(), anchor, false);
    for (int32_t anchor : c.anchorsOn) Cfg_SetBool(settings(), anchor, true);
    Cfg_SetInt(settings(), kFigSegments, 9);
    clicks(c.clicks);

    HNode* figure = only(kFigureType);
    ASSERT_NE(figure, nullptr);
    EXPECT_NEAR(query_.paramFloat(figure, kFigureHeight), c.height, kTol);
    EXPECT_EQ(query_.paramInt(figure, kFigureSegments), 9);
    const HMat m = query_.globalMatrix(figure);
    ExpectVec(AxisLengths(m), c.axisLengths, 1e-6);
    ExpectVec(m.off, c.centre, 1e-6);
    EXPECT_GT(Det(m), 0.0) << "not inside out";
    EXPECT_EQ(query_.name(figure), "Figure#");
    // The smoothing tag and the height tag with the x face unlocked.
    HNode* smoothing = query_.tag(figure, kSmoothingTag);
    ASSERT_NE(smoothing, nullptr);
    EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(smoothing), 1001, false));
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(smoothing), 1003, true));
    HNode* heightTag = query_.tag(figure, kHeightTag);
    ASSERT_NE(heightTag, nullptr);
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(heightTag), kFaceLockX, true));
    EXPECT_EQ(state().ClickState, ClickIdle) << "every creation resets";
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, FigureFlatStagePreviewHasNoHeightAndAStageCountsItsClicks) {
  select(kFigure, kDragFree, kClickShort);
  click({0, 0, 0});
  hover({305.1, 0, 52.5});
  // The footprint stage: a flat frame, no figure yet.
  EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
  EXPECT_NEAR(Len(ToHost(state().ShapeFrame.v2)), 0.0, kTol);
  EXPECT_NEAR(Len(ToHost(state().ShapeFrame.v1)), 0.5, kTol);
  EXPECT_TRUE(ofType(kFigureType).empty());
  click({305.1, 0, 52.5});
  EXPECT_EQ(state().ClickState, ClickFootprintTaken);
  EXPECT_TRUE(ofType(kFigureType).empty()) << "the third click creates, at its press";
  events_.redraw();
  // The cancel key ends the sequence; nothing is made.
  events_.key(61723);
  EXPECT_EQ(state().ClickState, ClickIdle);
  click({305.1, 300, 52.5});
  EXPECT_TRUE(ofType(kFigureType).empty());
}

TEST_F(PlacementRoad, FigurePresetMirrorHangsTheFigureBelowThePlane) {
  select(kFigure, kDragCentre, kClickShort, true);
  Cfg_SetFloat(settings(), kFigPresetHeight, 600);
  Cfg_SetBool(settings(), kFigMirror, true);
  hover({10, 0, 20});
  events_.redraw();
  click({10, 0, 20});
  HNode* figure = only(kFigureType);
  ASSERT_NE(figure, nullptr);
  const HMat m = query_.globalMatrix(figure);
  ExpectVec(m.off, {10, -300, 20});
  EXPECT_GT(Det(m), 0.0) << "turned over, not inside out";
  EXPECT_LT(m.v2.y, 0.0);
}

TEST_F(PlacementRoad, FigureAsParentKeepsTheActiveObjectInPlaceAndUndoRemovesIt) {
  HNode* box = addBox("Box", {-50, -50, -50}, {50, 50, 50}, {700, 40, -300});
  query_.select(box);
  const HMat before = query_.globalMatrix(box);
  select(kFigure, kDragCentre, kClickShort);
  Cfg_SetInt(settings(), kInsertMode, kInsertAsParent);
  const size_t depthBefore = query_.undoDepth();
  clicks({{0, 0, 0}, {100, 0, 0}});
  HNode* figure = only(kFigureType);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(query_.parent(box), figure);
  const HMat after = query_.globalMatrix(box);
  ExpectVec(after.off, before.off);
  ExpectVec(after.v1, before.v1);
  // The creation's undo steps (the new figure, the box moved under it)
  // take the scene back: no figure, the box at the top level.
  ASSERT_GT(query_.undoDepth(), depthBefore);
  while (query_.undoDepth() > depthBefore) ASSERT_TRUE(query_.undo());
  EXPECT_TRUE(ofType(kFigureType).empty());
  EXPECT_EQ(query_.parent(box), nullptr);
  ExpectVec(query_.globalMatrix(box).off, before.off);
}

TEST_F(PlacementRoad, FigureAngleStepStaysEnabledAndTheAutoWeldHidden) {
  select(kFigure, kDragCentre, kClickShort);
  panel_.build();
  EXPECT_TRUE(panel_.enabled(kAngleStep)) << "the figure's angle step does not depend on the drag mode";
  EXPECT_TRUE(panel_.hidden(2054));
  EXPECT_TRUE(panel_.hidden(kFigPresetGroup)) << "preset size off";
  Cfg_SetBool(settings(), kPresetSize, true);
  panel_.build();
  EXPECT_FALSE(panel_.hidden(kFigPresetGroup));
}

TEST_F(PlacementRoad, FigureModeButtonStaysEnabledWhileTheClickModeWaitsForTheSequence) {
  constexpr int32_t kModeButton = 2104, kClickModeButton = 2105;
  select(kFigure, kDragFree, kClickShort);
  ASSERT_TRUE(click({0, 0, 0}));
  ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
  panel_.build();
  // The mode button keeps the host's answer in the middle of a sequence;
  // the drag mode itself and the click mode wait for it to end.
  EXPECT_TRUE(panel_.enabled(kModeButton));
  EXPECT_FALSE(panel_.enabled(kDragMode));
  EXPECT_FALSE(panel_.enabled(kClickModeButton));
  EXPECT_FALSE(panel_.enabled(kClickMode));
  ASSERT_TRUE(panel_.press(kModeButton)) << panel_.lastRefusal();
  EXPECT_EQ(Cfg_GetInt(settings(), kDragMode, 0), kDragCentre);
  EXPECT_EQ(Cfg_GetInt(settings(), kClickMode, 0), kClickShort) << "centre drag keeps the short clicks";
  // The free drag's corner is no centre: the sequence restarts in the
  // centre drag, whose centre is the next click; a distance of 150 from it
  // stands a figure of 300.
  ASSERT_TRUE(click({150, 0, 0}));
  EXPECT_TRUE(ofType(kFigureType).empty());
  EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
  ASSERT_TRUE(click({300, 0, 0}));
  HNode* figure = only(kFigureType);
  ASSERT_NE(figure, nullptr);
  EXPECT_NEAR(query_.paramFloat(figure, kFigureHeight), 300, kTol);
  EXPECT_EQ(state().ClickState, ClickIdle);
}

// ===== Defaults file ========================================================

TEST(FigureDefaults, AFreshFileHoldsTheFactoryValues) {
  mvtest::TempPrefs prefs;
  WithTool(prefs, kFigure, [](host::Host&, HSettings* s) {
    EXPECT_EQ(Cfg_GetFloat(s, kFigPresetHeight, 0), 600.0);
    EXPECT_EQ(Cfg_GetInt(s, kFigSegments, 0), 14);
    EXPECT_TRUE(Cfg_GetBool(s, kFigCentre, false));
    EXPECT_EQ(Cfg_GetInt(s, kCombineMode, 0), 2098);
  });
  ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("figure.dat")));
  WithStored(prefs.file("figure.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(Cfg_GetFloat(keys, kFigPresetHeight, 0), 600.0);
    EXPECT_EQ(Cfg_GetInt(keys, kFigCentre, -1), 4) << "the anchor index of the centre";
    EXPECT_EQ(Cfg_GetInt(keys, kFigSegments, 0), 14);
    EXPECT_EQ(Cfg_GetInt(keys, kCombineMode, 0), 2098);
    EXPECT_FALSE(Cfg_HasKey(keys, kFigMirror)) << "the mirror is not stored";
  });
}

TEST(FigureDefaults, SavedValuesComeBackAndACorruptFileGivesTheFactoryValues) {
  ExpectSavedValuesComeBackAndACorruptFileGivesTheFactoryValues(
      {kFigure, "figure.dat", kFigPresetHeight, 450.0, 600.0});
}

TEST(FigureDefaults, AFigureFileWithoutAnchorIndexLeavesTheTogglesAsTheyAre) {
  mvtest::TempPrefs prefs;
  WithTool(prefs, kFigure, [](host::Host& h, HSettings* s) {
    // No toggle on: the saved file has no anchor key.
    for (int32_t anchor : kFigAnchors) Cfg_SetBool(s, anchor, false);
    host::Panel panel(h);
    ASSERT_TRUE(panel.press(2094)) << panel.lastRefusal();
  });
  WithStored(prefs.file("figure.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(Cfg_HasKey(keys, kFigCentre)) << "no toggle on: no anchor index";
  });
  WithTool(prefs, kFigure, [](host::Host&, HSettings* s) {
    // Index 0 (top left) is not switched on for a missing key.
    EXPECT_FALSE(Cfg_GetBool(s, kFigTopLeft, false));
  });
}

TEST(FigureCleanUp, PreviewsAndCreationsLeaveNothingBehindAtUnload) {
  ExpectPreviewsAndCreationsLeaveNothingBehind(kFigure);
}

// ===== The example session ==================================================

TEST(FigureExamples, TheSessionRunsAndMakesItsFigures) {
  ExpectSessionMakesItsObjects("figure.session", kFigureType, {{-247.45, 150, -23.75}, {200, 150, 0}, {-300, 200, 400}});
}

}  // namespace
