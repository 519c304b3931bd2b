// The drag tools' messages end to end: 17 (settings changed), 18 (command
// buttons), 19 (refresh), 1001090 (host snap settings changed), and the
// snap settings and view grid mirrored both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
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

/// The thirteen tool flags and the host modes they mirror.
struct FlagRow {
  int32_t flag;
  int32_t mode;
};
const FlagRow kFlagTable[] = {
    {2022, 440000115}, {2027, 440000116}, {2031, 431000013}, {2023, 440000123}, {2029, 440000128},
    {2024, 440000125}, {2039, 440000114}, {2040, 440000127}, {2025, 431000000}, {2026, 431000001},
    {2041, 440000113}, {2042, 440000117}, {2030, 440000129},
};

/// A loaded host with the cube active and a panel on it.
class MessagesTest : public ::testing::Test {
 protected:
  // The member list declares prefs_ before host_, so prefs_ is already constructed when
  // mvtest::OptionsFor reads it here.
  MessagesTest() : host_(mvtest::OptionsFor(prefs_)) {}
  // The steps run in order: the module is loaded before the table scope wraps its table, the cube
  // is selected before its settings and drag tool are fetched, and the panel is made last on the
  // selected tool.
  void SetUp() override {
    ASSERT_TRUE(host_.load(host::builtModulePath()));
    scope_ = std::make_unique<TableScope>(host_.table());
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    settings_ = host_.toolSettings(PluginId_Cube);
    tool_ = mvtest::DragTool(host_, PluginId_Cube);
    panel_ = std::make_unique<host::Panel>(host_);
  }
  // Teardown runs in reverse order: the panel goes before the tool is deselected, and the table
  // scope goes before the unload is checked for leftovers.
  void TearDown() override {
    panel_.reset();
    host_.deselectTool();
    scope_.reset();
    mvtest::ExpectCleanUnload(host_);
  }

  HDoc* doc() { return host_.document(); }
  // Reads the document's snap state directly, so the checks see what the tool pushed into the host
  // rather than what the tool's settings hold.
  host::SnapState& hostSnap() { return host::docOf(doc()).snap; }
  bool hostMode(int32_t mode) { return Snap_ModeIsOn(doc(), mode); }
  // An absent setting reads as false here and as 0 in intOf.
  bool flag(int32_t id) { return Cfg_GetBool(settings_, id, false); }
  int32_t intOf(int32_t id) { return Cfg_GetInt(settings_, id, 0); }
  /// An object in the document's tree that the plane object can link.
  HNode* insertObject() {
    // The object is inserted at top level and stays in the document until teardown. A test that
    // counts objects must take its count after calling this.
    host::NodeBody* n = host::newObject(hostapi::HostObj_Null);
    host::insertTopLevel(&host::docOf(doc()), n, nullptr);
    return host::handleOf<HNode>(n);
  }

  mvtest::TempPrefs prefs_;
  host::Host host_;
  std::unique_ptr<TableScope> scope_;
  HSettings* settings_ = nullptr;
  DragToolBase* tool_ = nullptr;
  std::unique_ptr<host::Panel> panel_;
};

// ===== Message 17 ===========================================================

struct PlaneModeCase {
  const char* name;
  int32_t mode;
  bool linked;
  bool picked;
  int32_t modeAfter;
  bool snapsForced;
};

// Surface mode is corrected to XZ when a plane object is linked or a plane has been picked. Left
// alone, it stays and forces snapping and polygon snapping on. XY is never changed and never
// forces snapping.
const PlaneModeCase kPlaneModeCases[] = {
    {"surface mode with a linked object", PlaneModeSurface, true, false, PlaneModeXZ, false},
    {"surface mode with a picked plane", PlaneModeSurface, false, true, PlaneModeXZ, false},
    {"surface mode alone", PlaneModeSurface, false, false, PlaneModeSurface, true},
    {"XY with a linked object", PlaneModeXY, true, false, PlaneModeXY, false},
    {"XY alone", PlaneModeXY, false, false, PlaneModeXY, false},
};

TEST_F(MessagesTest, ValidateCorrectsThePlaneModeAndForcesTheSurfaceSnaps) {
  HNode* object = insertObject();
  for (const PlaneModeCase& c : kPlaneModeCases) {
    SCOPED_TRACE(c.name);
    // Snapping and polygon snapping are cleared on every pass, so a case that forces them cannot
    // leave them on for the next case.
    Cfg_SetInt(settings_, ToolPlaneMode, c.mode);
    Cfg_SetLink(settings_, ToolPlaneObject, c.linked ? object : nullptr);
    // The picked flag is written straight into the tool state, since no panel action sets it
    // without a real pick.
    StateOf(tool_).PlanePick.PlanePicked = c.picked ? 1 : 0;
    Cfg_SetBool(settings_, ToolSnapEnable, false);
    Cfg_SetBool(settings_, ToolSnapPolygon, false);

    EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
    EXPECT_EQ(intOf(ToolPlaneMode), c.modeAfter);
    EXPECT_EQ(flag(ToolSnapEnable), c.snapsForced);
    EXPECT_EQ(flag(ToolSnapPolygon), c.snapsForced);
    // The settings reach the host: snapping and the polygon mode follow.
    EXPECT_EQ(hostSnap().enabled, c.snapsForced);
    EXPECT_EQ(hostMode(hostapi::SnapMode_Polygon), c.snapsForced);
  }
  // Clears the picked flag so teardown and later use of the tool do not see a picked plane.
  StateOf(tool_).PlanePick.PlanePicked = 0;
}

// current is the tool's anchor before the message, onAfter lists the only toggles expected on
// afterwards, and currentAfter is the anchor the tool holds then.
struct AnchorCase {
  const char* name;
  int32_t current;
  std::vector<int32_t> on;  ///< toggles on when the message arrives
  std::vector<int32_t> onAfter;
  int32_t currentAfter;
};

// The cube's anchors in index order: 3111, 3108, 3109, 3106, 3104, 3105, 3112, 3107, 3110.
const AnchorCase kAnchorCases[] = {
    {"a new toggle replaces the current one", 3104, {3104, 3110}, {3110}, 3110},
    {"the current toggle switched off leaves none", 3104, {}, {}, 3104},
    {"of two new toggles the first in index order wins", 3104, {3105, 3111}, {3111}, 3111},
    {"the current toggle alone stays", 3112, {3112}, {3112}, 3112},
};

// Tracing the third case: current is 3104 and toggles 3105 and 3111 are on. Both differ from the
// current anchor, and 3111 comes first in index order (position 0 against 5). So 3111 stays on,
// 3105 is switched off, and 3111 becomes current. With no toggle on, as in the second case, the
// current anchor is kept even though nothing is on.
TEST_F(MessagesTest, ValidateKeepsOneAnchorOn) {
  const int32_t anchors[] = {3111, 3108, 3109, 3106, 3104, 3105, 3112, 3107, 3110};
  for (const AnchorCase& c : kAnchorCases) {
    SCOPED_TRACE(c.name);
    StateOf(tool_).CurrentAnchor = c.current;
    // All nine toggles are cleared before each case, so toggles left on by the previous case do
    // not count.
    for (int32_t a : anchors) Cfg_SetBool(settings_, a, false);
    for (int32_t a : c.on) Cfg_SetBool(settings_, a, true);
    EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
    for (int32_t a : anchors) {
      const bool expected = std::find(c.onAfter.begin(), c.onAfter.end(), a) != c.onAfter.end();
      EXPECT_EQ(flag(a), expected) << a;
    }
    EXPECT_EQ(tool_->State().CurrentAnchor, c.currentAfter);
  }
}

TEST_F(MessagesTest, AnAnchorSwitchedOnInThePanelBecomesTheOnlyOne) {
  // After the press, setting 2017 leaves toggle 3104 on. That toggle is asserted on first, so the
  // later check that it is off shows the panel edit switched it off.
  ASSERT_TRUE(panel_->press(2104)) << panel_->lastRefusal();  // centre drag
  ASSERT_TRUE(panel_->set(2017, true)) << panel_->lastRefusal();
  ASSERT_TRUE(flag(3104));
  ASSERT_TRUE(panel_->set(3112, true)) << panel_->lastRefusal();
  EXPECT_TRUE(flag(3112));
  EXPECT_FALSE(flag(3104));
  EXPECT_EQ(tool_->State().CurrentAnchor, 3112);
}

TEST_F(MessagesTest, ValidateGivesTheCentreDragTheShortClickMode) {
  const struct {
    int32_t dragMode;
    int32_t clickMode;
    int32_t clickModeAfter;
  } cases[] = {{2008, 2051, 2050}, {2008, 77, 2050}, {2009, 2051, 2051}, {2009, 2050, 2050}};
  for (const auto& c : cases) {
    Cfg_SetInt(settings_, ToolDragMode, c.dragMode);
    Cfg_SetInt(settings_, ToolClickMode, c.clickMode);
    EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
    EXPECT_EQ(intOf(ToolClickMode), c.clickModeAfter) << c.dragMode << " " << c.clickMode;
  }
}

// ===== Snap settings, both directions =======================================

TEST_F(MessagesTest, EverySettingsChangePushesTheSnapFlags) {
  // For each row and each state, every flag is set opposite to that row's flag, so exactly one
  // host mode should differ from the other twelve. For example, with row 2022 on, only mode
  // 440000115 is on.
  for (const FlagRow& row : kFlagTable) {
    SCOPED_TRACE(row.flag);
    for (bool on : {true, false}) {
      for (const FlagRow& other : kFlagTable) Cfg_SetBool(settings_, other.flag, !on);
      Cfg_SetBool(settings_, row.flag, on);
      // The update count is taken before the message so the test can show that message 17 posts no
      // update of its own.
      const int updates = host_.updateRequests();
      EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
      EXPECT_EQ(host_.updateRequests(), updates) << "message 17 posts no update event";
      for (const FlagRow& other : kFlagTable)
        EXPECT_EQ(hostMode(other.mode), other.flag == row.flag ? on : !on) << other.mode;
    }
  }
}

struct SnapPushCase {
  const char* name;
  bool enable;
  int32_t toolType;
  bool quantize;
  int32_t radius;
  int32_t hostType;
};

// Tool snap types 2035, 2036 and 2037 reach the host as 0, 1 and 2. Any other value, such as 4711,
// also becomes 2.
const SnapPushCase kSnapPushCases[] = {
    {"auto", true, 2035, false, 10, 0},
    {"2D", false, 2036, true, 3, 1},
    {"3D", true, 2037, true, 25, 2},
    {"a type outside the set", true, 4711, false, 1, 2},
};

TEST_F(MessagesTest, SettingsChangesPushTheHostSnapSettings) {
  for (const SnapPushCase& c : kSnapPushCases) {
    SCOPED_TRACE(c.name);
    Cfg_SetBool(settings_, ToolSnapEnable, c.enable);
    Cfg_SetInt(settings_, ToolSnapType, c.toolType);
    Cfg_SetBool(settings_, ToolQuantizeEnable, c.quantize);
    Cfg_SetInt(settings_, ToolSnapRadius, c.radius);
    EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
    EXPECT_EQ(hostSnap().enabled, c.enable);
    EXPECT_EQ(hostSnap().snapType, c.hostType);
    EXPECT_EQ(hostSnap().quantize, c.quantize);
    EXPECT_EQ(hostSnap().radius, static_cast<double>(c.radius)) << "pushed as a real";
  }
}

// Snapping must be on before the mode flags: while it is off, the panel refuses the vertex setting
// and returns false.
TEST_F(MessagesTest, TheSnapSettingsFollowThePanel) {
  // Snapping first: the flags are disabled without it.
  ASSERT_TRUE(panel_->set(ToolSnapEnable, false));
  EXPECT_FALSE(hostSnap().enabled);
  EXPECT_FALSE(panel_->set(ToolSnapVertex, true)) << "disabled while snapping is off";
  ASSERT_TRUE(panel_->set(ToolSnapEnable, true));
  EXPECT_TRUE(hostSnap().enabled);
  ASSERT_TRUE(panel_->set(ToolSnapVertex, false)) << panel_->lastRefusal();
  EXPECT_FALSE(hostMode(hostapi::SnapMode_Vertex));
  ASSERT_TRUE(panel_->set(ToolSnapVertex, true));
  EXPECT_TRUE(hostMode(hostapi::SnapMode_Vertex));
  ASSERT_TRUE(panel_->set(ToolSnapRadius, 17));
  EXPECT_EQ(hostSnap().radius, 17.0);
  // 2036 arrives as host type 1, the same mapping the push table uses.
  ASSERT_TRUE(panel_->set(ToolSnapType, 2036));
  EXPECT_EQ(hostSnap().snapType, 1);
  ASSERT_TRUE(panel_->set(ToolQuantizeEnable, true));
  EXPECT_TRUE(hostSnap().quantize);
}

struct SnapPullCase {
  const char* name;
  bool enable;
  double radius;
  bool quantize;
  int32_t hostType;
  int32_t radiusAfter;
  int32_t toolType;
};

// Pulled radii are truncated, so 7.9 becomes 7. A host type outside 0 to 2, such as 5, becomes
// tool type 2037.
const SnapPullCase kSnapPullCases[] = {
    {"auto", true, 10.0, false, 0, 10, 2035},
    {"2D", false, 7.9, true, 1, 7, 2036},
    {"3D", true, 4.0, true, 2, 4, 2037},
    {"a host type outside the set", false, 12.0, false, 5, 12, 2037},
};

TEST_F(MessagesTest, AChangeOfTheHostSnapSettingsIsPulled) {
  for (const SnapPullCase& c : kSnapPullCases) {
    SCOPED_TRACE(c.name);
    host::HostSnapChange change;
    change.enabled = c.enable;
    change.radius = c.radius;
    change.quantize = c.quantize;
    change.snapType = c.hostType;
    EXPECT_TRUE(panel_->changeHostSnap(change));
    EXPECT_EQ(flag(ToolSnapEnable), c.enable);
    EXPECT_EQ(intOf(ToolSnapRadius), c.radiusAfter);
    EXPECT_EQ(flag(ToolQuantizeEnable), c.quantize);
    EXPECT_EQ(intOf(ToolSnapType), c.toolType);
  }
  // The same one-against-all pattern as the push test, now from host modes to tool flags through
  // the change record's mode map.
  for (const FlagRow& row : kFlagTable) {
    SCOPED_TRACE(row.flag);
    for (bool on : {true, false}) {
      host::HostSnapChange change;
      for (const FlagRow& other : kFlagTable) change.modes[other.mode] = !on;
      change.modes[row.mode] = on;
      EXPECT_TRUE(panel_->changeHostSnap(change));
      for (const FlagRow& other : kFlagTable) EXPECT_EQ(flag(other.flag), other.flag == row.flag ? on : !on);
    }
  }
}

TEST_F(MessagesTest, ActivationPullsTheHostSnapModes) {
  // Deselecting first lets the next selectTool run the tool's activation. Host modes and tool
  // flags are then set opposite, so they can only match afterwards if activation pulled the host
  // modes.
  host_.deselectTool();
  for (const FlagRow& row : kFlagTable) {
    SCOPED_TRACE(row.flag);
    for (const FlagRow& other : kFlagTable) {
      Snap_SwitchMode(other.flag == row.flag, doc(), other.mode);
      Cfg_SetBool(settings_, other.flag, other.flag != row.flag);
    }
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    for (const FlagRow& other : kFlagTable) EXPECT_EQ(flag(other.flag), other.flag == row.flag);
    host_.deselectTool();
  }
  // Selects the cube again so TearDown has a selected tool to deselect.
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
}

TEST_F(MessagesTest, TheSnapChangeMessageNeedsADocument) {
  // Without a document the snap-change message returns false. Once the document is back, the same
  // message returns true.
  host_.setDocumentless(true);
  EXPECT_FALSE(panel_->message(hostapi::MsgSnapSettingsChanged));
  host_.setDocumentless(false);
  EXPECT_TRUE(panel_->message(hostapi::MsgSnapSettingsChanged));
}

// ===== View grid ============================================================

TEST_F(MessagesTest, TheViewGridFollowsTheGridSettings) {
  HView* view = host_.activeView();
  ASSERT_NE(view, nullptr);
  auto viewParam = [&](int32_t id) { return mvtest::ViewParam(view, id); };

  // Without the override the grid settings cannot be edited and the view
  // keeps its own grid.
  EXPECT_FALSE(panel_->set(2057, 50.0));
  ASSERT_TRUE(panel_->set(2058, true)) << panel_->lastRefusal();
  EXPECT_EQ(viewParam(1081), 1.0);
  EXPECT_EQ(viewParam(1052), 100.0);

  // Each grid setting maps to one view parameter. Spacing 12.7 is floored to 12, and grid modes
  // 2062, 2066 and 2064 give 0, 4 and 2.
  const struct {
    int32_t id;
    host::PanelValue value;
    int32_t viewParam;
    double expected;
  } cases[] = {
      {2057, 12.7, 1052, 12.0},  // floored
      {2059, 250, 1053, 250.0},
      {2060, 5, 1054, 5.0},
      {2061, 2062, 1056, 0.0},
      {2061, 2066, 1056, 4.0},
      {2061, 2064, 1056, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(panel_->set(c.id, c.value)) << panel_->lastRefusal();
    EXPECT_EQ(viewParam(c.viewParam), c.expected);
  }
  EXPECT_EQ(Cfg_GetFloat(settings_, 2057, 0.0), 12.0) << "the spacing is floored in the settings too";

  // A grid mode outside the set rewrites the view's own value.
  Cfg_SetInt(settings_, 2061, 9999);
  EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
  EXPECT_EQ(viewParam(1056), 2.0);

  // Switching the override off sets 1081 to 0.0 but keeps spacing 12.0. A later spacing of 300
  // with the override off no longer reaches the view.
  ASSERT_TRUE(panel_->set(2058, false));
  EXPECT_EQ(viewParam(1081), 0.0);
  EXPECT_EQ(viewParam(1052), 12.0) << "switching the override off leaves the grid values";
  Cfg_SetFloat(settings_, 2057, 300.0);
  EXPECT_TRUE(panel_->message(hostapi::MsgValidateSettings));
  EXPECT_EQ(viewParam(1052), 12.0);
}

// ===== Commands =============================================================

TEST_F(MessagesTest, PickPlaneStartsThePickWithVertexAndPolygonSnapping) {
  // Snapping, polygon and vertex modes are all off in both the host and the tool, and a first
  // point is taken. Command 2018 must therefore reset the click state, start the pick, switch all
  // three on in both places, and post exactly one update.
  Snap_SwitchMode(false, doc(), hostapi::SnapMode_Master);
  Snap_SwitchMode(false, doc(), hostapi::SnapMode_Polygon);
  Snap_SwitchMode(false, doc(), hostapi::SnapMode_Vertex);
  for (int32_t id : {ToolSnapEnable, ToolSnapPolygon, ToolSnapVertex}) Cfg_SetBool(settings_, id, false);
  StateOf(tool_).ClickState = ClickFirstPointTaken;
  const int updates = host_.updateRequests();
  EXPECT_TRUE(panel_->command(2018));
  EXPECT_EQ(tool_->State().ClickState, ClickIdle);
  EXPECT_EQ(tool_->State().PlanePick.PlanePickActive, 1);
  EXPECT_TRUE(hostSnap().enabled);
  EXPECT_TRUE(hostMode(hostapi::SnapMode_Polygon));
  EXPECT_TRUE(hostMode(hostapi::SnapMode_Vertex));
  for (int32_t id : {ToolSnapEnable, ToolSnapPolygon, ToolSnapVertex}) EXPECT_TRUE(flag(id)) << id;
  EXPECT_EQ(host_.updateRequests() - updates, 1);
}

TEST_F(MessagesTest, ResetPlaneGoesBackToTheWorld) {
  // The work plane is offset to 5,6,7 with turned axes, so the check for a zero offset and a unit
  // first axis shows the reset really ran.
  const HMat moved{{5, 6, 7}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(host_.workPlane(), &moved);
  Cfg_SetInt(settings_, ToolPlaneMode, PlaneModeXY);
  ToolInteractionState& st = StateOf(tool_);
  st.PlanePick.PlanePicked = 1;
  st.PlanePick.PlanePickActive = 1;
  // Every pick field starts nonzero so that each reset after the press can be seen.
  st.PlanePick.PlanePickState = 2;
  st.PlanePick.PlanePoints[1] = {1, 2, 3};
  st.ToolPlane.off = {9, 9, 9};
  const int updates = host_.updateRequests();
  const int redraws = host_.redrawRequests();
  ASSERT_TRUE(panel_->press(2019)) << panel_->lastRefusal();
  EXPECT_EQ(intOf(ToolPlaneMode), PlaneModeXZ);
  EXPECT_TRUE(st.ToolPlane == Matrix4x3::Identity());
  const HMat wp = Obj_GetGlobalMatrix(host_.workPlane());
  EXPECT_EQ(wp.off.x, 0.0);
  EXPECT_EQ(wp.v1.x, 1.0);
  EXPECT_EQ(st.PlanePick.PlanePicked, 0);
  EXPECT_EQ(st.PlanePick.PlanePickActive, 0);
  EXPECT_EQ(st.PlanePick.PlanePickState, 0);
  EXPECT_TRUE(st.PlanePick.PlanePoints[1] == Vector3{});
  EXPECT_EQ(host_.updateRequests() - updates, 1);
  // The reset posts exactly one update but at least one redraw, since the redraw count may rise
  // more than once.
  EXPECT_GE(host_.redrawRequests() - redraws, 1);
}

TEST_F(MessagesTest, NamePlaneClearsThePickAndCreatesNothingYet) {
  ToolInteractionState& st = StateOf(tool_);
  st.PlanePick.PlanePickActive = 1;
  st.PlanePick.PlanePicked = 0;
  // The object count is taken before the command to show that 2108 adds no object.
  const size_t objects = host::docOf(doc()).objects.size();
  EXPECT_TRUE(panel_->command(2108));
  EXPECT_EQ(st.PlanePick.PlanePickActive, 0);
  EXPECT_EQ(st.PlanePick.PlanePicked, 0);
  EXPECT_EQ(host::docOf(doc()).objects.size(), objects);
}

// A command that ends the sequence gives the user's work-plane
// snapping back when the height stage had switched it off.
TEST_F(MessagesTest, EveryPlaneCommandGivesWorkPlaneSnappingBack) {
  // Each command starts with work-plane snapping suspended, a footprint taken, and the work-plane
  // mode off in both host and tool. The click state is set back to idle at the end of each pass so
  // the next command starts clean.
  for (int32_t command : {2018, 2019, 2108}) {
    SCOPED_TRACE(command);
    StateOf(tool_).WorkPlaneSnapSuspended = 1;
    StateOf(tool_).ClickState = ClickFootprintTaken;
    Snap_SwitchMode(false, doc(), hostapi::SnapMode_Workplane);
    Cfg_SetBool(settings_, ToolSnapWorkplane, false);
    EXPECT_TRUE(panel_->command(command));
    EXPECT_TRUE(hostMode(hostapi::SnapMode_Workplane));
    EXPECT_TRUE(flag(ToolSnapWorkplane));
    EXPECT_EQ(tool_->State().WorkPlaneSnapSuspended, 0);
    StateOf(tool_).ClickState = ClickIdle;
  }
}

// Each of these returns true yet posts no update and shows no message box. This covers command
// 2000, a command message with no data, the data-changed message and the unknown id 123456.
TEST_F(MessagesTest, UnknownCommandsAndMessagesDoNothing) {
  const int updates = host_.updateRequests();
  EXPECT_TRUE(panel_->command(2000));
  EXPECT_TRUE(panel_->message(hostapi::MsgCommand, nullptr));
  EXPECT_TRUE(panel_->message(hostapi::MsgDataChanged));
  EXPECT_TRUE(panel_->message(123456));
  EXPECT_EQ(host_.updateRequests(), updates);
  EXPECT_TRUE(host_.messageBoxes().empty());
}

// ===== Message 19 ===========================================================

TEST_F(MessagesTest, RefreshKeepsTheToolPlaneDuringADrag) {
  // During a drag the refresh keeps the tool plane but still posts one update and one redraw. The
  // update count is cumulative, so after the second refresh it is 2 above the start.
  ToolInteractionState& st = StateOf(tool_);
  st.ClickState = ClickFirstPointTaken;
  st.ToolPlane.off = {1, 2, 3};
  const int updates = host_.updateRequests();
  const int redraws = host_.redrawRequests();
  EXPECT_TRUE(panel_->message(hostapi::MsgRefresh));
  EXPECT_TRUE(st.ToolPlane.off == (Vector3{1, 2, 3}));
  EXPECT_EQ(host_.updateRequests() - updates, 1);
  EXPECT_EQ(host_.redrawRequests() - redraws, 1);

  // Idle: the plane is worked out again from the world work plane.
  st.ClickState = ClickIdle;
  // Once idle, the refresh rebuilds the plane, and with the world work plane that gives the
  // identity.
  EXPECT_TRUE(panel_->message(hostapi::MsgRefresh));
  EXPECT_TRUE(st.ToolPlane == Matrix4x3::Identity());
  EXPECT_EQ(host_.updateRequests() - updates, 2);
}

}  // namespace
