// The oil tank tool end to end: its height stage and its picked height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "files/serfile.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"
#include "support/four_solid_road.h"

namespace {

using namespace specialsolidroad;

// ===== What the tables cannot show ==========================================

TEST_F(SpecialRoad, OilTankHeightStageKeepsTheRadiusAndShowsTheDraggedHeight) {
  select(kOilTank, kDragCentre, kClickShort);
  clearScene();
  click({10, 0, 20});
  hover({70, 0, 20});
  // The radius stage: a flat disc without cap.
  ExpectVec(ToHost(state().ShapeSize), {60, 0, 0});
  click({70, 0, 20});
  // The cursor moves away in the plane: the radius stays the one clicked.
  hover({70, 30, 20});
  ExpectVec(ToHost(state().ShapeSize), {60, 50, 25});
  events_.redraw();
  EXPECT_EQ(liveSize(kLiveX), 120.0);
  EXPECT_EQ(liveSize(kLiveY), 30.0) << "the shown height is the dragged one";
  EXPECT_EQ(liveSize(kLiveZ), 120.0);
}

TEST_F(SpecialRoad, OilTankPickedHeightTurnsByThePresetAngle) {
  select(kOilTank, kDragCentre, kClickShort, true);
  apply({Real(kOilPresetR, 50), Real(kOilPresetCap, 20), Real(kOilAngle, std::numbers::pi / 2),
         Bool(kOilAnchor, false), Bool(3159, true), Bool(kOilPick, true)});
  clearScene();
  click({100, 0, 0});
  click({100, 120, 0});
  HNode* n = only(kOilTankType);
  ASSERT_NE(n, nullptr);
  mvtest::ExpectParams(n, {P(kOilRadius, 50), P(kOilHeight, 120), P(kOilCap, 20)});
  const HMat m = Obj_GetGlobalMatrix(n);
  // The frame turned a quarter about the plane normal: x runs along z.
  ExpectVec(m.v1, {0, 0, 1});
  ExpectVec(m.v2, {0, 1, 0});
  // The anchor offset (50, -50) turned the same way about the base.
  ExpectVec(m.off, {150, 60, 50});
}

}  // namespace
