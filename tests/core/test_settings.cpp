// The drag tools' settings panel end to end: the description that the
// cube (and the other basic solids) build for each drag mode, click mode
// and preset setting, the bitmap buttons with their cached toggle states,
// the parameter read and write of the buttons, and the enabling rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/settings_support.h"

namespace {

using mvtest::StateOf;
using mvtest::TableScope;

// ===== Description ==========================================================

struct DescriptionCase {
  const char* name;
  // Written to ToolDragMode before the build; the rows expect modeIcon 2000004 and modeToggle 1
  // for the free drag, and 2000005 with 0 for the centre drag.
  int32_t dragMode;
  // The preset group shows only when this is on and the drag is centred: the "free, long, preset
  // size on" row keeps it hidden.
  bool presetSize;
  // Any int is accepted here, not only the named modes; the row with 7 checks the fallback of the
  // icon and the toggle.
  int32_t clickMode;
  // Expected visibility of CubePresetGroup and 3101; ToolLiveSizeGroup and 2045 are expected to
  // take the opposite value.
  bool presetGroupShown;
  int32_t modeIcon;       ///< first icon of 2104; the other one is the second
  int32_t clickIcon;      ///< first icon of 2105
  int32_t modeToggle;     ///< ModeToggleState after the build
  int32_t clickToggle;    ///< ClickModeToggleState after the build
};

// The toggle columns show the rule the build keeps: ModeToggleState is 1 only for the free drag,
// and ClickModeToggleState is 0 only for the two ClickModeLong rows.
const DescriptionCase kDescriptionCases[] = {
    {"free, short", DragModeFree, false, ClickModeShort, false, 2000004, 2000006, 1, 1},
    {"free, long, preset size on", DragModeFree, true, ClickModeLong, false, 2000004, 2000007, 1, 0},
    {"centre without preset size", DragModeCenter, false, ClickModeShort, false, 2000005, 2000006, 0, 1},
    {"centre with preset size", DragModeCenter, true, ClickModeShort, true, 2000005, 2000006, 0, 1},
    {"centre with preset size, long", DragModeCenter, true, ClickModeLong, true, 2000005, 2000007, 0, 0},
    // A click mode outside the set shows the long icon; only 2051 clears the toggle.
    {"free, unknown click mode", DragModeFree, false, 7, false, 2000004, 2000007, 1, 1},
};

// One module, one tool and one panel serve every row, so each row rewrites all three settings on
// the same HSettings before building, leaving nothing from the previous row but the two cached
// states, which are seeded below.
TEST(ToolDescription, CubeShowsAndHidesItsGroupsByModeAndCachesTheToggles) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_Cube));
  HSettings* s = h.toolSettings(PluginId_Cube);
  DragToolBase* tool = mvtest::DragTool(h, PluginId_Cube);
  host::Panel panel(h);
  for (const DescriptionCase& c : kDescriptionCases) {
    SCOPED_TRACE(c.name);
    Cfg_SetInt(s, ToolDragMode, c.dragMode);
    Cfg_SetBool(s, ToolPresetSize, c.presetSize);
    Cfg_SetInt(s, ToolClickMode, c.clickMode);
    // Seeding both cached states with 42, a value no row expects, proves the build itself writes
    // them instead of leaving the previous row's value in place.
    StateOf(tool).ModeToggleState = 42;
    StateOf(tool).ClickModeToggleState = 42;

    // The common description operation answers what the host's default
    // answers (false) after adjusting the description.
    EXPECT_FALSE(panel.build());
    // Both bits of mask 6 must be set in the flags the build reports; a test of either bit alone
    // would pass with only one of them.
    EXPECT_EQ(panel.buildFlags() & 6, 6);
    EXPECT_EQ(panel.hidden(CubePresetGroup), !c.presetGroupShown);
    EXPECT_EQ(panel.hidden(3101), !c.presetGroupShown) << "the preset sizes go with their group";
    // The live size group and 2045 are the exact complement of the preset group, so in every row
    // exactly one of the two size sections is visible.
    EXPECT_EQ(panel.hidden(ToolLiveSizeGroup), c.presetGroupShown);
    EXPECT_EQ(panel.hidden(2045), c.presetGroupShown);
    // The raw drag mode, click mode and hidden group stay hidden in every row, while the buttons
    // that change those modes are checked visible next.
    for (int32_t id : {ToolHiddenGroup, ToolDragMode, ToolClickMode}) EXPECT_TRUE(panel.hidden(id)) << id;
    for (int32_t id : {ToolPlaneMode, 3115, ToolModeButton, ToolClickModeButton, ToolSetAsDefaultButton})
      EXPECT_FALSE(panel.hidden(id)) << id;

    // The mode button is checked field by field because the build fills in its bitmap button
    // description; the name is a single space rather than empty.
    const auto mode = panel.param(ToolModeButton);
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->customGui, HostGui_BitmapButton);
    EXPECT_EQ(mode->name, " ");
    EXPECT_TRUE(mode->buttonMode);
    EXPECT_EQ(mode->key25, 1);
    EXPECT_TRUE(mode->toggle);
    EXPECT_EQ(mode->tooltip, "Mode");
    EXPECT_EQ(mode->icon, c.modeIcon);
    // otherIcon is whichever of the two mode icons is not current: the centre rows have icon
    // 2000005 and expect 2000004 as the other.
    EXPECT_EQ(mode->otherIcon, c.modeIcon == 2000004 ? 2000005 : 2000004);
    EXPECT_EQ(mode->group, 2052) << "the button stays where the resource put it";

    const auto click = panel.param(ToolClickModeButton);
    ASSERT_TRUE(click.has_value());
    EXPECT_EQ(click->customGui, HostGui_BitmapButton);
    EXPECT_EQ(click->name, " ");
    EXPECT_EQ(click->tooltip, "ClickMode");
    // The click button pairs its icons the same way: a long row shows 2000007 and expects 2000006
    // as the other, and the unknown mode 7 also shows 2000007.
    EXPECT_EQ(click->icon, c.clickIcon);
    EXPECT_EQ(click->otherIcon, c.clickIcon == 2000006 ? 2000007 : 2000006);

    // Unlike the mode and click buttons, the save button carries a visible label and a single
    // icon.
    const auto save = panel.param(ToolSetAsDefaultButton);
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->customGui, HostGui_BitmapButton);
    EXPECT_EQ(save->name, "Set Default:");
    EXPECT_TRUE(save->toggle);
    EXPECT_EQ(save->tooltip, "Set As Default");
    EXPECT_EQ(save->icon, 2000008);
    EXPECT_EQ(save->otherIcon, 0) << "no second icon";

    // Nothing but the build touched the states after they were seeded with 42, so matching the
    // row's value shows the build wrote them.
    EXPECT_EQ(StateOf(tool).ModeToggleState, c.modeToggle);
    EXPECT_EQ(StateOf(tool).ClickModeToggleState, c.clickToggle);
  }
}

// One row per basic solid: the solid's own ids for its preset group and for one parameter inside
// it, and the label its Set Default button is expected to carry.
struct SolidDescriptionRow {
  const char* tool;
  int32_t pluginId;
  int32_t presetGroup;
  int32_t presetParam;  ///< a parameter inside the preset group
  // The cone row expects a single space here where the other solids expect "Set Default:".
  const char* setDefaultLabel;
};

// The preset ids differ per solid, while ToolLiveSizeGroup, ToolModeButton and
// ToolSetAsDefaultButton are shared ids checked on every row.
const SolidDescriptionRow kSolidRows[] = {
    {"cube", PluginId_Cube, 3118, 3103, "Set Default:"},     {"cone", PluginId_Cone, 3138, 3121, " "},
    {"cylinder", PluginId_Cylinder, 3137, 3122, "Set Default:"}, {"sphere", PluginId_Sphere, 3221, 3201, "Set Default:"},
    {"torus", PluginId_Torus, 3226, 3212, "Set Default:"},   {"tube", PluginId_Tube, 3235, 3223, "Set Default:"},
    {"capsule", PluginId_Capsule, 3127, 3112, "Set Default:"}, {"oil tank", PluginId_OilTank, 3168, 3164, "Set Default:"},
    {"pyramid", PluginId_Pyramid, 3197, 3182, "Set Default:"}, {"platonic", PluginId_Platonic, 3190, 3171, "Set Default:"},
};

// Only the centre drag is used, so ToolPresetSize alone decides between the preset and the live
// size sections.
TEST(ToolDescription, EveryBasicSolidShowsItsPresetGroupOnlyForThePresetPlacement) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  for (const SolidDescriptionRow& row : kSolidRows) {
    SCOPED_TRACE(row.tool);
    ASSERT_TRUE(h.selectTool(row.pluginId));
    HSettings* s = h.toolSettings(row.pluginId);
    host::Panel panel(h);
    // Running false then true on the same panel also checks that a rebuild shows a group that the
    // previous build hid.
    for (bool preset : {false, true}) {
      Cfg_SetInt(s, ToolDragMode, DragModeCenter);
      Cfg_SetBool(s, ToolPresetSize, preset);
      panel.build();
      // The parameter follows its group: hidden exactly when the group is.
      EXPECT_EQ(panel.hidden(row.presetGroup), !preset);
      EXPECT_EQ(panel.hidden(row.presetParam), !preset);
      EXPECT_EQ(panel.hidden(ToolLiveSizeGroup), preset);
    }
    // These checks see the panel as last built, with preset size on and the centre drag, which is
    // why every solid expects the mode icon 2000005.
    ASSERT_TRUE(panel.param(ToolSetAsDefaultButton).has_value());
    EXPECT_EQ(panel.param(ToolSetAsDefaultButton)->name, row.setDefaultLabel);
    EXPECT_EQ(panel.param(ToolModeButton)->icon, 2000005);
    h.deselectTool();
  }
}

// ===== Bitmap buttons =======================================================

TEST(ToolBitmapButtons, TogglesFlipFromTheStateTheLastBuildShowed) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_Cube));
  HSettings* s = h.toolSettings(PluginId_Cube);
  host::Panel panel(h);
  // Building first caches the toggle states that the presses flip; the fresh prefs start in the
  // free drag, as the next assertion requires.
  panel.build();
  ASSERT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeFree);

  // Long clicks first, then the centre drag forces them back (message 17).
  ASSERT_TRUE(panel.press(ToolClickModeButton)) << panel.lastRefusal();
  // The press changed the setting, and the icon the panel now reports already follows it.
  EXPECT_EQ(Cfg_GetInt(s, ToolClickMode, 0), ClickModeLong);
  EXPECT_EQ(panel.param(ToolClickModeButton)->icon, 2000007);
  // Switching to the centre drag also resets the click mode to short, so the long mode set by the
  // previous press does not survive.
  ASSERT_TRUE(panel.press(ToolModeButton)) << panel.lastRefusal();
  EXPECT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeCenter);
  EXPECT_EQ(Cfg_GetInt(s, ToolClickMode, 0), ClickModeShort) << "the centre drag has one click sequence";
  EXPECT_EQ(panel.param(ToolModeButton)->icon, 2000005);
  // While the centre drag is active the panel refuses the click button press.
  EXPECT_FALSE(panel.press(ToolClickModeButton)) << "no click mode in the centre drag";
  ASSERT_TRUE(panel.press(ToolModeButton));
  EXPECT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeFree);
  EXPECT_EQ(panel.param(ToolModeButton)->icon, 2000004);

  // Writes without a build in between flip from the cached state each time.
  DescriptionToolData* tool = h.tool(PluginId_Cube);
  // Direct writes skip the panel's rebuild, so the second write flips from the state the first
  // write cached, not from a fresh build: free goes to centre, then back to free.
  const HDescId mode{{ToolModeButton, 0, 0}, 1};
  // The value is left default and both writes pass the same one, yet each flips the mode, so the
  // write acts on the press itself.
  hostapi::Variant value;
  int32_t flags = 0;
  tool->WriteToolParameter(h.document(), s, &mode, value.get(), flags);
  EXPECT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeCenter);
  tool->WriteToolParameter(h.document(), s, &mode, value.get(), flags);
  EXPECT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeFree);
  EXPECT_EQ(flags, 0) << "the write leaves the flags to the host";
}

TEST(ToolBitmapButtons, ReadingAButtonReportsItHandled) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_Cube));
  DescriptionToolData* tool = h.tool(PluginId_Cube);
  HSettings* s = h.toolSettings(PluginId_Cube);
  // Only the three bitmap buttons are answered by the tool; the drag mode, the plane mode and a
  // preset size are left to the host and read back false.
  const struct {
    int32_t id;
    bool handled;
  } cases[] = {{ToolSetAsDefaultButton, true}, {ToolModeButton, true}, {ToolClickModeButton, true},
               {ToolDragMode, false}, {ToolPlaneMode, false}, {3101, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const HDescId id{{c.id, 0, 0}, 1};
    hostapi::Variant value;
    int32_t flags = 0;
    EXPECT_EQ(tool->ReadToolParameter(h.document(), s, &id, value.get(), flags), c.handled);
    // A handled read sets bit 2 of the flags and an unhandled one leaves it clear, so the return
    // value and the flag must agree in every case.
    EXPECT_EQ((flags & 2) != 0, c.handled);
  }
}

// ===== Enabling rules =======================================================

struct EnableCase {
  const char* name;
  int32_t tool;
  // Parameter whose enabled state the panel is asked for.
  int32_t id;
  std::vector<std::pair<int32_t, int32_t>> ints;  ///< settings changed from the baseline
  std::vector<std::pair<int32_t, bool>> bools;
  // Cast to ClickStage and written into the tool's state; the rows use 0 for idle and a nonzero
  // stage for the "while dragging" cases.
  int32_t clickState;
  // Written to PlanePick.PlanePicked as 1 or 0.
  bool planePicked;
  bool linked;        ///< an object of the document linked in 2006
  int32_t projection; ///< of the active view
  // Expected answer of panel.enabled for id.
  bool enabled;
};

// Baseline: idle, nothing picked or linked, perspective view, plane mode
// XZ, free drag, short clicks, snapping and every snap flag off, no view
// grid override, no picked height.
const EnableCase kEnableCases[] = {
    {"plane mode idle", PluginId_Cube, 2000, {}, {}, 0, false, false, 0, true},
    {"plane mode while dragging", PluginId_Cube, 2000, {}, {}, 1, false, false, 0, false},
    {"plane mode in a parallel view", PluginId_Cube, 2000, {}, {}, 0, false, false, 1, true},
    {"plane mode in a right view", PluginId_Cube, 2000, {}, {}, 0, false, false, 2, false},
    {"plane mode in a left view", PluginId_Cube, 2000, {}, {}, 0, false, false, 3, false},
    {"plane mode in a front view", PluginId_Cube, 2000, {}, {}, 0, false, false, 4, false},
    {"plane mode in a back view", PluginId_Cube, 2000, {}, {}, 0, false, false, 5, false},
    {"plane mode in a top view", PluginId_Cube, 2000, {}, {}, 0, false, false, 6, false},
    {"plane mode in a bottom view", PluginId_Cube, 2000, {}, {}, 0, false, false, 7, false},
    {"plane mode in an isometric view", PluginId_Cube, 2000, {}, {}, 0, false, false, 8, true},
    {"plane object idle", PluginId_Cube, 2006, {}, {}, 0, false, false, 0, true},
    {"plane object with a picked plane", PluginId_Cube, 2006, {}, {}, 0, true, false, 0, false},
    {"plane object in surface mode", PluginId_Cube, 2006, {{2000, 2005}}, {}, 0, false, false, 0, false},
    {"plane object while dragging", PluginId_Cube, 2006, {}, {}, 2, false, false, 0, false},
    {"drag mode idle", PluginId_Cube, 2007, {}, {}, 0, false, false, 0, true},
    {"drag mode while dragging", PluginId_Cube, 2007, {}, {}, 1, false, false, 0, false},
    {"mode toggle while dragging", PluginId_Cube, 2104, {}, {}, 3, false, false, 0, false},
    {"mode toggle idle", PluginId_Cube, 2104, {}, {}, 0, false, false, 0, true},
    {"preset size in free drag", PluginId_Cube, 2017, {}, {}, 0, false, false, 0, false},
    {"preset size in centre drag", PluginId_Cube, 2017, {{2007, 2008}}, {}, 0, false, false, 0, true},
    {"pick plane idle", PluginId_Cube, 2018, {}, {}, 0, false, false, 0, true},
    {"pick plane with a linked object", PluginId_Cube, 2018, {}, {}, 0, false, true, 0, false},
    {"pick plane with a picked plane", PluginId_Cube, 2018, {}, {}, 0, true, false, 0, false},
    {"pick plane in surface mode", PluginId_Cube, 2018, {{2000, 2005}}, {}, 0, false, false, 0, false},
    {"pick plane while dragging", PluginId_Cube, 2018, {}, {}, 1, false, false, 0, false},
    {"reset plane with a picked plane", PluginId_Cube, 2019, {}, {}, 0, true, false, 0, true},
    {"reset plane with a linked object", PluginId_Cube, 2019, {}, {}, 0, false, true, 0, false},
    {"reset plane in surface mode", PluginId_Cube, 2019, {{2000, 2005}}, {}, 0, false, false, 0, false},
    {"reset plane while dragging", PluginId_Cube, 2019, {}, {}, 1, false, false, 0, false},
    {"vertex without snapping", PluginId_Cube, 2022, {}, {}, 0, false, false, 0, false},
    {"vertex with snapping", PluginId_Cube, 2022, {}, {{2021, true}}, 0, false, false, 0, true},
    {"edge with snapping", PluginId_Cube, 2023, {}, {{2021, true}}, 0, false, false, 0, true},
    {"polygon without snapping", PluginId_Cube, 2024, {}, {}, 0, false, false, 0, false},
    {"spline with snapping", PluginId_Cube, 2027, {}, {{2021, true}}, 0, false, false, 0, true},
    {"axis without snapping", PluginId_Cube, 2029, {}, {}, 0, false, false, 0, false},
    {"intersection with snapping", PluginId_Cube, 2039, {}, {{2021, true}}, 0, false, false, 0, true},
    {"workplane with snapping", PluginId_Cube, 2040, {}, {{2021, true}}, 0, false, false, 0, true},
    {"guide without snapping", PluginId_Cube, 2041, {}, {}, 0, false, false, 0, false},
    {"grid point without workplane snapping", PluginId_Cube, 2025, {}, {{2021, true}}, 0, false, false, 0, false},
    {"grid point with workplane snapping", PluginId_Cube, 2025, {}, {{2021, true}, {2040, true}}, 0, false, false, 0,
     true},
    {"grid line without snapping", PluginId_Cube, 2026, {}, {{2040, true}}, 0, false, false, 0, false},
    {"perpendicular with guides", PluginId_Cube, 2030, {}, {{2021, true}, {2041, true}, {2042, true}}, 0, false, false, 0,
     true},
    {"perpendicular without the dynamic guide", PluginId_Cube, 2030, {}, {{2021, true}, {2041, true}}, 0, false, false, 0,
     false},
    {"perpendicular without guide snapping", PluginId_Cube, 2030, {}, {{2021, true}, {2042, true}}, 0, false, false, 0,
     false},
    {"midpoint without a line snap", PluginId_Cube, 2031, {}, {{2021, true}, {2022, true}}, 0, false, false, 0, false},
    {"midpoint with edge", PluginId_Cube, 2031, {}, {{2021, true}, {2023, true}}, 0, false, false, 0, true},
    {"midpoint with spline", PluginId_Cube, 2031, {}, {{2021, true}, {2027, true}}, 0, false, false, 0, true},
    {"midpoint with polygon", PluginId_Cube, 2031, {}, {{2021, true}, {2024, true}}, 0, false, false, 0, true},
    {"midpoint with edge but no snapping", PluginId_Cube, 2031, {}, {{2023, true}}, 0, false, false, 0, false},
    {"dynamic guide with guide", PluginId_Cube, 2042, {}, {{2021, true}, {2041, true}}, 0, false, false, 0, true},
    {"dynamic guide without guide", PluginId_Cube, 2042, {}, {{2021, true}}, 0, false, false, 0, false},
    {"click mode in free drag", PluginId_Cube, 2049, {}, {}, 0, false, false, 0, true},
    {"click mode in centre drag", PluginId_Cube, 2049, {{2007, 2008}}, {}, 0, false, false, 0, false},
    {"click toggle while dragging", PluginId_Cube, 2105, {}, {}, 1, false, false, 0, false},
    {"grid spacing without override", PluginId_Cube, 2057, {}, {}, 0, false, false, 0, false},
    {"grid spacing with override", PluginId_Cube, 2057, {}, {{2058, true}}, 0, false, false, 0, true},
    {"grid value A with override", PluginId_Cube, 2059, {}, {{2058, true}}, 0, false, false, 0, true},
    {"grid value B without override", PluginId_Cube, 2060, {}, {}, 0, false, false, 0, false},
    {"grid mode with override", PluginId_Cube, 2061, {}, {{2058, true}}, 0, false, false, 0, true},
    {"angle step in free drag", PluginId_Cube, 2091, {}, {}, 0, false, false, 0, true},
    {"angle step in centre drag", PluginId_Cube, 2091, {{2007, 2008}}, {}, 0, false, false, 0, false},
    {"name plane idle", PluginId_Cube, 2108, {}, {}, 0, false, false, 0, true},
    {"name plane in surface mode", PluginId_Cube, 2108, {{2000, 2005}}, {}, 0, false, false, 0, true},
    {"name plane with a picked plane", PluginId_Cube, 2108, {}, {}, 0, true, false, 0, false},
    {"name plane while dragging", PluginId_Cube, 2108, {}, {}, 2, false, false, 0, false},
    // Always enabled, even during a drag.
    {"insert mode while dragging", PluginId_Cube, 2010, {}, {}, 2, false, false, 0, true},
    {"snapping while dragging", PluginId_Cube, 2021, {}, {}, 2, false, false, 0, true},
    {"radius while dragging", PluginId_Cube, 2033, {}, {}, 2, false, false, 0, true},
    {"snap type while dragging", PluginId_Cube, 2034, {}, {}, 2, false, false, 0, true},
    {"quantizing while dragging", PluginId_Cube, 2043, {}, {}, 2, false, false, 0, true},
    {"see-through while dragging", PluginId_Cube, 2048, {}, {}, 2, false, false, 0, true},
    {"auto weld while dragging", PluginId_Cube, 2054, {}, {}, 2, false, false, 0, true},
    {"grid override while dragging", PluginId_Cube, 2058, {}, {}, 2, false, false, 0, true},
    {"set default while dragging", PluginId_Cube, 2094, {}, {}, 2, false, false, 0, true},
    {"combine mode while dragging", PluginId_Cube, 2097, {}, {}, 2, false, false, 0, true},
    {"layer while dragging", PluginId_Cube, 2101, {}, {}, 2, false, false, 0, true},
    {"visible only while dragging", PluginId_Cube, 2103, {}, {}, 2, false, false, 0, true},
    // The tools' own rules.
    {"cube preset height", PluginId_Cube, 3102, {}, {}, 0, false, false, 0, true},
    {"cube preset height with picked height", PluginId_Cube, 3102, {}, {{3121, true}}, 0, false, false, 0, false},
    {"cube mirror with picked height", PluginId_Cube, 3114, {}, {{3121, true}}, 0, false, false, 0, false},
    {"cube preset width with picked height", PluginId_Cube, 3101, {}, {{3121, true}}, 0, false, false, 0, true},
    {"cone preset height with picked height", PluginId_Cone, 3122, {}, {{3141, true}}, 0, false, false, 0, false},
    {"cylinder mirror with picked height", PluginId_Cylinder, 3133, {}, {{3140, true}}, 0, false, false, 0, false},
    {"cylinder mirror", PluginId_Cylinder, 3133, {}, {}, 0, false, false, 0, true},
    {"tube preset height with picked height", PluginId_Tube, 3223, {}, {{3241, true}}, 0, false, false, 0, false},
    {"sphere type idle", PluginId_Sphere, 3213, {}, {}, 0, false, false, 0, true},
    {"sphere type while dragging", PluginId_Sphere, 3213, {}, {}, 1, false, false, 0, false},
    {"sphere angle step with short clicks", PluginId_Sphere, 2091, {}, {}, 0, false, false, 0, false},
    {"sphere angle step with long clicks", PluginId_Sphere, 2091, {{2049, 2051}}, {}, 0, false, false, 0, true},
    {"torus angle step with short clicks", PluginId_Torus, 2091, {}, {}, 0, false, false, 0, false},
    {"torus angle step with long clicks", PluginId_Torus, 2091, {{2049, 2051}}, {}, 0, false, false, 0, true},
    {"tube angle step with short clicks", PluginId_Tube, 2091, {}, {}, 0, false, false, 0, true},
    {"disc angle step in centre drag", PluginId_Disc, 2091, {{2007, 2008}}, {}, 0, false, false, 0, true},
    {"relief mode toggle while dragging", PluginId_Relief, 2104, {}, {}, 1, false, false, 0, false},
    // The figure's and the instance's mode toggles keep the host's answer
    // during a sequence; their drag modes wait for it to end.
    {"figure mode toggle while dragging", PluginId_Figure, 2104, {}, {}, 1, false, false, 0, true},
    {"figure drag mode while dragging", PluginId_Figure, 2007, {}, {}, 1, false, false, 0, false},
    {"figure click toggle while dragging", PluginId_Figure, 2105, {}, {}, 1, false, false, 0, false},
    {"instance mode toggle while dragging", PluginId_Instance, 2104, {}, {}, 2, false, false, 0, true},
    // Tools without the mode toggles have no rule for them.
    {"guide mode toggle while dragging", PluginId_Guide, 2104, {}, {}, 1, false, false, 0, true},
    {"guide click toggle in centre drag", PluginId_Guide, 2105, {{2007, 2008}}, {}, 0, false, false, 0, true},
    {"guide click mode in centre drag", PluginId_Guide, 2049, {{2007, 2008}}, {}, 0, false, false, 0, false},
    {"guide drag mode while dragging", PluginId_Guide, 2007, {}, {}, 1, false, false, 0, false},
    {"null click toggle in centre drag", PluginId_Null, 2105, {{2007, 2008}}, {}, 0, false, false, 0, true},
    // The null only stores its drag settings: none of their rules apply.
    {"null preset size in free drag", PluginId_Null, 2017, {}, {}, 0, false, false, 0, true},
    {"null click mode in centre drag", PluginId_Null, 2049, {{2007, 2008}}, {}, 0, false, false, 0, true},
    {"null angle step in centre drag", PluginId_Null, 2091, {{2007, 2008}}, {}, 0, false, false, 0, true},
};

// Resets every setting any row changes, so rows run in sequence on each tool's settings without
// inheriting an earlier row's flag; a flag a new row sets must be added here too, or later rows of
// that tool would start with it.
void ApplyBaseline(HSettings* s) {
  Cfg_SetInt(s, ToolPlaneMode, 2002);
  Cfg_SetInt(s, ToolDragMode, DragModeFree);
  Cfg_SetInt(s, ToolClickMode, ClickModeShort);
  // Covers the snapping switch 2021, every snap flag, the grid override 2058 and the picked-height
  // flags of the cube, cylinder, cone and tube (3121, 3140, 3141, 3241).
  for (int32_t flag : {2021, 2022, 2023, 2024, 2025, 2026, 2027, 2029, 2030, 2031, 2039, 2040, 2041, 2042, 2058,
                       3121, 3140, 3141, 3241})
    Cfg_SetBool(s, flag, false);
  // A null link puts 2006 back to "nothing linked".
  Cfg_SetLink(s, 2006, nullptr);
}

TEST(ToolEnabling, TheRuleTable) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  // A single null object is inserted once at the top level, so every row with linked set has an
  // object of the document to put into 2006.
  host::NodeBody* target = host::newObject(hostapi::HostObj_Null);
  host::insertTopLevel(&host::docOf(h.document()), target, nullptr);
  // A reference to the active view's body lets each row set its projection directly; the view is
  // shared by all rows and all tools.
  host::ViewBody& view = host::viewOf(h.activeView());

  for (const EnableCase& c : kEnableCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(h.selectTool(c.tool));
    HSettings* s = h.toolSettings(c.tool);
    DragToolBase* tool = mvtest::DragTool(h, c.tool);
    ApplyBaseline(s);
    // Row settings go on top of the baseline, ints before bools; no row sets the same id in both
    // lists.
    for (const auto& [id, v] : c.ints) Cfg_SetInt(s, id, v);
    for (const auto& [id, v] : c.bools) Cfg_SetBool(s, id, v);
    if (c.linked) Cfg_SetLink(s, 2006, host::handleOf<HNode>(target));
    // The click stage and the plane pick live in the tool's state, not in the settings, so they
    // are written through StateOf.
    StateOf(tool).ClickState = static_cast<ClickStage>(c.clickState);
    StateOf(tool).PlanePick.PlanePicked = c.planePicked ? 1 : 0;
    view.projection = c.projection;

    // The panel is made only after the settings, the tool state and the view are all set for the
    // row.
    host::Panel panel(h);
    EXPECT_EQ(panel.enabled(c.id), c.enabled);

    // Restores what ApplyBaseline does not cover (the tool state and the shared view), and clears
    // the link, so the next row starts idle, unpicked and in projection 0.
    StateOf(tool).ClickState = ClickIdle;
    StateOf(tool).PlanePick.PlanePicked = 0;
    view.projection = 0;
    Cfg_SetLink(s, 2006, nullptr);
    h.deselectTool();
  }
}

// The cube is never selected here; its tool object is called directly, once without a document and
// once with one.
TEST(ToolEnabling, NothingIsEnabledWithoutADocument) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  HSettings* s = h.toolSettings(PluginId_Cube);
  // Snapping on makes 2022 enabled when a document is given, so its false answer with a null
  // document comes only from the missing document.
  Cfg_SetBool(s, 2021, true);
  DescriptionToolData* tool = h.tool(PluginId_Cube);
  // The ids mix parameters that stay enabled in every state (2010, 2048, 2094) with ones that have
  // conditions, and each must answer false for a null document and true for the real one.
  for (int32_t id : {2000, 2010, 2021, 2022, 2048, 2094, 3101}) {
    const HDescId descId{{id, 0, 0}, 1};
    EXPECT_FALSE(tool->IsToolParameterEnabled(nullptr, s, &descId, nullptr, nullptr)) << id;
    EXPECT_TRUE(tool->IsToolParameterEnabled(h.document(), s, &descId, nullptr, nullptr)) << id;
  }
}

TEST(ToolEnabling, ThePlaneModeStaysEnabledWhenTheDocumentHasNoActiveView) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_Cube));
  host::DocBody& doc = host::docOf(h.document());
  host::ViewBody* active = doc.activeView;
  // The document is left without an active view for one check: no projection rule can turn 2000
  // off, and the plane mode is expected to stay enabled.
  doc.activeView = nullptr;
  host::Panel panel(h);
  EXPECT_TRUE(panel.enabled(2000));
  // The saved view pointer is put back so the document again has its active view.
  doc.activeView = active;
}

}  // namespace
