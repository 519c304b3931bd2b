// The free polygon's Solid: its faces point outward, and its cap rises to
// the height the pointer shows.
//
// Faces: a closed solid whose faces all point inward is a plainly wrong
// result. The polygon and every outline, clicked one way round and the
// other, raised and lowered: the solid's signed volume has the sign of a
// box the host makes (and the size the clicks give).
//
// Cap: the extrusion stage holds the host's work-plane snapping off, as
// the drag tools' height stage does, or the work-plane hit under the
// pointer pulls the cap back onto the base at every pixel (with the
// factory snapping every Solid was 0 high). The grid steps the cap where
// the user's own settings have work-plane and grid snapping on; the
// snapping the stage held off is on again once the sequence ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/freepoly_session.h"

namespace {

constexpr double kTol = 1e-6;

/// Six times the volume the object's faces enclose in the world, signed
/// (positive where they point outward as a host box's do).
double SignedVolume6(const std::vector<HVec3>& p, const std::vector<HPolygon>& polygons) {
  const auto triple = [](const HVec3& a, const HVec3& b, const HVec3& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  };
  double sum = 0.0;
  for (const HPolygon& q : polygons) {
    const auto at = [&](int32_t i) { return p.at(static_cast<size_t>(i)); };
    sum += triple(at(q.a), at(q.b), at(q.c)) + triple(at(q.a), at(q.c), at(q.d));
  }
  return sum;
}

const char* const kView = "view perspective size 800 600 camera 300 600 -1200 target 0 0 0\n";

class FreePolySolid : public mvtest::FreePolySession {
 protected:
  /// The one polygon object made since the last call; null (with a
  /// failure) unless there is exactly one.
  HNode* shape() {
    std::vector<HNode*> fresh;
    for (HNode* o : polygons())
      if (std::find(known_.begin(), known_.end(), o) == known_.end()) fresh.push_back(o);
    known_ = polygons();
    if (fresh.size() != 1) {
      ADD_FAILURE() << fresh.size() << " shapes made";
      return nullptr;
    }
    return fresh.front();
  }
  /// Takes every object out of the document, so that the next row's
  /// pointer snaps to nothing an earlier row made.
  void clearScene() {
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    known_.clear();
  }
  double volume6(HNode* o) { return SignedVolume6(world(o), q_.polygons(o)); }
  double top(HNode* o) {
    double y = -1e300;
    for (const HVec3& p : world(o)) y = std::max(y, p.y);
    return y;
  }
  double bottom(HNode* o) {
    double y = 1e300;
    for (const HVec3& p : world(o)) y = std::min(y, p.y);
    return y;
  }

 private:
  std::vector<HNode*> known_;
};

struct Outline {
  const char* name;
  std::string lines;
  double area;  ///< the base's area: the solid's volume per unit of height
};

// ===== Faces ================================================================

// The square clicked counter-clockwise from above (x, then z) and the other
// way round, each raised and lowered by 60: 2,400,000 for the polygon; the
// open outlines of width 40 along the same three sides, right and left
// lying inside or outside the square by the way they were clicked.
TEST_F(FreePolySolid, EveryFacePointsOutwardWhicheverWayTheShapeWasClickedAndRaised) {
  ASSERT_TRUE(play(std::string(kView) + "scene add polygon name Box at 0 -500 0 size 100 100 100\n"));
  HNode* box = shape();
  ASSERT_NE(box, nullptr);
  const double boxVolume6 = volume6(box);
  ASSERT_NEAR(boxVolume6, 6e6, 1e-3) << "the host's own box encloses +1,000,000";

  const std::string outline = "set 3102 3104\nset 3114 40\nset 3111 ";
  const Outline shapes[] = {
      {"polygon", "set 3102 3103\n", 0.0},
      {"right", outline + "3112\n", 0.0},
      {"left", outline + "3113\n", 0.0},
      {"centred", outline + "3126\n", 600.0 * 40.0},
  };
  const struct {
    const char* name;
    const char* corners[4];
    double rightArea;  ///< the right outline's base: inside or outside the square
  } orders[] = {
      {"counter-clockwise", {"@0,0,0", "@200,0,0", "@200,0,200", "@0,0,200"}, 27200.0},
      {"clockwise", {"@0,0,0", "@0,0,200", "@200,0,200", "@200,0,0"}, 20800.0},
  };
  for (const Outline& kind : shapes) {
    for (const auto& order : orders) {
      for (const double h : {60.0, -60.0}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + order.name + (h > 0 ? ", raised" : ", lowered"));
        std::string lines = "tool mvfreepoly\nset 2021 false\nset 3127 3128\n" + kind.lines;
        for (int i = 0; i < 3; ++i) lines += std::string("click ") + order.corners[i] + "\n";
        lines += std::string("dclick ") + order.corners[3] + "\n";
        const std::string last = order.corners[3];
        const std::string at = "@" + last.substr(1, last.find(',') - 1) + "," + std::to_string(h) +
                               last.substr(last.find(',', last.find(',') + 1));
        lines += "hover " + at + "\nclick " + at + "\n";
        if (!play(lines)) continue;
        HNode* o = shape();
        if (o == nullptr) continue;
        EXPECT_EQ(state().DrawStage, DrawIdle);
        EXPECT_NEAR(top(o) - bottom(o), 60.0, kTol);
        const double v = volume6(o);
        EXPECT_GT(v, 0.0) << "the faces point in";
        double area = kind.area;
        if (std::string(kind.name) == "polygon") area = 200.0 * 200.0;
        if (std::string(kind.name) == "right") area = order.rightArea;
        if (std::string(kind.name) == "left") area = 48000.0 - order.rightArea;
        EXPECT_NEAR(v / 6.0, area * 60.0, 1.0) << "the size the clicks give";
        host_.deselectTool();
      }
    }
  }
}

// ===== Cap ==================================================================

// The issue's square, raised to the pointer at (0, 79, 200) in a
// perspective view, with the host's snapping as the user has it: the
// factory snapping (work-plane snapping on) and with it switched off.
TEST_F(FreePolySolid, TheCapRisesToThePointerWithTheFactorySnapping) {
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
  const struct {
    const char* name;
    std::string settings;
  } snapping[] = {{"factory snapping", ""}, {"work-plane snapping off", "set 2040 false\n"}};
  const struct {
    const char* name;
    std::string lines;
  } shapes[] = {{"polygon", "set 3102 3103\n"}, {"centred outline", "set 3102 3104\nset 3111 3126\nset 3114 100\n"}};
  for (const auto& snap : snapping) {
    for (const auto& kind : shapes) {
      SCOPED_TRACE(std::string(snap.name) + ", " + kind.name);
      const bool workPlaneOn = snap.settings.empty();
      if (!play(std::string(kView) + "tool mvfreepoly\nset 3127 3128\n" + kind.lines + snap.settings +
                "click @0,0,0\nclick @200,0,0\nclick @200,0,200\ndclick @0,0,200\n"))
        continue;
      EXPECT_EQ(state().DrawStage, DrawExtruding);
      if (!play("hover @0,79,200\nclick @0,79,200\n")) continue;
      HNode* o = shape();
      if (o == nullptr) continue;
      EXPECT_EQ(state().DrawStage, DrawIdle);
      EXPECT_NEAR(top(o), 79.0, 1e-3);
      EXPECT_NEAR(bottom(o), 0.0, 1e-9);
      // The user's work-plane snapping is as it was before the stage.
      EXPECT_EQ(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane), workPlaneOn);
      EXPECT_EQ(Cfg_GetBool(settings(), ToolSnapWorkplane, !workPlaneOn), workPlaneOn);
      clearScene();
      Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    }
  }
}

// Every way out of the extrusion stage puts the work-plane snapping back:
// the finishing click, "Set", the cancel key, the tool's deactivation, and
// an undo of the closing click (the drawing's corners snap to the plane).
TEST_F(FreePolySolid, TheWorkPlaneSnappingTheStageHeldOffComesBackOnEveryWayOut) {
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
  const std::string start = std::string(kView) +
                            "tool mvfreepoly\nset 3127 3128\nset 3102 3103\nclick @0,0,0\nclick @200,0,0\n"
                            "click @200,0,200\ndclick @0,0,200\nhover @0,79,200\n";
  const struct {
    const char* name;
    std::string lines;
  } ways[] = {
      {"the finishing click", "click @0,79,200\n"},
      {"Set", "qualifier height\nhover @0,79,200\ndialog press 2093\nqualifier none\nhover @0,79,200\n"},
      {"the cancel key", "key cancel\n"},
      {"another tool", "tool mvcube\n"},
      {"an undo of the closing click", "undo\n"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    if (!play(start)) continue;
    EXPECT_FALSE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "held off while the cap rises";
    if (!play(way.lines)) continue;
    EXPECT_NE(state().DrawStage, DrawExtruding);
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
    EXPECT_TRUE(Cfg_GetBool(settings(), ToolSnapWorkplane, false));
    clearScene();
  }
}

// With work-plane and grid snapping on in the user's settings the grid
// steps the cap: 79 above the base with a grid of 40 gives 40, 130 gives
// 120 (whole steps, one more past the fixed threshold of 50), though the
// stage holds the work-plane snapping off; with the user's work-plane
// snapping off the grid steps nothing. The grid flags are set either as
// the tool's settings alone (what is measured is the quantising) or as the
// panel sets them, which switches the host's grid modes on too: those give
// no hit while the stage holds work-plane snapping off, so the cap is not
// pinned to a grid node on the ground.
TEST_F(FreePolySolid, TheGridStepsTheCapWhereTheUserHasWorkPlaneAndGridSnappingOn) {
  Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
  const struct {
    const char* name;
    int32_t grid;
    bool workPlane;
    double pointer;
    double height;
    bool byPanel = false;
  } rows[] = {
      {"grid points", ToolSnapGridPoint, true, 79.0, 40.0},
      {"grid lines", ToolSnapGridLine, true, 79.0, 40.0},
      {"grid lines, 130", ToolSnapGridLine, true, 130.0, 120.0},
      {"grid points, work-plane snapping off", ToolSnapGridPoint, false, 79.0, 79.0},
      {"grid points by the panel", ToolSnapGridPoint, true, 79.0, 40.0, true},
      {"grid lines by the panel, 130", ToolSnapGridLine, true, 130.0, 120.0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    if (!play(std::string(kView) + "tool mvfreepoly\nset 3127 3128\nset 3102 3103\nset 2058 true\nset 2057 40\n" +
              (row.workPlane ? "" : "set 2040 false\n")))
      continue;
    const std::string gridSetting = "set " + std::to_string(row.grid);
    if (row.byPanel) {
      if (!play(gridSetting + " true\n")) continue;
    } else {
      Cfg_SetBool(settings(), row.grid, true);
    }
    const std::string at = "@0," + std::to_string(row.pointer) + ",200";
    if (!play("click @0,0,0\nclick @200,0,0\nclick @200,0,200\ndclick @0,0,200\nhover " + at + "\nclick " + at + "\n"))
      continue;
    HNode* o = shape();
    if (o == nullptr) continue;
    EXPECT_NEAR(top(o), row.height, 1e-3);
    if (row.byPanel) {
      EXPECT_TRUE(play(gridSetting + " false\n"));
    } else {
      Cfg_SetBool(settings(), row.grid, false);
    }
    clearScene();
  }
}

}  // namespace
