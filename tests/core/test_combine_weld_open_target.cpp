// The auto weld against an open target: a plane drawn with the combine
// qualifier so that its corners lie inside the border edges of a single
// quad at points that are not the edges' middles. Each such edge must be
// split exactly under the plane's corner (the split ratio runs from the
// edge's first point), and the corner welded onto the split point, so that
// the seam between the quad and the plane closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/modelling.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"

namespace {

/// The quad's place: a plain shift, so local and world differ.
const HMat kQuadWorld{{100, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

HVec3 ToWorld(const HVec3& p) { return {p.x + kQuadWorld.off.x, p.y + kQuadWorld.off.y, p.z + kQuadWorld.off.z}; }

bool Same(const HVec3& a, const HVec3& b) {
  constexpr double kTol = 1e-9;
  return std::abs(a.x - b.x) < kTol && std::abs(a.y - b.y) < kTol && std::abs(a.z - b.z) < kTol;
}

std::vector<int32_t> Corners(const HPolygon& p) {
  std::vector<int32_t> c{p.a, p.b, p.c};
  if (p.d != p.c) c.push_back(p.d);
  return c;
}

class WeldOpenTarget : public mvtest::LoadedModule {
 protected:
  /// A single 400 x 400 quad on the XZ plane spanning world x 0..400 and
  /// z 0..400: every edge is a border edge.
  void AddQuad() {
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Sheet";
    t->points = {{-100, 0, 0}, {300, 0, 0}, {300, 0, 400}, {-100, 0, 400}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    host::setGlobalMatrix(t, kQuadWorld);
    host::SceneQuery(host_).select(host::handleOf<HNode>(t));
  }

  void Click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(host_.activeView(), world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }

  /// A plane (an open quad of its own) from corner `a` to corner `b`,
  /// joined into the quad with the auto weld.
  void DrawWeldedPlane(HVec3 a, HVec3 b) {
    ASSERT_TRUE(host_.selectTool(PluginId_Plane));
    HSettings* s = host_.toolSettings(PluginId_Plane);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    Cfg_SetInt(s, ToolCombineMode, CombineModeConnect);
    Cfg_SetBool(s, ToolAutoWeld, true);
    // The clicks snap to the grid and the quad's corners, never to an
    // edge's middle: the points are exact, and off the middles.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Midpoint);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_GridPoint);
    Click(a);
    events_.qualifiers(QualifierCombine);
    Click(b);
    events_.qualifiers(0);
  }

  host::Events events_{host_};
};

TEST_F(WeldOpenTarget, AnOffCentreCornerOnABorderEdgeSplitsItThereAndTheSeamCloses) {
  AddQuad();
  // Corners of the plane: (400, 0, 0) is the quad's own corner;
  // (400, 0, 100) lies on the border edge x = 400 a quarter of the way from
  // z = 0; (300, 0, 0) lies on the border edge z = 0 three quarters of the
  // way from x = 0; (300, 0, 100) lies inside the quad and meets nothing.
  DrawWeldedPlane({300, 0, 0}, {400, 0, 100});

  host::SceneQuery q(host_);
  const auto top = q.topLevel();
  ASSERT_EQ(top.size(), 1u) << "one joined object";
  const std::vector<HVec3> pts = q.points(top[0]);
  const std::vector<HPolygon> polys = q.polygons(top[0]);
  const auto pointsAt = [&](HVec3 world) {
    std::vector<int32_t> found;
    for (size_t i = 0; i < pts.size(); ++i)
      if (Same(ToWorld(pts[i]), world)) found.push_back(static_cast<int32_t>(i));
    return found;
  };
  /// Whether a polygon has both points.
  const auto joined = [&](int32_t a, int32_t b) {
    for (const HPolygon& p : polys) {
      const std::vector<int32_t> corners = Corners(p);
      if (std::find(corners.begin(), corners.end(), a) != corners.end() &&
          std::find(corners.begin(), corners.end(), b) != corners.end())
        return true;
    }
    return false;
  };
  // The plane's inner corner marks the plane's polygon.
  const std::vector<int32_t> planeInner = pointsAt({300, 0, 100});
  ASSERT_EQ(planeInner.size(), 1u) << "the inner corner stays the plane's own";

  struct SplitCase {
    const char* name;
    HVec3 split;
    HVec3 mirrored;  ///< where a ratio taken from the edge's other end would put it
    HVec3 end1, end2;
  };
  const SplitCase cases[] = {
      {"edge x = 400", {400, 0, 100}, {400, 0, 300}, {400, 0, 0}, {400, 0, 400}},
      {"edge z = 0", {300, 0, 0}, {100, 0, 0}, {0, 0, 0}, {400, 0, 0}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(pointsAt(c.mirrored).empty()) << "no split point at the mirrored place";
    const std::vector<int32_t> at = pointsAt(c.split);
    ASSERT_EQ(at.size(), 1u) << "the split point and the plane's corner are one point";
    // The quad's polygon runs from each end of the edge to the split point.
    for (const HVec3& end : {c.end1, c.end2}) {
      const std::vector<int32_t> e = pointsAt(end);
      ASSERT_EQ(e.size(), 1u);
      EXPECT_TRUE(joined(at[0], e[0])) << "the edge is split at the point";
    }
    EXPECT_TRUE(joined(at[0], planeInner[0])) << "the plane shares it: the seam is closed";
  }
  EXPECT_EQ(pointsAt({400, 0, 0}).size(), 1u) << "the shared corner welded";
  // Four quad corners, two split points, four plane corners, three welded.
  EXPECT_EQ(pts.size(), 4u + 2u + 4u - 3u);
}

TEST_F(WeldOpenTarget, EveryPlaneCornerOnTheQuadsCornerIsWeldedOntoIt) {
  // The plane's points run from its corner with the smallest x and z; the
  // welds must take every one of them, the first included.
  struct Row {
    const char* name;
    HVec3 a, b;                    ///< the plane's clicked corners
    std::vector<HVec3> onCorners;  ///< plane corners on a quad corner
    size_t points;                 ///< points of the joined object
  };
  const Row rows[] = {
      // (0, 100) on the border x = 0 and (100, 0) on z = 0 are split in.
      {"the first plane point on the quad's corner", {0, 0, 0}, {100, 0, 100}, {{0, 0, 0}}, 4u + 2u + 4u - 3u},
      {"the last plane point on the quad's corner", {300, 0, 300}, {400, 0, 400}, {{400, 0, 400}}, 4u + 2u + 4u - 3u},
      {"the plane inside the quad", {100, 0, 100}, {200, 0, 200}, {}, 4u + 4u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host::resetSessionDocument();
    doc_ = host_.document();
    AddQuad();
    DrawWeldedPlane(row.a, row.b);
    host::SceneQuery q(host_);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u) << "one joined object";
    const std::vector<HVec3> pts = q.points(top[0]);
    EXPECT_EQ(pts.size(), row.points);
    for (const HVec3& corner : row.onCorners) {
      const auto at = std::count_if(pts.begin(), pts.end(), [&](const HVec3& p) { return Same(ToWorld(p), corner); });
      EXPECT_EQ(at, 1) << "the quad's corner and the plane's are one point";
    }
  }
}

}  // namespace
