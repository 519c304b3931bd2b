// The solid tools' host drag loop: the stage its steps snap with in the long
// free sequence, and the last mouse event that the special solids read at
// every pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core.h"
#include "core/mvids.h"
#include "host/events.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;

class DragLoopStages : public mvtest::SolidToolRoad {
 protected:
  /// Base and first edge of the long free sequence, taken by plain clicks.
  void firstEdge(int32_t tool) {
    select(tool, DragModeFree, ClickModeLong);
    clearScene();
    // No host snapping: every point is the cursor on the plane its stage
    // chooses.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    click({0, 0, 0});
    click({200, 0, 0});
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
  }
};

// ===== The depth press of the long free sequence ================================

// The depth press is dragged from P to Q on the work plane. Its steps snap
// one stage lower (on the plane through the base, as the hover of that
// stage does), so the last step lands where a plain hover at Q lands, and
// the released depth is the one a plain click at the middle of P and Q
// takes.
TEST_F(DragLoopStages, TheDepthPressDragSnapsLikeAPlainClickOnThePlaneThroughTheBase) {
  const HVec3 p{60, 0, 80};
  const HVec3 q{140, 0, 120};
  const HVec3 middle{100, 0, 100};
  const struct {
    const char* name;
    int32_t tool;
  } cases[] = {{"cube", PluginId_Cube},
               {"cylinder", PluginId_Cylinder},
               {"sphere", PluginId_Sphere},
               {"capsule", PluginId_Capsule}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain clicks: the hover at Q, then a click at the middle.
    firstEdge(c.tool);
    hover(q);
    const Vector3 plainAtQ = state().SnappedPoint;
    ExpectVec(ToHost(plainAtQ), q);
    click(middle);
    ASSERT_EQ(state().ClickState, ClickDepthTaken);
    const Vector3 plainSize = state().ShapeSize;
    const Vector3 plainPosition = state().ShapePosition;
    events_.key(CancelKeyCode);

    // The same depth taken by a drag from P to Q. The height normal is the
    // one an earlier sequence on another plane left: a step snapped at the
    // height stage would land on the upright plane it gives.
    firstEdge(c.tool);
    mvtest::StateOf(mvtest::DragTool(host_, tool_)).FootprintNormal = {1, 0, 0};
    drag(p, q);
    ASSERT_EQ(state().ClickState, ClickDepthTaken);
    ExpectVec(ToHost(state().DragBoxEnd), ToHost(plainAtQ));
    ExpectVec(ToHost(state().ExtentPoint), middle);
    ExpectVec(ToHost(state().ShapeSize), ToHost(plainSize));
    ExpectVec(ToHost(state().ShapePosition), ToHost(plainPosition));
    events_.key(CancelKeyCode);
  }
}

// ===== The last input event ======================================================

TEST_F(DragLoopStages, TheToolsThatReadTheLastMouseEventDoSoAtEveryPass) {
  const struct {
    const char* name;
    int32_t tool;
    bool reads;
  } cases[] = {{"capsule", PluginId_Capsule, true},   {"oil tank", PluginId_OilTank, true},
               {"pyramid", PluginId_Pyramid, true},   {"platonic", PluginId_Platonic, true},
               {"single polygon", PluginId_SinglePolygon, true},
               {"figure", PluginId_Figure, true},     {"guide", PluginId_Guide, true},
               {"cube", PluginId_Cube, false},        {"cone", PluginId_Cone, false},
               {"sphere", PluginId_Sphere, false},    {"plane", PluginId_Plane, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.tool, DragModeFree, ClickModeShort);
    clearScene();
    host::state().options.trace = true;
    const size_t from = host_.callLog().size();
    drag({0, 0, 0}, {120, 0, 80});
    host::state().options.trace = false;
    const std::vector<std::string>& log = host_.callLog();
    const auto reads = std::count(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                                  std::string("Win_LastInputEvent"));
    ASSERT_FALSE(events_.drags().empty());
    // One read in each pass of the loop: every poll but the last, which ends it.
    const int passes = events_.drags().back().polls - 1;
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(reads, c.reads ? passes : 0);
    EXPECT_EQ(state().ClickState, ClickFirstPointTaken) << "the drag still takes the click";
    events_.key(CancelKeyCode);
  }
}

}  // namespace
