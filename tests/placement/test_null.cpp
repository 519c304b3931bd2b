// The null tool end to end: clicks, insert modes, the plane pick, the panel,
// "Set As Default", its defaults file and its example session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "../../runner/session.h"
#include "support/example_support.h"
#include "support/settings_support.h"

#include "support/placement_tools.h"

namespace {

using namespace placementtest;

// ===== 2. Null tool =========================================================

using NullTool = PlacementTools;

TEST_F(NullTool, AClickPlacesANullAtTheHoveredPointWithTheChosenParameters) {
  struct Case {
    int32_t display, orientation;
    double radius;
    int32_t ratio;
    int32_t wantDisplay, wantOrientation;
  };
  const Case cases[] = {
      {2070, 2086, 10.0, 1, 2, 0},   // the factory circle
      {2068, 2089, 25.0, 3, 0, 3},   // the first display, the last orientation
      {2069, 2087, 5.0, 2, 1, 1},    // point display: the disabled fields still reach the null
      {2082, 2088, 1.0, 0, 14, 2},   // the last display
      {2099, 2050, 7.0, 1, 0, 0},    // values outside the sets give 0
  };
  activate(kNullTool);
  HSettings* s = settings(kNullTool);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    Cfg_SetInt(s, 2067, c.display);
    Cfg_SetInt(s, 2085, c.orientation);
    Cfg_SetFloat(s, 2083, c.radius);
    Cfg_SetInt(s, 2084, c.ratio);
    const HVec3 at{100.0 * static_cast<double>(i), 0, -50};
    EXPECT_TRUE(click(at));
    const std::vector<HNode*> nulls = ofType(kNull);
    ASSERT_EQ(nulls.size(), i + 1);
    HNode* n = scene_.find("Null#");
    ASSERT_NE(n, nullptr);
    // The newest null is first at the top level (insert mode top).
    HNode* made = scene_.topLevel().front();
    EXPECT_EQ(scene_.name(made), "Null#");
    EXPECT_EQ(scene_.paramInt(made, 1000), c.wantDisplay);
    EXPECT_EQ(scene_.paramInt(made, 1003), c.wantOrientation);
    EXPECT_DOUBLE_EQ(scene_.paramFloat(made, 1001), c.radius);
    EXPECT_EQ(scene_.paramInt(made, 1002), c.ratio);
    const HMat m = scene_.globalMatrix(made);
    ExpectVec(m.off, at, "at the hovered point");
    ExpectAxes(m, kIdentity, "the work plane's axes");
  }
  // Each null is its own undo step.
  EXPECT_TRUE(scene_.undo());
  EXPECT_EQ(ofType(kNull).size(), std::size(cases) - 1);
}

// A press with no hover since the activation snaps its own pixel, as a
// hover there would: the null stands under the press.
TEST_F(NullTool, APressBeforeAnyHoverPlacesTheNullUnderThePress) {
  activate(kNullTool);
  EXPECT_TRUE(pressOnly({300, 0, 300}));
  const std::vector<HNode*> nulls = ofType(kNull);
  ASSERT_EQ(nulls.size(), 1u);
  ExpectVec(scene_.globalMatrix(nulls[0]).off, {300, 0, 300});
}

TEST_F(NullTool, TheInsertModesPlaceTheNullAroundTheActiveObject) {
  struct Case {
    int32_t mode;
    const char* parentOfNull;     ///< "" top level
    const char* parentOfActive;
  };
  const Case cases[] = {
      {2011, "", "Group"}, {2012, "Group", "Group"}, {2015, "A", "Group"},
      {2016, "Group", "Group"}, {2014, "Group", "Null#"}, {2099, "", "Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clearScene();
    HNode* group = addObject(kNull, "Group");
    HNode* a = addCube("A", {100, 100, 100}, {50, 0, 0});
    Node_Remove(a);
    Doc_AddObject(doc_, a, group, nullptr, 0);
    HMat aWorld = kIdentity;
    aWorld.off = {50, 10, 0};
    Obj_SetGlobalMatrix(a, &aWorld);
    scene_.select(a);
    activate(kNullTool);
    Cfg_SetInt(settings(kNullTool), kInsertMode, c.mode);
    click({200, 0, 100});
    HNode* made = scene_.find("Null#");
    ASSERT_NE(made, nullptr);
    HNode* parent = scene_.parent(made);
    EXPECT_EQ(parent ? scene_.name(parent) : "", c.parentOfNull);
    HNode* aParent = scene_.parent(a);
    EXPECT_EQ(aParent ? scene_.name(aParent) : "", c.parentOfActive);
    ExpectVec(scene_.globalMatrix(a).off, {50, 10, 0}, "the active object keeps its world place");
    ExpectVec(scene_.globalMatrix(made).off, {200, 0, 100}, "the null at the click");
    h_.deselectTool();
  }
}

TEST_F(NullTool, WhileThePlanePickRunsPressesPickAndTheCancelKeyKeepsIt) {
  addBox("Slab", {400, 40, 400}, {0, 20, 0});
  activate(kNullTool);
  ASSERT_TRUE(panel_.command(2018));
  // Nothing snapped under the cursor: the press takes nothing, makes nothing.
  EXPECT_TRUE(click({600, 0, 600}));
  EXPECT_TRUE(ofType(kNull).empty());
  EXPECT_TRUE(h_.key(kCancelKey) == false);
  EXPECT_TRUE(click({700, 0, 700}));
  EXPECT_TRUE(ofType(kNull).empty()) << "the cancel key does not end the pick";
  // The reset command ends it; then presses place nulls again.
  ASSERT_TRUE(panel_.command(2019));
  EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2002);
  click({10, 0, 10});
  EXPECT_EQ(ofType(kNull).size(), 1u);
}

TEST_F(NullTool, PickedPlaneReachesTheNullsAtTheNextRefresh) {
  struct Case {
    const char* name;
    std::vector<HVec3> clicks;  ///< on the slab's top (y = 40), while the pick runs
    HVec3 planeOrigin;          ///< of the work plane afterwards
  };
  const Case cases[] = {
      {"a face", {{50, 40, 30}}, {50, 40, 30}},
      {"three corners", {{-200, 40, -200}, {-200, 40, 200}, {200, 40, -200}}, {-200, 40, -200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    addBox("Slab", {400, 40, 400}, {0, 20, 0});
    activate(kNullTool);
    ASSERT_TRUE(panel_.command(2018));
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      EXPECT_TRUE(click(c.clicks[i]));
      if (i + 1 < c.clicks.size()) {
        // The corners taken so far are marked while the pick goes on.
        events_.redraw();
        const std::vector<host::views::DrawEntry> handles = host::views::entries(view_, "handle");
        for (size_t k = 0; k <= i; ++k) {
          const HVec3 p = c.clicks[k];
          EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [&](const host::views::DrawEntry& e) {
            return std::abs(e.args[0] - p.x) < kTol && std::abs(e.args[1] - p.y) < kTol &&
                   std::abs(e.args[2] - p.z) < kTol;
          })) << "corner " << k;
        }
      }
    }
    EXPECT_TRUE(ofType(kNull).empty()) << "pick clicks place no null";
    const HMat plane = Obj_GetGlobalMatrix(h_.workPlane());
    ExpectVec(plane.off, c.planeOrigin, "the work plane's origin");
    ExpectVec(plane.v2, {0, 1, 0}, "the face's normal");
    EXPECT_FALSE(panel_.enabled(2018)) << "a picked plane";
    Cfg_SetBool(settings(kNullTool), kSnapEnable, false);
    panel_.message(hostapi::MsgValidateSettings);
    // The tool's own plane follows only at the next refresh.
    click({300, 0, 300});
    ASSERT_NE(scene_.find("Null#"), nullptr);
    ExpectVec(scene_.globalMatrix(scene_.find("Null#")).off, {300, 0, 300}, "still on the world plane");
    panel_.message(hostapi::MsgRefresh);
    click({300, 40, 300});
    HNode* made = scene_.topLevel().front();
    ASSERT_EQ(scene_.type(made), kNull);
    const HMat m = scene_.globalMatrix(made);
    ExpectVec(m.off, {300, 40, 300}, "on the picked plane");
    ExpectAxes(m, plane, "with its axes");
    ASSERT_TRUE(panel_.command(2019));
    h_.deselectTool();
  }
}

TEST_F(NullTool, ThePanelShowsItsOwnButtonAndGatesTheSizeFields) {
  activate(kNullTool);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t id : {2049, 2054, 2044, 2053, 2052, 2097}) EXPECT_TRUE(panel_.hidden(id)) << id;
  const std::optional<host::PanelParam> button = panel_.param(2106);
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(button->customGui, 1000479);
  EXPECT_EQ(button->icon, 2000008);
  EXPECT_EQ(button->tooltip, "Set As Default");
  // The drag mode is stored, not hidden itself (its shape group is).
  ASSERT_TRUE(panel_.param(2007).has_value());
  EXPECT_FALSE(panel_.param(2007)->hidden);
  EXPECT_FALSE(panel_.param(2104).has_value() && panel_.param(2104)->customGui == 1000479)
      << "no mode buttons are made";
  for (int32_t id : {2083, 2084, 2085}) EXPECT_TRUE(panel_.enabled(id)) << id;
  ASSERT_TRUE(panel_.set(2067, int32_t{2069}));
  for (int32_t id : {2083, 2084, 2085}) EXPECT_FALSE(panel_.enabled(id)) << id;
  // The plane commands follow the link and the pick only.
  Cfg_SetInt(settings(kNullTool), 2000, 2005);
  EXPECT_TRUE(panel_.enabled(2018));
  EXPECT_TRUE(panel_.enabled(2019));
  // Deactivating keeps the plane mode.
  h_.deselectTool();
  EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2005);
}

TEST_F(NullTool, DeactivationMarksTheToolChangedWithOrWithoutADocument) {
  // With a document the work plane goes back to the world; without one only
  // the host's base handling runs. Both tell the host the tool's data
  // changed, once.
  const struct {
    const char* name;
    bool documentless;
    bool planeBackToWorld;
  } rows[] = {{"with a document", false, true}, {"without a document", true, false}};
  const HMat turned{{10, 20, 30}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  const auto dirtyMarks = [&] {
    const std::vector<std::string>& log = h_.callLog();
    return std::count(log.begin(), log.end(), std::string("ToolDesc_MarkDirty"));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    activate(kNullTool);
    Cfg_SetInt(settings(kNullTool), 2000, 2005);
    Obj_SetGlobalMatrix(h_.workPlane(), &turned);
    const auto before = dirtyMarks();
    h_.setDocumentless(row.documentless);
    h_.deselectTool();
    h_.setDocumentless(false);
    EXPECT_EQ(dirtyMarks(), before + 1);
    ExpectAxes(Obj_GetGlobalMatrix(h_.workPlane()), row.planeBackToWorld ? kIdentity : turned);
    EXPECT_EQ(Cfg_GetInt(settings(kNullTool), 2000, 0), 2005) << "the plane mode is kept";
  }
}

TEST_F(NullTool, SetAsDefaultSavesOnceAndReportsThePath) {
  activate(kNullTool);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.set(2083, 33.0));
  const size_t boxes = h_.messageBoxes().size();
  ASSERT_TRUE(panel_.press(2106));
  ASSERT_EQ(h_.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(h_.messageBoxes().back().text.rfind("Set to the default\n", 0), 0u);
  host::Container c;
  std::string error;
  ASSERT_TRUE(host::readSerFile(prefs_.file("null.dat"), kIdent, c, &error)) << error;
  EXPECT_EQ(c.getFloat(2083, 0), 33.0);
}

// ===== Shared with the other placement tools =================================

TEST_F(PlacementTools, TheLinkedLayerGoesToNulls) {
  HNode* layer = scene_.layer("Props", true);
  activate(kNullTool);
  Cfg_SetLink(settings(kNullTool), kLayer, reinterpret_cast<HElement*>(layer));
  click({0, 0, 0});
  ASSERT_NE(scene_.find("Null#"), nullptr);
  EXPECT_EQ(scene_.layerName(scene_.find("Null#")), "Props");
}

TEST_F(PlacementTools, WithoutADocumentTheNullToolRefuses) {
  h_.setDocumentless(true);
  EXPECT_FALSE(h_.selectTool(kNullTool));
  h_.setDocumentless(false);
}

// ===== Defaults file ========================================================

TEST(NullDefaults, AFreshFileHoldsTheFactoryKeysInOrder) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(kNullTool));
  ExpectKeys(ReadDat(prefs.file("null.dat")), NullKeys());
}

TEST(NullDefaults, ACorruptOrForeignFileReadsAsMissingAndIsRewritten) {
  ExpectDamagedFilesReadAsMissing({"null.dat", kNullTool, 2083, true, 44.0, 10.0});
}

// ===== Example session ======================================================

TEST(PlacementSessions, TheNullSessionPlacesThreeNulls) {
  std::string printed;
  const nlohmann::json scene = RunExample("null.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* parent = Named(scene["objects"], "Null#");
  ASSERT_NE(parent, nullptr) << printed;
  ExpectJsonVec((*parent)["matrix"]["off"], {-200, 0, 0}, "the first null");
  EXPECT_EQ((*parent)["params"]["1000"], 14);
  const nlohmann::json* box = Named(scene["objects"], "Box");
  ASSERT_NE(box, nullptr);
  ExpectJsonVec((*box)["matrix"]["off"], {300, 50, 0}, "the adopted box keeps its place");
}

}  // namespace
