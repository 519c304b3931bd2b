// The free polygon tool's arc preview when the host cannot allocate the
// arc's point list: for each arc kind, the draw that regenerates the list
// fails, shows none of the arc, and leaves no points behind for the click
// that would build it.
//
// The tool is drawn here by calling its draw slot directly, since the host's
// own draw pass does not report what the tool answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;

/// What the tool's draw slot answers after a complete draw.
constexpr int32_t kDrawn = 3;
/// The draw flags of an ordinary redraw of a visible view.
constexpr int32_t kVisible = 2;
/// The host colour the arc's polyline is drawn with.
constexpr int32_t kArcLineColour = 47;

struct ArcKindRow {
  const char* name;
  int32_t button;
  int32_t arcType;
  HVec3 secondClick;  ///< the centre, the end or a point on the arc
  HVec3 cursor;       ///< where the arc is previewed and then clicked
};

class FreePolyArcAllocation : public mvtest::FreePolyScene {
 protected:
  /// One draw of the active view by the tool, as the host's redraw makes it.
  int32_t drawTool() {
    host::views::beginRedraw(view_);
    HDrawCtx* ctx = host::views::newDrawContext(doc_, ToHost(Matrix4x3::Identity()));
    DescriptionToolData* tool = host_.tool(PluginId_FreePolygon);
    const int32_t answer = tool->OnToolDraw(doc_, settings(), view_, ctx, nullptr, kVisible);
    host::views::freeDrawContext(ctx);
    return answer;
  }

  /// The tracked allocations the host has failed on purpose so far.
  size_t injectedAllocationFailures() const {
    size_t n = 0;
    for (const std::string& line : host_.callLog())
      if (line.rfind("injected failure: Mem_AllocTracked", 0) == 0) ++n;
    return n;
  }

  void checkRow(const ArcKindRow& r);

  host::Panel panel_{host_};
};

bool SameEntry(const host::views::DrawEntry& a, const host::views::DrawEntry& b) {
  return a.op == b.op && a.args == b.args && a.pen.x == b.pen.x && a.pen.y == b.pen.y && a.pen.z == b.pen.z;
}

/// One arc kind: the failed draw and the clicks after it. The caller
/// clears the scene, so that a failed assertion ends only this row.
void FreePolyArcAllocation::checkRow(const ArcKindRow& r) {
  const HVec3 arcLine = Sys_HostColor(kArcLineColour);
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ArcSubdivision, 12);
  click({0, 0, 0});
  ASSERT_TRUE(panel_.press(r.button)) << panel_.lastRefusal();
  ASSERT_EQ(state().ArcType, r.arcType);
  click(r.secondClick);
  ASSERT_EQ(state().ArcClickIndex, 1);
  hover(r.cursor);
  const std::vector<HNode*> shapes = polygons();
  ASSERT_EQ(shapes.size(), 1u);
  HNode* o = shapes[0];
  const Points before = q_.points(o);

  // The same draw with the allocation intact: the arc is held and drawn.
  ASSERT_EQ(drawTool(), kDrawn);
  ASSERT_EQ(state().ArcPoints.count, 13);
  const std::vector<host::views::DrawEntry> whole = host::views::drawList(view_);
  size_t arcStart = 0;
  while (arcStart < whole.size() && !(whole[arcStart].op == "line" && whole[arcStart].pen.x == arcLine.x &&
                                      whole[arcStart].pen.y == arcLine.y && whole[arcStart].pen.z == arcLine.z))
    ++arcStart;
  ASSERT_LT(arcStart, whole.size()) << "the arc's polyline is drawn";

  const size_t failuresBefore = injectedAllocationFailures();
  host_.failCallFromNow("Mem_AllocTracked");
  EXPECT_EQ(drawTool(), 0) << "the draw fails with the arc";
  EXPECT_EQ(injectedAllocationFailures(), failuresBefore + 1) << "the draw asked for the arc's list";
  EXPECT_EQ(state().ArcPoints.count, 0);
  EXPECT_EQ(state().ArcPoints.points, nullptr) << "the list from the draw before is gone too";
  // The draw stops where the arc would begin: what came before is drawn
  // as it was, and nothing of the arc, nor anything after it.
  const std::vector<host::views::DrawEntry> failed = host::views::drawList(view_);
  EXPECT_EQ(failed.size(), arcStart);
  for (size_t i = 0; i < std::min(failed.size(), arcStart); ++i)
    EXPECT_TRUE(SameEntry(failed[i], whole[i])) << "entry " << i << " (" << failed[i].op << ")";

  // A press at the cursor before anything is drawn again takes its pixel
  // as a hover would (a draw followed the hover), and so builds the arc's
  // list again: while that list cannot be held either, it finds no arc,
  // the object keeps its one point and the arc stays pending.
  const HVec3 s = host::views::worldToScreen(view_, r.cursor);
  host_.failCallFromNow("Mem_AllocTracked");
  events_.press(s.x, s.y);
  EXPECT_EQ(injectedAllocationFailures(), failuresBefore + 2) << "the press asked for the arc's list";
  const Points kept = q_.points(o);
  ASSERT_EQ(kept.size(), before.size());
  for (size_t i = 0; i < kept.size(); ++i) mvtest::ExpectNear(kept[i], before[i], 0.0);
  EXPECT_EQ(state().ArcType, r.arcType);
  EXPECT_EQ(state().ArcClickIndex, 1);

  // Once the list can be held again, the arc is previewed and built.
  click(r.cursor);
  EXPECT_EQ(state().ArcType, 0);
  EXPECT_EQ(q_.points(o).size(), 13u) << "the start and the arc's twelve further points";
}

TEST_F(FreePolyArcAllocation, AnArcWhosePointsCannotBeHeldIsNeitherShownNorBuilt) {
  const ArcKindRow rows[] = {
      {"around a clicked centre", ArcButtonClockwiseEnd, 1, {100, 0, 0}, {150, 0, 80}},
      {"to a clicked end, the centre at the cursor", ArcButtonClockwiseCenter, 2, {200, 0, 0}, {100, 0, -100}},
      {"to a clicked end, through the cursor", ArcButton3PointEnd, 3, {200, 0, 0}, {100, 0, 100}},
      {"through a clicked point, to the cursor", ArcButton3PointMid, 4, {100, 0, 100}, {200, 0, 0}},
  };
  for (const ArcKindRow& r : rows) {
    SCOPED_TRACE(r.name);
    checkRow(r);
    host_.deselectTool();
    for (HNode* o : polygons()) {
      Node_Remove(o);
      Node_FreeAndClear(&o);
    }
  }
}

}  // namespace
