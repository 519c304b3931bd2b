// The platonic tool end to end: its centre drag, its kind and its preset
// preview.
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

TEST_F(SpecialRoad, PlatonicCentreDragHasNoHeightStageAndNoDialog) {
  select(kPlatonic, kDragCentre, kClickShort);
  clearScene();
  click({10, 0, 20});
  events_.qualifiers(kQualifierHeightDialog);
  hover({60, 0, 20});
  EXPECT_FALSE(dialogs_.shown(kPlatonic).has_value());
  events_.qualifiers(0);
  hover({60, 0, 20});
  events_.redraw();
  EXPECT_EQ(liveSize(kLiveX), 100.0);
  EXPECT_EQ(liveSize(kLiveY), 100.0);
  EXPECT_EQ(liveSize(kLiveZ), 100.0);
  click({60, 0, 20});
  EXPECT_EQ(ofType(kPlatonicType).size(), 1u);
}

TEST_F(SpecialRoad, PlatonicKindOutsideItsSetLeavesTheHostKind) {
  select(kPlatonic, kDragCentre, kClickShort, true);
  Cfg_SetInt(settings(), kPlaKindSetting, 4000);
  clearScene();
  click({0, 0, 0});
  HNode* n = only(kPlatonicType);
  ASSERT_NE(n, nullptr);
  HNode* fresh = Obj_New(kPlatonicType);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Cfg_GetInt(Node_GetSettings(n), kPlaKind, -1), Cfg_GetInt(Node_GetSettings(fresh), kPlaKind, -2));
  Node_FreeAndClear(&fresh);
}

TEST_F(SpecialRoad, PlatonicPresetPreviewHasThePresetRadiusAndKind) {
  select(kPlatonic, kDragCentre, kClickShort, true);
  apply({Real(kPlaPresetR, 50), Int(kPlaKindSetting, 3185), Bool(kPlaMirror, false)});
  clearScene();
  hover({100, 0, 0});
  events_.redraw();
  const auto previews = host::views::entries(view_, "polygonObject");
  ASSERT_FALSE(previews.empty());
  ExpectVec(previews.back().matrix.off, {100, 50, 0});
  // Kind 3185 is the host's hexahedron: a cube whose corners lie on the
  // sphere of radius 50, the same as the placed solid.
  click({100, 0, 0});
  HNode* n = only(kPlatonicType);
  ASSERT_NE(n, nullptr);
  mvtest::ExpectParams(n, {P(kPlaRadius, 50), PInt(kPlaKind, 1)});
  const double edge = 2 * 50 / std::sqrt(3.0);
  const HVec3 lo = previews.back().boundsMin, hi = previews.back().boundsMax;
  ExpectVec({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}, {edge, edge, edge});
}

TEST_F(SpecialRoad, PlatonicCentreDragSnapsTheRadiusDirectionAndKeepsItsLength) {
  // Qualifier 2 with a 10 degree step, the cursor 14 degrees off the plane's
  // x axis and 100 from the centre: the platonic's radius turns to 10
  // degrees at the same length; the capsule's centre drag is not snapped.
  const double step = 10 * std::numbers::pi / 180;
  const double at = 14 * std::numbers::pi / 180;
  const HVec3 base{10, 0, 20};
  const HVec3 cursor{base.x + 100 * std::cos(at), 0, base.z + 100 * std::sin(at)};
  const HVec3 snapped{base.x + 100 * std::cos(step), 0, base.z + 100 * std::sin(step)};
  const struct {
    int32_t tool;
    HVec3 extent;
  } rows[] = {{kPlatonic, snapped}, {kCapsule, cursor}};
  for (const auto& row : rows) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort);
    apply({Real(kAngleStep, step)});
    clearScene();
    click(base);
    events_.qualifiers(2);
    hover(cursor);
    events_.qualifiers(0);
    ExpectVec(ToHost(state().ExtentPoint), row.extent, 1e-6);
    EXPECT_NEAR(state().DraggedSize.x, 200, 1e-6) << "the radius keeps its length";
    host_.deselectTool();
  }
}

}  // namespace
