// The end of the drag tools' hover and the state their draw leaves in the
// view: every hover's last host call is the redraw request 1282; a drawn
// shape preview sets drawing parameter 2 back to the line mode (2), except
// in the cube tool, which leaves it at the preview's 0; the live sizes and
// the angle label are formatted with free digits and the fill character '0'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core.h"
#include "core/mvids.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "support/solid_road.h"

namespace {

/// Drawing parameter 2, the line mode: 2 for the tools' own lines, 0 while
/// a polygon preview draws.
constexpr int32_t kLineModeParam = 2;

class HoverDrawTail : public mvtest::SolidToolRoad {
 protected:
  /// Every host call from now on lands in the call log.
  void traceCalls() { host::state().options.trace = true; }
  size_t logSize() { return host_.callLog().size(); }
  std::vector<std::string> logSince(size_t from) {
    const std::vector<std::string>& log = host_.callLog();
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
  }
};

// ===== Drawing parameter 2 after the shape preview ============================

struct LineModeCase {
  const char* name;
  int32_t tool;
  double lineModeAfterPreview;
};

// The footprint stage of the short free drag with the angle-snap qualifier
// held: the preview of the footprint, then the angle label, which draws with
// whatever line mode the preview left.
TEST_F(HoverDrawTail, TheShapePreviewSetsTheLineModeBackExceptInTheCube) {
  const LineModeCase cases[] = {
      {"cube", PluginId_Cube, 0.0},          {"cone", PluginId_Cone, 2.0},
      {"cylinder", PluginId_Cylinder, 2.0},  {"sphere", PluginId_Sphere, 2.0},
      {"torus", PluginId_Torus, 2.0},        {"tube", PluginId_Tube, 2.0},
      {"capsule", PluginId_Capsule, 2.0},    {"oil tank", PluginId_OilTank, 2.0},
      {"pyramid", PluginId_Pyramid, 2.0},    {"platonic", PluginId_Platonic, 2.0},
      {"plane", PluginId_Plane, 2.0},        {"single polygon", PluginId_SinglePolygon, 2.0},
  };
  for (const LineModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.tool, DragModeFree, ClickModeShort);
    clearScene();
    click({0, 0, 0});
    events_.qualifiers(QualifierAngleSnap);
    hover({120, 0, 70});
    events_.redraw();
    events_.qualifiers(0);

    const std::vector<host::views::DrawEntry>& list = host::views::drawList(view_);
    const auto preview = std::find_if(list.rbegin(), list.rend(),
                                      [](const host::views::DrawEntry& e) { return e.op == "polygonObject"; });
    ASSERT_NE(preview, list.rend()) << "the footprint preview is drawn";
    EXPECT_EQ(preview->params.at(kLineModeParam), 0.0) << "the preview draws with line mode 0";
    const auto label = std::find_if(list.rbegin(), preview,
                                    [](const host::views::DrawEntry& e) { return e.op == "texturedPolygon"; });
    ASSERT_NE(label, preview) << "the angle label follows the preview";
    EXPECT_EQ(label->params.at(kLineModeParam), c.lineModeAfterPreview);
    events_.key(CancelKeyCode);
  }
}

// ===== The number format of the live sizes and the angle label ================

TEST_F(HoverDrawTail, LiveSizesAndTheAngleLabelAskForTheFillCharacterZero) {
  for (const int32_t tool : {PluginId_Cube, PluginId_Sphere, PluginId_Capsule, PluginId_Plane}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeFree, ClickModeShort);
    clearScene();
    click({0, 0, 0});
    events_.qualifiers(QualifierAngleSnap);
    hover({120, 0, 70});
    traceCalls();
    const size_t from = logSize();
    events_.redraw();
    host::state().options.trace = false;
    events_.qualifiers(0);

    std::vector<std::string> formats;
    for (const std::string& line : logSince(from))
      if (line.rfind("Txt_FromFloat format", 0) == 0) formats.push_back(line);
    // x, y and z of the live sizes, then the heading of the label.
    ASSERT_EQ(formats.size(), 4u) << ::testing::PrintToString(formats);
    for (const std::string& f : formats) EXPECT_EQ(f, "Txt_FromFloat format -1 -1 0 48");
    events_.key(CancelKeyCode);
  }
}

// ===== Every hover ends with the redraw request 1282 ===========================

struct HoverCase {
  const char* name;
  int32_t tool;
  int32_t dragMode;
  int32_t clickMode;
};

// One row per tool family; each tool is hovered idle and again after its
// first click. The hover is called directly, so that the last host call the
// trace records is the hover's own (temporary containers it releases on the
// way out aside).
TEST_F(HoverDrawTail, EveryDragToolsHoverEndsWithTheRedrawRequest1282) {
  const HoverCase cases[] = {
      {"cube family, short free", PluginId_Cube, DragModeFree, ClickModeShort},
      {"cube family, long free", PluginId_Cylinder, DragModeFree, ClickModeLong},
      {"cube family, centre", PluginId_Cone, DragModeCenter, ClickModeShort},
      {"click mode first", PluginId_Torus, DragModeFree, ClickModeShort},
      {"special solid", PluginId_Capsule, DragModeFree, ClickModeShort},
      {"special solid, own drag step", PluginId_Platonic, DragModeFree, ClickModeLong},
      {"flat shape", PluginId_Plane, DragModeFree, ClickModeShort},
      {"disc", PluginId_Disc, DragModeCenter, ClickModeShort},
      {"relief", PluginId_Relief, DragModeFree, ClickModeShort},
      {"guide", PluginId_Guide, DragModeFree, ClickModeShort},
      {"figure", PluginId_Figure, DragModeFree, ClickModeShort},
      {"instance", PluginId_Instance, DragModeFree, ClickModeShort},
      {"null", PluginId_Null, DragModeFree, ClickModeShort},
      {"camera and light", PluginId_CameraLight, DragModeFree, ClickModeShort},
      {"free polygon", PluginId_FreePolygon, DragModeFree, ClickModeShort},
  };
  for (const HoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.tool, c.dragMode, c.clickMode);
    clearScene();
    DescriptionToolData* tool = host_.tool(c.tool);
    for (const char* stage : {"idle", "after the first click"}) {
      SCOPED_TRACE(stage);
      const HVec3 at = screen({80, 0, 50});
      hostapi::Settings info;
      traceCalls();
      const size_t from = logSize();
      EXPECT_TRUE(tool->OnToolHover(doc_, settings(), view_, at.x, at.y, info.get()));
      host::state().options.trace = false;
      std::vector<std::string> calls = logSince(from);
      // Temporary containers released on the way out do not count.
      while (!calls.empty() && calls.back().ends_with("_Destroy")) calls.pop_back();
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), "Sys_RedrawViews 1282");
      for (const std::string& line : calls) {
        if (line.rfind("Sys_RedrawViews ", 0) == 0) {
          EXPECT_EQ(line, "Sys_RedrawViews 1282");
        }
      }
      click({0, 0, 0});
    }
    events_.key(CancelKeyCode);
  }
}

}  // namespace
