// The free polygon tool's outline strip along arcs and its closing preview,
// end to end: the tool driven through hovers, presses and panel buttons on
// the default work plane (XZ), then the strip in the document and the
// tool's preview compared with the strip worked out here from the path.
//
// The strip's layout: points in pairs, one pair per path point, each quad
// joining the previous pair to the next. A one-sided strip's pair is the
// path point, then its offset corner; a centred strip's pair is the corner
// on the left of travel, then the one on the right. Where the path turns,
// the corner lies where the two pieces' offset edges meet (the mitre); at
// an open end it lies square to the end piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;

/// The arcs carry the single-precision pi of the angle routines.
constexpr double kTol = 1e-4;

HVec3 Add(HVec3 a, HVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
HVec3 Scale(HVec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

/// The unit normal on the left of travel from `from` to `to` in XZ.
HVec3 LeftNormal(HVec3 from, HVec3 to) {
  const double dx = to.x - from.x;
  const double dz = to.z - from.z;
  const double len = std::hypot(dx, dz);
  return {-dz / len, 0, dx / len};
}

/// Where the edges `offset` to the left of the pieces a -> p and p -> b meet.
HVec3 MitreAt(HVec3 a, HVec3 p, HVec3 b, double offset) {
  const HVec3 n1 = LeftNormal(a, p);
  const HVec3 n2 = LeftNormal(p, b);
  return Add(p, Scale(Add(n1, n2), offset / (1 + n1.x * n2.x + n1.z * n2.z)));
}

/// The corner `offset` to the left of path point k: square at the ends,
/// mitred between.
HVec3 CornerAt(const Points& path, size_t k, double offset) {
  if (k == 0) return Add(path[0], Scale(LeftNormal(path[0], path[1]), offset));
  if (k + 1 == path.size()) return Add(path[k], Scale(LeftNormal(path[k - 1], path[k]), offset));
  return MitreAt(path[k - 1], path[k], path[k + 1], offset);
}

/// One way of laying the strip beside its path.
struct Side {
  const char* name;
  int32_t align;
  double width;
  double first, second;  ///< offsets to the left of each pair's two points
};
const Side kSides[] = {
    {"centred", WidthAlignCenter, 40, 20, -20},
    {"right", WidthAlignRight, 40, 0, -40},
    {"left", WidthAlignLeft, 40, 0, 40},
};

/// The strip's points along an open path.
Points Strip(const Points& path, const Side& side) {
  Points out;
  for (size_t k = 0; k < path.size(); ++k) {
    out.push_back(CornerAt(path, k, side.first));
    out.push_back(CornerAt(path, k, side.second));
  }
  return out;
}

/// A strip closed around `loop`: at each of its corners, exactly one point
/// at each of the side's two mitres, the turn taken from the corner before
/// (the last one's for the first) to the corner after.
void ExpectClosedRing(const Points& got, const Points& loop, const Side& side) {
  for (size_t k = 0; k < loop.size(); ++k) {
    const HVec3& a = loop[(k + loop.size() - 1) % loop.size()];
    const HVec3& b = loop[(k + 1) % loop.size()];
    for (double offset : {side.first, side.second}) {
      const HVec3 want = MitreAt(a, loop[k], b, offset);
      int at = 0;
      for (const HVec3& p : got) at += std::abs(p.x - want.x) < kTol && std::abs(p.z - want.z) < kTol;
      EXPECT_EQ(at, 1) << "one ring corner at " << want.x << ", " << want.z;
    }
  }
}

/// The half circle around (100, 0, 0) from (0, 0, 0) through (100, 0, 100)
/// to (200, 0, 0), in four pieces.
Points HalfCircle() {
  Points out;
  for (int k = 0; k <= 4; ++k) {
    const double a = std::numbers::pi - k * std::numbers::pi / 4;
    out.push_back({100 + 100 * std::cos(a), 0, 100 * std::sin(a)});
  }
  return out;
}

class FreePolyOutlineArcs : public mvtest::FreePolyScene {
 protected:
  void selectOutline(const Side& side) {
    select(PolygonModeOutline, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, side.align);
    Cfg_SetFloat(settings(), StripWidth, side.width);
    Cfg_SetInt(settings(), ArcSubdivision, 4);
  }
  /// The half circle from the last placed point (0, 0, 0): its end, then
  /// a point on it.
  void drawHalfCircle() {
    ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
    click({200, 0, 0});
    hover({100, 0, 100});
    ASSERT_EQ(state().ArcPoints.count, 5);
    click({100, 0, 100});
    EXPECT_EQ(state().ArcType, 0) << "the arc is built";
  }
  HNode* shape() {
    const std::vector<HNode*> all = polygons();
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : nullptr;
  }
  /// The object's points are the strip along `path`, joined pair to pair.
  void expectStrip(HNode* o, const Points& path, const Side& side) { expectPairs(o, Strip(path, side)); }
  /// The object's points are `want`, joined pair to pair.
  void expectPairs(HNode* o, const Points& want) {
    const Points got = world(o);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      mvtest::ExpectNear(got[i], want[i], kTol);
    }
    const std::vector<HPolygon> quads = q_.polygons(o);
    ASSERT_EQ(quads.size(), want.size() / 2 - 1);
    for (int32_t k = 0; k < static_cast<int32_t>(quads.size()); ++k) {
      const HPolygon& p = quads[static_cast<size_t>(k)];
      EXPECT_EQ((std::vector<int32_t>{p.a, p.b, p.c, p.d}),
                (std::vector<int32_t>{2 * k, 2 * k + 2, 2 * k + 3, 2 * k + 1}))
          << "quad " << k;
    }
  }

  host::Panel panel_{host_};
};

TEST_F(FreePolyOutlineArcs, AnArcAsTheFirstSegmentStartsSquareAndTheStripGoesOnFromItsEnd) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.name);
    selectOutline(side);
    click({0, 0, 0});
    drawHalfCircle();
    HNode* o = shape();
    ASSERT_NE(o, nullptr);
    Points path = HalfCircle();
    expectStrip(o, path, side);
    EXPECT_EQ(state().PointCount, 10);

    // A straight piece on from the arc's end mitres the end onto the turn.
    click({200, 0, -200});
    path.push_back({200, 0, -200});
    expectStrip(o, path, side);
    host_.key(CancelKeyCode);
    EXPECT_TRUE(polygons().empty());
  }
}

TEST_F(FreePolyOutlineArcs, AStripAlongAnArcAfterAStraightPieceMitresEveryTurn) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.name);
    selectOutline(side);
    click({0, 0, -200});
    click({0, 0, 0});
    HNode* o = shape();
    ASSERT_NE(o, nullptr);
    Points path = {{0, 0, -200}, {0, 0, 0}};
    expectStrip(o, path, side);

    drawHalfCircle();
    const Points arc = HalfCircle();
    path.insert(path.end(), arc.begin() + 1, arc.end());
    expectStrip(o, path, side);

    click({200, 0, -200});
    path.push_back({200, 0, -200});
    expectStrip(o, path, side);
    host_.key(CancelKeyCode);
    EXPECT_TRUE(polygons().empty());
  }
}

/// A drawn line from a to b, in either direction.
bool Drawn(const std::vector<host::views::DrawEntry>& lines, HVec3 a, HVec3 b) {
  const auto same = [](const double* p, HVec3 v) {
    return std::abs(p[0] - v.x) < kTol && std::abs(p[1] - v.y) < kTol && std::abs(p[2] - v.z) < kTol;
  };
  for (const host::views::DrawEntry& e : lines) {
    if (e.args.size() < 6 || e.pen.x != 1 || e.pen.y != 0 || e.pen.z != 0) continue;
    if ((same(&e.args[0], a) && same(&e.args[3], b)) || (same(&e.args[0], b) && same(&e.args[3], a))) return true;
  }
  return false;
}

TEST_F(FreePolyOutlineArcs, HoveringTheStartPreviewsTheClosingPieceAndTheDoubleClickClosesTheRing) {
  const Points square = {{0, 0, 0}, {400, 0, 0}, {400, 0, 400}, {0, 0, 400}};
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.name);
    selectOutline(side);
    for (const HVec3& p : square) click(p);
    HNode* o = shape();
    ASSERT_NE(o, nullptr);

    hover(square[0]);
    EXPECT_EQ(state().OutlineClosing, 1);
    mvtest::ExpectNear(state().PendingPoint, square[0], kTol);
    mvtest::ExpectNear(state().CursorPoint, square[0], kTol);
    // The last piece runs onto the start: its near end mitred onto the
    // last turn, its far end onto the turn into the first piece.
    const HVec3 corners[4] = {
        MitreAt(square[2], square[3], square[0], side.first), MitreAt(square[2], square[3], square[0], side.second),
        MitreAt(square[3], square[0], square[1], side.first), MitreAt(square[3], square[0], square[1], side.second)};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("corner " + std::to_string(i));
      mvtest::ExpectNear(state().StripCorners[static_cast<size_t>(i)], corners[i], kTol);
    }
    // The object's last pair already sits on the last turn.
    Points placed = Strip({square[0], square[1], square[2], square[3], square[0]}, side);
    placed.resize(8);
    expectPairs(o, placed);
    // ... and the view shows the closing piece.
    events_.redraw();
    const std::vector<host::views::DrawEntry> handles = host::views::entries(view_, "handle");
    for (const HVec3& c : corners) {
      bool found = false;
      for (const host::views::DrawEntry& e : handles)
        found = found || (e.pen.y == 1 && e.pen.x == 0 && std::abs(e.args[0] - c.x) < kTol &&
                          std::abs(e.args[2] - c.z) < kTol);
      EXPECT_TRUE(found) << "a green handle at " << c.x << ", " << c.z;
    }
    const std::vector<host::views::DrawEntry> lines = host::views::entries(view_, "line");
    EXPECT_TRUE(Drawn(lines, corners[0], corners[1]));
    EXPECT_TRUE(Drawn(lines, corners[1], corners[3]));
    EXPECT_TRUE(Drawn(lines, corners[0], corners[2]));
    EXPECT_TRUE(Drawn(lines, corners[2], corners[3]));

    // Closing: a click on the start, then the double click there.
    click(square[0]);
    const HVec3 s = host::views::worldToScreen(view_, square[0]);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y, {}, true);
    EXPECT_EQ(state().DrawStage, DrawIdle);
    const Points got = world(o);
    ASSERT_EQ(got.size(), 8u) << "the ends welded onto the start";
    std::vector<int> uses(got.size(), 0);
    for (const HPolygon& p : q_.polygons(o))
      for (int32_t i : {p.a, p.b, p.c, p.d}) ++uses.at(static_cast<size_t>(i));
    for (size_t i = 0; i < uses.size(); ++i) EXPECT_EQ(uses[i], 2) << "point " << i << " in two quads";
    ExpectClosedRing(got, square, side);
    host_.deselectTool();
    Node_Remove(o);
    Node_FreeAndClear(&o);
  }
}

/// How far q lies from the line through a and b, in XZ.
double DistanceFromLine(HVec3 q, HVec3 a, HVec3 b) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  return std::abs((q.x - a.x) * dz - (q.z - a.z) * dx) / std::hypot(dx, dz);
}

TEST_F(FreePolyOutlineArcs, AOneSidedOutlineClosedFromNearItsStartKeepsItsWidthAtBothEnds) {
  // The cursor only comes near the start: the closing piece still runs onto
  // the start itself, so the last corner is mitred toward the start, not
  // toward the cursor beside it.
  const Points square = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {0, 0, 200}};
  const HVec3 nearStart[] = {{2, 0, 1}, {-1.5, 0, 2}, {1, 0, -2}};
  for (const Side& side : {kSides[1], kSides[2], kSides[0]}) {
    for (const HVec3& cursor : nearStart) {
      SCOPED_TRACE(std::string(side.name) + ", cursor at " + std::to_string(cursor.x) + ", " +
                   std::to_string(cursor.z));
      selectOutline(side);
      for (const HVec3& p : square) click(p);
      HNode* o = shape();
      ASSERT_NE(o, nullptr);

      // The preview before the closing click.
      hover(cursor);
      ASSERT_EQ(state().OutlineClosing, 1) << "the cursor is near the start";
      mvtest::ExpectNear(state().PendingPoint, square[0], kTol);
      const HVec3 lastTurn[2] = {MitreAt(square[2], square[3], square[0], side.first),
                                 MitreAt(square[2], square[3], square[0], side.second)};
      const HVec3 startTurn[2] = {MitreAt(square[3], square[0], square[1], side.first),
                                  MitreAt(square[3], square[0], square[1], side.second)};
      const HVec3 corners[4] = {lastTurn[0], lastTurn[1], startTurn[0], startTurn[1]};
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("preview corner " + std::to_string(i));
        mvtest::ExpectNear(state().StripCorners[static_cast<size_t>(i)], corners[i], kTol);
      }
      {
        const Points got = world(o);
        ASSERT_EQ(got.size(), 8u);
        SCOPED_TRACE("the object's last pair");
        mvtest::ExpectNear(got[6], lastTurn[0], kTol);
        mvtest::ExpectNear(got[7], lastTurn[1], kTol);
      }
      events_.redraw();
      const std::vector<host::views::DrawEntry> lines = host::views::entries(view_, "line");
      EXPECT_TRUE(Drawn(lines, corners[1], corners[3])) << "the closing piece's outer edge";

      // Closed from there: the click, then the double click, both beside
      // the start.
      click(cursor);
      const HVec3 s = host::views::worldToScreen(view_, cursor);
      events_.hover(s.x, s.y);
      events_.press(s.x, s.y, {}, true);
      EXPECT_EQ(state().DrawStage, DrawIdle);
      const Points got = world(o);
      ASSERT_EQ(got.size(), 8u) << "the ends welded onto the start";
      ExpectClosedRing(got, square, side);
      // The closing piece from (0, 0, 200) to the start is the set width
      // wide at both ends: its four corners lie as far from its centre line
      // as the offsets say.
      const HPolygon closing = q_.polygons(o).back();
      int wide = 0;
      for (int32_t i : {closing.a, closing.b, closing.c, closing.d}) {
        const HVec3& p = got.at(static_cast<size_t>(i));
        const double d = DistanceFromLine(p, square[3], square[0]);
        EXPECT_TRUE(std::abs(d - std::abs(side.first)) < kTol || std::abs(d - std::abs(side.second)) < kTol)
            << "corner " << i << " at " << p.x << ", " << p.z << " lies " << d << " off the centre line";
        wide += std::abs(d - side.width / 2) < kTol || std::abs(d - side.width) < kTol;
      }
      EXPECT_EQ(wide, side.align == WidthAlignCenter ? 4 : 2);
      host_.deselectTool();
      Node_Remove(o);
      Node_FreeAndClear(&o);
    }
  }
}


}  // namespace
