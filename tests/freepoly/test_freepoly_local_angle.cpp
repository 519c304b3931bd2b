// The free polygon tool's angle constraint with the "Local" reference, end
// to end: the next edge starts at the last corner placed and turns a whole
// multiple of the angle step away from the last edge placed, keeping the
// cursor's distance from that corner; in polygon plane and outline mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/freepoly_support.h"

namespace {

/// Points go through the view's pixels and back.
constexpr double kTol = 1e-4;
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr int32_t kCancelKey = 61723;

struct ModeCase {
  const char* name;
  int32_t mode;
  int32_t widthAlign;
};

constexpr ModeCase kModes[] = {
    {"polygon plane", PolygonModePlane, WidthAlignCenter},
    {"centred outline", PolygonModeOutline, WidthAlignCenter},
    {"outline on the right", PolygonModeOutline, WidthAlignRight},
    {"outline on the left", PolygonModeOutline, WidthAlignLeft},
};

double Distance(const HVec3& a, const HVec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

class FreePolyLocalAngle : public mvtest::FreePolyScene {
 protected:
  /// The corner the last click placed, as the object holds it: the last
  /// point of a polygon plane; in an outline the clicked point of the last
  /// pair (its first point one-sided, its middle centred).
  HVec3 lastCorner(const ModeCase& c) {
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), 1u);
    if (all.size() != 1) return {};
    const std::vector<HVec3> p = world(all[0]);
    const size_t n = p.size();
    if (c.mode == PolygonModePlane) return n > 0 ? p[n - 1] : HVec3{};
    if (n < 2) return {};
    if (c.widthAlign != WidthAlignCenter) return p[n - 2];
    return {(p[n - 2].x + p[n - 1].x) / 2, (p[n - 2].y + p[n - 1].y) / 2, (p[n - 2].z + p[n - 1].z) / 2};
  }
};

TEST_F(FreePolyLocalAngle, TheNextEdgeTurnsFromTheLastEdgePlacedAndStartsAtTheLastCorner) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    select(c.mode, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, c.widthAlign);
    Cfg_SetFloat(settings(), StripWidth, 20.0);
    Cfg_SetBool(settings(), AngleEnable, true);
    Cfg_SetFloat(settings(), AngleValue, kQuarterTurn);
    Cfg_SetInt(settings(), AngleReference, AngleReferenceLocal);

    // The first turn is a right angle already: the corners land as clicked.
    for (const HVec3& corner : {HVec3{0, 0, 0}, HVec3{100, 0, 0}, HVec3{100, 0, 100}}) click(corner);
    mvtest::ExpectNear(lastCorner(c), {100, 0, 100}, kTol);

    // The last edge runs along +z; the cursor lies 56.3 degrees off it, so
    // the edge turns a quarter toward -x and keeps the cursor's distance
    // (72.11) from the last corner.
    const double reach = std::hypot(60.0, 40.0);
    hover({40, 0, 140});
    mvtest::ExpectNear(state().PendingPoint, {100 - reach, 0, 100}, kTol);
    EXPECT_NEAR(100 - reach, 27.89, 0.005);
    click({40, 0, 140});
    const HVec3 placed{100 - reach, 0, 100};
    mvtest::ExpectNear(lastCorner(c), placed, kTol);

    // The new corner's edge (along -x) is now the reference: a cursor 92.3
    // degrees off it turns the next edge a quarter toward -z.
    const HVec3 cursor{40, 0, -200};
    hover(cursor);
    mvtest::ExpectNear(state().PendingPoint, {placed.x, 0, placed.z - Distance(cursor, placed)}, kTol);

    events_.key(kCancelKey);  // the next case starts afresh
    EXPECT_TRUE(polygons().empty());
    host_.deselectTool();
  }
}

TEST_F(FreePolyLocalAngle, WithoutAPlacedEdgeThePointFollowsTheCursor) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    select(c.mode, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, c.widthAlign);
    Cfg_SetBool(settings(), AngleEnable, true);
    Cfg_SetFloat(settings(), AngleValue, kQuarterTurn);
    Cfg_SetInt(settings(), AngleReference, AngleReferenceLocal);
    click({0, 0, 0});
    hover({70, 0, 30});
    mvtest::ExpectNear(state().PendingPoint, {70, 0, 30}, kTol);
    events_.key(kCancelKey);
    host_.deselectTool();
  }
}

}  // namespace
