// The free polygon tool after an undo or a redo of one of its own clicks,
// at every stage of every arc kind, on a polygon plane and on outline strips
// (centred and to either side), end to end through the host.
//
// Each row draws two corners A and B, then an arc (its kind's button, its
// first click P1, the click at P2 that builds it), then a straight corner C
// closed by a double click. At one stage of the arc the host undoes the
// latest click (and, in the redo rows, redoes it). The tool meets the
// changed document first through a draw, a hover or a press with neither
// before it. What the row must give:
//   - the arc the click builds is the one the last draw showed: the
//     preview's arc handles are the points the click adds, starting from
//     the line's end in the object as it now is;
//   - after an undo that took B out of the document, no draw shows a
//     handle or a line end at B, and the object never gets it back;
//   - the finished object is the one made by the same clicks with the
//     undone click never given (an undo row) or with nothing undone (a redo
//     row): the sequence follows the document.
// Beside them: the arc around a clicked centre, after an undo that moved its
// start, still runs around that centre; and with nothing undone, what comes
// after an arc goes on from the arc's end on the line (a second arc, a
// corner at a set distance), and a double click whose first press builds
// the arc ends the strip square at the arc's end.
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

/// The arcs carry the single-precision pi of the angle routines.
constexpr double kTol = 1e-4;

const HVec3 kA{0, 0, 0};
const HVec3 kB{90, 0, 0};
const HVec3 kP1{90, 0, 110};
const HVec3 kP2{140, 0, 40};
const HVec3 kC{0, 0, 110};

bool Near(const HVec3& a, const HVec3& b, double tol = kTol) {
  return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol && std::abs(a.z - b.z) < tol;
}

struct Mode {
  const char* name;
  int32_t polygonMode;
  int32_t align;
};
const Mode kModes[] = {
    {"polygon", PolygonModePlane, WidthAlignCenter},
    {"outline centred", PolygonModeOutline, WidthAlignCenter},
    {"outline right", PolygonModeOutline, WidthAlignRight},
    {"outline left", PolygonModeOutline, WidthAlignLeft},
};

struct Kind {
  const char* name;
  int32_t button;
};
const Kind kKinds[] = {
    {"around a clicked centre", ArcButtonClockwiseEnd},
    {"to a clicked end, the centre by the cursor", ArcButtonClockwiseCenter},
    {"to a clicked end, through the cursor", ArcButton3PointEnd},
    {"through a clicked point, to the cursor", ArcButton3PointMid},
};

/// Where in the arc the host undoes the latest click.
enum class Stage { ArcChosen, FirstArcClick, ArcBuilt };
/// How the tool meets the changed document first.
enum class Meet { Draw, Hover, Press };

const char* Name(Stage s) {
  switch (s) {
    case Stage::ArcChosen: return "the arc chosen";
    case Stage::FirstArcClick: return "after the arc's first click";
    case Stage::ArcBuilt: return "the arc built";
  }
  return "";
}
const char* Name(Meet m) {
  switch (m) {
    case Meet::Draw: return "a draw";
    case Meet::Hover: return "a hover";
    case Meet::Press: return "a press";
  }
  return "";
}

class FreePolyArcAfterUndo : public mvtest::FreePolyScene {
 protected:
  void selectMode(const Mode& m) {
    select(m.polygonMode, ShapeTypePlane);
    Cfg_SetInt(settings(), WidthAlign, m.align);
    Cfg_SetFloat(settings(), StripWidth, 40);
    Cfg_SetInt(settings(), ArcSubdivision, 6);
  }
  void chooseArc(const Kind& k) { ASSERT_TRUE(panel_.press(k.button)) << panel_.lastRefusal(); }

  /// The arc handles of the view's last draw pass, in drawing order.
  Points arcHandles() {
    const HVec3 colour = Sys_HostColor(HostColor_ArcHandle);
    Points out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
      if (e.pen.x == colour.x && e.pen.y == colour.y && e.pen.z == colour.z && e.args.size() >= 3)
        out.push_back({e.args[0], e.args[1], e.args[2]});
    return out;
  }
  /// Every handle and line end of the view's last draw pass.
  Points drawnPoints() {
    Points out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
      if (e.args.size() >= 3) out.push_back({e.args[0], e.args[1], e.args[2]});
    for (const host::views::DrawEntry& e : host::views::entries(view_, "line"))
      if (e.args.size() >= 6) {
        out.push_back({e.args[0], e.args[1], e.args[2]});
        out.push_back({e.args[3], e.args[4], e.args[5]});
      }
    return out;
  }
  HNode* drawn() {
    const std::vector<HNode*> all = polygons();
    return all.empty() ? nullptr : all.back();
  }
  /// The line's path points held by the object: every point of a polygon
  /// plane; one per pair of an outline (a one-sided strip's first point, a
  /// centred strip's middle).
  Points path(HNode* o, const Mode& m) {
    const Points w = world(o);
    if (m.polygonMode == PolygonModePlane) return w;
    Points out;
    for (size_t i = 0; i + 1 < w.size(); i += 2)
      out.push_back(m.align == WidthAlignCenter
                        ? HVec3{(w[i].x + w[i + 1].x) / 2, (w[i].y + w[i + 1].y) / 2, (w[i].z + w[i + 1].z) / 2}
                        : w[i]);
    return out;
  }

  /// The arc's building click at P2, after a hover and its draw there: the
  /// arc handles drawn are the path points the click adds, and the first
  /// of them is the line's end as the object holds it (or the outline's
  /// first click while no piece is there). `gone`: B, when an undo took it
  /// out of the document.
  void buildArcAsPreviewed(const Mode& m, bool goneB, HVec3 at = kP2) {
    hover(at);
    // The arc's points; the kinds that end at a clicked point mark it after
    // them.
    Points handles = arcHandles();
    const size_t held = static_cast<size_t>(state().ArcPoints.count);
    ASSERT_GE(handles.size(), held);
    handles.resize(held);
    if (goneB) {
      for (const HVec3& p : drawnPoints()) EXPECT_FALSE(Near(p, kB)) << "B drawn at the arc's preview";
    }
    HNode* o = drawn();
    ASSERT_NE(o, nullptr);
    const Points before = path(o, m);
    press(at);
    EXPECT_EQ(state().ArcType, 0) << "the arc is built";
    const Points after = path(o, m);
    ASSERT_GE(handles.size(), 2u) << "the arc is previewed";
    // An outline with no piece yet gets the arc's start too.
    const size_t skip = before.empty() ? 0 : 1;
    ASSERT_EQ(after.size(), before.size() + handles.size() - skip) << "the click adds the previewed points";
    const HVec3 start = before.empty() ? kA : before.back();
    EXPECT_TRUE(Near(handles[0], start)) << "the preview starts from the line's end in the object";
    for (size_t i = skip; i < handles.size(); ++i)
      EXPECT_TRUE(Near(after[before.size() + i - skip], handles[i])) << "arc point " << i << " as previewed";
  }

  /// The row: A, B, the arc, C; the undo (and redo) at `stage`, met by `meet`.
  void runRow(const Mode& m, const Kind& k, Stage stage, Meet meet, bool redo) {
    selectMode(m);
    click(kA);
    click(kB);
    chooseArc(k);
    // The pointer stands where the user presses next; the press that meets
    // the undo comes with no hover and no draw before it.
    const HVec3 next = stage == Stage::FirstArcClick ? kP2 : kP1;
    if (stage == Stage::FirstArcClick) click(kP1);
    if (stage == Stage::ArcBuilt) {
      click(kP1);
      hover(kP2);
      click(kP2);
      ASSERT_EQ(state().ArcType, 0) << "the arc is built";
    }
    hover(next);
    HNode* o = drawn();
    ASSERT_NE(o, nullptr);
    const size_t pointsBefore = q_.points(o).size();
    ASSERT_TRUE(q_.undo());
    ASSERT_LT(q_.points(o).size(), pointsBefore) << "the undo took the latest click back";
    if (redo) {
      ASSERT_TRUE(q_.redo());
      ASSERT_EQ(q_.points(o).size(), pointsBefore);
    }
    // B left the document when the undo took back the click that placed it.
    const bool goneB = !redo && stage != Stage::ArcBuilt;

    if (meet == Meet::Draw) {
      events_.redraw();
      if (goneB) {
        for (const HVec3& p : drawnPoints()) EXPECT_FALSE(Near(p, kB)) << "B drawn after the undo";
      }
    }
    if (stage == Stage::ArcBuilt && redo) {
      // The arc is back: the line goes on from its end.
      if (meet == Meet::Hover) hover(kC);
      if (meet == Meet::Press) press(kC);
    } else if (stage == Stage::ArcBuilt) {
      // The arc's kind ended with the arc; it is chosen again, and the arc
      // starts from B.
      if (meet == Meet::Hover) hover(next);
      chooseArc(k);
    }
    if (stage == Stage::ArcChosen || (stage == Stage::ArcBuilt && !redo)) {
      // The arc's first click.
      if (meet == Meet::Hover) hover(kP1);
      if (meet == Meet::Press) press(kP1);
      else click(kP1);
      ASSERT_EQ(state().ArcClickIndex, 1);
      buildArcAsPreviewed(m, goneB);
    } else if (stage == Stage::FirstArcClick && meet == Meet::Press) {
      press(kP2);
      EXPECT_EQ(state().ArcType, 0) << "the press builds the arc";
    } else if (stage == Stage::FirstArcClick) {
      if (meet == Meet::Hover) hover(kP2);
      buildArcAsPreviewed(m, goneB);
    }
    doubleClick(kC);
    EXPECT_EQ(state().DrawStage, DrawIdle) << "the shape is finished";
    if (goneB) {
      for (const HVec3& p : world(o)) EXPECT_FALSE(Near(p, kB)) << "B in the finished object";
    }
  }

  /// The same clicks with the undone one never given (B left out of an
  /// undo row before the arc is built), or with nothing undone.
  void runReference(const Mode& m, const Kind& k, bool withB) {
    selectMode(m);
    click(kA);
    if (withB) click(kB);
    chooseArc(k);
    click(kP1);
    hover(kP2);
    click(kP2);
    ASSERT_EQ(state().ArcType, 0) << "the arc is built";
    doubleClick(kC);
    ASSERT_EQ(state().DrawStage, DrawIdle);
  }

  host::Panel panel_{host_};
};

TEST_F(FreePolyArcAfterUndo, TheArcAndThePreviewFollowTheDocumentAtEveryStageOfEveryKind) {
  for (const Mode& m : kModes)
    for (const Kind& k : kKinds)
      for (const Stage stage : {Stage::ArcChosen, Stage::FirstArcClick, Stage::ArcBuilt})
        for (const Meet meet : {Meet::Draw, Meet::Hover, Meet::Press})
          for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + ", " + k.name + ", " + (redo ? "undo and redo " : "undo ") +
                         Name(stage) + ", met by " + Name(meet));
            const size_t depth = q_.undoDepth();
            runRow(m, k, stage, meet, redo);
            if (HasFatalFailure()) return;
            HNode* row = drawn();
            ASSERT_NE(row, nullptr);
            // The undone click is left out of the reference only while it
            // is B: an undone arc is chosen and built again by the row.
            runReference(m, k, redo || stage == Stage::ArcBuilt);
            if (HasFatalFailure()) return;
            const std::vector<HNode*> both = polygons();
            ASSERT_EQ(both.size(), 2u);
            HNode* ref = both.back();
            const Points got = world(row);
            const Points want = world(ref);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
              SCOPED_TRACE("point " + std::to_string(i));
              mvtest::ExpectNear(got[i], want[i], kTol);
            }
            const std::vector<HPolygon> gotPolygons = q_.polygons(row);
            const std::vector<HPolygon> wantPolygons = q_.polygons(ref);
            ASSERT_EQ(gotPolygons.size(), wantPolygons.size());
            for (size_t i = 0; i < wantPolygons.size(); ++i) {
              const HPolygon& g = gotPolygons[i];
              const HPolygon& w = wantPolygons[i];
              EXPECT_EQ((std::vector<int32_t>{g.a, g.b, g.c, g.d}), (std::vector<int32_t>{w.a, w.b, w.c, w.d}))
                  << "polygon " << i;
            }
            // The next row starts from an empty document.
            while (q_.undoDepth() > depth) ASSERT_TRUE(q_.undo());
            ASSERT_TRUE(polygons().empty());
          }
}

TEST_F(FreePolyArcAfterUndo, AnArcAroundAClickedCentreStaysAroundItWhenAnUndoMovesItsStart) {
  // A, B, the arc around a clicked centre, its centre clicked at P1, and an
  // undo that takes B out: the arc now starts at A, and its circle turns
  // from A toward P1, so that the arc the click builds runs around P1 at
  // A's distance. A circle still turned from B would run around another
  // centre. The circle is checked against the clicked centre itself: a
  // reference drawn afterwards in the same tool would start from whatever
  // frame the row left, and share a frame left stale.
  const Kind& around = kKinds[0];
  ASSERT_EQ(around.button, ArcButtonClockwiseEnd);
  const double radius = std::hypot(kP1.x - kA.x, kP1.y - kA.y, kP1.z - kA.z);
  for (const Mode& m : kModes)
    for (const Meet meet : {Meet::Draw, Meet::Hover, Meet::Press}) {
      SCOPED_TRACE(std::string(m.name) + ", met by " + Name(meet));
      const size_t depth = q_.undoDepth();
      selectMode(m);
      click(kA);
      click(kB);
      chooseArc(around);
      click(kP1);
      hover(kP2);
      HNode* o = drawn();
      ASSERT_NE(o, nullptr);
      ASSERT_TRUE(q_.undo());
      if (meet == Meet::Draw) events_.redraw();
      if (meet != Meet::Press) hover(kP2);
      press(kP2);
      ASSERT_EQ(state().ArcType, 0) << "the arc is built";
      const Points line = path(o, m);
      ASSERT_GE(line.size(), 3u) << "the arc's points on the line";
      EXPECT_TRUE(Near(line.front(), kA)) << "the line starts at A";
      for (size_t i = 0; i < line.size(); ++i) {
        const HVec3& p = line[i];
        EXPECT_NEAR(std::hypot(p.x - kP1.x, p.y - kP1.y, p.z - kP1.z), radius, kTol)
            << "path point " << i << " off the circle around the clicked centre";
      }
      doubleClick(kC);
      EXPECT_EQ(state().DrawStage, DrawIdle) << "the shape is finished";
      while (q_.undoDepth() > depth) ASSERT_TRUE(q_.undo());
      ASSERT_TRUE(polygons().empty());
    }
}

TEST_F(FreePolyArcAfterUndo, WhatComesAfterAnArcGoesOnFromItsEndOnTheLine) {
  // A second arc straight after the first, then a corner at a set distance
  // from the second arc's end. An outline's last pair of points is its strip's
  // end, around or beside the line: the line's end is the pair's middle (or
  // its first point), not the last point.
  const HVec3 q1{200, 0, 150};
  const HVec3 q2{260, 0, 60};
  const HVec3 towardC{400, 0, 60};
  constexpr double kDistance = 50;
  for (const Mode& m : kModes)
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(std::string(m.name) + ", " + k.name);
      const size_t depth = q_.undoDepth();
      selectMode(m);
      click(kA);
      click(kB);
      chooseArc(k);
      click(kP1);
      buildArcAsPreviewed(m, false);
      if (HasFatalFailure()) return;
      chooseArc(k);
      click(q1);
      ASSERT_EQ(state().ArcClickIndex, 1);
      buildArcAsPreviewed(m, false, q2);
      if (HasFatalFailure()) return;
      HNode* o = drawn();
      ASSERT_NE(o, nullptr);
      const HVec3 arcEnd = path(o, m).back();
      Cfg_SetBool(settings(), DistanceEnable, true);
      Cfg_SetFloat(settings(), DistanceValue, kDistance);
      click(towardC);
      Cfg_SetBool(settings(), DistanceEnable, false);
      const Points after = path(o, m);
      ASSERT_GE(after.size(), 2u);
      const HVec3 c = after.back();
      EXPECT_NEAR(std::hypot(c.x - arcEnd.x, c.y - arcEnd.y, c.z - arcEnd.z), kDistance, kTol)
          << "the set distance is measured from the arc's end";
      doubleClick(towardC);
      EXPECT_EQ(state().DrawStage, DrawIdle) << "the shape is finished";
      while (q_.undoDepth() > depth) ASSERT_TRUE(q_.undo());
      ASSERT_TRUE(polygons().empty());
    }
}

TEST_F(FreePolyArcAfterUndo, ADoubleClickThatBuildsTheArcEndsTheStripSquareAtTheArcsEnd) {
  // The double click's first press builds the arc; its second finishes the
  // strip with no straight corner between. The strip's end is the arc's
  // last piece's square end: width apart, across that piece, about (or
  // from) the arc's end on the line.
  for (const Mode& m : kModes) {
    if (m.polygonMode != PolygonModeOutline) continue;
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(std::string(m.name) + ", " + k.name);
      const size_t depth = q_.undoDepth();
      selectMode(m);
      click(kA);
      click(kB);
      chooseArc(k);
      click(kP1);
      hover(kP2);
      const Points handles = arcHandles();
      const size_t held = static_cast<size_t>(state().ArcPoints.count);
      ASSERT_GE(held, 2u);
      ASSERT_GE(handles.size(), held);
      const HVec3 end = handles[held - 1];
      const HVec3 before = handles[held - 2];
      HNode* o = drawn();
      ASSERT_NE(o, nullptr);
      // The pointer stays put between the double click's two presses.
      press(kP2);
      ASSERT_EQ(state().ArcType, 0) << "the first press builds the arc";
      const HVec3 s = pixel(kP2);
      events_.press(s.x, s.y, {}, true);
      EXPECT_EQ(state().DrawStage, DrawIdle) << "the shape is finished";
      const Points w = world(o);
      ASSERT_GE(w.size(), 4u);
      const HVec3 a = w[w.size() - 2];
      const HVec3 b = w[w.size() - 1];
      const HVec3 line = m.align == WidthAlignCenter ? HVec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2} : a;
      EXPECT_TRUE(Near(line, end)) << "the strip ends at the arc's end";
      EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 40, kTol) << "one width across";
      const HVec3 across{b.x - a.x, b.y - a.y, b.z - a.z};
      const HVec3 piece{end.x - before.x, end.y - before.y, end.z - before.z};
      EXPECT_NEAR(across.x * piece.x + across.y * piece.y + across.z * piece.z, 0, kTol * 40)
          << "square to the arc's last piece";
      while (q_.undoDepth() > depth) ASSERT_TRUE(q_.undo());
      ASSERT_TRUE(polygons().empty());
    }
    {
      // Its neighbour: a straight corner taken back by an undo, then a
      // double click at D, its first press placing D. The strip is the one
      // drawn with the undone corner never given.
      SCOPED_TRACE(std::string(m.name) + ", a corner undone");
      const HVec3 d{-20, 0, 150};
      const size_t depth = q_.undoDepth();
      auto finishAtD = [&] {
        hover(d);
        press(d);
        const HVec3 s = pixel(d);
        events_.press(s.x, s.y, {}, true);
        EXPECT_EQ(state().DrawStage, DrawIdle) << "the shape is finished";
      };
      selectMode(m);
      click(kA);
      click(kB);
      click(kC);
      ASSERT_TRUE(q_.undo());
      finishAtD();
      HNode* row = drawn();
      selectMode(m);
      click(kA);
      click(kB);
      finishAtD();
      const std::vector<HNode*> both = polygons();
      ASSERT_EQ(both.size(), 2u);
      const Points got = world(row);
      const Points want = world(both.back());
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        mvtest::ExpectNear(got[i], want[i], kTol);
      }
      while (q_.undoDepth() > depth) ASSERT_TRUE(q_.undo());
      ASSERT_TRUE(polygons().empty());
    }
  }
}

}  // namespace
