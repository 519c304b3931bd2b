// The capsule tool end to end: its free footprint preview.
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

// In a free drag the capsule preview keeps its fixed shape and scales its frame by the dragged box
// over the divisors (100, 200, 100). After the click at the origin and the hover at (80, 0, 60),
// the x axis is 80 / 100 = 0.8 long and the z axis is 60 / 100 = 0.6.
TEST_F(SpecialRoad, CapsuleFreeFootprintPreviewIsFlatWithTheFixedCapsule) {
  select(kCapsule, kDragFree, kClickShort);
  clearScene();
  click({0, 0, 0});
  hover({80, 0, 60});
  const ToolInteractionState& s = state();
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v1)), 0.8, 1e-9);
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v2)), 0.0, 1e-12) << "flat until the height stage";
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v3)), 0.6, 1e-9);
  // ShapeSize holds the fixed capsule's radius and height rather than the dragged box, and its
  // third component is 0.
  ExpectVec(ToHost(s.ShapeSize), {50, 200, 0});
  // DraggedSize is the raw box from the clicked base to the hover, unscaled by the divisors.
  ExpectVec(ToHost(s.DraggedSize), {80, 0, 60});
}

}  // namespace
