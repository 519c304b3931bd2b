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
  // Runs the shared placement setup first and then activates the fitting tool, so that fit(),
  // gather() and create() act on a live tool in every test of this fixture.
  void SetUp() override {
    PlacementTools::SetUp();
    activate(kFitTool);
  }
  // The fitting tool's settings; the tests write through it, and the panel's enabled and hidden
  // states and the gather and create commands follow what is written.
  HSettings* fit() { return settings(kFitTool); }
  // Command 2520 collects the selection into the tool's list. It answers false when nothing could
  // be gathered, as the empty-selection and documentless tests show.
  bool gather() { return panel_.command(2520); }
  // Command 2501 makes a primitive for each gathered record and drops the list. It answers true
  // even when it made nothing, so each test checks the scene rather than this result.
  bool create() { return panel_.command(2501); }
};

// Three sources are fitted in one gathering. Each gets a cube of its own size in its own frame,
// and C's frame is turned by 0.5 about y.
TEST_F(Fitting, CubesFitTheSelectedObjectsInTheirFrames) {
  HNode* a = addCube("A", {100, 50, 20}, {100, 0, 0});
  HNode* b = addBox("B", {40, 60, 80}, {-200, 30, 0});
  HMat turned = Math_AxisYRotation(0.5);
  turned.off = {0, 0, 300};
  HNode* c = addCube("C", {10, 10, 10}, {});
  Obj_SetGlobalMatrix(c, &turned);
  // A becomes the active selection; Node_SetBit2 marks B and C as well, so all three are gathered.
  // Bit 2 is the flag later seen moving from each source to its primitive.
  scene_.select(a);
  Node_SetBit2(b);
  Node_SetBit2(c);
  // The create button is enabled only while a list is held: it is off before gathering, on after
  // it, and off again once create has used the list.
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
  // The comma expressions set at.off and then copy at. A therefore gets identity axes at (100,0,0)
  // and B identity axes at (-200,30,0). The initializers run in order, so B's assignment does not
  // touch A's copy.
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
    // The selection flag is on the primitive and off its source afterwards.
    EXPECT_TRUE((Node_GetBits(p) & 2) != 0);
    EXPECT_FALSE((Node_GetBits(w.source) & 2) != 0);
  }
  // Each primitive is its own undo step.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene_.undo());
  // After three undos the three primitives are gone. Two cubes remain, A and C: B was added with
  // addBox and is not of the cube type.
  EXPECT_EQ(ofType(kCube).size(), 2u);
  EXPECT_EQ(scene_.find("#A"), nullptr);
}

// With no selection, gathering fails and create stays disabled. Pressing create anyway leaves the
// scene with A alone.
TEST_F(Fitting, WithNothingSelectedGatheringFailsAndNothingIsMade) {
  addCube("A", {100, 100, 100}, {});
  scene_.select(nullptr);
  EXPECT_FALSE(gather());
  EXPECT_FALSE(panel_.enabled(2501));
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  EXPECT_EQ(scene_.objects().size(), 1u);
}

// Each case selects elements on Box and switches the edit mode. It expects exactly one cube
// spanning those elements in world space. For example, points 0 and 6 span (100,50,20) around the
// box's centre (0,100,0), and point 6 alone gives size 0 at (0,100,0)+(50,25,10).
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
    // Empty is selected too but has no selected elements, so it must add nothing to the result.
    HNode* empty = addBox("Empty", {10, 10, 10}, {500, 0, 0});
    ASSERT_TRUE(host::selections::select(box, c.which, c.indices));
    scene_.select(box);
    Node_SetBit2(empty);
    ASSERT_TRUE(host::selections::setEditMode(h_, c.mode));
    // Kind 2505 makes cubes, which is why the test then looks for kCube.
    Cfg_SetInt(fit(), 2518, 2505);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    ASSERT_EQ(ofType(kCube).size(), 1u) << "the object without selected elements makes nothing";
    HNode* p = ofType(kCube)[0];
    ExpectVec(scene_.paramVector(p, 1100), c.size);
    ExpectVec(scene_.globalMatrix(p).off, c.centre);
    // Mode 1 is restored before the next case, so an element mode does not carry over.
    host::selections::setEditMode(h_, 1);
  }
}

// The source cube is 200 by 100 by 50. Radius axis 2538 reads x's half extent, 100, and 2540 reads
// z's, 25, as the two sphere cases show.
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
      // Factory: radius on x (r = 100), the outside rule, wall 50.
      {"tube factory", 2516, {}, 5165, {{1170, 100}, {1171, 50}, {1172, 100}}, true},
      {"torus inside", 2517, {{2660, 2661}, {2664, 2538}}, 5163, {{1150, 70}}, true},
      {"torus factory", 2517, {}, 5163, {{1150, 50}}, true},  // factory axis y: r = 50
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    // Deselecting first makes the next activation a fresh one. That rereads the defaults file and
    // drops the previous case's overrides.
    h_.deselectTool();
    activate(kFitTool);  // the file's values again
    HNode* src = addCube("S", {200, 100, 50}, {});
    scene_.select(src);
    Cfg_SetInt(fit(), 2518, c.kind);
    for (const auto& [id, v] : c.ints) Cfg_SetInt(fit(), id, v);
    // Validation runs before gathering, so the hidden settings derived from others, such as the
    // height axes, are current when the primitive is sized.
    panel_.message(hostapi::MsgValidateSettings);
    ASSERT_TRUE(gather());
    ASSERT_TRUE(create());
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_.type(p), c.type);
    // Only the listed parameters are compared, each within kTol. The pyramid lists none and is
    // checked by its full size instead.
    for (const auto& [id, v] : c.want) EXPECT_NEAR(scene_.paramFloat(p, id), v, kTol) << id;
    EXPECT_EQ(scene_.tag(p, kSmoothingTag) != nullptr, c.smoothing);
    // The pyramid takes the whole source size (200,100,50), not the half extents.
    if (c.kind == 2512) ExpectVec(scene_.paramVector(p, 1220), {200, 100, 50});
  }
}

// Stretch scales each axis by its half extent over the radius. With the radius from x (100) the
// axes become 100/100=1, 50/100=0.5 and 25/100=0.25. A zero radius would divide by zero, so each
// axis keeps 1.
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
    // The switch changes between preview and creation. Creation reads it anew, so the unstretched
    // case gets identity axes despite its stretched preview.
    Cfg_SetBool(fit(), 2665, c.stretch);
    ASSERT_TRUE(create());  // ... created as now chosen
    HNode* p = scene_.find("#S");
    ASSERT_NE(p, nullptr);
    // Stretch never changes the radius itself: it stays half of the source's x size.
    EXPECT_NEAR(scene_.paramFloat(p, 1110), c.source.x / 2, kTol);
    const HMat m = scene_.globalMatrix(p);
    // Only the diagonal is tested for finiteness, which is where a zero divisor would show.
    for (double v : {m.v1.x, m.v2.y, m.v3.z}) EXPECT_TRUE(std::isfinite(v));
    ExpectAxes(m, c.want);
  }
}

TEST_F(Fitting, ReplacingTheSourceTakesItsPlaceNameLayerDataAndChildren) {
  HNode* src = addCube("Src", {100, 100, 100}, {0, 50, 0});
  HNode* kid1 = addObject(kNull, "Kid1", {10, 0, 0});
  HNode* kid2 = addObject(kNull, "Kid2", {0, 0, 10});
  // Each kid's world matrix is read before it is reparented and set again after. The kids
  // therefore sit under Src at the world places (10,0,0) and (0,0,10).
  for (HNode* kid : {kid1, kid2}) {
    const HMat w = scene_.globalMatrix(kid);
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, src, nullptr, 0);
    Obj_SetGlobalMatrix(kid, &w);
  }
  // Children placed the other way round keep their order at the end.
  HNode* data = Obj_CreateAttachedTag(src, kCarriedTag);
  // The block includes its terminating zero, 8 bytes, so the copy can be checked both by size and
  // as a string.
  const char block[] = "weights";
  ASSERT_TRUE(TagData_Set(data, block, sizeof block));
  HNode* layer = scene_.layer("Walls", true);
  Node_AssignLayer(src, layer);
  HNode* other = addCube("Other", {10, 10, 10}, {300, 0, 0});
  (void)other;
  scene_.select(src);
  Cfg_SetInt(fit(), 2518, 2505);
  // Switch 2666 makes the primitive replace its source. The primitive therefore takes the bare
  // name Src rather than #Src.
  Cfg_SetBool(fit(), 2666, true);
  ASSERT_TRUE(gather());
  ASSERT_TRUE(create());
  // Two cubes remain: the new primitive and Other. The source itself has left the scene.
  EXPECT_EQ(ofType(kCube).size(), 2u) << "the source is out, Other stays";
  HNode* p = scene_.find("Src");
  ASSERT_NE(p, nullptr);
  // A new node carries the old name; the source node is not reused.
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

// Kind 2515 makes no primitive. Creating with it adds nothing, yet it drops the list: gather is
// enabled again afterwards.
TEST_F(Fitting, AKindWithoutPrimitiveMakesNothingAndDropsTheList) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  ASSERT_TRUE(gather());
  Cfg_SetInt(fit(), 2518, 2515);
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  for (int32_t group : {2521, 2528, 2541, 2571, 2596, 2599, 2613, 2628, 2648})
    EXPECT_TRUE(panel_.hidden(group)) << group;
  // Stretch is disabled for this kind, along with every kind's settings group.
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
  // A segment count is edited through the panel, as a user would, and the gathered list must
  // survive it.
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

// A source freed after gathering is skipped. B's primitive is still made and A's is not, and the
// redraw in between runs with the freed record still listed.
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

// Each pair holds a kind's orientation setting and its hidden height-axis setting. Validation maps
// orientation 2549 to 2538, 2552 to 2540 and 2548 to 2539, matching the along-x and along-z cases
// above.
TEST_F(Fitting, OrientationsSetTheHiddenHeightAxesAtValidation) {
  const std::pair<int32_t, int32_t> pairs[] = {{2575, 2595}, {2546, 2554}, {2604, 2612}, {2619, 2627}, {2635, 2647}};
  const std::pair<int32_t, int32_t> orientationToAxis[] = {{2549, 2538}, {2552, 2540}, {2548, 2539}};
  for (const auto& [orientation, axis] : orientationToAxis) {
    for (const auto& [o, h] : pairs) Cfg_SetInt(fit(), o, orientation);
    // The torus's orientation is set as well, yet its axis 2664 must stay 2539 whatever it is set
    // to.
    Cfg_SetInt(fit(), 2653, orientation);
    panel_.message(hostapi::MsgValidateSettings);
    for (const auto& [o, h] : pairs) EXPECT_EQ(Cfg_GetInt(fit(), h, 0), axis) << h;
    EXPECT_EQ(Cfg_GetInt(fit(), 2664, 0), 2539) << "the torus keeps its axis";
  }
  panel_.build();  // the tool answers as the host default
  ASSERT_TRUE(panel_.built());
  // Every derived height axis is hidden from the panel. Of the two groups checked, 2521 shows for
  // the current kind and 2528 does not.
  for (int32_t id : {2554, 2595, 2612, 2627, 2647, 2664}) EXPECT_TRUE(panel_.hidden(id)) << id;
  EXPECT_FALSE(panel_.hidden(2521));
  EXPECT_TRUE(panel_.hidden(2528));
}

TEST_F(Fitting, TheParameterSwitchesGateTheirParameters) {
  // Every switch of every kind off, then the case's switches on.
  constexpr int32_t kSwitches[] = {2525, 2559, 2560, 2566, 2569, 2583, 2585, 2589, 2592,
                                   2606, 2609, 2621, 2624, 2636, 2640, 2643, 2655, 2658};
  struct Case {
    int32_t id;
    std::vector<int32_t> on;
    bool enabled;
  };
  const Case cases[] = {
      // cube
      {2526, {}, false}, {2526, {2525}, true}, {2527, {}, false}, {2527, {2525}, true},
      // cone: the option segments need either option, each option's sizes their own
      {2558, {}, false}, {2558, {2559}, true}, {2558, {2560}, true},
      {2561, {2560}, false}, {2561, {2559}, true}, {2563, {2560}, false}, {2563, {2559}, true},
      {2562, {2559}, false}, {2562, {2560}, true}, {2564, {2559}, false}, {2564, {2560}, true},
      // cylinder: the cap option needs the caps; its values need both
      {2584, {}, false}, {2584, {2583}, true}, {2585, {}, false}, {2585, {2583}, true},
      {2586, {2583}, false}, {2586, {2585}, false}, {2586, {2583, 2585}, true},
      {2587, {2583}, false}, {2587, {2585}, false}, {2587, {2583, 2585}, true},
      // tube option
      {2637, {}, false}, {2637, {2636}, true}, {2638, {}, false}, {2638, {2636}, true},
      // never gated
      {2518, {}, true}, {2522, {}, true}, {2537, {}, true}, {2631, {}, true}, {2651, {}, true},
  };
  // The sweeps of cone, cylinder, capsule, oil tank, tube and torus:
  // switch, from, to, regular, width.
  const int32_t sweeps[][5] = {{2566, 2567, 2568, 2569, 2570}, {2589, 2590, 2591, 2592, 2593},
                               {2606, 2607, 2608, 2609, 2610}, {2621, 2622, 2623, 2624, 2625},
                               {2640, 2641, 2642, 2643, 2644}, {2655, 2656, 2657, 2658, 2659}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // For each sweep, from, to and regular need only the switch. The width needs both the switch and
  // the regular option, so either one alone leaves it disabled.
  for (const auto& g : sweeps) {
    for (int i = 1; i <= 3; ++i) {
      all.push_back({g[i], {}, false});
      all.push_back({g[i], {g[0]}, true});
    }
    all.push_back({g[4], {g[0]}, false});
    all.push_back({g[4], {g[3]}, false});
    all.push_back({g[4], {g[0], g[3]}, true});
  }
  for (const Case& c : all) {
    std::ostringstream name;
    name << c.id << " with";
    for (int32_t s : c.on) name << " " << s;
    SCOPED_TRACE(name.str());
    // Every switch is reset before each case, so one case's settings cannot leak into the next.
    for (int32_t s : kSwitches) Cfg_SetBool(fit(), s, false);
    for (int32_t s : c.on) Cfg_SetBool(fit(), s, true);
    EXPECT_EQ(panel_.enabled(c.id), c.enabled);
  }
}

TEST_F(Fitting, StretchIsEnabledForTheKindsItScalesAndTheButtonsFollowTheList) {
  // Stretch is enabled for the sphere, cone, cylinder, capsule, oil tank and tube kinds. It is
  // disabled for the cube (2505), pyramid (2512), torus (2517), the kind without a primitive
  // (2515) and 2509.
  const std::pair<int32_t, bool> kinds[] = {{2505, false}, {2506, true},  {2507, true},  {2508, true},
                                            {2509, false}, {2512, false}, {2513, true},  {2514, true},
                                            {2515, false}, {2516, true},  {2517, false}};
  for (const auto& [kind, stretch] : kinds) {
    Cfg_SetInt(fit(), 2518, kind);
    EXPECT_EQ(panel_.enabled(2665), stretch) << kind;
  }
  Cfg_SetInt(fit(), 2518, 2505);
  EXPECT_TRUE(panel_.enabled(2520));
  EXPECT_FALSE(panel_.enabled(2501));
  // Clear (2667) is enabled even with no list held.
  EXPECT_TRUE(panel_.enabled(2667));
  scene_.select(addCube("S", {100, 100, 100}, {}));
  ASSERT_TRUE(gather());
  EXPECT_FALSE(panel_.enabled(2520));
  EXPECT_TRUE(panel_.enabled(2501));
}

TEST_F(Fitting, ClearDropsTheGatheredListAndItsPreview) {
  HNode* src = addCube("S", {100, 100, 100}, {});
  scene_.select(src);
  const auto previews = [&] {
    events_.redraw();
    return host::views::entries(view_, "polygonObject").size();
  };
  ASSERT_TRUE(gather());
  EXPECT_EQ(previews(), 1u) << "the primitive that would be made";
  panel_.build();
  ASSERT_TRUE(panel_.built());
  // The update count is taken before the press, so the difference counts only what clearing
  // requested.
  const int updates = h_.updateRequests();
  ASSERT_TRUE(panel_.press(2667)) << panel_.lastRefusal();
  EXPECT_GE(h_.updateRequests() - updates, 1);
  EXPECT_FALSE(panel_.enabled(2501));
  EXPECT_TRUE(panel_.enabled(2520));
  // The preview is gone with the list, after the redraw in previews().
  EXPECT_EQ(previews(), 0u);
  EXPECT_TRUE(create()) << "the create button answers true whatever it did";
  EXPECT_EQ(scene_.objects().size(), 1u) << "nothing is made from a cleared list";
  // Clearing an empty list changes nothing; a new gathering works as before.
  ASSERT_TRUE(panel_.command(2667));
  ASSERT_TRUE(gather());
  ASSERT_TRUE(create());
  EXPECT_NE(scene_.find("#S"), nullptr);
}

// Refresh asks for exactly one update and one redraw, whether or not a list is held, and leaves
// the list as it was.
TEST_F(Fitting, RefreshRedrawsThePreviewAndKeepsTheList) {
  scene_.select(addCube("S", {100, 100, 100}, {}));
  for (bool gathered : {false, true}) {
    SCOPED_TRACE(gathered ? "with a list" : "without a list");
    if (gathered) {
      ASSERT_TRUE(gather());
    }
    const int updates = h_.updateRequests();
    const int redraws = h_.redrawRequests();
    EXPECT_TRUE(panel_.message(hostapi::MsgRefresh));
    EXPECT_EQ(h_.updateRequests() - updates, 1);
    EXPECT_EQ(h_.redrawRequests() - redraws, 1);
    EXPECT_EQ(panel_.enabled(2501), gathered) << "the list stays as it was";
  }
}

// ===== Shared with the other placement tools =================================

TEST_F(PlacementTools, TheLinkedLayerGoesToFittedPrimitives) {
  HNode* layer = scene_.layer("Props", true);
  HNode* src = addCube("S", {50, 50, 50}, {200, 0, 0});
  scene_.select(src);
  activate(kFitTool);
  // The layer is linked into the tool's layer setting, and the fitted primitive #S ends up on
  // Props.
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
  // The documentless mode is switched back off before the test ends.
  h_.setDocumentless(false);
}

// ===== Defaults file ========================================================

TEST(FittingDefaults, AFreshFileHoldsTheFactoryKeysInOrder) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(kFitTool));
  const host::Container fit = ReadDat(prefs.file("PriFit.dat"));
  // A fresh file holds 84 entries: 83 keys plus a version entry with key 999 at the end.
  ASSERT_EQ(fit.entries.size(), 84u) << "83 keys and the version";
  EXPECT_EQ(fit.entries.front().first, 2518);
  EXPECT_EQ(fit.getInt(2518, 0), 2505);
  EXPECT_EQ(fit.getInt(2664, 0), 2539);
  // Exact equality holds because the angles are written as the full double values of 2π and π.
  EXPECT_EQ(fit.getFloat(2568, 0), 6.283185307179586);
  EXPECT_EQ(fit.getFloat(2591, 0), 3.141592653589793);
  EXPECT_EQ(fit.entries[83].first, 999);
  // The stretch switch, the replace switch and the listed switches are never written to the file.
  for (int32_t notStored : {2665, 2666, 2525, 2559, 2000, 2097}) EXPECT_EQ(fit.find(notStored), nullptr) << notStored;
}

/// "PriFit.dat" as a fresh installation writes it: every key in file order
/// with its type and factory value.
std::vector<FileKey> FitFactoryKeys() {
  // Full double literals, so EXPECT_EQ can compare the read values exactly.
  constexpr double kPi = 3.141592653589793;
  constexpr double kTwoPi = 6.283185307179586;
  using I = int32_t;
  // The list follows file order, not numeric order. 2553 and 2554 come after the cone's sweep, and
  // 2585 and 2592 close the cylinder.
  return {
      {2518, I{2505}},
      // cube
      {2522, I{1}}, {2523, I{1}}, {2524, I{1}}, {2526, 40.0}, {2527, I{5}},
      // sphere
      {2529, I{24}}, {2530, I{2531}}, {2537, I{2538}},
      // cone
      {2543, 0.0}, {2544, I{1}}, {2545, I{24}}, {2546, I{2547}}, {2556, true}, {2557, I{1}}, {2558, I{1}},
      {2561, 50.0}, {2562, 50.0}, {2563, 50.0}, {2564, 50.0}, {2567, 0.0}, {2568, kTwoPi}, {2570, 10.0},
      {2553, I{2538}}, {2554, I{2539}},
      // cylinder
      {2573, I{1}}, {2574, I{24}}, {2575, I{2547}}, {2583, true}, {2584, I{1}}, {2586, I{5}}, {2587, 20.0},
      {2590, 0.0}, {2589, false}, {2591, kPi}, {2593, 10.0}, {2594, I{2538}}, {2595, I{2539}}, {2585, false},
      {2592, false},
      // pyramid
      {2597, I{1}}, {2598, I{2547}},
      // capsule
      {2601, I{8}}, {2602, I{8}}, {2603, I{24}}, {2604, I{2547}}, {2607, 0.0}, {2608, kPi}, {2610, 10.0},
      {2611, I{2538}}, {2612, I{2539}},
      // oil tank
      {2615, I{8}}, {2616, 25.0}, {2617, I{8}}, {2618, I{24}}, {2619, I{2547}}, {2622, 0.0}, {2623, kPi},
      {2625, 10.0}, {2626, I{2538}}, {2627, I{2539}},
      // tube
      {2631, 50.0}, {2632, I{24}}, {2633, I{1}}, {2634, I{1}}, {2635, I{2547}}, {2637, I{8}}, {2638, 20.0},
      {2641, 0.0}, {2642, kPi}, {2644, 10.0}, {2645, I{2663}}, {2646, I{2538}}, {2647, I{2539}},
      // torus
      {2650, I{24}}, {2651, 30.0}, {2652, I{12}}, {2653, I{2547}}, {2656, 0.0}, {2657, kPi}, {2659, 10.0},
      {2660, I{2662}}, {2664, I{2539}},
  };
}

TEST(FittingDefaults, EveryFactoryKeyIsWrittenAndTakenWithItsValue) {
  const std::vector<FileKey> keys = FitFactoryKeys();
  ASSERT_EQ(keys.size(), 83u);
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(kFitTool));
  ExpectKeys(ReadDat(prefs.file("PriFit.dat")), keys);
  // The tool's settings hold the same values after the activation read
  // the file back.
  HSettings* s = module.h.toolSettings(kFitTool);
  // Each fallback default is chosen to differ from the factory value (the negated bool, or -1), so
  // a key that is absent fails instead of passing by chance.
  for (const FileKey& k : keys) {
    SCOPED_TRACE(k.key);
    if (const bool* b = std::get_if<bool>(&k.factory)) {
      EXPECT_EQ(Cfg_GetBool(s, k.key, !*b), *b);
    } else if (const int32_t* i = std::get_if<int32_t>(&k.factory)) {
      EXPECT_EQ(Cfg_GetInt(s, k.key, -1), *i);
    } else if (const double* r = std::get_if<double>(&k.factory)) {
      EXPECT_EQ(Cfg_GetFloat(s, k.key, -1.0), *r);
    }
  }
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
  // The segment count goes from its factory 24 to 48, and stretch is switched on, before the tool
  // is reactivated.
  Cfg_SetInt(s, 2529, 48);
  Cfg_SetBool(s, 2665, true);
  h.deselectTool();
  ASSERT_TRUE(h.selectTool(kFitTool));
  // Reactivating rereads the file, so the count is back at 24. Stretch is not in the file, so it
  // keeps the true set earlier.
  EXPECT_EQ(Cfg_GetInt(s, 2529, 0), 24) << "panel changes last until the next activation";
  EXPECT_TRUE(Cfg_GetBool(s, 2665, false)) << "the stretch switch is not stored";
  // No "Set As Default": the file changes only when it is replaced.
  host::Panel panel(h);
  ASSERT_TRUE(panel.command(2094));
  // The file still holds the factory 24.
  EXPECT_EQ(ReadDat(prefs.file("PriFit.dat")).getInt(2529, 0), 24);
}

// ===== Example session ======================================================

TEST(PlacementSessions, TheFittingSessionWrapsTheSelectedObjects) {
  std::string printed;
  // The printed output of the session run is attached to each failure message, so a broken session
  // shows its log.
  const nlohmann::json scene = RunExample("fitting.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* a = Named(scene["objects"], "#Crate");
  ASSERT_NE(a, nullptr) << printed;
  // Type 5170 with parameter 5000 is the cylinder and its radius, as in the kinds table above.
  EXPECT_EQ((*a)["type"], 5170);
  EXPECT_NEAR((*a)["params"]["5000"].get<double>(), 100, kTol);
  const nlohmann::json* b = Named(scene["objects"], "#Beam");
  ASSERT_NE(b, nullptr) << printed;
  const nlohmann::json* replaced = Named(scene["objects"], "Post");
  ASSERT_NE(replaced, nullptr) << printed;
  // The replaced post keeps its bare name but is now the cylinder type.
  EXPECT_EQ((*replaced)["type"], 5170) << "the post was replaced by its cylinder";
}

}  // namespace
