// The host's attribute panel (host/panel.h) with the built module: what a
// person can and cannot touch, and what each change sends to the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/resources.h"
#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/settings_support.h"

namespace {

using mvtest::TableScope;

// Loads the built module before each test and checks a clean unload after it; `prefs_` is declared
// before `host_`, so the temporary preferences exist when `OptionsFor` reads them in the
// constructor.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest() : host_(mvtest::OptionsFor(prefs_)) {}
  void SetUp() override {
    ASSERT_TRUE(host_.load(host::builtModulePath()));
    // Made only after the load succeeds: a failed ASSERT ends SetUp early and leaves `scope_`
    // null, which `reset()` in TearDown accepts.
    scope_ = std::make_unique<TableScope>(host_.table());
  }
  void TearDown() override {
    // The scope ends before the unload check, so whatever it holds is released before the host is
    // asked to be clean.
    scope_.reset();
    mvtest::ExpectCleanUnload(host_);
  }
  // The cube tool's settings: tests read through it what each panel call wrote and write to it
  // directly past the panel.
  HSettings* cube() { return host_.toolSettings(PluginId_Cube); }

  mvtest::TempPrefs prefs_;
  host::Host host_;
  std::unique_ptr<TableScope> scope_;
};

// Every call fails the same way without a selected tool, and `params()` is empty rather than the
// last tool's description.
TEST_F(PanelTest, WithoutAnActiveToolNothingHappens) {
  host::Panel panel(host_);
  EXPECT_FALSE(panel.build());
  EXPECT_FALSE(panel.built());
  EXPECT_FALSE(panel.set(2000, 2003));
  EXPECT_EQ(panel.lastRefusal(), "no active tool");
  EXPECT_FALSE(panel.press(2018));
  EXPECT_FALSE(panel.message(hostapi::MsgRefresh));
  EXPECT_TRUE(panel.params().empty());
}

struct RefusalCase {
  const char* name;
  int32_t id;
  host::PanelValue value;
  const char* why;  ///< a part of the refusal text
};

TEST_F(PanelTest, RefusesWhatAPersonCouldNotEnter) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  // Snapping is turned off so that the last case, a snap flag set while snapping is off, meets a
  // disabled parameter.
  Cfg_SetBool(cube(), 2021, false);
  const double inf = std::numeric_limits<double>::infinity();
  const RefusalCase cases[] = {
      {"a parameter the description lacks", 4711, 1, "not in the description"},
      {"the hidden drag mode", 2007, 2008, "hidden"},
      {"a size of the hidden preset group", 3101, 300.0, "hidden"},
      {"a group", 1903, true, "holds no value"},
      {"a command button", 2018, true, "holds no value"},
      {"a bool for a choice", 2000, true, "another kind"},
      {"a real for a choice", 2000, 2003.0, "another kind"},
      {"a choice outside the set", 2000, 2001, "choices"},
      {"a radius below the range", 2033, 0, "range"},
      {"a radius above the range", 2033, 101, "range"},
      {"an endless angle step", 2091, inf, "finite"},
      {"a snap flag while snapping is off", 2022, true, "disabled"},
  };
  host::Panel panel(host_);
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before each refused set and compared after it: a refusal of any kind must leave the
    // plane choice 2000 as it was.
    const int32_t planeMode = Cfg_GetInt(cube(), 2000, 0);
    EXPECT_FALSE(panel.set(c.id, c.value));
    // `why` only needs to occur somewhere in the refusal text, so the message can change around
    // it.
    EXPECT_NE(panel.lastRefusal().find(c.why), std::string::npos) << panel.lastRefusal();
    EXPECT_EQ(Cfg_GetInt(cube(), 2000, 0), planeMode);
  }
  host_.deselectTool();
}

TEST_F(PanelTest, AChangeIsWrittenStoredValidatedAndTheDescriptionRebuilt) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  ASSERT_TRUE(panel.set(2000, 2005)) << panel.lastRefusal();
  EXPECT_EQ(Cfg_GetInt(cube(), 2000, 0), 2005);
  // Message 17 ran: the surface mode forces snapping on.
  EXPECT_TRUE(Cfg_GetBool(cube(), 2021, false));
  EXPECT_TRUE(Cfg_GetBool(cube(), 2024, false));
  EXPECT_TRUE(panel.built());
  // 2022 was disabled while 2021 was off; the surface mode turned 2021 on, and the rebuilt
  // description enables 2022 accordingly.
  EXPECT_TRUE(panel.enabled(2022)) << "the rules follow the change";
  EXPECT_FALSE(panel.enabled(2018));

  ASSERT_TRUE(panel.set(2091, 1));
  // The int 1 is accepted for the real parameter 2091 and stored as 1.0.
  EXPECT_EQ(Cfg_GetFloat(cube(), 2091, 0), 1.0) << "a whole number for a real parameter";

  // Showing the preset group makes its parameters editable.
  ASSERT_TRUE(panel.press(2104));
  // 3101 stays hidden after the press and becomes editable only once 2017 is set.
  EXPECT_TRUE(panel.hidden(3101));
  ASSERT_TRUE(panel.set(2017, true));
  EXPECT_FALSE(panel.hidden(3101));
  ASSERT_TRUE(panel.set(3101, 300.0));
  EXPECT_EQ(Cfg_GetFloat(cube(), 3101, 0), 300.0);
  host_.deselectTool();
}

TEST_F(PanelTest, TheBuiltDescriptionIsInspectable) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  panel.build();
  EXPECT_EQ(panel.buildFlags() & 6, 6);
  const auto params = panel.params();
  // The panel lists every entry of the cube's description, the hidden ones included, so the counts
  // match.
  EXPECT_EQ(params.size(), host::findDescription("MVcube")->size());
  int visibleInPreset = 0;
  for (const host::PanelParam& p : params)
    if (p.group == 3118 && p.visible) ++visibleInPreset;
  EXPECT_EQ(visibleInPreset, 0) << "the preset group is hidden in the free drag";
  const auto spare = panel.param(2107);
  ASSERT_TRUE(spare.has_value());
  EXPECT_FALSE(spare->hidden);
  // `hidden` is the parameter's own state and `visible` also takes its group into account: 2107 is
  // not hidden, yet it is not visible inside group 2090.
  EXPECT_FALSE(spare->visible) << "inside the hidden group 2090";
  EXPECT_EQ(panel.param(2000)->name, "Plane");
  EXPECT_EQ(panel.param(2000)->type, "int");
  EXPECT_FALSE(panel.param(4711).has_value());
  // An id missing from the description reads as hidden rather than failing.
  EXPECT_TRUE(panel.hidden(4711));
  host_.deselectTool();
}

TEST_F(PanelTest, EachNumberShowsTheRangeItsDescriptionGivesIt) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  panel.build();
  struct Row {
    const char* name;
    int32_t id;
    std::optional<double> min, max;
    std::vector<int32_t> choices;
  };
  // A missing bound is nullopt; `choices` is filled only for the plane choice, so a flag like 2021
  // has no range and no choices.
  const Row rows[] = {
      {"a radius with both bounds", 2033, 1.0, 100.0, {}},
      {"an angle step with both bounds", 2091, 0.0, 1.5707963267948966, {}},
      {"a size with a minimum only", 3101, 0.0, std::nullopt, {}},
      {"a choice of planes", 2000, std::nullopt, std::nullopt, {2002, 2003, 2004, 2005}},
      {"a flag", 2021, std::nullopt, std::nullopt, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<host::PanelParam> p = panel.param(r.id);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->min, r.min);
    EXPECT_EQ(p->max, r.max);
    EXPECT_EQ(p->choices, r.choices);
  }
  host_.deselectTool();
}

/// What the panel shows for `id` when it is a T; nothing else.
template <class T>
std::optional<T> shownAs(host::Panel& panel, int32_t id) {
  // Yields nullopt both when no value is shown and when the variant holds another type: 3101 read
  // as int32_t gives nullopt although 12.5 is shown.
  const std::optional<host::PanelValue> v = panel.value(id);
  const T* t = v ? std::get_if<T>(&*v) : nullptr;
  return t ? std::optional<T>(*t) : std::nullopt;
}

TEST_F(PanelTest, TheValueShownIsWhatTheSettingsHold) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  ASSERT_TRUE(panel.set(2000, 2004)) << panel.lastRefusal();
  EXPECT_EQ(shownAs<int32_t>(panel, 2000), 2004);
  // A write past the panel (a dialog, a script) shows as it was written.
  Cfg_SetInt(cube(), 2033, 250);
  Cfg_SetFloat(cube(), 3101, 12.5);
  Cfg_SetBool(cube(), 2021, false);
  // The rebuild reads the settings again, so the direct writes above become the shown values.
  panel.build();
  EXPECT_EQ(shownAs<int32_t>(panel, 2033), 250);
  EXPECT_EQ(shownAs<double>(panel, 3101), 12.5);
  EXPECT_EQ(shownAs<bool>(panel, 2021), false);
  EXPECT_FALSE(panel.value(2018).has_value()) << "a button holds no value";
  EXPECT_FALSE(panel.value(2006).has_value()) << "a link is shown as the linked element";
  EXPECT_FALSE(panel.value(4711).has_value()) << "not in the description";
  host_.deselectTool();
  // The panel keeps no copy of its values: once the tool is deselected, even 2000 has none.
  EXPECT_FALSE(panel.value(2000).has_value()) << "no active tool";
}

TEST_F(PanelTest, ButtonsSendTheirCallsAndDisabledOnesAreRefused) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  EXPECT_FALSE(panel.press(2000)) << "not a button";
  ASSERT_TRUE(panel.press(2018)) << panel.lastRefusal();
  // Pressing 2018 starts the tool's plane pick, checked through the tool's state.
  EXPECT_EQ(mvtest::DragTool(host_, PluginId_Cube)->State().PlanePick.PlanePickActive, 1);

  // A linked plane object disables both plane buttons.
  host::NodeBody* n = host::newObject(hostapi::HostObj_Null);
  host::insertTopLevel(&host::docOf(host_.document()), n, nullptr);
  ASSERT_TRUE(panel.setLink(2006, host::handleOf<HNode>(n))) << panel.lastRefusal();
  // The link is stored in the tool's settings and reads back as the same node.
  EXPECT_EQ(Cfg_ReadLinkedObject(cube(), 2006, host_.document()), host::handleOf<HNode>(n));
  EXPECT_FALSE(panel.press(2018));
  EXPECT_NE(panel.lastRefusal().find("disabled"), std::string::npos);
  EXPECT_FALSE(panel.press(2019));
  // Clearing the link re-enables the plane buttons, so 2019 is accepted again.
  ASSERT_TRUE(panel.setLink(2006, nullptr));
  EXPECT_TRUE(panel.press(2019));
  EXPECT_FALSE(panel.setLink(2000, nullptr)) << "not a link";

  // The click-mode toggle is disabled in the centre drag.
  ASSERT_TRUE(panel.press(2104));
  // After 2104 switches to the centre drag, the toggle 2105 is refused as disabled.
  EXPECT_FALSE(panel.press(2105));
  host_.deselectTool();
}

TEST_F(PanelTest, ChangingTheHostSnapSettingsTellsTheTool) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  host::Panel panel(host_);
  host::HostSnapChange change;
  change.modes[hostapi::SnapMode_GridPoint] = true;
  change.modes[hostapi::SnapMode_Master] = false;
  // Grid-point snapping turned on and the master switch turned off: the tool's 2025 follows the
  // first, its 2021 follows the second, and the document's snap is disabled.
  EXPECT_TRUE(panel.changeHostSnap(change));
  EXPECT_TRUE(Cfg_GetBool(cube(), 2025, false));
  EXPECT_FALSE(Cfg_GetBool(cube(), 2021, true));
  EXPECT_FALSE(host::docOf(host_.document()).snap.enabled);
  host_.deselectTool();
  // Without a tool the host still changes its settings.
  change.modes[hostapi::SnapMode_Master] = true;
  // Turning the master switch back on with no tool selected enables the document's snap again.
  EXPECT_TRUE(panel.changeHostSnap(change));
  EXPECT_TRUE(host::docOf(host_.document()).snap.enabled);
}

}  // namespace
