// The instance tool end to end: the reference object, its measurement, the
// drags that scale it, the anchors, its defaults file and its example
// session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "placement/mvinstance.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/session_text.h"
#include "support/solid_road.h"

#include "support/placement_road.h"

namespace {

using namespace placementroad;

// ===== Instance: reference, measurement, refusals ===========================

TEST_F(PlacementRoad, InstanceWithoutReferenceIgnoresClicksAndDisablesItsSettings) {
  select(kInstance, kDragFree, kClickShort);
  // The click is refused and the click state stays idle.
  EXPECT_FALSE(click({0, 0, 0})) << "the mouse refuses without a reference";
  EXPECT_EQ(state().ClickState, ClickIdle);
  panel_.build();
  // Each of these setting ids is greyed while no reference is linked.
  for (int32_t id : {2006, 2007, 2010, 2017, 2018, 2019, 2048, 2049, 2091, 3013}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(panel_.enabled(id));
  }
  // Centre drag and preset size are both on here, so only the missing reference keeps the preset
  // group hidden.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  Cfg_SetBool(settings(), kPresetSize, true);
  panel_.build();
  EXPECT_TRUE(panel_.hidden(kInstPresetGroup)) << "no preset without a reference";
  EXPECT_TRUE(panel_.hidden(kCombineMode)) << "the instance never combines";
  EXPECT_TRUE(ofType(kInstanceType).empty());
}

TEST_F(PlacementRoad, InstanceClickModeNeedsFreeDragALinkedReferenceAndNoSequence) {
  // Ids of the two panel toggles checked below.
  constexpr int32_t kModeButton = 2104, kClickModeButton = 2105;
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  // From the rows, the click mode field is enabled only for a free drag that is linked and idle.
  // The click toggle is disabled in centre drag or mid-sequence, even when no reference is linked.
  // The mode toggle is enabled in every row.
  const struct {
    const char* name;
    int32_t dragMode;
    bool linked;
    bool firstClick;  ///< a sequence is under way
    bool unlinkAfter; ///< the reference link emptied after the first click
    bool clickMode;   ///< 2049
    bool clickToggle; ///< 2105: drag mode and stage only
    bool modeToggle;  ///< 2104: the host's answer
  } cases[] = {
      {"free drag, linked, idle", kDragFree, true, false, false, true, true, true},
      {"centre drag", kDragCentre, true, false, false, false, false, true},
      {"no reference", kDragFree, false, false, false, false, true, true},
      {"a sequence under way", kDragFree, true, true, false, false, false, true},
      {"the reference unlinked in a sequence", kDragFree, true, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(kInstance, c.dragMode, kClickShort);
    if (c.linked) link(ref);
    if (c.firstClick) {
      ASSERT_TRUE(click({0, 0, 0}));
      ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
    }
    // Unlinking through the panel mid-sequence must be accepted; the refusal text is printed if
    // not.
    if (c.unlinkAfter) {
      ASSERT_TRUE(panel_.setLink(kRef, nullptr)) << panel_.lastRefusal();
    }
    panel_.build();
    EXPECT_EQ(panel_.enabled(kClickMode), c.clickMode);
    EXPECT_EQ(panel_.enabled(kClickModeButton), c.clickToggle);
    EXPECT_EQ(panel_.enabled(kModeButton), c.modeToggle);
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, LinkingTheReferenceMeasuresItOnceAndDropsItsRotation) {
  HNode* ref = addBox("Ref", {-100, -50, -25}, {100, 50, 25}, {900, 0, 0});
  // The box is turned so that its x axis points to -z and its z axis to +x.
  HMat turned = query_.globalMatrix(ref);
  turned.v1 = {0, 0, -1};
  turned.v3 = {1, 0, 0};
  Obj_SetGlobalMatrix(ref, &turned);
  select(kInstance, kDragFree, kClickShort);
  const size_t undoBefore = query_.undoDepth();
  link(ref);
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
  // The sizes are the box's own extents: 100-(-100) = 200, 50-(-50) = 100, 25-(-25) = 50. They are
  // measured along its own axes, not the turned world ones.
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeX, 0), 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 100, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeZ, 0), 50, kTol);
  ExpectVec(ToHost(instanceTool()->ReferenceSize()), {200, 100, 50});
  // The bounds are symmetric, so their centre is the box's own origin.
  ExpectVec(ToHost(instanceTool()->ReferenceCentre()), {0, 0, 0});
  // After linking, the axes are back to x and z while the position (900,0,0) is kept.
  const HMat upright = query_.globalMatrix(ref);
  ExpectVec(upright.v1, {1, 0, 0});
  ExpectVec(upright.v3, {0, 0, 1});
  ExpectVec(upright.off, {900, 0, 0});
  EXPECT_EQ(query_.undoDepth(), undoBefore + 1) << "the rotation dropped in one undo step";

  // A second message 31 changes nothing; a write from code does not re-arm.
  Cfg_SetFloat(settings(), kSizeX, 7);
  EXPECT_TRUE(instanceTool()->OnToolMessage(doc_, settings(), kMsgDataChanged, nullptr));
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeX, 0), 7, kTol);
  {
    const hostapi::DescId id(kRef);
    hostapi::Variant v;
    int32_t flags = 0;
    // An empty variant written to the reference id. The reference still counts as measured
    // afterwards.
    instanceTool()->WriteToolParameter(doc_, settings(), id.get(), v.get(), flags);
  }
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
}

TEST_F(PlacementRoad, AReferenceWithoutExtentIsUnlinkedAgain) {
  HNode* dot = query_.addObject(kPolygonType, "Dot");
  // Three identical points make a polygon with no extent in any direction.
  host::views::setPolygonObject(dot, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{0, 1, 2, 2}});
  select(kInstance, kDragFree, kClickShort);
  link(dot);
  EXPECT_FALSE(instanceTool()->ReferenceMeasured());
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(), kRef, doc_), nullptr);
  // The size is written as 0; the default -1 would show if the key were absent.
  EXPECT_EQ(Cfg_GetFloat(settings(), kSizeX, -1), 0.0);
  EXPECT_FALSE(click({0, 0, 0}));
}

// ===== Instance: the drags ==================================================

TEST_F(PlacementRoad, InstanceFreeDragScalesTheReferenceToTheBoxAndLinksIt) {
  // The reference's bounds centre (50, 50, 50) lies off its axis.
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  // For the short rows, the box 200 by 50 by 100 over a reference 100 wide gives axis lengths 2,
  // 0.5 and 1. The bounds centre (50,50,50) lands at the box middle (100,25,50), or at y -25 when
  // the height goes below. In the long row, the first edge of 200 along x becomes the z axis: 2.
  // The edge of 100 along z gives x: 1.
  const struct {
    const char* name;
    int32_t clickMode;
    std::vector<HVec3> clicks;
    HVec3 axisLengths;
    HVec3 boundsCentre;  ///< where the reference's bounds centre lands
    bool upsideDown;
  } cases[] = {
      {"short: 200 x 100, 50 high", kClickShort, {{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}, {2, 0.5, 1},
       {100, 25, 50}, false},
      {"short, the height below the plane: mirrored through the first click", kClickShort,
       {{0, 0, 0}, {200, 0, 100}, {200, -50, 100}}, {2, 0.5, 1}, {100, -25, 50}, true},
      {"long: the edge of 200 along x is the depth axis", kClickLong,
       {{0, 0, 0}, {200, 0, 0}, {200, 0, 100}, {200, 50, 100}}, {1, 0.5, 2}, {100, 25, 50}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Instances left by the previous row are removed, so only() finds the one made here.
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kInstance, kDragFree, c.clickMode);
    link(ref);
    const size_t depthBefore = query_.undoDepth();
    clicks(c.clicks);
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(linkedReference(inst), ref);
    // The instance is named after its reference with "#" appended.
    EXPECT_EQ(query_.name(inst), "Ref#");
    const HMat m = query_.globalMatrix(inst);
    ExpectVec(AxisLengths(m), c.axisLengths);
    ExpectVec(Apply(m, {50, 50, 50}), c.boundsCentre);
    // A y axis pointing down marks the mirrored instance.
    EXPECT_EQ(m.v2.y < 0, c.upsideDown);
    EXPECT_EQ(query_.tag(inst, kHeightTag), nullptr) << "no height tag";
    EXPECT_EQ(query_.tag(inst, kSmoothingTag), nullptr) << "no smoothing tag";
    // The whole creation is one undo step.
    EXPECT_EQ(query_.undoDepth(), depthBefore + 1) << "one undo step";
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, BelowASkewedWorkPlaneTheMirroredInstanceKeepsItsFootprintInThePlane) {
  // A work-plane object whose y axis leans over (as under a parent scaled
  // unevenly and turned): its x and z axes span the floor y = 0, whose
  // normal is (0, 1, 0), not the leaning axis. Mirrored through the floor,
  // the instance's x and z axes stay in the floor; mirrored along the
  // leaning axis they would tip out of it.
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  HNode* skewed = query_.addObject(hostapi::HostObj_Null, "Skewed");
  // Origin at zero, x and z along the world axes, and y leaning to (0.5,1,0).
  const HMat frame{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(skewed, &frame);
  select(kInstance, kDragFree, kClickShort);
  link(ref);
  Cfg_SetLink(settings(), ToolPlaneObject, skewed);
  const HVec3 corner2{200, 0, 100};
  // Fifty units down the leaning axis (0.5,1,0) is (-25,-50,0) from the second corner.
  clicks({{0, 0, 0}, corner2, {corner2.x - 25, -50, corner2.z}});  // 50 plane units down its leaning axis
  HNode* inst = only(kInstanceType);
  ASSERT_NE(inst, nullptr);
  const HMat m = query_.globalMatrix(inst);
  EXPECT_NEAR(m.v1.y, 0.0, kTol) << "x axis in the floor";
  EXPECT_NEAR(m.v3.y, 0.0, kTol) << "z axis in the floor";
  EXPECT_LT(m.v2.y, 0.0) << "hangs below the floor";
  // The reference's bottom face stays on the floor.
  for (const HVec3& corner : {HVec3{0, 0, 0}, HVec3{100, 0, 0}, HVec3{0, 0, 100}, HVec3{100, 0, 100}})
    EXPECT_NEAR(Apply(m, corner).y, 0.0, kTol);
}

TEST_F(PlacementRoad, CopyShapeSizeTakesTheDraggedSizeAndUndoRemovesTheInstance) {
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(ref);
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  ASSERT_NE(only(kInstanceType), nullptr);
  // Button 3018 copies the dragged size as the preset size.
  const hostapi::DescId copy(kCopySize);
  // OnToolMessage takes a non-const id pointer, hence the const_cast on the held id.
  instanceTool()->OnToolMessage(doc_, settings(), kMsgCommand, const_cast<HDescId*>(copy.get()));
  // The copy holds the dragged world sizes, x 200, y 50 and z 100, not the axis factors 2, 0.5 and
  // 1.
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeX, 0), 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 50, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeZ, 0), 100, kTol);
  // Undoing the one creation step leaves no instance.
  EXPECT_TRUE(query_.undo());
  EXPECT_TRUE(ofType(kInstanceType).empty());
}

TEST_F(PlacementRoad, CopyShapeSizeWithTheMirrorOnCopiesTheFactorWithoutItsSign) {
  // A centre-mode stage with the mirror on holds its uniform factor with y
  // negated; the copy is three equal sizes, the mirror its own setting, so
  // the next preset with the mirror off stands upright at the copied size.
  HNode* ref = addBox("Ref", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  struct Row {
    const char* name;
    std::vector<HVec3> clicks;
    std::optional<HVec3> hovered;
    double factor;
  };
  // At the first stage the factor is still 1. Once the ratio is dragged, 150 over the first
  // distance of 100 gives 1.5. After creation, the last factor of 1.5 is kept.
  const Row rows[] = {
      {"at the first stage", {{0, 0, 0}}, HVec3{40, 0, 0}, 1.0},
      {"while the ratio is dragged", {{0, 0, 0}, {100, 0, 0}}, HVec3{150, 0, 0}, 1.5},
      {"after the instance is made", {{0, 0, 0}, {100, 0, 0}, {150, 0, 0}}, std::nullopt, 1.5},
  };
  const hostapi::DescId copy(kCopySize);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kInstance, kDragCentre, kClickShort);
    link(ref);
    Cfg_SetBool(settings(), kInstMirror, true);
    clicks(r.clicks);
    if (r.hovered) hover(*r.hovered);
    instanceTool()->OnToolMessage(doc_, settings(), kMsgCommand, const_cast<HDescId*>(copy.get()));
    // All three copies equal the factor exactly, with no negative y from the mirror.
    for (const int32_t id : {kSizeX, kSizeY, kSizeZ}) EXPECT_DOUBLE_EQ(Cfg_GetFloat(settings(), id, 0), r.factor) << id;
    EXPECT_TRUE(Cfg_GetBool(settings(), kInstMirror, false)) << "the mirror stays its own setting";

    // The next preset, the mirror off: upright, the copied size.
    events_.key(CancelKeyCode);
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    Cfg_SetBool(settings(), kPresetSize, true);
    Cfg_SetBool(settings(), kInstMirror, false);
    Cfg_SetBool(settings(), kAxisAnchor, true);
    // One click places a preset with the axis anchor, the mirror now off.
    click({-300, 0, 400});
    if (HNode* inst = only(kInstanceType)) {
      const HMat m = query_.globalMatrix(inst);
      EXPECT_GT(m.v2.y, 0.0) << "not turned over";
      // The preset reads the copied values as sizes over a reference 100 wide, so 1.5 gives axes
      // of 0.015. When no single instance exists, nothing is checked.
      ExpectVec(AxisLengths(m), {r.factor / 100, r.factor / 100, r.factor / 100});
    }
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, AReferenceLinkedInPlaceOfADeletedOneIsMeasuredAgain) {
  HNode* small = addBox("Small", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  HNode* large = addBox("Large", {-100, -100, -100}, {100, 100, 100}, {-900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(small);
  ASSERT_NEAR(instanceTool()->ReferenceSize().x, 100, kTol);
  // Deleting the measured reference before linking another.
  Node_Remove(small);
  Node_FreeAndClear(&small);
  link(large);
  // The new reference is measured from scratch: size 200 instead of the old 100.
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
  EXPECT_NEAR(instanceTool()->ReferenceSize().x, 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 200, kTol);
}

TEST_F(PlacementRoad, InstanceCentreDragScalesByTheRatioOfTheTwoDistances) {
  HNode* ref = addBox("Ref", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror);
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kInstance, kDragCentre, kClickShort);
    link(ref);
    Cfg_SetBool(settings(), kInstMirror, mirror);
    // Two clicks take the centre and the first distance, 100; no instance exists yet.
    clicks({{0, 0, 0}, {100, 0, 0}});
    EXPECT_EQ(state().ClickState, ClickFootprintTaken);
    EXPECT_TRUE(ofType(kInstanceType).empty());
    // The third click at distance 200 gives a ratio of 200/100 = 2 on every axis, with y negated
    // when mirrored.
    click({200, 0, 0});
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    const HMat m = query_.globalMatrix(inst);
    ExpectVec(m.v1, {2, 0, 0});
    ExpectVec(m.v2, {0, mirror ? -2.0 : 2.0, 0});
    ExpectVec(m.v3, {0, 0, 2});
    // The reference's axis at the first click.
    ExpectVec(m.off, {0, 0, 0});
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, InstancePresetPutsTheReferenceAxisOrAnAnchorAtTheClick) {
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  struct Case {
    const char* name;
    int32_t anchor;
    double angle;
    HVec3 click;
  };
  // The first row turns the preset by 0.5 radians. The anchor rows use a toggle set through the
  // panel.
  const Case cases[] = {
      {"reference axis, turned", kAxisAnchor, 0.5, {30, 0, -40}},
      {"reference axis", kAxisAnchor, 0.0, {-120, 0, 60}},
      {"top-left anchor", kInstTopLeft, 0.0, {30, 0, -40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kInstance, kDragCentre, kClickShort, true);
    link(ref);
    Cfg_SetFloat(settings(), kSizeX, 50);
    Cfg_SetFloat(settings(), kSizeY, 200);
    Cfg_SetFloat(settings(), kSizeZ, 100);
    Cfg_SetFloat(settings(), kInstAngle, c.angle);
    // Switching the anchor on through the panel must be accepted; the refusal text is printed if
    // not.
    ASSERT_TRUE(panel_.set(c.anchor, true)) << panel_.lastRefusal();
    hover(c.click);
    events_.redraw();
    click(c.click);
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    const HMat m = query_.globalMatrix(inst);
    // Sizes 50, 200 and 100 over a reference 100 wide give axes of 0.5, 2 and 1.
    ExpectVec(AxisLengths(m), {0.5, 2, 1});
    if (c.anchor == kAxisAnchor) {
      // The reference's own axis at the click.
      ExpectVec(m.off, c.click);
    } else {
      // The box rests on the plane; its centre half the size from the
      // click towards +x, +y and -z.
      ExpectVec(Apply(m, {50, 50, 50}), {c.click.x + 25, 100, c.click.z - 50});
    }
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, AFlatReferenceKeepsItsOwnScaleOnTheAxisWithoutExtent) {
  HNode* flat = query_.addObject(kPolygonType, "Flat");
  // A square in y = 0, so the reference has no height.
  host::views::setPolygonObject(flat, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, {{0, 1, 2, 3}});
  HMat at = query_.globalMatrix(flat);
  at.off = {900, 0, 400};
  Obj_SetGlobalMatrix(flat, &at);
  select(kInstance, kDragFree, kClickShort);
  link(flat);
  // A reference with extent on only two axes still counts as measured.
  ASSERT_TRUE(instanceTool()->ReferenceMeasured());
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  HNode* inst = only(kInstanceType);
  ASSERT_NE(inst, nullptr);
  const HMat m = query_.globalMatrix(inst);
  // x is 200/100 = 2 and z is 100/100 = 1. The y axis without extent keeps the reference's own
  // scale of 1.
  ExpectVec(AxisLengths(m), {2, 1, 1});
  // The placement stays finite even though the height extent is zero.
  EXPECT_TRUE(std::isfinite(m.off.x) && std::isfinite(m.off.y) && std::isfinite(m.off.z));
}

TEST_F(PlacementRoad, AReferenceDeletedUnderTheLinkEndsTheSequenceAndLeavesTheInstancesAlone) {
  HNode* ref = addBox("Ref", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(ref);
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  HNode* first = only(kInstanceType);
  ASSERT_NE(first, nullptr);
  // Two clicks of a second sequence leave it waiting for the height.
  clicks({{-300, 0, 0}, {-100, 0, 100}});
  ASSERT_EQ(state().ClickState, ClickFootprintTaken);

  Node_Remove(ref);
  Node_FreeAndClear(&ref);
  // Hover and draw go on without it; the creating click is refused.
  hover({-100, 50, 100});
  events_.redraw();
  EXPECT_FALSE(click({-100, 50, 100}));
  EXPECT_EQ(state().ClickState, ClickIdle) << "the sequence ended with a reset";
  ASSERT_EQ(ofType(kInstanceType).size(), 1u);
  EXPECT_EQ(linkedReference(first), nullptr) << "the link resolves to nothing";
  // The host still measures and draws the orphaned instance.
  (void)Obj_BoundsRadius(first);
  events_.redraw();
  // Deactivation clears the link.
  host_.deselectTool();
  EXPECT_EQ(Cfg_ReadLinkedObject(host_.toolSettings(kInstance), kRef, doc_), nullptr);
}

TEST_F(PlacementRoad, InstanceAnchorsStayExclusiveWithTheReferenceAxisAsTenth) {
  HNode* ref = addBox("Ref", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  select(kInstance, kDragCentre, kClickShort, true);
  link(ref);
  // The factory file stores 3011 on; message 17 made it the only anchor.
  EXPECT_TRUE(Cfg_GetBool(settings(), kAxisAnchor, false));
  // The centre toggle is off beside the stored axis anchor.
  EXPECT_FALSE(Cfg_GetBool(settings(), kInstCentre, true));
  EXPECT_EQ(state().CurrentAnchor, kAxisAnchor);
  // Switching the bottom anchor on turns the axis anchor off, keeping exactly one anchor on.
  ASSERT_TRUE(panel_.set(kInstBottom, true)) << panel_.lastRefusal();
  EXPECT_FALSE(Cfg_GetBool(settings(), kAxisAnchor, true));
  EXPECT_TRUE(Cfg_GetBool(settings(), kInstBottom, false));
  EXPECT_EQ(state().CurrentAnchor, kInstBottom);
  // Validation leaves the chosen anchor on.
  instanceTool()->OnToolMessage(doc_, settings(), kMsgValidate, nullptr);
  EXPECT_TRUE(Cfg_GetBool(settings(), kInstBottom, false));
}

TEST_F(PlacementRoad, AContainerMadeWhileAnotherWasValidatedPlacesThePresetAtTheStoredReferenceAxis) {
  // The description switches the centre toggle on and the stored file the
  // reference axis: the stored anchor is the one on in every container the
  // tool's settings start in, also when the tool validated another
  // container (one without a document) before it validates this one.
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  // The container the document-bound tool uses.
  HSettings* fresh = host_.toolSettings(kInstance);
  host_.setDocumentless(true);
  // In documentless mode the host hands out a different settings container.
  HSettings* loose = host_.toolSettings(kInstance);
  ASSERT_NE(loose, fresh);
  // Validating that container without a document must still leave only the axis anchor on.
  instanceTool()->OnToolMessage(nullptr, loose, kMsgValidate, nullptr);
  EXPECT_TRUE(Cfg_GetBool(loose, kAxisAnchor, false));
  EXPECT_FALSE(Cfg_GetBool(loose, kInstCentre, true));
  host_.setDocumentless(false);
  // Leaving documentless mode returns the original container.
  ASSERT_EQ(host_.toolSettings(kInstance), fresh);

  select(kInstance, kDragCentre, kClickShort, true);
  link(ref);
  EXPECT_TRUE(Cfg_GetBool(settings(), kAxisAnchor, false));
  EXPECT_FALSE(Cfg_GetBool(settings(), kInstCentre, true));
  EXPECT_EQ(state().CurrentAnchor, kAxisAnchor);
  // Preset sizes 50, 200 and 100 for the placement below.
  Cfg_SetFloat(settings(), kSizeX, 50);
  Cfg_SetFloat(settings(), kSizeY, 200);
  Cfg_SetFloat(settings(), kSizeZ, 100);
  const HVec3 at{30, 0, -40};
  hover(at);
  events_.redraw();
  click(at);
  HNode* inst = only(kInstanceType);
  ASSERT_NE(inst, nullptr);
  SCOPED_TRACE("the reference's own axis at the click");
  ExpectVec(query_.globalMatrix(inst).off, at);
}

// ===== Defaults file ========================================================

TEST(InstanceDefaults, AFreshFileHoldsTheFactoryValues) {
  mvtest::TempPrefs prefs;
  // WithTool starts the tool with this prefs folder and hands its settings to the check.
  WithTool(prefs, kInstance, [](host::Host&, HSettings* s) {
    EXPECT_EQ(Cfg_GetFloat(s, kSizeX, -1), 0.0);
    EXPECT_TRUE(Cfg_GetBool(s, kAxisAnchor, false));
  });
  // The first start writes the defaults file into the prefs folder.
  ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("instance.dat")));
  // WithStored reads the keys of the saved file back for checking.
  WithStored(prefs.file("instance.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(Cfg_HasKey(keys, kCombineMode)) << "the instance does not combine";
    EXPECT_FALSE(Cfg_HasKey(keys, kRef)) << "the reference is not stored";
    EXPECT_FALSE(Cfg_HasKey(keys, kInstCentre)) << "only the reference-axis anchor is stored";
    EXPECT_TRUE(Cfg_GetBool(keys, kAxisAnchor, false));
    EXPECT_EQ(Cfg_GetFloat(keys, kSizeY, -1), 0.0);
  });
}

TEST(InstanceDefaults, ACopiedMirroredFactorIsSavedAndReadBackAsCopied) {
  // "Set As Default" after a copy made with the mirror on stores sizes the
  // next start reads back, not the factory values a negative size gives.
  mvtest::TempPrefs prefs;
  WithTool(prefs, kInstance, [](host::Host& h, HSettings* s) {
    // Replays a session script on the host; the result holds the refusal text when a line is
    // refused.
    const std::optional<std::string> refused = mvtest::Replay(h, R"(view perspective size 800 600 camera 0 600 -1200 target 0 0 0
scene add polygon name Ref at 600 0 600 size 100 100 100
tool instance
set 2021 false
set 3001 Ref
command 2104
set 2017 true
set 3013 true
set 2017 false
click @200,0,0
click @300,0,0
hover @350,0,0
click @350,0,0
set 2017 true
command 3018
command 2094
)");
    EXPECT_FALSE(refused.has_value()) << *refused;
    // The replay must leave all three sizes at 1.5.
    for (const int32_t id : {kSizeX, kSizeY, kSizeZ}) EXPECT_NEAR(Cfg_GetFloat(s, id, 0), 1.5, kTol) << id;
  });
  // A second start reads the same 1.5 sizes back from the saved file.
  WithTool(prefs, kInstance, [](host::Host&, HSettings* s) {
    for (const int32_t id : {kSizeX, kSizeY, kSizeZ}) EXPECT_NEAR(Cfg_GetFloat(s, id, 0), 1.5, kTol) << id;
  });
}

TEST(InstanceDefaults, SavedValuesComeBackAndACorruptFileGivesTheFactoryValues) {
  // The helper gets the tool, its file, a key, the value to save (75) and the factory value (0).
  ExpectSavedValuesComeBackAndACorruptFileGivesTheFactoryValues({kInstance, "instance.dat", kSizeY, 75.0, 0.0});
}

TEST(InstanceCleanUp, PreviewsAndCreationsLeaveNothingBehindAtUnload) {
  ExpectPreviewsAndCreationsLeaveNothingBehind(kInstance);
}

// ===== The example session ==================================================

TEST(InstanceExamples, TheSessionRunsAndMakesItsInstances) {
  // The session must make instances at these three positions.
  ExpectSessionMakesItsObjects("instance.session", kInstanceType, {{-300, 25, 0}, {200, 0, 0}, {-300, 0, 400}});
}

TEST(InstanceExamples, TheRunnerLinksTheReferenceByNameAndRefusesAnUnknownOne) {
  // Each row is a link line, whether the session runs, and part of the error it must print when it
  // stops.
  const struct {
    const char* line;
    bool runs;
    const char* error;  ///< part of the error when it stops
  } cases[] = {
      {"set 3001 Ref", true, ""},
      {"set 3001 none", true, ""},
      {"set 3001 Nobody", false, "no object named 'Nobody'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    mvtest::TempPrefs prefs;
    // A fresh host and prefs folder per row, so no link carries over between rows.
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      const mvrun::ParseResult parsed = mvrun::parseSession(
          std::string("scene add polygon name Ref at 600 0 600 size 100 100 100\ntool instance\n") + c.line + "\n");
      // An unknown name still parses; it is refused only when the session runs.
      ASSERT_FALSE(parsed.error) << *parsed.error;
      std::ostringstream printed;
      const std::optional<std::string> error = mvrun::runSession(h, parsed.commands, {}, printed);
      EXPECT_EQ(!error.has_value(), c.runs) << error.value_or("");
      if (error) {
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
      }
      const bool linked = Cfg_ReadLinkedObject(h.toolSettings(kInstance), kRef, h.document()) != nullptr;
      // Only the line naming Ref leaves a link; "none" runs and leaves the reference empty.
      EXPECT_EQ(linked, std::string(c.line) == "set 3001 Ref");
      h.deselectTool();
    }
    // After deselection the host must unload without leftovers.
    mvtest::ExpectCleanUnload(h);
  }
}

}  // namespace
