// The free polygon tool's press acts at its own pixel, on the object as it
// now is, end to end through the host (host snapping off: a press lands
// where the cursor ray meets the work plane XZ).
//
// After an undo of a corner, a press with no hover since builds on the
// object as the undo left it: its point, the constraints measured from the
// last corner and the strip's join are the ones a hover at its pixel takes
// now, so it makes what the same clicks without the undone corner make.
// A press that starts a shape with no hover at its pixel takes its point
// there too: right after the activation, after a closed shape or the
// cancel key, in plane mode Surface on the face under the pointer, and in
// the work-plane pick.
//
// An outline piece turned straight back cannot be joined; its click adds a
// piece of no length at the last corner. After an undo, a redo or an arc
// that corner's pair is the one its click placed, never the corners of a
// piece the object does not have nor a pair mitred toward one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;

constexpr double kTol = 1e-6;

const HVec3 kA{0, 0, 0};
const HVec3 kB{90, 0, 0};
const HVec3 kC{150, 0, -60};
const HVec3 kF{-200, 0, 300};

bool Near(const HVec3& a, const HVec3& b, double tol = kTol) {
  return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

std::string Text(const Points& points) {
  std::string out;
  for (const HVec3& p : points)
    out += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
  return out;
}

void ExpectSamePoints(const Points& got, const Points& want, double tol = kTol) {
  ASSERT_EQ(got.size(), want.size()) << "got " << Text(got) << "\nwant " << Text(want);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(Near(got[i], want[i], tol)) << "point " << i << "\ngot  " << Text(got) << "\nwant " << Text(want);
}

class FreePolyPressAtItsPixel : public mvtest::FreePolyScene {
 protected:
  /// The drawn object's world points; empty without one.
  Points shapePoints() {
    const std::vector<HNode*> all = polygons();
    return all.empty() ? Points{} : world(all.back());
  }
  void outline(int32_t align, double width) {
    select(PolygonModeOutline, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, align);
    Cfg_SetFloat(settings(), StripWidth, width);
  }

  host::Panel panel_{host_};
};

// The example: Distance 50, corners A, B, C, a hover at F, the undo of C
// and a press at F with no hover. The corner lies 50 from B toward F, as
// the same clicks without C place it, not 50 from the undone C.
TEST_F(FreePolyPressAtItsPixel, APressAfterAnUndoMeasuresTheDistanceFromTheLastCornerLeft) {
  Points made[2];
  for (const bool withUndo : {true, false}) {
    SCOPED_TRACE(withUndo ? "C clicked and undone" : "C never clicked");
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetBool(settings(), DistanceEnable, false);
    click(kA);
    click(kB);
    if (withUndo) click(kC);
    // Distance 50 on for the corner after them.
    Cfg_SetBool(settings(), DistanceEnable, true);
    Cfg_SetFloat(settings(), DistanceValue, 50);
    if (withUndo) {
      hover(kF);
      ASSERT_TRUE(q_.undo());
      ASSERT_EQ(shapePoints().size(), 2u) << "C left the object";
      press(kF);
    } else {
      hover(kF);
      press(kF);
    }
    made[withUndo] = shapePoints();
    ASSERT_EQ(made[withUndo].size(), 3u);
    // 50 from B toward F: (55.25, 0, 35.95).
    const double d = std::hypot(kF.x - kB.x, kF.z - kB.z);
    const HVec3 want{kB.x + 50 * (kF.x - kB.x) / d, 0, kB.z + 50 * (kF.z - kB.z) / d};
    EXPECT_TRUE(Near(made[withUndo][2], want, 1e-9)) << Text(made[withUndo]);
    EXPECT_NEAR(want.x, 55.25, 0.005);
    EXPECT_NEAR(want.z, 35.95, 0.005);
    // The cancel key takes the unfinished shape out of the document.
    events_.key(CancelKeyCode);
    ASSERT_TRUE(polygons().empty());
  }
  ExpectSamePoints(made[1], made[0]);
}

// The same with the offsets on and X switched off: the corner keeps the x
// of the last corner left (B's 90), not the undone C's 150.
TEST_F(FreePolyPressAtItsPixel, APressAfterAnUndoKeepsTheSwitchedOffAxisOfTheLastCornerLeft) {
  select(PolygonModePlane, ShapeTypePlane);
  click(kA);
  click(kB);
  click(kC);
  Cfg_SetBool(settings(), OffsetEnable, true);
  Cfg_SetBool(settings(), OffsetXEnable, false);
  hover(kF);
  ASSERT_TRUE(q_.undo());
  press(kF);
  const Points p = shapePoints();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[2].x, 90, kTol) << Text(p);
  EXPECT_NEAR(p[2].z, 300, kTol) << Text(p);
}

// In every outline mode the press after the undo mitres B's pair toward
// F, as a hover there does, so the strip keeps its width at B; the closed
// shape is the one the same clicks without C make.
TEST_F(FreePolyPressAtItsPixel, AnOutlineAfterAnUndoIsJoinedAtTheLastCornerLeft) {
  const struct {
    const char* name;
    int32_t align;
  } modes[] = {{"centred", WidthAlignCenter}, {"right", WidthAlignRight}, {"left", WidthAlignLeft}};
  const HVec3 closeAt{-200, 0, -100};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    Points made[2][2];  // [with the undo][after the press, closed]
    for (const bool withUndo : {true, false}) {
      SCOPED_TRACE(withUndo ? "C clicked and undone" : "C never clicked");
      outline(mode.align, 40);
      click(kA);
      click(kB);
      if (withUndo) {
        click(kC);
        hover(kF);
        ASSERT_TRUE(q_.undo());
      } else {
        hover(kF);
      }
      press(kF);
      made[withUndo][0] = shapePoints();
      doubleClick(closeAt);
      // Each run's shape is the document's last polygon object.
      made[withUndo][1] = shapePoints();
    }
    ExpectSamePoints(made[1][0], made[0][0]);
    ExpectSamePoints(made[1][1], made[0][1]);
  }
}

// A piece turned straight back cannot be joined (the right outline of
// width 40): the click adds a piece of no length at the last corner, whose
// pair is the last pair as its click placed it (square to the last piece):
// after an undo the one the same clicks without the undone one leave,
// never the pair as the hover before the undone click mitred it toward C,
// and after an arc the arc's own end, never a piece back to its start.
TEST_F(FreePolyPressAtItsPixel, APieceTurnedStraightBackEndsAtTheLastPairAsItsClickPlacedIt) {
  const struct {
    const char* name;
    std::vector<std::string> steps;      ///< "A", "B", "C", "C2", "undo", "redo", "arc"
    std::vector<std::string> reference;  ///< the same clicks without the undone one
  } rows[] = {
      {"nothing undone", {"A", "B"}, {"A", "B"}},
      {"after an undo", {"A", "B", "C", "undo"}, {"A", "B"}},
      {"after an undo with a hover before it", {"A", "B", "C", "hover", "undo"}, {"A", "B"}},
      {"after an undo and a redo", {"A", "B", "C2", "undo", "redo"}, {"A", "B", "C2"}},
      {"after an undo and a redo with hovers", {"A", "B", "C2", "hover", "undo", "hover", "redo"}, {"A", "B", "C2"}},
      {"after an arc", {"A", "B", "arc"}, {"A", "B", "arc"}},
  };
  const auto play = [&](const std::vector<std::string>& steps) {
    outline(WidthAlignRight, 40);
    for (const std::string& step : steps) {
      if (step == "A") click(kA);
      if (step == "B") click(kB);
      if (step == "C") click(kC);
      if (step == "C2") click({90, 0, -60});
      if (step == "hover") hover(kF);
      if (step == "undo") {
        ASSERT_TRUE(q_.undo());
      }
      if (step == "redo") {
        ASSERT_TRUE(q_.redo());
      }
      if (step == "arc") {
        ASSERT_TRUE(panel_.press(ArcButton3PointEnd)) << panel_.lastRefusal();
        click({190, 0, 60});
        click({150, 0, 80});
      }
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play(row.reference);
    const Points reference = shapePoints();
    events_.key(CancelKeyCode);
    ASSERT_TRUE(polygons().empty());
    ASSERT_GE(reference.size(), 4u);

    play(row.steps);
    const size_t n = shapePoints().size();
    ASSERT_EQ(n, reference.size());
    // The line's last two points (pairs of line point and side corner):
    // straight back past the one before the last.
    const HVec3 last = reference[n - 2];
    const HVec3 previous = reference[n - 4];
    click({last.x + 3 * (previous.x - last.x), 0, last.z + 3 * (previous.z - last.z)});
    const Points after = shapePoints();
    ASSERT_EQ(after.size(), n + 2) << "one piece added";
    for (const size_t i : {n - 4, n - 3, n - 2, n - 1})
      EXPECT_TRUE(Near(after[i], reference[i], 1e-9)) << "point " << i << "\n" << Text(after) << "\n"
                                                      << Text(reference);
    EXPECT_TRUE(Near(after[n], reference[n - 2], 1e-9)) << Text(after);
    EXPECT_TRUE(Near(after[n + 1], reference[n - 1], 1e-9)) << Text(after);
    events_.key(CancelKeyCode);
    ASSERT_TRUE(polygons().empty());
  }
}

// A press that starts a shape with no hover at its pixel places the first
// corner there: right after the activation, after a closed shape, and after
// the cancel key (with Distance on, where the last hover's point lay far
// from the pointer), also when that last hover was at the press's own
// pixel: the hover took the drawing's corner 50 from the last one, which
// a new shape's first press must not take.
TEST_F(FreePolyPressAtItsPixel, TheFirstCornerWithNoHoverLandsAtThePressedPixel) {
  const HVec3 at{120, 0, -30};
  const struct {
    const char* name;
    bool distance;
    int before;  ///< 0: nothing, 1: a closed shape, 2: the cancel key in a shape, 3: the same, hovered at `at`
  } rows[] = {
      {"right after the activation", false, 0},
      {"after a closed shape", false, 1},
      {"after the cancel key, Distance on", true, 2},
      {"after the cancel key with the last hover at the press's pixel, Distance on", true, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetBool(settings(), DistanceEnable, row.distance);
    Cfg_SetFloat(settings(), DistanceValue, 50);
    if (row.before == 1) {
      click(kA);
      click(kB);
      doubleClick(kC);
    } else if (row.before >= 2) {
      click(kA);
      click(kB);
      hover(row.before == 3 ? at : HVec3{400, 0, 400});
      events_.key(CancelKeyCode);
    }
    const size_t shapes = polygons().size();
    press(at);
    ASSERT_EQ(polygons().size(), shapes + 1) << "a shape started";
    // The shape started is the one with a single corner.
    std::string all;
    Points started;
    for (HNode* o : polygons()) {
      const Points p = world(o);
      all += Text(p) + "\n";
      if (p.size() == 1) started = p;
    }
    ASSERT_EQ(started.size(), 1u) << all;
    EXPECT_TRUE(Near(started[0], at)) << all;
    events_.key(CancelKeyCode);
    host_.deselectTool();
  }
}

}  // namespace

// An arc's last click pressed with no hover at its pixel (the second press
// of a double click, a script) builds the arc through its own point, as a
// hover there and the press build it, for every kind of arc, on a polygon
// and on an outline: the arc's points follow the point the press took, not
// the one the last hover drew the arc to.
TEST_F(FreePolyPressAtItsPixel, AnArcsLastPressAloneBuildsTheArcAHoverAtItsPixelShows) {
  const int32_t arcs[] = {ArcButtonClockwiseEnd, ArcButtonClockwiseCenter, ArcButton3PointEnd, ArcButton3PointMid};
  const HVec3 first{190, 0, 60};
  const HVec3 last{150, 0, 140};
  for (const bool outlined : {false, true}) {
    for (const int32_t arc : arcs) {
      Points made[2];
      for (const bool hovered : {false, true}) {
        SCOPED_TRACE(std::string(outlined ? "outline" : "polygon") + ", arc button " + std::to_string(arc) +
                     (hovered ? ", hover and press" : ", press alone"));
        if (outlined) outline(WidthAlignCenter, 40);
        else select(PolygonModePlane, ShapeTypePlane);
        click(kA);
        click(kB);
        ASSERT_TRUE(panel_.press(arc)) << panel_.lastRefusal();
        click(first);
        if (hovered) hover(last);
        press(last);
        made[hovered] = shapePoints();
        events_.key(CancelKeyCode);
        ASSERT_TRUE(polygons().empty());
      }
      SCOPED_TRACE(std::string(outlined ? "outline" : "polygon") + ", arc button " + std::to_string(arc));
      EXPECT_GT(made[1].size(), outlined ? 4u : 2u) << "the arc was built";
      ExpectSamePoints(made[0], made[1], 1e-9);
    }
  }
}
