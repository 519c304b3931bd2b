// An outline piece turned straight back cannot be joined: the join fails as
// for an exact reversal whenever the turn is straight back to within the
// rounding of its inputs. An angle snap turns a piece back by a heading
// that is a multiple of its step only up to rounding (measured through an
// arc cosine, a half turn in single precision), so such a piece comes out
// a hair off straight; its mitre would lie a billion widths away.
//
// The joins alone: pieces snapped straight back at every heading, step and
// size fail; no join places a corner farther from its path point than the
// widest mitre the joins make. End to end: the example (clicks A, B, C, W,
// a hover and a double click at E) in the four views, the three outline
// modes and both angle references keeps every corner within that mitre,
// and after an undo a piece turned straight back leaves the corner before
// it square, as the same clicks without the undone one do.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "freepoly/mvfreepoly_geometry.h"
#include "support/freepoly_session.h"

namespace {

using Points = std::vector<HVec3>;

constexpr double kPi = 3.141592653589793;

double Distance(const HVec3& a, const HVec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
double Distance(const Vector3& a, const Vector3& b) { return VectorLength(a - b); }

std::string Text(const Points& points) {
  std::ostringstream out;
  out.precision(17);
  for (const HVec3& p : points) out << "(" << p.x << ", " << p.y << ", " << p.z << ") ";
  return out.str();
}

// ===== The joins alone ======================================================

/// The far end of a piece an angle snap turned back from the edge a -> b:
/// as the snap places it, the corner plus the length along the edge's
/// heading turned by `turns` steps (a half turn in all).
Vector3 SnappedBack(const Vector3& a, const Vector3& b, double length, double step, int turns) {
  Vector3 d = b - a;
  NormalizeVector(d);
  return b + length * freepoly::Dir(freepoly::Heading(d) + turns * step);
}

TEST(FreePolyStraightBack, AJoinTurnedBackToWithinRoundingFailsAsAnExactReversal) {
  const struct {
    const char* name;
    double step;
    int turns;
  } steps[] = {{"90 degrees", kPi / 2, 2}, {"45 degrees", kPi / 4, 4}, {"15 degrees", kPi / 12, 12},
               {"-90 degrees", kPi / 2, -2}};
  // Headings of the edge: along the axes (a half turn is measured as pi in
  // single precision there), the diagonals and odd ones.
  std::vector<double> headings;
  for (int i = -8; i < 8; ++i) headings.push_back(i * kPi / 8);
  for (double h : {0.1, 1.234, -2.9, 3.0, -0.001, 1e-7}) headings.push_back(h);
  for (const auto& step : steps) {
    for (const double heading : headings) {
      for (const double size : {1.0, 150.0, 1e4, 1e7}) {
        for (const double offset : {0.0, 1.0, 1e3, 1e6}) {
          const Vector3 a{offset + 0.3 * size, 0.0, -offset + 0.7 * size};
          const Vector3 b = a + 0.9 * size * freepoly::Dir(heading);
          const Vector3 c = SnappedBack(a, b, 0.37 * size, step.step, step.turns);
          SCOPED_TRACE(std::string(step.name) + ", heading " + std::to_string(heading) + ", size " +
                       std::to_string(size) + ", offset " + std::to_string(offset));
          const Matrix4x3 plane;
          Vector3 A, B;
          std::array<Vector3, 4> quad{};
          EXPECT_FALSE(freepoly::MiterJoin(a, b, c, plane, A, B, 40.0, 1)) << Distance(A, b);
          EXPECT_FALSE(freepoly::MiterJoin(a, b, c, plane, A, B, 40.0, 2)) << Distance(A, b);
          EXPECT_FALSE(freepoly::MiterJoinQuad(a, b, c, plane, quad, 40.0)) << Distance(quad[0], b);
          EXPECT_FALSE(freepoly::MiterJoinOffset(c, b, a, plane, A, B, 40.0, 1)) << Distance(B, b);
          EXPECT_FALSE(freepoly::MiterJoinOffset(c, b, a, plane, A, B, 40.0, 0)) << Distance(B, b);
        }
      }
    }
  }
}

// The joins' own rounding: a leg of a hundredth a million units out is known
// in direction only to the rounding of its corners' coordinates over its
// length (1.8e-7 here, in the world and in the plane alike on the world
// plane), so a turn of 3e-7 off straight back cannot be told from one; on a
// plane whose origin lies 1e8 away the corners' plane coordinates are 1e8,
// and even a turn of 1e-6 lies within their rounding. What lies beyond the
// rounding (1e-6 on the world plane) still joins.
TEST(FreePolyStraightBack, AShortLegFarOutIsStraightBackToWithinItsCoordinatesRounding) {
  Matrix4x3 far;
  far.off = {1e8, 0, 0};
  const struct {
    const char* name;
    Matrix4x3 plane;
    double turn;
    bool joins;
  } rows[] = {
      {"the world plane, 3e-7 off", Matrix4x3{}, 3e-7, false},
      {"the world plane, 1e-6 off", Matrix4x3{}, 1e-6, true},
      {"a plane 1e8 away, 3e-7 off", far, 3e-7, false},
      {"a plane 1e8 away, 1e-6 off", far, 1e-6, false},
  };
  const Vector3 p0{1e6, 0, 0};
  const Vector3 p1{1e6 + 0.01, 0, 0};
  for (const auto& row : rows) {
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(std::string(row.name) + (sign > 0 ? ", turned left" : ", turned right"));
      // Back along the leg (toward p0, the heading pi), turned by the row's
      // angle, fifty units long.
      const Vector3 p2 = p1 + 50.0 * freepoly::Dir(kPi + sign * row.turn);
      Vector3 A, B;
      std::array<Vector3, 4> quad{};
      EXPECT_EQ(freepoly::TurnsStraightBack(p0, p1, p2, row.plane), !row.joins);
      EXPECT_EQ(freepoly::MiterJoin(p0, p1, p2, row.plane, A, B, 40.0, 1), row.joins);
      EXPECT_EQ(freepoly::MiterJoin(p0, p1, p2, row.plane, A, B, 40.0, 2), row.joins);
      EXPECT_EQ(freepoly::MiterJoinQuad(p0, p1, p2, row.plane, quad, 40.0), row.joins);
      EXPECT_EQ(freepoly::MiterJoinOffset(p2, p1, p0, row.plane, A, B, 40.0, 1), row.joins);
      EXPECT_EQ(freepoly::MiterJoinOffset(p2, p1, p0, row.plane, A, B, 40.0, 0), row.joins);
    }
  }
}

// What is not straight back still joins: a turn of a thousandth of a
// degree off straight back, a piece of no length (a quarter turn, as the
// angle of a zero vector is), and pieces on a plane far from the origin.
TEST(FreePolyStraightBack, ATurnBeyondTheRoundingStillJoins) {
  const Matrix4x3 plane;
  Vector3 A, B;
  std::array<Vector3, 4> quad{};
  const Vector3 b{90, 0, 0};
  const double small = 1e-3 * kPi / 180;
  const Vector3 back{90 - 100 * std::cos(small), 0, 100 * std::sin(small)};
  EXPECT_TRUE(freepoly::MiterJoin({0, 0, 0}, b, back, plane, A, B, 40.0, 1));
  EXPECT_TRUE(freepoly::MiterJoinQuad({0, 0, 0}, b, back, plane, quad, 40.0));
  EXPECT_TRUE(freepoly::MiterJoin(b, b, {0, 0, 50}, plane, A, B, 40.0, 1)) << "a piece of no length";
  const Vector3 far{1e6, 0, 1e6};
  EXPECT_TRUE(freepoly::MiterJoin(far, far + Vector3{90, 0, 0}, far + Vector3{0, 0, 50}, plane, A, B, 40.0, 2));
}

// Every corner a join places lies within the widest mitre of its path
// point, for every turn the join takes: a sweep of turns down to the
// smallest, at several headings.
TEST(FreePolyStraightBack, NoJoinPlacesACornerFartherThanTheWidestMitre) {
  const Matrix4x3 plane;
  const double w = 40.0;
  const double widest = freepoly::WidestMitre(w);
  EXPECT_GT(widest, 1e3 * w) << "a sharp turn's mitre is long";
  int joined = 0;
  for (double turn = 1e-10; turn < kPi; turn *= 1.37) {
    for (const double heading : {0.0, kPi / 2, -kPi, 0.4, -2.2}) {
      for (const double sign : {1.0, -1.0}) {
        const Vector3 b{150, 0, -60};
        const Vector3 a = b + 90.0 * freepoly::Dir(heading);
        const Vector3 c = b + 120.0 * freepoly::Dir(heading + sign * turn);
        Vector3 A, B;
        std::array<Vector3, 4> quad{};
        for (const int32_t side : {1, 2}) {
          if (freepoly::MiterJoin(a, b, c, plane, A, B, w, side)) {
            ++joined;
            EXPECT_LE(Distance(A, b), widest) << "turn " << turn;
            EXPECT_LE(Distance(B, c), widest) << "turn " << turn;
          }
          if (freepoly::MiterJoinOffset(c, b, a, plane, A, B, w, side)) {
            EXPECT_LE(Distance(B, b), widest);
          }
        }
        if (freepoly::MiterJoinQuad(a, b, c, plane, quad, w)) {
          ++joined;
          EXPECT_LE(Distance(quad[0], b), widest) << "turn " << turn;
          EXPECT_LE(Distance(quad[1], b), widest) << "turn " << turn;
        }
      }
    }
  }
  EXPECT_GT(joined, 100);
}

// ===== End to end ===========================================================

class FreePolyStraightBackRun : public mvtest::FreePolySession {
 protected:
  Points latest() { return made(); }
};

struct Mode {
  const char* name;
  int32_t align;
};
const Mode kModes[] = {{"right", WidthAlignRight}, {"left", WidthAlignLeft}, {"centred", WidthAlignCenter}};

std::string OutlineLines(int32_t align, double width) {
  return "tool mvfreepoly\nset 2021 false\nset 3102 3104\nset 3127 3129\nset 3111 " + std::to_string(align) +
         "\nset 3114 " + std::to_string(width) + "\n";
}

/// A corner of the example in the view's own plane, as a world point.
std::string At(const char* view, double a, double b) {
  const std::string v = view;
  std::ostringstream out;
  if (v == "front") out << "@" << a << "," << -b << ",0";
  else if (v == "right") out << "@0," << a << "," << b;
  else out << "@" << a << ",0," << b;
  return out.str();
}

// The example: outline width 40, the angle snap on, clicks A, B, C, W, a
// hover and a double click at E. The snap turns a piece straight back (W's
// in the top view with Local 90 degrees, C's with Global 45 degrees); its
// corner stays within the example's own widest mitre, where it lay 9e8
// (Local) and 5.4e9 (Global) units away. Every snapped turn is a multiple
// of 45 degrees, so a corner that joins lies at most w / sin 22.5 degrees
// (104.5) from its path point, up to the snap's own rounding; a piece
// turned straight back does not join.
TEST_F(FreePolyStraightBackRun, ASnappedPieceTurnedStraightBackLeavesNoCornerFarOffThePath) {
  const struct {
    const char* name;
    const char* view;
    std::string lines;
  } views[] = {{"top", "top", "view top size 800 600\n"},
               {"front", "front", "view front size 800 600\n"},
               {"right", "right", "view right size 800 600\n"},
               {"perspective", "perspective", "view perspective size 800 600 camera 0 900 -1400 target 0 0 0\n"}};
  const struct {
    const char* name;
    int32_t reference;
    double step;
  } snaps[] = {{"Local 90", AngleReferenceLocal, kPi / 2}, {"Global 45", AngleReferenceGlobal, kPi / 4}};
  const double corners[5][2] = {{0, 0}, {90, 0}, {150, -60}, {-100, 80}, {-20, -120}};
  const double w = 40.0;
  const double widest = w / std::sin(kPi / 8) * (1 + 1e-6);
  for (const auto& view : views) {
    for (const Mode& mode : kModes) {
      for (const auto& snap : snaps) {
        SCOPED_TRACE(std::string(view.name) + ", " + mode.name + ", " + snap.name);
        std::ostringstream lines;
        lines.precision(17);
        lines << view.lines << OutlineLines(mode.align, w) << "set 3108 true\nset 3123 " << snap.reference
              << "\nset 3109 " << snap.step << "\n";
        for (int i = 0; i < 4; ++i) lines << "click " << At(view.view, corners[i][0], corners[i][1]) << "\n";
        const std::string e = At(view.view, corners[4][0], corners[4][1]);
        lines << "hover " << e << "\ndclick " << e << "\n";
        if (!play(lines.str())) continue;
        const Points p = latest();
        EXPECT_EQ(p.size() % 2, 0u) << Text(p);
        // Pairs: a line point and its side corner, or the two corners
        // around the line; every corner within the widest mitre of the
        // path point its pair stands for.
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
          const HVec3 path = mode.align == WidthAlignCenter
                                 ? HVec3{(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2,
                                         (p[i].z + p[i + 1].z) / 2}
                                 : p[i];
          EXPECT_LE(Distance(p[i + 1], path), widest) << "pair " << i / 2 << "\n" << Text(p);
          EXPECT_LE(Distance(p[i], path), widest) << "pair " << i / 2 << "\n" << Text(p);
        }
      }
    }
  }
}

// The issue's own numbers: in the top view with Local 90 degrees the piece
// after W turns straight back; W's corner stays square to the piece C -> W
// (40 from W, across it), and the click at E adds a piece of no length at
// W, as for an exact reversal.
TEST_F(FreePolyStraightBackRun, TheExamplesCornerAtWStaysSquare) {
  ASSERT_TRUE(play("view top size 800 600\n" + OutlineLines(WidthAlignRight, 40) +
                   "set 3108 true\nset 3123 3125\nset 3109 1.5707963267948966\n"
                   "click @0,0,0\nclick @90,0,0\nclick @150,0,-60\nclick @-100,0,80\n"
                   "hover @-20,0,-120\ndclick @-20,0,-120\n"));
  const Points p = latest();
  ASSERT_EQ(p.size(), 10u) << Text(p);
  const HVec3 c = p[4];
  const HVec3 w = p[6];
  // W lies straight across from C along the x axis, its corner 40 beside it.
  EXPECT_NEAR(w.z, c.z, 1e-6) << Text(p);
  // Square to the piece up to its heading's own rounding (a half turn is
  // pi in single precision: 2e-5 over the piece's 250 units).
  EXPECT_NEAR(Distance(p[7], w), 40.0, 1e-4) << Text(p);
  EXPECT_NEAR(p[7].x, w.x, 1e-4) << Text(p);
  // The piece of no length: E's pair is W's.
  EXPECT_NEAR(Distance(p[8], w), 0.0, 1e-9) << Text(p);
  EXPECT_NEAR(Distance(p[9], p[7]), 0.0, 1e-9) << Text(p);
}

// After an undo, a piece turned straight back keeps the corner before it
// as its click placed it, square to the last piece: clicks A, B, C, a
// hover at K, the undo of C, a press at K, a hover and a double click at E
// (perspective) leave what the same clicks without C leave: B's corner
// (90, 0, -40) on the right, not mitred toward the undone C.
TEST_F(FreePolyStraightBackRun, AfterAnUndoAPieceTurnedBackLeavesTheCornerBeforeItSquare) {
  const struct {
    const char* name;
    int32_t align;
    std::string snap;
    std::vector<HVec3> corner;  ///< B's pair when it is known
  } rows[] = {
      {"right", WidthAlignRight, "", {{90, 0, 0}, {90, 0, -40}}},
      {"left", WidthAlignLeft, "", {{90, 0, 0}, {90, 0, 40}}},
      {"centred", WidthAlignCenter, "", {{90, 0, 20}, {90, 0, -20}}},
      {"right, Local 90", WidthAlignRight, "set 3108 true\nset 3123 3125\nset 3109 1.5707963267948966\n", {}},
  };
  const std::string view = "view perspective size 800 600 camera 0 900 -1400 target 0 0 0\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Points made[2];
    for (const bool undone : {true, false}) {
      SCOPED_TRACE(undone ? "C clicked and undone" : "C never clicked");
      std::string lines = view + OutlineLines(row.align, 40) + row.snap + "click @0,0,0\nclick @90,0,0\n";
      if (undone) lines += "click @150,0,-60\nhover @-60,0,0\nundo\n";
      lines += "press @-60,0,0\nhover @-20,0,-120\ndclick @-20,0,-120\n";
      if (play(lines)) made[undone] = latest();
    }
    EXPECT_EQ(made[1].size(), made[0].size()) << Text(made[1]) << "\n" << Text(made[0]);
    if (made[1].size() != made[0].size() || made[0].empty()) continue;
    for (size_t i = 0; i < made[0].size(); ++i)
      EXPECT_LE(Distance(made[1][i], made[0][i]), 1e-9) << "point " << i << "\n"
                                                         << Text(made[1]) << "\n"
                                                         << Text(made[0]);
    for (size_t i = 0; i < row.corner.size(); ++i)
      EXPECT_LE(Distance(made[1][2 + i], row.corner[i]), 1e-6) << Text(made[1]);
  }
}

/// The points are the same to within tol in every coordinate.
void ExpectSamePoints(const Points& got, const Points& want, double tol) {
  EXPECT_EQ(got.size(), want.size()) << Text(got) << "\n" << Text(want);
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    EXPECT_LE(Distance(got[i], want[i]), tol) << "point " << i << "\n" << Text(got) << "\n" << Text(want);
}

// A hover whose join turns the strip (toward K), then a hover and the click
// straight back along the last piece: the join the click makes fails, and
// the click places what the same clicks without the hover at K place (top
// view: corners (0,0,0) and (90,0,0), K (150,0,-60), the click at (30,0,0),
// a double click at (30,0,100)), to the bit. The first hover's mitre of the
// last corner is no part of it.
TEST_F(FreePolyStraightBackRun, AClickStraightBackAfterAHoverThatJoinedATurnPlacesWhatItWouldWithoutIt) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Points made[2];
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(turned ? "a hover at K first" : "no hover at K");
      std::string lines = "view top size 800 600\n" + OutlineLines(mode.align, 40) + "click @0,0,0\nclick @90,0,0\n";
      if (turned) lines += "hover @150,0,-60\n";
      lines += "click @30,0,0\ndclick @30,0,100\n";
      if (play(lines)) made[turned] = latest();
    }
    EXPECT_FALSE(made[0].empty());
    ExpectSamePoints(made[1], made[0], 0.0);
  }
}

// An arc whose first piece runs straight back along the strip's last piece
// (top view, corners (0,0,0) and (90,0,0), the arc to a clicked end at
// (-10,0,-100) through (-10,0,0), in two pieces, so that its first piece
// runs from (90,0,0) to (-10,0,0)): the join at its start fails, so the
// piece starts square to its chord with the pair before it where its click
// placed it. The arc's end pair is the strip's last pair as the arc placed
// it: a click after a hover that mitred it, and the click's undo, give it
// back, and the outline then ends as the same clicks without the undone
// one.
TEST_F(FreePolyStraightBackRun, AnArcTurnedStraightBackStartsSquareAndItsEndPairIsWhatAnUndoGivesBack) {
  const struct {
    const char* name;
    int32_t align;
    Points placed;  ///< the pair at (90,0,0) as its click placed it
  } rows[] = {
      {"right", WidthAlignRight, {{90, 0, 0}, {90, 0, -40}}},
      {"left", WidthAlignLeft, {{90, 0, 0}, {90, 0, 40}}},
      {"centred", WidthAlignCenter, {{90, 0, 20}, {90, 0, -20}}},
  };
  const std::string arc = "set 3132 2\nclick @0,0,0\nclick @90,0,0\ncommand " +
                          std::to_string(ArcButton3PointEnd) + "\nclick @-10,0,-100\nclick @-10,0,0\n";
  const std::string end = "hover @-60,0,-160\ndclick @-60,0,-160\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    events_.key(CancelKeyCode);
    const std::string start = "view top size 800 600\n" + OutlineLines(row.align, 40) + arc;
    if (!play(start)) continue;
    const Points built = latest();
    EXPECT_EQ(built.size(), 8u) << Text(built);
    if (built.size() != 8) continue;
    ExpectSamePoints({built[2], built[3]}, row.placed, 1e-9);
    // Square to the chord (90,0,0) -> (-10,0,0): the pair's offset across it.
    EXPECT_NEAR(built[3].x - built[2].x, 0.0, 1e-9) << Text(built);
    const HVec3 arcEnd[2] = {built[6], built[7]};

    // A hover mitres the arc's end toward it; the click there and its undo.
    const std::string undone = "hover @40,0,-150\nclick @40,0,-150\nundo\n";
    if (!play(undone)) continue;
    for (size_t i = 0; i < 2; ++i)
      EXPECT_LE(Distance(ToHost(state().StripCorners[2 + i]), arcEnd[i]), 1e-9)
          << "the strip's last pair after the undo: " << i;
    events_.key(CancelKeyCode);
    Points ended[2];
    for (const bool clicked : {false, true}) {
      if (play(start + (clicked ? undone : "") + end)) ended[clicked] = latest();
      events_.key(CancelKeyCode);
    }
    EXPECT_FALSE(ended[0].empty());
    ExpectSamePoints(ended[1], ended[0], 1e-9);
  }
}

}  // namespace
