// The free polygon's object on a turned plane, turned or mirrored by hand:
// the same clicks in the plane's own coordinates make the outline the world
// plane makes, carried by the plane's frame. The cases that broke it are
// the ones that give a piece of no length: a click straight back along the
// last piece (an angle snap gives it), a corner clicked twice, and an arc
// after a straight-back click. The tool keeps what it took of its object in
// the object's own coordinates; a point it took from the object goes back
// into it exactly, and a piece whose length lies within the rounding of its
// points joins as a square start. A corner carried to the world through a
// turned matrix and back lies a rounding off where it was, and such a leg
// read as a turn straight back made every later corner a copy of the last
// pair.
//
// Also: a hand mirror of the object (or of its parent) keeps the strip on
// the side the object holds it, as the same clicks on a work plane
// mirrored the same way make it; an edit of the object and its undo leave
// the drawing as it was (the arc's first preview line included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/views.h"
#include "support/freepoly_support.h"
#include "support/session_text.h"

namespace {

using Points = std::vector<HVec3>;

/// The figure is a few hundred units across; the heading of a piece is
/// measured to single precision and the perspective pointer meets the
/// plane to the rounding of its ray, so the same clicks on a turned plane
/// lie within some 1e-6 of the world plane's carried. A lost corner or a
/// strip on the wrong side is off by tens of units.
constexpr double kTolerance = 1e-4;

const HMat kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

const char* const kView = "view perspective size 800 600 camera -300 900 -1400 target 0 0 0\n";
/// The free polygon, snapping off: every press lands on its plane.
const char* const kTool = "tool mvfreepoly\nset 2021 false\n";

/// How the shape is drawn.
struct Mode {
  const char* name;
  std::string lines;
  bool centred = false;
};
const Mode kModes[] = {
    {"right", "set 3102 3104\nset 3111 " + std::to_string(WidthAlignRight) + "\nset 3114 40\n"},
    {"left", "set 3102 3104\nset 3111 " + std::to_string(WidthAlignLeft) + "\nset 3114 40\n"},
    {"centred", "set 3102 3104\nset 3111 " + std::to_string(WidthAlignCenter) + "\nset 3114 40\n", true},
    {"polygon", "set 3102 3103\n"},
};

/// The clicks before the one under test (A, B), in the plane's coordinates.
const char* const kStart = "click @{0,0,0}\nclick @{100,0,173.21}\n";

/// The click under test, after A and B.
struct Kind {
  const char* name;
  std::string lines;
};
/// Local angle snap of a quarter turn: the click at (40, 0, 60) is snapped
/// a half turn from A -> B, straight back along it.
const std::string kStraightBack =
    "set 3108 true\nset 3123 3125\nset 3109 1.5707963267948966\nclick @{40,0,60}\nset 3108 false\n";
const Kind kKinds[] = {
    {"a straight-back click by angle snap", kStraightBack},
    {"a corner clicked twice", "click @{100,0,173.21}\n"},
    {"a straight-back click then an arc", kStraightBack + "command 3136\nset 3132 3\nclick @{150,0,20}\nclick @{160,0,100}\n"},
};

/// What follows; F and G are the later corners that must be there.
struct Ending {
  const char* name;
  bool solid;
  const char* lines;
};
const Ending kEndings[] = {
    {"later clicks", false, "click @{50,0,-200}\nclick @{-150,0,-100}\nhover @{-200,0,50}\ndclick @{-200,0,50}\n"},
    {"closing", false, "click @{50,0,-200}\nclick @{-150,0,-100}\nhover @{0,0,0}\ndclick @{0,0,0}\n"},
    {"extrusion", true,
     "click @{50,0,-200}\nclick @{-150,0,-100}\nhover @{-200,0,50}\ndclick @{-200,0,50}\n"
     "hover @{-200,80,50}\nclick @{-200,80,50}\n"},
};
const HVec3 kLaterCorners[] = {{50, 0, -200}, {-150, 0, -100}};

/// Where the drawing stands: the plane object W turned so and linked as
/// the work plane, or (a hand turn) the world plane with the object turned
/// by hand after B.
struct Plane {
  const char* name;
  const char* turn;  ///< H P B of W, degrees
  bool byHand = false;
};
const Plane kPlanes[] = {
    {"heading 17", "17 0 0"},   {"heading 30", "30 0 0"},   {"heading 45", "45 0 0"},
    {"heading 60", "60 0 0"},   {"heading 73", "73 0 0"},   {"heading 120", "120 0 0"},
    {"heading 200", "200 0 0"}, {"pitched and banked", "30 20 10"}, {"a hand turn of 17", "17 0 0", true},
};

class FreePolyTurnedObjects : public mvtest::FreePolyScene {
 protected:
  /// A fresh document holding the plane object W (at the origin, unturned)
  /// and the null Holder at (50, 0, -20).
  void clear() {
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    q_.addObject(hostapi::HostObj_Null, "W");
    HNode* holder = q_.addObject(hostapi::HostObj_Null, "Holder");
    const HMat at{{50, 0, -20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Obj_SetGlobalMatrix(holder, &at);
  }
  bool play(const std::string& lines) {
    if (const std::optional<std::string> error = mvtest::Replay(host_, lines)) {
      ADD_FAILURE() << *error << "\n" << lines;
      return false;
    }
    return true;
  }
  HNode* named(const char* name) {
    for (HNode* n : q_.objects())
      if (q_.name(n) == name) return n;
    ADD_FAILURE() << "no object " << name;
    return nullptr;
  }
  /// The world points of the one polygon object, empty (with a failure)
  /// unless there is exactly one.
  Points shape() {
    const std::vector<HNode*> all = polygons();
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " polygon objects";
      return {};
    }
    return world(all.front());
  }
  /// The setup, the plane given `planeEdit` first (W linked as the work
  /// plane; none without), A and B, then `objectEdit` on the object with
  /// the rest at the object's points where it then puts them. The world
  /// points made and the frame the clicks after B were placed by.
  Points draw(const std::string& setup, const std::string& planeEdit, const std::string& objectEdit,
              const std::string& rest, HMat& frame) {
    clear();
    frame = kIdentity;
    if (!play(planeEdit)) return {};
    const bool linked = !planeEdit.empty();
    if (linked) {
      HNode* w = named("W");
      if (w == nullptr) return {};
      frame = q_.globalMatrix(w);
    }
    if (!play(std::string(kView) + kTool + setup + (linked ? "set 2006 W\n" : "set 2006 none\n") + "message 19\n" +
              mvtest::ExpandFramed(kStart, frame)))
      return {};
    if (!objectEdit.empty()) {
      if (!play(objectEdit)) return {};
      const std::vector<HNode*> all = polygons();
      if (all.size() != 1) return {};
      frame = q_.globalMatrix(all.front());
    }
    if (!play(mvtest::ExpandFramed(rest, frame))) return {};
    return shape();
  }
};

void ExpectCarried(const Points& got, const Points& world, const HMat& frame) {
  EXPECT_EQ(got.size(), world.size()) << "\nmade:      " << mvtest::PointsText(got) << "\nworld's:   " << mvtest::PointsText(world);
  double worst = 0;
  for (size_t i = 0; i < got.size() && i < world.size(); ++i)
    worst = std::max(worst, mvtest::Gap(got[i], mvtest::Carried(frame, world[i])));
  EXPECT_LE(worst, kTolerance) << "\nmade:      " << mvtest::PointsText(got) << "\nworld's:   " << mvtest::PointsText(world);
}

/// Every later corner is one of the shape's path points: a polygon's
/// corner, a one-sided strip's line point, a centred strip's pair middle.
void ExpectLaterCornersKept(const Points& got, const HMat& frame, bool centred) {
  for (const HVec3& corner : kLaterCorners) {
    const HVec3 want = mvtest::Carried(frame, corner);
    double nearest = 1e300;
    for (size_t i = 0; i < got.size(); ++i) {
      nearest = std::min(nearest, mvtest::Gap(got[i], want));
      if (centred && i + 1 < got.size())
        nearest = std::min(nearest, mvtest::Gap(HVec3{(got[i].x + got[i + 1].x) / 2, (got[i].y + got[i + 1].y) / 2,
                                                   (got[i].z + got[i + 1].z) / 2},
                                             want));
    }
    EXPECT_LE(nearest, kTolerance) << "the corner (" << corner.x << ", " << corner.y << ", " << corner.z
                                   << ") is lost\n"
                                   << mvtest::PointsText(got);
  }
}

// Every plane × mode × click kind × ending against the world plane's.
TEST_F(FreePolyTurnedObjects, APieceOfNoLengthLeavesTheOutlineTheWorldPlaneMakesCarried) {
  for (const Mode& mode : kModes)
    for (const Kind& kind : kKinds)
      for (const Ending& ending : kEndings) {
        const std::string setup = mode.lines + (ending.solid ? "set 3127 3128\n" : "set 3127 3129\n");
        const std::string rest = kind.lines + ending.lines;
        SCOPED_TRACE(std::string(mode.name) + ", " + kind.name + ", " + ending.name);
        HMat identity;
        const Points world = draw(setup, "", "", rest, identity);
        {
          SCOPED_TRACE("the world plane");
          ExpectLaterCornersKept(world, kIdentity, mode.centred);
        }
        for (const Plane& plane : kPlanes) {
          SCOPED_TRACE(plane.name);
          const std::string turn = std::string("rotate ") + (plane.byHand ? "Polygon#" : "W") + " " + plane.turn + "\n";
          HMat frame;
          const Points got = plane.byHand ? draw(setup, "", turn, rest, frame) : draw(setup, turn, "", rest, frame);
          ExpectCarried(got, world, frame);
          ExpectLaterCornersKept(got, frame, mode.centred);
        }
      }
}

// The issue's own session: top view, right outline 40, W turned by heading
// 60: A, B, a click at 0.4 of B (straight back, no snap), F, G closed by a
// double click. Five pairs: A's, B's, the piece of no length at B, F's and
// G's, F and G where they were clicked.
TEST_F(FreePolyTurnedObjects, TheIssuesSessionKeepsFAndG) {
  clear();
  ASSERT_TRUE(play("rotate W 60 0 0\n"));
  ASSERT_TRUE(play("view top size 800 600\n" + std::string(kTool) +
                   "set 3102 3104\nset 3127 3129\nset 3111 3112\nset 3114 40\nset 2006 W\nmessage 19\n"
                   "click @0,0,0\nclick @100,0,173.21\nclick @40,0,69.284\nclick @50,0,-200\n"
                   "dclick @-150,0,-100\n"));
  const Points got = shape();
  ASSERT_EQ(got.size(), 10u) << mvtest::PointsText(got);
  EXPECT_LE(mvtest::Gap(got[6], {50, 0, -200}), kTolerance) << mvtest::PointsText(got);
  EXPECT_LE(mvtest::Gap(got[8], {-150, 0, -100}), kTolerance) << mvtest::PointsText(got);
  // The piece of no length stands on B's line point as the object holds
  // it (its side corner is joined toward F, square to the piece B -> F).
  const std::vector<HNode*> all = polygons();
  ASSERT_EQ(all.size(), 1u);
  const Points local = q_.points(all.front());
  EXPECT_LE(mvtest::Gap(local[2], local[4]), 1e-9) << mvtest::PointsText(local);
}

// A hand mirror of the object or of its parent, along x or z, after A and
// B: the strip goes on on the side the object holds it, as the same clicks
// on a work plane mirrored the same way make it.
TEST_F(FreePolyTurnedObjects, AMirroredObjectKeepsItsStripOnTheSideItHoldsIt) {
  const struct {
    const char* name;
    const char* lines;  ///< `{}` stands for the edited object
  } mirrors[] = {
      {"the object, x", "scale {} -1 1 1\n"},
      {"the object, z", "scale {} 1 1 -1\n"},
      {"its parent, x", "parent {} under Holder\nscale Holder -1 1 1\n"},
      {"its parent, z", "parent {} under Holder\nscale Holder 1 1 -1\n"},
  };
  const auto named = [](std::string text, const std::string& who) {
    for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) text.replace(at, 2, who);
    return text;
  };
  for (const auto& mirror : mirrors)
    for (const Mode& mode : kModes) {
      if (mode.lines.find("3104") == std::string::npos) continue;
      for (const Ending& ending : {kEndings[0], kEndings[1]}) {
        SCOPED_TRACE(std::string(mirror.name) + ", " + mode.name + ", " + ending.name);
        const std::string setup = mode.lines + "set 3127 3129\n";
        const std::string rest = std::string("click @{150,0,0}\n") + ending.lines;
        HMat planeFrame;
        const Points want = draw(setup, named(mirror.lines, "W"), "", rest, planeFrame);
        HMat objectFrame;
        const Points got = draw(setup, "", named(mirror.lines, "Polygon#"), rest, objectFrame);
        EXPECT_EQ(got.size(), want.size()) << "\nmirrored object: " << mvtest::PointsText(got) << "\nmirrored plane:  " << mvtest::PointsText(want);
        double worst = 0;
        for (size_t i = 0; i < got.size() && i < want.size(); ++i) worst = std::max(worst, mvtest::Gap(got[i], want[i]));
        EXPECT_LE(worst, kTolerance) << "\nmirrored object: " << mvtest::PointsText(got) << "\nmirrored plane:  " << mvtest::PointsText(want);
      }
    }
}

// An edit of the object and its undo while an arc waits for its clicks
// leave the drawing as it was: the arc's first preview line (from the
// line's start toward the pointer) and what the tool measures from.
TEST_F(FreePolyTurnedObjects, AnEditAndItsUndoLeaveThePendingArcAsItWas) {
  const char* const edits[] = {"move Polygon# by 0 0 100\n", "rotate Polygon# 30 0 0\n",
                               "scale Polygon# -1 1 1\n"};
  for (const Mode& mode : kModes) {
    if (mode.lines.find("3104") == std::string::npos) continue;
    for (const int32_t arc : {ArcButtonClockwiseCenter, ArcButton3PointEnd, ArcButton3PointMid})
      for (const char* edit : edits) {
        SCOPED_TRACE(std::string(mode.name) + ", arc " + std::to_string(arc) + ", " + edit);
        clear();
        if (!play(std::string(kView) + kTool + mode.lines + "set 3127 3129\nset 2006 none\nmessage 19\n" +
                  "click @0,0,0\nclick @200,0,0\ncommand " + std::to_string(arc) + "\nhover @300,0,100\n"))
          continue;
        const FreePolygonState before = state();
        if (!play(std::string(edit) + "undo\nhover @300,0,100\n")) continue;
        const FreePolygonState& after = state();
        for (const auto& [what, got, want] :
             {std::tuple{"the line's start", after.FirstPoint, before.FirstPoint},
              std::tuple{"the constraints' base", after.PreviousPoint, before.PreviousPoint},
              std::tuple{"the last placed point", after.LastPlacedPoint, before.LastPlacedPoint},
              std::tuple{"the pointer", after.CursorPoint, before.CursorPoint}})
          EXPECT_LE(VectorLength(got - want), 1e-9) << what << ": " << mvtest::PointsText({ToHost(got)}) << " for "
                                                    << mvtest::PointsText({ToHost(want)});
      }
  }
}

// ===== Follow-ups of a hand edit ============================================

/// The lines of the tool's last draw, as (from, to) pairs.
std::vector<std::pair<HVec3, HVec3>> DrawnLines(HView* view) {
  std::vector<std::pair<HVec3, HVec3>> out;
  const nlohmann::json list = nlohmann::json::parse(host::views::drawListJson(view));
  for (const nlohmann::json& e : list["elements"])
    if (e.value("op", "") == "line")
      out.push_back({{e["from"][0], e["from"][1], e["from"][2]}, {e["to"][0], e["to"][1], e["to"][2]}});
  return out;
}

bool HasLine(const std::vector<std::pair<HVec3, HVec3>>& lines, const HVec3& a, const HVec3& b) {
  return std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
    return (mvtest::Gap(l.first, a) <= kTolerance && mvtest::Gap(l.second, b) <= kTolerance) ||
           (mvtest::Gap(l.first, b) <= kTolerance && mvtest::Gap(l.second, a) <= kTolerance);
  });
}

std::string LinesText(const std::vector<std::pair<HVec3, HVec3>>& lines) {
  std::string out;
  for (const auto& [a, b] : lines) out += mvtest::PointsText({a}) + "-> " + mvtest::PointsText({b}) + "\n";
  return out;
}

// The extrusion stage's draw after a move of the object off the plane: the
// height line runs from the line's start over the base to the top, all
// where the object now puts them.
TEST_F(FreePolyTurnedObjects, TheExtrusionsHeightLineGoesWithAMoveOffThePlane) {
  clear();
  ASSERT_TRUE(play("view perspective size 800 600 camera -500 400 -900 target 100 0 0\n" + std::string(kTool) +
                   "set 3102 3103\nset 3127 3128\n"
                   "click @40,0,0\nclick @240,0,0\nclick @240,0,-150\ndclick @40,0,-150\nhover @40,80,-75\n"
                   "move Polygon# by 0 50 0\n"));
  ASSERT_EQ(state().DrawStage, DrawExtruding);
  const auto lines = DrawnLines(host_.activeView());
  EXPECT_TRUE(HasLine(lines, {40, 50, 0}, {40, 50, -150})) << LinesText(lines);
  EXPECT_TRUE(HasLine(lines, {40, 50, -150}, {40, 130, -150})) << LinesText(lines);
}

// A one-sided outline of two clicks, the object moved, then closed by a
// double click at (300, 0, 0): the closing corner is where it was clicked.
TEST_F(FreePolyTurnedObjects, AFewPointOutlineClosedAfterAnEditEndsAtTheClick) {
  clear();
  ASSERT_TRUE(play("view top size 800 600\n" + std::string(kTool) + "set 3102 3104\nset 3127 3129\nset 3111 " +
                   std::to_string(WidthAlignRight) +
                   "\nset 3114 40\nclick @0,0,0\nclick @200,0,0\nmove Polygon# by 0 0 100\n"
                   "hover @300,0,0\ndclick @300,0,0\n"));
  const Points got = shape();
  ASSERT_GE(got.size(), 2u) << mvtest::PointsText(got);
  EXPECT_LE(mvtest::Gap(got[got.size() - 2], {300, 0, 0}), kTolerance) << mvtest::PointsText(got);
}

// The only piece undone: the strip the view shows has no piece from the
// undone click, only the first click's point.
TEST_F(FreePolyTurnedObjects, TheStripAfterUndoingTheOnlyPieceShowsNoneOfIt) {
  clear();
  ASSERT_TRUE(play("view top size 800 600\n" + std::string(kTool) + "set 3102 3104\nset 3127 3129\nset 3111 " +
                   std::to_string(WidthAlignRight) +
                   "\nset 3114 40\nclick @0,0,0\nclick @100,0,0\nhover @150,0,-60\nundo\n"));
  for (const Vector3& c : state().StripCorners) EXPECT_LE(VectorLength(c), kTolerance) << mvtest::PointsText({ToHost(c)});
  for (const auto& [a, b] : DrawnLines(host_.activeView())) {
    EXPECT_FALSE(mvtest::Gap(a, {100, 0, 0}) <= kTolerance || mvtest::Gap(b, {100, 0, 0}) <= kTolerance ||
                 mvtest::Gap(a, {100, 0, -40}) <= kTolerance || mvtest::Gap(b, {100, 0, -40}) <= kTolerance)
        << mvtest::PointsText({a}) << "-> " << mvtest::PointsText({b});
  }
}

// An arc whose second click comes after the object, already turned by
// hand, is moved too: the arc and what follows are what the same clicks
// make on a plane given both edits first.
TEST_F(FreePolyTurnedObjects, AnArcClickedAfterASecondEditIsBuiltWhereTheObjectStands) {
  for (const Mode& mode : kModes) {
    if (mode.lines.find("3104") == std::string::npos) continue;
    SCOPED_TRACE(mode.name);
    const std::string setup = std::string(kView) + kTool + mode.lines + "set 3127 3129\nset 3132 3\n";
    const std::string beforeArc = "click @{0,0,0}\nclick @{200,0,0}\n";
    const std::string arcStart = "hover @{260,0,40}\ncommand 3136\nclick @{300,0,100}\n";
    const std::string arcEnd = "click @{250,0,160}\nhover @{100,0,300}\ndclick @{100,0,300}\n";
    // On the plane given both edits.
    clear();
    if (!play("rotate W 30 0 0\nmove W by 30 0 100\n")) continue;
    HNode* w = named("W");
    if (w == nullptr) continue;
    const HMat frame = q_.globalMatrix(w);
    if (!play(setup + "set 2006 W\nmessage 19\n" + mvtest::ExpandFramed(beforeArc + arcStart + arcEnd, frame))) continue;
    const Points want = shape();
    // On the world plane: the turn after the first two clicks, the move
    // between the arc's clicks.
    clear();
    if (!play(setup + "set 2006 none\nmessage 19\n" + mvtest::ExpandFramed(beforeArc, kIdentity) + "rotate Polygon# 30 0 0\n"))
      continue;
    HMat turned = q_.globalMatrix(polygons().front());
    if (!play(mvtest::ExpandFramed(arcStart, turned) + "move Polygon# by 30 0 100\n")) continue;
    const HMat moved = q_.globalMatrix(polygons().front());
    if (!play(mvtest::ExpandFramed(arcEnd, moved))) continue;
    const Points got = shape();
    EXPECT_EQ(got.size(), want.size()) << "\nedited: " << mvtest::PointsText(got) << "\nplane:  " << mvtest::PointsText(want);
    double worst = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) worst = std::max(worst, mvtest::Gap(got[i], want[i]));
    EXPECT_LE(worst, kTolerance) << "\nedited: " << mvtest::PointsText(got) << "\nplane:  " << mvtest::PointsText(want);
  }
}

// The height popup opened by a hover at the pixel the last hover raised
// the cap at: the cap stays at the height the popup holds.
TEST_F(FreePolyTurnedObjects, TheCapStaysWhileThePopupHoldsTheHeight) {
  clear();
  ASSERT_TRUE(play(std::string(kView) + kTool +
                   "set 3102 3103\nset 3127 3128\n"
                   "click @0,0,0\nclick @200,0,0\nclick @200,0,-150\ndclick @0,0,-150\nhover @0,80,-150\n"
                   "qualifier height\nhover @0,80,-150\n"));
  ASSERT_EQ(state().DrawStage, DrawExtruding);
  const Points got = shape();
  ASSERT_EQ(got.size(), 8u) << mvtest::PointsText(got);
  for (size_t i = 4; i < 8; ++i) EXPECT_NEAR(got[i].y, 80.0, kTolerance) << "cap point " << i << ": " << mvtest::PointsText(got);
  ASSERT_TRUE(play("qualifier none\n"));
}

}  // namespace
