// The click-mode toggle 2105 of the three flat tools (plane, single polygon,
// disc) shows the flat click-mode icons that the disc registers (2000009 for
// the short and 2000010 for the long click mode), not the solid tools' pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

struct ToolRow {
  const char* tool;
  int32_t pluginId;
  int32_t shortIcon;
  int32_t longIcon;
};

const ToolRow kRows[] = {
    {"plane", PluginId_Plane, 2000009, 2000010},
    {"single polygon", PluginId_SinglePolygon, 2000009, 2000010},
    {"disc", PluginId_Disc, 2000009, 2000010},
    // The solids keep their own pair.
    {"cube", PluginId_Cube, 2000006, 2000007},
};

TEST(FlatClickModeIcons, TheClickModeToggleShowsTheFlatIconsForEachClickMode) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  EXPECT_TRUE(h.hasIcon(2000009));
  EXPECT_TRUE(h.hasIcon(2000010));
  for (const ToolRow& row : kRows) {
    SCOPED_TRACE(row.tool);
    ASSERT_TRUE(h.selectTool(row.pluginId));
    HSettings* s = h.toolSettings(row.pluginId);
    host::Panel panel(h);
    for (const int32_t clickMode : {ClickModeShort, ClickModeLong}) {
      SCOPED_TRACE(clickMode);
      Cfg_SetInt(s, ToolDragMode, DragModeFree);
      Cfg_SetInt(s, ToolClickMode, clickMode);
      panel.build();
      ASSERT_TRUE(panel.built());
      const std::optional<host::PanelParam> button = panel.param(ToolClickModeButton);
      ASSERT_TRUE(button.has_value());
      EXPECT_EQ(button->tooltip, "ClickMode");
      const bool shortClicks = clickMode == ClickModeShort;
      EXPECT_EQ(button->icon, shortClicks ? row.shortIcon : row.longIcon);
      EXPECT_EQ(button->otherIcon, shortClicks ? row.longIcon : row.shortIcon);
    }
    h.deselectTool();
  }
}

}  // namespace
