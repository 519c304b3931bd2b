// The disc's preset preview and description, and the relief's panel, end to
// end in the stand-in host:
//  - the mirrored preset preview of the disc hangs below the plane in a
//    proper frame and shifts by the anchor along the negated axes, where
//    the disc is made;
//  - the disc's description builder asks for the description "mvdisc";
//  - the relief's drag mode waits for the image file only, and message 17
//    takes the plane-mode steps, then the anchors, then the snap push.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/solid_road.h"

namespace {

using host::views::DrawEntry;
using mvtest::ExpectVec;

constexpr int32_t kDiscAnchorTopLeft = 3139;
constexpr int32_t kReliefAnchorTopLeft = 3238;

class DiscReliefPanel : public mvtest::SolidToolRoad {
 protected:
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    SolidToolRoad::select(tool, dragMode, clickMode, preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
  }
  std::vector<DrawEntry> previews() {
    events_.redraw();
    return host::views::entries(view_, "polygonObject");
  }
  bool logHas(const std::string& part) {
    const std::vector<std::string>& log = host_.callLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  host::Panel panel_{host_};
};

TEST_F(DiscReliefPanel, TheMirroredDiscPresetPreviewStandsWhereTheDiscIsMade) {
  const struct {
    const char* name;
    int32_t anchor;
    bool mirror;
    HVec3 v1, v2, v3, at;
  } cases[] = {
      {"centre anchor", DiscAnchorCentre, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {40, 0, 0}},
      {"centre anchor, mirrored", DiscAnchorCentre, true, {}, {0, -1, 0}, {}, {40, 0, 0}},
      {"anchor 3139: +R along x, -R along z", kDiscAnchorTopLeft, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
       {140, 0, -100}},
      {"anchor 3139, mirrored: the shift along the negated axes", kDiscAnchorTopLeft, true, {}, {0, -1, 0}, {},
       {-60, 0, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(PluginId_Disc, DragModeCenter, ClickModeShort, true);
    Cfg_SetFloat(settings(), DiscOuterRadius, 100);
    for (int32_t id : {3139, 3136, 3137, 3134, 3141, 3133, 3140, 3135, 3138}) Cfg_SetBool(settings(), id, id == c.anchor);
    Cfg_SetBool(settings(), DiscMirrorFlag, c.mirror);
    hover({40, 0, 0});
    const std::vector<DrawEntry> drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    // Mirrored: a proper frame with the normal turned over, as the disc is
    // made.
    if (!c.mirror) {
      ExpectVec(drawn[0].matrix.v1, c.v1);
      ExpectVec(drawn[0].matrix.v3, c.v3);
    }
    ExpectVec(drawn[0].matrix.v2, c.v2);
    EXPECT_GT(mvtest::Det(drawn[0].matrix), 0.0);
    ExpectVec(drawn[0].matrix.off, c.at);
    ExpectVec(drawn[0].colour, {0, 1, 0});
    host_.deselectTool();
  }
}

TEST_F(DiscReliefPanel, TheDiscLoadsItsDescriptionAsMvdisc) {
  select(PluginId_Disc, DragModeFree, ClickModeShort);
  ASSERT_FALSE(logHas("description \"mvdisc\""));
  panel_.build();
  EXPECT_TRUE(logHas("description \"mvdisc\"")) << "the builder asks for \"mvdisc\"";
  EXPECT_NE(panel_.buildFlags() & DescFlagsLoaded, 0);
  EXPECT_TRUE(panel_.param(DiscOuterRadius).has_value()) << "the disc's own description";
  // The registration keeps its resource symbol.
  hostapi::Text symbol;
  host_.tool(PluginId_Disc)->ToolResourceSymbol(symbol.get());
  EXPECT_EQ(symbol.str(), "MVdisc");
}

TEST_F(DiscReliefPanel, TheReliefDragModeWaitsForTheImageFileOnly) {
  select(PluginId_Relief, DragModeFree, ClickModeShort);
  const hostapi::Text none("");
  Cfg_SetText(settings(), ReliefImageFile, none.get());
  EXPECT_FALSE(panel_.enabled(ToolDragMode)) << "no file";
  const hostapi::Text file("relief.png");
  Cfg_SetText(settings(), ReliefImageFile, file.get());
  EXPECT_TRUE(panel_.enabled(ToolDragMode)) << "a file, idle";
  click({0, 0, 0});
  ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
  EXPECT_TRUE(panel_.enabled(ToolDragMode)) << "a file, a sequence running";
  EXPECT_FALSE(panel_.enabled(ToolModeButton)) << "the Mode button still waits for the sequence";
}

/// A host that records every operation in its call log.
host::HostOptions Traced() {
  host::HostOptions options;
  options.trace = true;
  return options;
}

/// The relief's message 17 in a host that records every operation.
class TracedPanel : public mvtest::LoadedModule {
 protected:
  TracedPanel() : LoadedModule(Traced()) {}
  host::Panel panel_{host_};
};

TEST_F(TracedPanel, ReliefMessage17TakesPlaneModeThenAnchorsThenTheSnapPush) {
  ASSERT_TRUE(host_.selectTool(PluginId_Relief));
  HSettings* s = host_.toolSettings(PluginId_Relief);
  // A new anchor toggle on beside the current centre: message 17 switches
  // the others off.
  Cfg_SetInt(s, ToolPlaneMode, PlaneModeXZ);
  Cfg_SetBool(s, ReliefAnchorCentre, true);
  ASSERT_TRUE(panel_.message(hostapi::MsgValidateSettings));
  Cfg_SetBool(s, kReliefAnchorTopLeft, true);
  const size_t from = host_.callLog().size();
  ASSERT_TRUE(panel_.message(hostapi::MsgValidateSettings));
  EXPECT_FALSE(Cfg_GetBool(s, ReliefAnchorCentre, true)) << "the new anchor is the only one on";
  const std::vector<std::string> log(host_.callLog().begin() + static_cast<std::ptrdiff_t>(from),
                                     host_.callLog().end());
  const auto first = [&](const std::string& op) {
    return std::find(log.begin(), log.end(), op) - log.begin();
  };
  const auto planeCheck = first("Cfg_ReadLinkedObject");
  const auto anchors = first("Cfg_SetBool");
  const auto push = first("Snap_CopySettings");
  ASSERT_LT(push, static_cast<std::ptrdiff_t>(log.size())) << "the snap settings are pushed";
  EXPECT_LT(planeCheck, anchors) << "the plane-mode steps come first";
  EXPECT_LT(anchors, push) << "the anchors come before the snap push";
}

}  // namespace
