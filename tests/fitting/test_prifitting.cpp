// The primitive fitting tool end to end: gathering the selection, the
// primitive kinds, stretch and replace, its defaults file and its example
// session.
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

// ===== 4. Fitting tool ======================================================

class Fitting : public PlacementTools {
 protected:
  void SetUp() override {
    PlacementTools::SetUp();
    activate(kFitTool);
  }
  HSettings* fit() { return settings(kFitTool); }
  bool gather() { return panel_.command(2520); }
  bool create() { return panel_.command(2501); }
};

TEST_F(Fitting, CubesFitTheSelectedObjectsInTheirFrames) {
  HNode* a = addCube("A", {100, 50, 20}, {100, 0, 0});
  HNode* b = addBox("B", {40, 60, 80}, {-200, 30, 0});
  HMat turned = Math_AxisYRotation(0.5);
  turned.off = {0, 0, 300};
  HNode* c = addCube("C", {10, 10, 10}, {});
  Obj_SetGlobalMatrix(c, &turned);
  scene_.select(a);
  Node_SetBit2(b);
  Node_SetBit2(c);
  EXPECT_FALSE(panel_.enabled(2501));
  ASSERT_TRUE(gather());
  EXPECT_TRUE(panel_.enabled(2501));
  EXPECT_FALSE(panel_.enabled(2520));
  events_.redraw();  // the preview draws every record
  ASSERT_TRUE(create());
  EXPECT_FALSE(panel_.enabled(2501)) << "the list is dropped";

  struct Want {
    HNode* source;
    const char* name;
    HVec3 size;
    HMat frame;
  };
  HMat at = kIdentity;
  const Want wants[] = {
      {a, "#A", {100, 50, 20}, (at.off = {100, 0, 0}, at)},
      {b, "#B", {40, 60, 80}, (at.off = {-200, 30, 0}, at)},
      {c, "#C", {10, 10, 10}, turned},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    HNode* p = scene_.find(w.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_.type(p), kCube);
    ExpectVec(scene_.paramVector(p, 1100), w.size);
    const HMat m = scene_.globalMatrix(p);
    ExpectVec(m.off, w.frame.off);
    ExpectAxes(m, w.frame);
    EXPECT_NE(scene_.tag(p, kSmoothingTag), nullptr);
    EXPECT_EQ(Node_Next(p), w.source) << "inserted directly before its source";
    EXPECT_TRUE((Node_GetBits(p) & 2) != 0);
    EXPECT_FALSE((Node_GetBits(w.source) & 2) != 0);
  }
  // Each primitive is its own undo step.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene_.undo());
  EXPECT_EQ(ofType(kCube).size(), 2u);
  EXPECT_EQ(scene_.find("#A"), nullptr);
}

TEST_F(Fitting, WithNothingSelectedGatheringFailsAndNothingIsMade) {
  addCube("A", {100, 100, 100}, {});
  scene_.select(nullptr);
  EXPECT_FALSE(gather());
  EXPECT_FALSE(panel_.enabled(2501));
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  EXPECT_EQ(scene_.objects().size(), 1u);
}

TEST_F(Fitting, ThePointModesFitTheSelectedElements) {
  struct Case {
    int32_t mode;
    host::selections::Elements which;
    std::vector<int32_t> indices;
    HVec3 size;
    HVec3 centre;
  };
  // Box corners: 0 (-50,-25,-10) ... 6 (50,25,10); the box stands at (0,100,0).
  const Case cases[] = {
      {5, host::selections::Elements::Points, {0, 6}, {100, 50, 20}, {0, 100, 0}},
      {5, host::selections::Elements::Points, {6}, {0, 0, 0}, {50, 125, 10}},
      {6, host::selections::Elements::Edges, {4}, {100, 0, 0}, {0, 75, 10}},  // polygon 1, side 0: points 4, 5
      {7, host::selections::Elements::Polygons, {1}, {100, 50, 0}, {0, 100, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clearScene();
    HNode* box = addBox("Box", {100, 50, 20}, {0, 100, 0});
    HNode* empty = addBox("Empty", {10, 10, 10}, {500, 0, 0});
    ASSERT_TRUE(host::selections::select(box, c.which, c.indices));
    scene_.select(box);
    Node_SetBit2(empty);
    ASSERT_TRUE(host::selections::setEditMode(h_, c.mode));
    Cfg_SetInt(fit(), 2518, 2505);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    ASSERT_EQ(ofType(kCube).size(), 1u) << "the object without selected elements makes nothing";
    HNode* p = ofType(kCube)[0];
    ExpectVec(scene_.paramVector(p, 1100), c.size);
    ExpectVec(scene_.globalMatrix(p).off, c.centre);
    host::selections::setEditMode(h_, 1);
  }
}

TEST_F(Fitting, TheKindsSizeTheirPrimitiveFromTheHalfExtents) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<std::pair<int32_t, int32_t>> ints;  ///< settings
    int32_t type;
    std::vector<std::pair<int32_t, double>> want;   ///< primitive parameters
    bool smoothing;
  };
  // Source half-extents (100, 50, 25).
  const Case cases[] = {
      {"sphere", 2506, {{2537, 2538}}, kSphere, {{1110, 100}}, true},
      {"sphere on z", 2506, {{2537, 2540}, {2530, 2536}}, kSphere, {{1110, 25}, {1112, 5}}, true},
      {"cone", 2507, {{2553, 2540}}, 5162, {{1131, 25}, {1132, 100}, {1300, 2}}, true},
      {"cylinder along x", 2508, {{2575, 2549}}, 5170, {{5000, 100}, {5005, 200}, {1300, 0}}, true},
      {"pyramid", 2512, {}, 5167, {}, false},
      {"capsule", 2513, {{2611, 2539}}, 5171, {{5200, 50}, {5201, 100}}, true},
      {"oil tank along z", 2514, {{2619, 2552}}, 5172, {{5100, 100}, {5102, 50}, {1300, 5}}, true},
      {"tube outside", 2516, {{2645, 2663}}, 5165, {{1170, 100}, {1171, 50}, {1172, 100}}, true},
      {"tube inside", 2516, {{2645, 2661}}, 5165, {{1170, 150}, {1171, 100}}, true},
      {"tube without a rule", 2516, {{2645, 2662}}, 5165, {{1170, 0}, {1171, 0}}, true},
      {"torus inside", 2517, {{2660, 2661}, {2664, 2538}}, 5163, {{1150, 70}}, true},
      {"torus factory", 2517, {}, 5163, {{1150, 50}}, true},  // factory axis y: r = 50
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    h_.deselectTool();
    activate(kFitTool);  // the file's values again
    HNode* src = addCube("S", {200, 100, 50}, {});
    scene_.select(src);
    Cfg_SetInt(fit(), 2518, c.kind);
    for (const auto& [id, v] : c.ints) Cfg_SetInt(fit(), id, v);
    panel_.message(hostapi::MsgValidateSettings);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_.type(p), c.type);
    for (const auto& [id, v] : c.want) EXPECT_NEAR(scene_.paramFloat(p, id), v, kTol) << id;
    EXPECT_EQ(scene_.tag(p, kSmoothingTag) != nullptr, c.smoothing);
    if (c.kind == 2512) ExpectVec(scene_.paramVector(p, 1220), {200, 100, 50});
  }
}

TEST_F(Fitting, StretchScalesTheAxesByTheHalfExtentsOverTheSize) {
  struct Case {
    bool stretch;
    HVec3 source;      ///< source cube size
    HMat want;
  };
  const Case cases[] = {
      {true, {200, 100, 50}, {{0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 0.25}}},
      {false, {200, 100, 50}, kIdentity},
      // A flat source: the divisor r is 0, that axis scales by 1.
      {true, {0, 100, 50}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    clearScene();
    HNode* src = addCube("S", c.source, {});
    scene_.select(src);
    Cfg_SetInt(fit(), 2518, 2506);
    Cfg_SetInt(fit(), 2537, 2538);
    Cfg_SetBool(fit(), 2665, true);
    ASSERT_TRUE(gather());
    events_.redraw();  // previewed stretched ...
    Cfg_SetBool(fit(), 2665, c.stretch);
    ASSERT_TRUE(create());  // ... created as now chosen
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(scene_.paramFloat(p, 1110), c.source.x / 2, kTol);
    const HMat m = scene_.globalMatrix(p);
    for (double v : {m.v1.x, m.v2.y, m.v3.z}) EXPECT_TRUE(std::isfinite(v));
    ExpectAxes(m, c.want);
  }
}

TEST_F(Fitting, ReplacingTheSourceTakesItsPlaceNameLayerDataAndChildren) {
  HNode* src = addCube("Src", {100, 100, 100}, {0, 50, 0});
  HNode* kid1 = addObject(kNull, "Kid1", {10, 0, 0});
  HNode* kid2 = addObject(kNull, "Kid2", {0, 0, 10});
  for (HNode* kid : {kid1, kid2}) {
    const HMat w = scene_.globalMatrix(kid);
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, src, nullptr, 0);
    Obj_SetGlobalMatrix(kid, &w);
  }
  // Children placed the other way round keep their order at the end.
  HNode* data = Obj_CreateAttachedTag(src, kCarriedTag);
  const char block[] = "weights";
  ASSERT_TRUE(TagData_Set(data, block, sizeof block));
  HNode* layer = scene_.layer("Walls", true);
  Node_AssignLayer(src, layer);
  HNode* other = addCube("Other", {10, 10, 10}, {300, 0, 0});
  (void)other;
  scene_.select(src);
  Cfg_SetInt(fit(), 2518, 2505);
  Cfg_SetBool(fit(), 2666, true);
  ASSERT_TRUE(gather());
  ASSERT_TRUE(create());
  EXPECT_EQ(ofType(kCube).size(), 2u) << "the source is out, Other stays";
  HNode* p = scene_.find("Src");
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, src);
  EXPECT_EQ(scene_.type(p), kCube);
  EXPECT_EQ(scene_.layerName(p), "Walls");
  HNode* copied = scene_.tag(p, kCarriedTag);
  ASSERT_NE(copied, nullptr);
  int32_t size = 0;
  const void* got = TagData_Get(copied, &size);
  ASSERT_EQ(size, static_cast<int32_t>(sizeof block));
  EXPECT_EQ(std::string(static_cast<const char*>(got)), "weights");
  const std::vector<HNode*> kids = scene_.children(p);
  ASSERT_EQ(kids.size(), 2u);
  ExpectVec(scene_.globalMatrix(scene_.find("Kid1")).off, {10, 0, 0}, "children keep their world place");
  ExpectVec(scene_.globalMatrix(scene_.find("Kid2")).off, {0, 0, 10});
  // Undo: the source comes back, the primitive goes.
  ASSERT_TRUE(scene_.undo());
  ASSERT_TRUE(scene_.undo());
  HNode* back = scene_.find("Src");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ofType(kCube).size(), 2u);
  EXPECT_EQ(scene_.paramVector(back, 1100).x, 100);
}

TEST_F(Fitting, AKindWithoutPrimitiveMakesNothingAndDropsTheList) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  ASSERT_TRUE(gather());
  Cfg_SetInt(fit(), 2518, 2515);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t group : {2521, 2528, 2541, 2571, 2596, 2599, 2613, 2628, 2648})
    EXPECT_TRUE(panel_.hidden(group)) << group;
  EXPECT_FALSE(panel_.enabled(2665));
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  EXPECT_EQ(scene_.objects().size(), 1u);
  EXPECT_TRUE(panel_.enabled(2520));
}

TEST_F(Fitting, OnlyAKindChangeDropsTheGatheredList) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  ASSERT_TRUE(gather());
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.set(2522, int32_t{4}));  // a segment count: the list stays
  EXPECT_TRUE(panel_.enabled(2501));
  ASSERT_TRUE(panel_.set(2518, int32_t{2506}));  // another kind: dropped
  EXPECT_FALSE(panel_.enabled(2501));
  // A hover with nothing active drops a new list as well.
  ASSERT_TRUE(gather());
  scene_.select(nullptr);
  hover({0, 0, 0});
  EXPECT_FALSE(panel_.enabled(2501));
}

TEST_F(Fitting, ASourceDeletedAfterGatheringYieldsNothing) {
  HNode* a = addCube("A", {100, 100, 100}, {});
  HNode* b = addCube("B", {100, 100, 100}, {300, 0, 0});
  scene_.select(a);
  Node_SetBit2(b);
  ASSERT_TRUE(gather());
  Node_Remove(a);
  Node_FreeAndClear(&a);
  events_.redraw();
  ASSERT_TRUE(create());
  EXPECT_NE(scene_.find("#B"), nullptr);
  EXPECT_EQ(scene_.find("#A"), nullptr);
}

TEST_F(Fitting, OrientationsSetTheHiddenHeightAxesAtValidation) {
  const std::pair<int32_t, int32_t> pairs[] = {{2575, 2595}, {2546, 2554}, {2604, 2612}, {2619, 2627}, {2635, 2647}};
  const std::pair<int32_t, int32_t> orientationToAxis[] = {{2549, 2538}, {2552, 2540}, {2548, 2539}};
  for (const auto& [orientation, axis] : orientationToAxis) {
    for (const auto& [o, h] : pairs) Cfg_SetInt(fit(), o, orientation);
    Cfg_SetInt(fit(), 2653, orientation);
    panel_.message(hostapi::MsgValidateSettings);
    for (const auto& [o, h] : pairs) EXPECT_EQ(Cfg_GetInt(fit(), h, 0), axis) << h;
    EXPECT_EQ(Cfg_GetInt(fit(), 2664, 0), 2539) << "the torus keeps its axis";
  }
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t id : {2554, 2595, 2612, 2627, 2647, 2664}) EXPECT_TRUE(panel_.hidden(id)) << id;
  EXPECT_FALSE(panel_.hidden(2521));
  EXPECT_TRUE(panel_.hidden(2528));
}

// ===== Shared with the other placement tools =================================

TEST_F(PlacementTools, TheLinkedLayerGoesToFittedPrimitives) {
  HNode* layer = scene_.layer("Props", true);
  HNode* src = addCube("S", {50, 50, 50}, {200, 0, 0});
  scene_.select(src);
  activate(kFitTool);
  Cfg_SetLink(settings(kFitTool), kLayer, reinterpret_cast<HElement*>(layer));
  ASSERT_TRUE(panel_.command(2520));
  ASSERT_TRUE(panel_.command(2501));
  ASSERT_NE(scene_.find("#S"), nullptr);
  EXPECT_EQ(scene_.layerName(scene_.find("#S")), "Props");
}

TEST_F(PlacementTools, WithoutADocumentTheFittingPanelIsDisabled) {
  h_.setDocumentless(true);
  // The fitting tool needs no document to become active, but its panel
  // is all disabled and nothing can be gathered.
  ASSERT_TRUE(h_.selectTool(kFitTool));
  EXPECT_FALSE(panel_.enabled(2520));
  EXPECT_FALSE(panel_.command(2520));
  h_.deselectTool();
  h_.setDocumentless(false);
}

// ===== Defaults file ========================================================

TEST(FittingDefaults, AFreshFileHoldsTheFactoryKeysInOrder) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(kFitTool));
  const host::Container fit = ReadDat(prefs.file("PriFit.dat"));
  ASSERT_EQ(fit.entries.size(), 84u) << "83 keys and the version";
  EXPECT_EQ(fit.entries.front().first, 2518);
  EXPECT_EQ(fit.getInt(2518, 0), 2505);
  EXPECT_EQ(fit.getInt(2664, 0), 2539);
  EXPECT_EQ(fit.getFloat(2568, 0), 6.283185307179586);
  EXPECT_EQ(fit.getFloat(2591, 0), 3.141592653589793);
  EXPECT_EQ(fit.entries[83].first, 999);
  for (int32_t notStored : {2665, 2666, 2525, 2559, 2000, 2097}) EXPECT_EQ(fit.find(notStored), nullptr) << notStored;
}

TEST(FittingDefaults, ACorruptOrForeignFileReadsAsMissingAndIsRewritten) {
  ExpectDamagedFilesReadAsMissing({"PriFit.dat", kFitTool, 2537, false, 2540, 2538});
}

TEST(FittingDefaults, TheFittingToolReloadsItsFileAtEveryActivation) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(kFitTool));
  HSettings* s = h.toolSettings(kFitTool);
  Cfg_SetInt(s, 2529, 48);
  Cfg_SetBool(s, 2665, true);
  h.deselectTool();
  ASSERT_TRUE(h.selectTool(kFitTool));
  EXPECT_EQ(Cfg_GetInt(s, 2529, 0), 24) << "panel changes last until the next activation";
  EXPECT_TRUE(Cfg_GetBool(s, 2665, false)) << "the stretch switch is not stored";
  // No "Set As Default": the file changes only when it is replaced.
  host::Panel panel(h);
  ASSERT_TRUE(panel.command(2094));
  EXPECT_EQ(ReadDat(prefs.file("PriFit.dat")).getInt(2529, 0), 24);
}

// ===== Example session ======================================================

TEST(PlacementSessions, TheFittingSessionWrapsTheSelectedObjects) {
  std::string printed;
  const nlohmann::json scene = RunExample("fitting.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* a = Named(scene["objects"], "#Crate");
  ASSERT_NE(a, nullptr) << printed;
  EXPECT_EQ((*a)["type"], 5170);
  EXPECT_NEAR((*a)["params"]["5000"].get<double>(), 100, kTol);
  const nlohmann::json* b = Named(scene["objects"], "#Beam");
  ASSERT_NE(b, nullptr) << printed;
  const nlohmann::json* replaced = Named(scene["objects"], "Post");
  ASSERT_NE(replaced, nullptr) << printed;
  EXPECT_EQ((*replaced)["type"], 5170) << "the post was replaced by its cylinder";
}

}  // namespace
