// A hover takes what the document, the clicks so far and the pointer give,
// never what the hover before it wrote: a hover repeated at one pixel with
// nothing changed takes what the first took, to the bit, and a draw the
// host makes between a hover and the press at its pixel changes nothing
// the press makes.
//
// The outline's hover mitres the last corner's pair toward the pointer in
// the object itself; every hover snaps to and joins the strip as its
// clicks placed it, never as an earlier hover's mitre left it. Rows: the
// right view with the pointer over the first piece's edge, which every
// hover there snaps onto as the click built it; centred outlines, whose
// last corner is the middle of a mitred pair, in the top, front, left,
// bottom and perspective views.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/views.h"
#include "support/freepoly_session.h"

namespace {

using Points = std::vector<HVec3>;

struct Row {
  const char* name;
  std::string view;
  int32_t align;
  std::vector<std::string> clicks;
  std::string at;  ///< the hovered and pressed pixel's world point
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows{
      {"right view, right outline, a snap on the first piece", "right", WidthAlignRight,
       {"@250,100,250", "@60,0,40"}, "@-80,0,120"},
      {"top view, centred outline", "top", WidthAlignCenter, {"@78,0,185", "@294,0,-233", "@-287,0,180"},
       "@-35,0,264"},
      {"front view, centred outline", "front", WidthAlignCenter, {"@44,0,-271", "@-14,0,-133", "@34,0,254"},
       "@285,0,282"},
      {"left view, centred outline", "left", WidthAlignCenter, {"@250,100,250", "@60,0,40", "@-80,0,120"},
       "@-120,0,-60"},
      {"bottom view, centred outline", "bottom", WidthAlignCenter, {"@250,100,250", "@60,0,40", "@-80,0,120"},
       "@-120,0,-60"},
      {"perspective, centred outline", "perspective camera 0 600 -1200 target 0 0 0", WidthAlignCenter,
       {"@250,100,250", "@60,0,40"}, "@-80,0,120"},
  };
  return rows;
}

/// Every bit of what a hover leaves: the tool's points and strip corners,
/// the object's points and the draw the hover asked for.
struct Taken {
  std::vector<double> numbers;
  std::string drawn;
};

class FreePolyRepeatedHover : public mvtest::FreePolySession, public ::testing::WithParamInterface<Row> {
 protected:
  /// The box, the tool with snapping on (vertices, edges, faces, radius
  /// 4), an outline 40 wide, and the row's clicks.
  bool begin(const Row& row) {
    if (!boxed_) {
      boxed_ = play("view " + row.view + " size 800 600\n" +
                    "scene add polygon name Box at 200 50 200 size 100 100 100\n");
      box_ = polygons();
    }
    std::string lines = "tool mvfreepoly\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\n"
                        "set 2033 4\nset 3102 3104\nset 3127 3129\nset 3111 " +
                        std::to_string(row.align) + "\nset 3114 40\n";
    for (const std::string& c : row.clicks) lines += "click " + c + "\n";
    return boxed_ && play(lines);
  }
  /// The shape being drawn: the one polygon object that is not the box.
  Points shape() {
    std::vector<HNode*> shapes;
    for (HNode* o : polygons())
      if (std::find(box_.begin(), box_.end(), o) == box_.end()) shapes.push_back(o);
    if (shapes.size() != 1) {
      ADD_FAILURE() << shapes.size() << " shapes";
      return {};
    }
    return world(shapes.front());
  }
  Taken taken() {
    Taken t;
    const FreePolygonState& s = state();
    const auto add = [&](const Vector3& v) { t.numbers.insert(t.numbers.end(), {v.x, v.y, v.z}); };
    add(s.PendingPoint);
    add(s.CursorPoint);
    add(s.FirstPoint);
    for (const Vector3& c : s.StripCorners) add(c);
    for (HNode* o : polygons())
      for (const HVec3& p : world(o)) t.numbers.insert(t.numbers.end(), {p.x, p.y, p.z});
    t.drawn = host::views::drawListJson(host_.activeView());
    return t;
  }

 private:
  bool boxed_ = false;
  std::vector<HNode*> box_;
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::string Text(const std::vector<double>& v) {
  std::ostringstream out;
  out.precision(17);
  for (double d : v) out << d << " ";
  return out.str();
}

/// How far p lies from the segment a-b.
double DistanceToSegment(const HVec3& p, const HVec3& a, const HVec3& b) {
  const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double v[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double t = dd > 0 ? std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
  return std::hypot(v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]);
}

TEST_P(FreePolyRepeatedHover, TheSameHoverTwiceTakesTheSameToTheBit) {
  const Row& row = GetParam();
  ASSERT_TRUE(begin(row));
  // The strip as the clicks built it, before any hover.
  const Points built = shape();
  ASSERT_TRUE(play("hover " + row.at + "\n"));
  const Taken first = taken();
  ASSERT_TRUE(play("hover " + row.at + "\n"));
  const Taken second = taken();
  EXPECT_TRUE(SameBits(first.numbers, second.numbers)) << Text(first.numbers) << "\n" << Text(second.numbers);
  EXPECT_EQ(first.drawn, second.drawn);
  // The right view's pointer lies over the first piece's offset edge (its
  // corners 1 and 3; the end corner at the first corner's depth): the
  // snap finds that edge as its click built it, at every hover there.
  if (row.view == "right") {
    ASSERT_EQ(built.size(), 4u);
    EXPECT_LE(DistanceToSegment(ToHost(state().PendingPoint), built[1], built[3]), 1e-9);
  }
}

// A draw the tool did not ask for between the hover and the press at its
// pixel: the press is the one a hover and the press make.
TEST_P(FreePolyRepeatedHover, ADrawBetweenTheHoverAndThePressChangesNothing) {
  const Row& row = GetParam();
  Points made[2];
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "hover, draw, press" : "hover, press");
    ASSERT_TRUE(begin(row));
    ASSERT_TRUE(play("hover " + row.at + "\n"));
    if (drawn) host::Events(host_).redraw(2);
    ASSERT_TRUE(play("press " + row.at + "\n"));
    made[drawn] = shape();
    // The next run starts afresh: the shape goes.
    events_.key(CancelKeyCode);
  }
  ASSERT_EQ(made[0].size(), made[1].size());
  EXPECT_EQ(std::memcmp(made[0].data(), made[1].data(), made[0].size() * sizeof(HVec3)), 0);
}

INSTANTIATE_TEST_SUITE_P(Outlines, FreePolyRepeatedHover, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           std::string name;
                           for (const char* c = row.param.name; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
                           return name;
                         });

// Outlines drawn one after the other with no hover between: the first
// press of the next outline shows a strip of no length at its own point,
// never a corner of the outline drawn before: a strip's corners end with
// its sequence.
class FreePolyOutlineAfterOutline : public mvtest::FreePolySession {};

TEST_F(FreePolyOutlineAfterOutline, TheFirstPressOfTheNextOutlineShowsOnlyItsOwnPoint) {
  for (const int32_t align : {WidthAlignCenter, WidthAlignRight}) {
    SCOPED_TRACE(align == WidthAlignCenter ? "centred" : "right");
    ASSERT_TRUE(play("view top size 800 600\ntool mvfreepoly\nset 3102 3104\nset 3127 3129\nset 3111 " +
                     std::to_string(align) +
                     "\nset 3114 40\nclick @-200,0,-100\nclick @100,0,-100\nclick @100,0,150\n"
                     "hover @-50,0,200\ndclick @100,0,150\n"));
    EXPECT_EQ(state().DrawStage, DrawIdle);
    ASSERT_TRUE(play("press @-150,0,50\n"));
    EXPECT_EQ(state().DrawStage, DrawDrawing);
    const Vector3 at = state().OutlineStartPoint();
    // The draw after the press shows these corners.
    for (const Vector3& c : state().StripCorners) {
      EXPECT_EQ(c.x, at.x);
      EXPECT_EQ(c.y, at.y);
      EXPECT_EQ(c.z, at.z);
    }
    events_.key(CancelKeyCode);
  }
}

// A right outline hovered twice at one pixel: the end the closing double
// click puts back is saved the same by both hovers, and the outline closes
// the same as after one hover.
class FreePolyRightOutlineEndFix : public mvtest::FreePolySession {
 protected:
  bool begin(size_t clicks) {
    std::string lines = "view top size 800 600\ntool mvfreepoly\nset 3102 3104\nset 3127 3129\nset 3111 " +
                        std::to_string(WidthAlignRight) + "\nset 3114 40\n";
    for (size_t i = 0; i < clicks; ++i) lines += "click " + std::string(kClicks[i]) + "\n";
    return play(lines);
  }
  static constexpr const char* kClicks[] = {"@-200,0,-100", "@100,0,-100", "@100,0,150", "@-150,0,200"};
};

TEST_F(FreePolyRightOutlineEndFix, AHoverRepeatedAtOnePixelSavesTheSameEnd) {
  for (const size_t clicks : {size_t{2}, size_t{3}}) {
    SCOPED_TRACE(std::to_string(clicks) + " clicks");
    std::vector<HVec3> closed[2];
    for (const bool twice : {false, true}) {
      ASSERT_TRUE(begin(clicks));
      const std::string at = kClicks[clicks];
      ASSERT_TRUE(play("hover " + at + "\n"));
      const std::array<StripEndFixEntry, 4> fix = state().StripEndFix;
      const int32_t fixCount = state().StripEndFixCount;
      if (twice) {
        ASSERT_TRUE(play("hover " + at + "\n"));
        EXPECT_EQ(state().StripEndFixCount, fixCount);
        for (size_t i = 0; i < fix.size(); ++i) {
          EXPECT_EQ(state().StripEndFix[i].index, fix[i].index);
          EXPECT_EQ(std::memcmp(&state().StripEndFix[i].position, &fix[i].position, sizeof(Vector3)), 0) << i;
        }
      }
      ASSERT_TRUE(play("press " + at + "\ndclick " + at + "\n"));
      // The closed outline: the newest polygon object.
      ASSERT_FALSE(polygons().empty());
      closed[twice] = world(polygons().back());
      events_.key(CancelKeyCode);
    }
    ASSERT_EQ(closed[0].size(), closed[1].size());
    EXPECT_EQ(std::memcmp(closed[0].data(), closed[1].data(), closed[0].size() * sizeof(HVec3)), 0);
  }
}

}  // namespace
