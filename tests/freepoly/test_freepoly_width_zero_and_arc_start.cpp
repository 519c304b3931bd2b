// Two outline cases end to end.
//
// Width 0 (typed, or a negative width the Option window stores as 0): the
// strip has no width, so every pair lies on its path point; every clicked
// corner is kept (a join that failed at width 0 reused the old corners,
// and every corner after the second was lost).
//
// An arc chosen right after a click: the first preview line runs from the
// last corner, where the arc starts, whether or not a hover read that
// corner between the click and the arc's choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/panel.h"
#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;

struct Align {
  const char* name;
  int32_t align;
};
const Align kAligns[] = {{"right", WidthAlignRight}, {"left", WidthAlignLeft}, {"centred", WidthAlignCenter}};

class FreePolyOutlineCases : public mvtest::FreePolyScene {
 protected:
  /// A width typed into the Option window, which the HUD's drag to the
  /// left opens while its qualifier is held; the window closes when the
  /// qualifier is let go.
  void typeWidthInOptionWindow(const std::string& typed) {
    events_.qualifiers(QualifierAngleSnap);
    hover({0, 0, 0});
    hover({0, 0, 0});
    const HVec3 c = pixel(ToHost(state().AxisHudCenter));
    host::Gesture g;
    g.steps = {host::GestureStep::by(-70, 0)};
    events_.press(c.x, c.y, g);
    EXPECT_TRUE(dialogs_.shown(PluginId_FreePolygon).has_value());
    EXPECT_TRUE(dialogs_.set(StripWidth, typed));
    events_.qualifiers(0);
    hover({0, 0, 0});
    hover({0, 0, 0});
  }

  host::Dialogs dialogs_{host_};
  host::Panel panel_{host_};
};

// Clicks (0,0,0), (200,0,0), (200,0,200), a double click at (0,0,200):
// eight points, two on each clicked corner, in clicking order.
TEST_F(FreePolyOutlineCases, AnOutlineOfWidthZeroKeepsEveryClickedCornerWithItsPairOnIt) {
  const Points corners = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {0, 0, 200}};
  for (const Align& a : kAligns) {
    for (const bool window : {false, true}) {
      SCOPED_TRACE(std::string(a.name) + (window ? ", -5 in the Option window" : ", 0 typed"));
      select(PolygonModeOutline, ShapeTypePlane);
      Cfg_SetInt(settings(), WidthAlign, a.align);
      Cfg_SetFloat(settings(), StripWidth, 40.0);
      if (window) {
        typeWidthInOptionWindow("-5");
      } else {
        Cfg_SetFloat(settings(), StripWidth, 0.0);
      }
      EXPECT_EQ(Cfg_GetFloat(settings(), StripWidth, -1.0), 0.0);
      for (const HVec3& p : corners) click(p);
      doubleClick(corners.back());
      EXPECT_EQ(state().DrawStage, DrawIdle);
      const std::vector<HNode*> made = polygons();
      EXPECT_EQ(made.size(), 1u);
      if (made.size() == 1) {
        const Points got = world(made.front());
        EXPECT_EQ(got.size(), 2 * corners.size());
        for (size_t i = 0; i < got.size() && i / 2 < corners.size(); ++i) {
          SCOPED_TRACE("point " + std::to_string(i));
          // The strip's headings carry a single-precision pi (1e-5 here).
          mvtest::ExpectNear(got[i], corners[i / 2], 1e-4);
        }
        Node_Remove(made.front());
        HNode* o = made.front();
        Node_FreeAndClear(&o);
      }
      host_.deselectTool();
    }
  }
}

// Right and centred outlines of width 40, clicks (0,0,0), (200,0,0),
// (200,0,200), an arc chosen at once (3135 or 3136), a hover at
// (50,0,250): the preview's line to the pointer starts at (200,0,200).
TEST_F(FreePolyOutlineCases, AnArcChosenRightAfterAClickStartsItsPreviewAtTheLastCorner) {
  const Points corners = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}};
  const HVec3 pointer{50, 0, 250};
  const Align aligns[] = {kAligns[0], kAligns[2]};
  for (const Align& a : aligns) {
    for (const int32_t arc : {ArcButtonClockwiseCenter, ArcButton3PointEnd}) {
      SCOPED_TRACE(std::string(a.name) + ", arc " + std::to_string(arc));
      select(PolygonModeOutline, ShapeTypePlane);
      Cfg_SetInt(settings(), WidthAlign, a.align);
      Cfg_SetFloat(settings(), StripWidth, 40.0);
      for (const HVec3& p : corners) click(p);
      EXPECT_TRUE(panel_.press(arc)) << panel_.lastRefusal();
      hover(pointer);
      events_.redraw();
      bool fromLast = false;
      for (const host::views::DrawEntry& e : host::views::entries(view_, "line")) {
        const HVec3 from{e.args[0], e.args[1], e.args[2]};
        const HVec3 to{e.args[3], e.args[4], e.args[5]};
        if (std::hypot(to.x - pointer.x, to.y - pointer.y, to.z - pointer.z) > 1e-6) continue;
        EXPECT_LT(std::hypot(from.x - 200, from.y, from.z - 200), 1e-6)
            << "a line to the pointer from (" << from.x << ", " << from.y << ", " << from.z << ")";
        fromLast = true;
      }
      EXPECT_TRUE(fromLast) << "no line to the pointer";
      host_.key(CancelKeyCode);
      host_.deselectTool();
    }
  }
}

}  // namespace
