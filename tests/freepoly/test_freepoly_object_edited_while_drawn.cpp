// A hand edit of the object the free polygon tool is drawing (a move, a
// turn, a scale, a new parent that then moves) carries the drawing with
// the object: what the tool keeps of its own object's points (the pair each
// click placed, the strip's start, the closing end fix, the last corner the
// constraints measure from, an arc's clicks, the base of the extrusion's
// height) goes where the object now puts them, so the drawing goes on from
// the object as it stands and never tears back to where it stood.
//
// The oracle is the same object standing there from the start: a work
// plane given the same edit before the first click makes the tool's object
// with that frame, and the same clicks in the object's own coordinates then
// make it point for point. The run under test clicks on the world plane,
// edits the object, then goes on at the object's own points where the
// object now puts them. The object's world points and the strip corners the
// view shows are compared after that step and once the shape is ended.
//
// A scaled object keeps what was placed as placed, while the tool's lengths
// (the strip's width, the distance constraint) stay lengths in the world;
// the reference, whose plane is scaled too, takes its lengths in the
// plane's units, so it sets them to the same world lengths before the step
// after the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/freepoly_support.h"
#include "support/session_text.h"

namespace {

using Points = std::vector<HVec3>;

/// The figure is a few hundred units across. The tool measures a piece's
/// heading to single precision (the host's angle of two vectors), so a
/// piece drawn on a turned plane lies up to some 1e-7 units off the same
/// piece drawn on the world plane and turned; a torn strip is off by tens
/// of units.
constexpr double kTolerance = 1e-5;


std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

/// A hand edit as session lines, `{}` standing for the edited object, and
/// the length of its axes.
struct Edit {
  const char* name;
  std::string lines;
  double scale = 1.0;
};
const Edit kMove{"move", "move {} by 30 0 100\n"};
const Edit kTurn{"turn", "rotate {} 30 0 0\n"};
const Edit kScale{"scale", "scale {} 1.25 1.25 1.25\n", 1.25};
// The null stands away from the origin (FreePolyObjectEditedWhileDrawn::
// clear); the object keeps its place in the world as it goes under it, and
// then moves with it.
const Edit kReparent{"re-parent under a moved null", "parent {} under Holder\nmove Holder by -40 0 90\n"};
const Edit kEdits[] = {kMove, kTurn, kScale, kReparent};

/// One drawing: what comes before the edit, the step after it (which
/// begins by setting the tool's lengths) and what ends the shape.
struct Drawing {
  std::string name;
  std::string setup;
  std::string before;
  std::string after;
  std::string end;
};

/// The three strip kinds, by the side the width lies on.
struct Strip {
  const char* name;
  int32_t align;
};
const Strip kStrips[] = {{"centred", WidthAlignCenter}, {"right", WidthAlignRight}, {"left", WidthAlignLeft}};

const char* const kTop = "view top size 800 600\n";
/// The free polygon, snapping off: every press lands on its plane.
const char* const kTool = "tool mvfreepoly\nset 2021 false\n";

std::string Outline(int32_t align) {
  return std::string(kTop) + kTool + "set 3102 3104\nset 3127 3129\nset 3111 " + std::to_string(align) +
         "\nset 3114 40\n";
}

/// What one run left: the shape and the strip corners the view shows after
/// the step after the edit, and the shape once ended.
struct Made {
  Points shape;
  Points corners;
  Points ended;
};

void ExpectSame(const char* what, const Points& got, const Points& want) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.size(), want.size()) << "\nedited:    " << mvtest::PointsText(got) << "\nreference: " << mvtest::PointsText(want);
  double worst = 0;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    worst = std::max(worst, std::hypot(got[i].x - want[i].x, got[i].y - want[i].y, got[i].z - want[i].z));
  EXPECT_LE(worst, kTolerance) << "\nedited:    " << mvtest::PointsText(got) << "\nreference: " << mvtest::PointsText(want);
}

class FreePolyObjectEditedWhileDrawn : public mvtest::FreePolyScene {
 protected:
  /// The drawing with the object edited after `before`, against the same
  /// drawing on a work plane given the edit first.
  void compare(const Drawing& drawing, const Edit& edit) {
    SCOPED_TRACE(drawing.name + ", " + edit.name);
    const Made got = edited(drawing, edit);
    const Made want = reference(drawing, edit);
    ExpectSame("the shape after the step after the edit", got.shape, want.shape);
    ExpectSame("the strip corners the view shows", got.corners, want.corners);
    ExpectSame("the shape ended", got.ended, want.ended);
  }

 private:
  /// A fresh document holding only the null that the re-parenting edit
  /// puts the object under, at (50, 0, -20).
  void clear() {
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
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
  /// The one polygon object in the document.
  HNode* drawn() {
    const std::vector<HNode*> all = polygons();
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " polygon objects";
      return nullptr;
    }
    return all.front();
  }
  Points shape() {
    HNode* o = drawn();
    return o != nullptr ? world(o) : Points{};
  }
  /// The step after the edit and the end, at the object's points where
  /// `frame` puts them.
  Made finish(const Drawing& drawing, const HMat& frame, double unit) {
    Made out;
    if (!play(mvtest::ExpandFramed(drawing.after, frame, unit))) return out;
    out.shape = shape();
    for (const Vector3& c : state().StripCorners) out.corners.push_back(ToHost(c));
    if (!play(mvtest::ExpandFramed(drawing.end, frame, unit))) return out;
    out.ended = shape();
    return out;
  }
  /// On the world plane, the object edited after `before`.
  Made edited(const Drawing& drawing, const Edit& edit) {
    clear();
    const HMat world{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!play(drawing.setup + "set 2006 none\nmessage 19\n" + mvtest::ExpandFramed(drawing.before, world, 1))) return {};
    if (!play(Replace(edit.lines, "{}", "Polygon#"))) return {};
    HNode* o = drawn();
    if (o == nullptr) return {};
    return finish(drawing, q_.globalMatrix(o), 1);
  }
  /// The work plane edited before the first click.
  Made reference(const Drawing& drawing, const Edit& edit) {
    clear();
    HNode* plane = q_.addObject(hostapi::HostObj_Null, "Plane");
    if (!play(Replace(edit.lines, "{}", "Plane"))) return {};
    const HMat frame = q_.globalMatrix(plane);
    if (!play(drawing.setup + "set 2006 Plane\nmessage 19\n" + mvtest::ExpandFramed(drawing.before, frame, 1))) return {};
    return finish(drawing, frame, edit.scale);
  }
};

// The outline: three clicks, the edit, then a hover, a click, or a click
// and its undo followed by a hover elsewhere; a double click ends it. Each
// of the three strip kinds keeps its own pairs: the last corner's pair as
// its click placed it, the end fix of a one-sided strip.
TEST_F(FreePolyObjectEditedWhileDrawn, TheStripGoesOnAsIfTheObjectHadStoodThereFromTheStart) {
  const struct {
    const char* name;
    const char* lines;
  } steps[] = {
      {"a hover", "hover @{380,0,40}\n"},
      {"a click", "click @{380,0,40}\n"},
      {"a click and its undo, then a hover elsewhere", "click @{380,0,40}\nundo\nhover @{420,0,-60}\n"},
  };
  const std::string clicks = "click @{0,0,0}\nclick @{200,0,0}\nclick @{300,0,-100}\n";
  for (const Edit& edit : kEdits)
    for (const Strip& mode : kStrips)
      for (const auto& step : steps)
        compare({std::string(mode.name) + " outline, " + step.name, Outline(mode.align), clicks,
                 std::string("set 3114 {len:40}\n") + step.lines, "dclick @{260,0,160}\n"},
                edit);
}

// The other points the tool keeps between events: the outline's first
// click before the object holds a point, the start it closes onto, an
// arc's second click, the last corner the distance constraint measures
// from, and at the extrusion stage the base of the height.
TEST_F(FreePolyObjectEditedWhileDrawn, EveryPointTheToolKeepsOfItsObjectGoesWithIt) {
  const std::string outlineSteps = "set 3114 {len:40}\nclick @{380,0,40}\n";
  const std::vector<Drawing> drawings = {
      {"the outline's first click", Outline(WidthAlignRight), "click @{40,0,-30}\n", outlineSteps,
       "dclick @{260,0,160}\n"},
      {"the outline closed onto its start", Outline(WidthAlignRight),
       "click @{0,0,0}\nclick @{200,0,0}\nclick @{300,0,-100}\nclick @{320,0,150}\n", "set 3114 {len:40}\n",
       "dclick @{0,0,0}\n"},
      {"an arc's second click", Outline(WidthAlignCenter),
       "click @{0,0,0}\nclick @{200,0,0}\ncommand 3136\nclick @{300,0,100}\n",
       "set 3114 {len:40}\nclick @{200,0,200}\n", "dclick @{100,0,300}\n"},
      {"the distance constraint's last corner",
       std::string(kTop) + kTool + "set 3102 3103\nset 3127 3129\nset 3106 true\nset 3107 150\n",
       "click @{0,0,0}\nclick @{200,0,0}\nclick @{300,0,-100}\n", "set 3107 {len:150}\nclick @{380,0,40}\n",
       "dclick @{100,0,160}\n"},
  };
  for (const Drawing& drawing : drawings)
    for (const Edit& edit : kEdits) compare(drawing, edit);
  // The height is measured on the upright plane through the base (here the
  // plane x = 40 of the object, which the pointer is on), whose normal is
  // the tool plane's: a turn of the object does not turn it (as the
  // reference's turned plane does), so only the moves and the scale have
  // the same height at a pixel.
  const Drawing extruded{"the extrusion's base",
                         "view perspective size 800 600 camera -500 400 -900 target 100 0 0\n" + std::string(kTool) +
                             "set 3102 3103\nset 3127 3128\n",
                         "click @{40,0,0}\nclick @{240,0,0}\nclick @{240,0,-150}\ndclick @{40,0,-150}\n",
                         "hover @{40,80,-75}\nclick @{40,80,-75}\n", ""};
  for (const Edit& edit : {kMove, kScale, kReparent}) compare(extruded, edit);
}

// Edits that no work plane given first can stand for (a plane scaled
// unevenly or turned out of the drawing's plane makes another drawing):
// the object's own points are the oracle. A hover re-mitres the last pair
// about the line's end (a centred strip's pair about its middle, a
// one-sided strip's from its first point), so that end keeps its place in
// the object's own coordinates through the edit and the hover, and every
// earlier pair keeps its own; the strip the view shows starts from the
// object's last pair.
TEST_F(FreePolyObjectEditedWhileDrawn, AnUnevenScaleOrATurnOutOfThePlaneKeepsTheStripWhereTheObjectHoldsIt) {
  const struct {
    const char* name;
    const char* lines;
  } edits[] = {
      {"uneven scale", "scale Polygon# 2 1 0.5\n"},
      {"turn out of the plane", "rotate Polygon# 0 30 0\n"},
      {"turn about the drawing's x axis", "rotate Polygon# 0 0 25\n"},
  };
  const auto lineEnd = [](const Points& p, int32_t align) {
    const HVec3& a = p[p.size() - 2];
    const HVec3& b = p[p.size() - 1];
    if (align != WidthAlignCenter) return a;
    return HVec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  };
  for (const auto& edit : edits)
    for (const Strip& mode : kStrips)
      for (const bool click : {false, true}) {
        SCOPED_TRACE(std::string(edit.name) + ", " + mode.name + (click ? ", a hover and a click" : ", a hover"));
        host_.deselectTool();
        while (HNode* n = Doc_FirstObject(doc_)) {
          Node_Remove(n);
          Node_FreeAndClear(&n);
        }
        const std::optional<std::string> drawn =
            mvtest::Replay(host_, Outline(mode.align) + "click @0,0,0\nclick @200,0,0\nclick @300,0,-100\n");
        EXPECT_FALSE(drawn) << *drawn;
        EXPECT_EQ(polygons().size(), 1u);
        if (drawn || polygons().size() != 1) continue;
        HNode* o = polygons().front();
        const Points before = q_.points(o);
        EXPECT_GE(before.size(), 6u);
        const std::optional<std::string> edited = mvtest::Replay(
            host_, std::string(edit.lines) + "hover @380,0,40\n" + (click ? "click @380,0,40\n" : ""));
        EXPECT_FALSE(edited) << *edited;
        const Points after = q_.points(o);
        EXPECT_GE(after.size(), before.size());
        if (edited || before.size() < 6 || after.size() < before.size()) continue;
        const Points last(after.begin(), after.begin() + static_cast<long>(before.size()));
        ExpectSame("the line's end at the last corner, in the object's coordinates", {lineEnd(last, mode.align)},
                   {lineEnd(before, mode.align)});
        ExpectSame("the pairs before it, in the object's coordinates", Points(last.begin(), last.end() - 2),
                   Points(before.begin(), before.end() - 2));
        if (click) continue;
        // The strip the view shows starts from the object's last pair.
        const Points shown = world(o);
        for (size_t i = 0; i < 2; ++i) {
          const HVec3 c = ToHost(state().StripCorners[i]);
          double d = 1e300;
          for (size_t k = shown.size() - 2; k < shown.size(); ++k)
            d = std::min(d, std::hypot(c.x - shown[k].x, c.y - shown[k].y, c.z - shown[k].z));
          EXPECT_LE(d, kTolerance) << "strip corner " << i << " " << mvtest::PointsText({c});
        }
      }
}

}  // namespace
