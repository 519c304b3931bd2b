// The pyramid tool end to end: its preview writes the live size fields.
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

TEST_F(SpecialRoad, PyramidPreviewPutsItsSizeIntoTheLiveFields) {
  // The base click of the picked height sets the preset footprint; only the
  // pyramid's preview copies it into the shown size, so the next draw
  // shows it in 2045-2047 before any hover measured a height.
  const struct {
    int32_t tool;
    std::vector<Setting> settings;
    HVec3 shown;
  } rows[] = {
      {kPyramid, {Real(kPyrX, 120), Real(kPyrZ, 80), Bool(kPyrPick, true)}, {120, 0, 80}},
      {kCapsule, {Real(kCapPresetR, 50), Bool(kCapPick, true)}, {0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort, true);
    apply(row.settings);
    clearScene();
    click({100, 0, 0});
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
    events_.redraw();
    events_.redraw();
    EXPECT_EQ(liveSize(kLiveX), row.shown.x);
    EXPECT_EQ(liveSize(kLiveY), row.shown.y);
    EXPECT_EQ(liveSize(kLiveZ), row.shown.z);
    host_.deselectTool();
  }
}

}  // namespace
