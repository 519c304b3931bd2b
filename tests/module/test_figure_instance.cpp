// The figure and instance tools end to end: the built module in the
// stand-in host, driven through hovers, presses and the panel as a user
// would, then the created object inspected (type, parameters, matrix, tags,
// link, undo), and the two defaults files "figure.dat" and "instance.dat".
//
// Points are world points on the default work plane (XZ) projected to the
// view's pixels. Snapping is switched off through the panel, so every press
// lands where the cursor ray meets the plane of its stage, even with the
// instance's reference in the scene.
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
#include "support/solid_road.h"

namespace {

// Tool ids go to selectTool, tool and toolSettings. The type ids are what ofType and only match
// against the created objects.
constexpr int32_t kFigure = 1023777;
constexpr int32_t kInstance = 1023779;
constexpr int32_t kFigureType = 5166;
constexpr int32_t kInstanceType = 5126;
constexpr int32_t kPolygonType = 5100;

// Parameter ids read off a created figure with paramFloat and paramInt. The tag ids are looked up
// with query_.tag, and kFaceLockX is read from the height tag's own settings.
constexpr int32_t kFigureHeight = 1210, kFigureSegments = 1211;
constexpr int32_t kSmoothingTag = 5612, kHeightTag = 1023823, kFaceLockX = 4241;
// Key in a created instance's own settings that holds its link to the reference, read back by
// linkedReference.
constexpr int32_t kInstanceLink = 1001;

// Tool settings.
constexpr int32_t kSnapEnable = 2021;
// kDragMode takes kDragCentre or kDragFree, and kClickMode takes kClickShort or kClickLong. select
// writes these straight into the tool's settings, not through the panel.
constexpr int32_t kDragMode = 2007, kDragCentre = 2008, kDragFree = 2009;
constexpr int32_t kPresetSize = 2017;
constexpr int32_t kClickMode = 2049, kClickShort = 2050, kClickLong = 2051;
// kInsertAsParent written to kInsertMode makes the new figure take the selected object as its
// child, as the as-parent test checks.
constexpr int32_t kInsertMode = 2010, kInsertAsParent = 2014;
constexpr int32_t kAngleStep = 2091;
constexpr int32_t kCombineMode = 2097;
// Message ids handed to OnToolMessage: 17 in the anchor test, 18 with a button id for the
// copy-size command, and 31, which the panel's setLink sends when the link changes.
constexpr int32_t kMsgValidate = 17, kMsgCommand = 18, kMsgDataChanged = 31;

// Figure settings: preset height, segments, angle, mirror and the preset group, which the panel
// hides while kPresetSize is off.
constexpr int32_t kFigPresetHeight = 3141, kFigSegments = 3154, kFigAngle = 3155, kFigMirror = 3152,
                  kFigCentre = 3150, kFigTopLeft = 3148, kFigPresetGroup = 3153;
// The nine figure anchor toggles. The figure's defaults file stores the one switched on as its
// position in this array, so the centre (3150) is index 4 and the top left (3148) is index 0,
// matching the defaults tests below.
constexpr int32_t kFigAnchors[] = {3148, 3145, 3146, 3143, 3150, 3142, 3149, 3144, 3147};

// Instance settings: kRef is the link field, kSizeX to kSizeZ hold the measured or preset size,
// and kCopySize is the button that copies the dragged size. kAxisAnchor is the reference-axis
// toggle that sits beside the box anchors.
constexpr int32_t kRef = 3001, kSizeX = 3015, kSizeY = 3016, kSizeZ = 3017, kCopySize = 3018, kInstAngle = 3019,
                  kInstMirror = 3013, kInstPresetGroup = 3014, kAxisAnchor = 3011, kInstCentre = 3010,
                  kInstTopLeft = 3008, kInstBottom = 3004;

// Absolute tolerance for sizes and heights compared with EXPECT_NEAR.
constexpr double kTol = 1e-6;

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;

// Maps a point in an object's own coordinates to world: the offset plus x·v1 + y·v2 + z·v3, so the
// axes are the columns. With v1 (2,0,0), v2 (0,0.5,0), v3 (0,0,1) and a zero offset, the box
// centre (50,50,50) lands on (100,25,50).
HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}
// The scale of each axis as the length of its vector. The sign is lost here, so a mirror shows
// only in Det or in the sign of v2.y.
HVec3 AxisLengths(const HMat& m) { return {Len(m.v1), Len(m.v2), Len(m.v3)}; }

// ===== The fixture ==========================================================

class PlacementRoad : public mvtest::SolidToolRoad {
 protected:
  /// Selects the tool, snapping off, with the drag and click modes.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    // Kept so state() finds the interaction state of the tool selected last.
    tool_ = tool;
    ASSERT_TRUE(host_.selectTool(tool));
    // Snapping is switched off through the panel so the tool sees the change as a user's edit. On
    // refusal, the panel's reason is printed.
    ASSERT_TRUE(panel_.set(kSnapEnable, false)) << panel_.lastRefusal();
    // Written directly, so no panel message accompanies these three changes.
    Cfg_SetInt(settings(), kDragMode, dragMode);
    Cfg_SetInt(settings(), kClickMode, clickMode);
    Cfg_SetBool(settings(), kPresetSize, preset);
  }

  // Each point is pressed in turn. The stage reached after the last press decides whether an
  // object is made.
  void clicks(const std::vector<HVec3>& points) {
    for (const HVec3& p : points) click(p);
  }

  // Scans every scene object and keeps those of the type, in the order query_.objects gives them.
  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    for (HNode* n : query_.objects())
      if (query_.type(n) == type) out.push_back(n);
    return out;
  }
  // Expects exactly one match. Otherwise it returns null, so the caller's ASSERT_NE stops the test
  // after the count failure is reported.
  HNode* only(int32_t type) {
    const std::vector<HNode*> all = ofType(type);
    EXPECT_EQ(all.size(), 1u) << "objects of type " << type;
    return all.size() == 1 ? all[0] : nullptr;
  }

  /// A polygon box from `lo` to `hi` in its own coordinates, placed at `at`.
  HNode* addBox(const std::string& name, HVec3 lo, HVec3 hi, HVec3 at) {
    // Corners 0 to 3 are the face at lo.z and corners 4 to 7 the face at hi.z, joined by six
    // quads. The bounds run from lo to hi, so their centre in own coordinates is (lo + hi) / 2.
    HNode* o = query_.addObject(kPolygonType, name);
    host::views::setPolygonObject(
        o,
        {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z},
         {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    // Only the offset is replaced; the axes the host gave the new object stay as they are.
    HMat m = query_.globalMatrix(o);
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    return o;
  }

  /// Links the reference through the panel (measured by message 31).
  void link(HNode* reference) { ASSERT_TRUE(panel_.setLink(kRef, reference)) << panel_.lastRefusal(); }
  // Assumes the tool registered under kInstance is an MVinstance.
  MVinstance* instanceTool() { return static_cast<MVinstance*>(host_.tool(kInstance)); }
  // Valid only after select has stored tool_.
  ToolInteractionState& state() { return mvtest::StateOf(mvtest::DragTool(host_, tool_)); }

  // Reads the link stored on the created instance, not on the tool, resolved in doc_.
  HNode* linkedReference(HNode* instance) {
    return Cfg_ReadLinkedObject(Node_GetSettings(instance), kInstanceLink, doc_);
  }

  // Both wrap the base fixture's host_, which is constructed before these members.
  host::Panel panel_{host_};
  host::SceneQuery query_{host_};
};

// ===== Figure: the drags ====================================================

/// One figure made by clicks: the settings, the clicks, and what the figure
/// holds.
struct FigureCase {
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  // Each pair is a setting id and a value, written with Cfg_SetFloat before the clicks.
  std::vector<std::pair<int32_t, double>> reals;  ///< real settings
  // The test clears all nine toggles first, so only these are on.
  std::vector<int32_t> anchorsOn;                 ///< the anchor toggles on (all others off)
  std::vector<HVec3> clicks;
  double height;     ///< Figure_Height
  HVec3 axisLengths; ///< of its matrix
  HVec3 centre;      ///< its matrix offset
};

// Worked cases. For free short, a 305.1 by 52.5 footprint with a height of 300 is half of 610.2,
// 105 and 600, so every axis scales 0.5 and the offset is the box middle (152.55, 150, 26.25). For
// free long, the first edge of 305.1 runs along x and becomes the depth, so the x scale is
// 52.5/610.2 and the z scale is 305.1/105. For centre, a distance of 150 gives a height of 300
// with its middle at y 150. For preset top-left, the figure moves 610.2/2 in +x and 105/2 in -z.
const std::vector<FigureCase>& FigureCases() {
  // The free drag keeps the height at 600 and scales by box / (610.2, 600,
  // 105); the host's figure at height h measures 1.017 h by 0.175 h on the
  // plane (610.2 by 105 at 600), measured on its parts joined.
  static const std::vector<FigureCase> cases = {
      {"free short: 305.1 x 52.5 x 300 is half the natural figure", kDragFree, kClickShort, false, {}, {kFigCentre},
       {{0, 0, 0}, {305.1, 0, 52.5}, {305.1, 300, 52.5}}, 600, {0.5, 0.5, 0.5}, {152.55, 150, 26.25}},
      {"free long: the edge along x gives the depth axis", kDragFree, kClickLong, false, {}, {kFigCentre},
       {{0, 0, 0}, {305.1, 0, 0}, {305.1, 0, 52.5}, {305.1, 300, 52.5}}, 600,
       {52.5 / 610.2, 0.5, 305.1 / 105}, {152.55, 150, 26.25}},
      {"centre: a distance of 150 stands a figure of 300", kDragCentre, kClickShort, false, {}, {kFigCentre},
       {{0, 0, 0}, {150, 0, 0}}, 300, {1, 1, 1}, {0, 150, 0}},
      {"preset at the centre anchor stands on the click", kDragCentre, kClickShort, true,
       {{kFigPresetHeight, 600}, {kFigAngle, 0}}, {kFigCentre}, {{10, 0, 20}}, 600, {1, 1, 1}, {10, 300, 20}},
      {"preset at the top-left anchor moves by half the measured footprint", kDragCentre, kClickShort, true,
       {{kFigPresetHeight, 600}, {kFigAngle, 0}}, {kFigTopLeft}, {{10, 0, 20}}, 600, {1, 1, 1},
       {10 + 305.1, 300, 20 - 52.5}},
  };
  return cases;
}

TEST_F(PlacementRoad, FigureDragsMakeTheFigureTheTableSays) {
  for (const FigureCase& c : FigureCases()) {
    SCOPED_TRACE(c.name);
    // Every object is removed and freed, so each case starts from an empty scene.
    for (HNode* n : query_.objects()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kFigure, c.dragMode, c.clickMode, c.preset);
    for (const auto& [id, value] : c.reals) Cfg_SetFloat(settings(), id, value);
    // Clearing all nine toggles before setting the listed ones makes the listed anchors the only
    // ones on.
    for (int32_t anchor : kFigAnchors) Cfg_SetBool(settings(), anchor, false);
    for (int32_t anchor : c.anchorsOn) Cfg_SetBool(settings(), anchor, true);
    // A non-default segment count ties the created figure's parameter to the tool setting.
    Cfg_SetInt(settings(), kFigSegments, 9);
    clicks(c.clicks);

    HNode* figure = only(kFigureType);
    ASSERT_NE(figure, nullptr);
    EXPECT_NEAR(query_.paramFloat(figure, kFigureHeight), c.height, kTol);
    EXPECT_EQ(query_.paramInt(figure, kFigureSegments), 9);
    const HMat m = query_.globalMatrix(figure);
    ExpectVec(AxisLengths(m), c.axisLengths, 1e-6);
    ExpectVec(m.off, c.centre, 1e-6);
    // A positive determinant means no axis was reflected, even when the scales differ per axis.
    EXPECT_GT(Det(m), 0.0) << "not inside out";
    EXPECT_EQ(query_.name(figure), "Figure#");
    // The smoothing tag and the height tag with the x face unlocked.
    HNode* smoothing = query_.tag(figure, kSmoothingTag);
    ASSERT_NE(smoothing, nullptr);
    // The defaults passed are the opposite of the expected values, so a missing key fails the
    // check rather than passing it.
    EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(smoothing), 1001, false));
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(smoothing), 1003, true));
    HNode* heightTag = query_.tag(figure, kHeightTag);
    ASSERT_NE(heightTag, nullptr);
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(heightTag), kFaceLockX, true));
    // After creation the click state is back at ClickIdle, whatever the stage count.
    EXPECT_EQ(state().ClickState, ClickIdle) << "every creation resets";
    // Deselecting ends this case's tool session before the next select.
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, FigureFlatStagePreviewHasNoHeightAndAStageCountsItsClicks) {
  select(kFigure, kDragFree, kClickShort);
  click({0, 0, 0});
  hover({305.1, 0, 52.5});
  // The footprint stage: a flat frame, no figure yet.
  EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
  // After the first click and a hover, the preview frame's v2, the height axis, has zero length.
  // v1 is 305.1/610.2 = 0.5, the footprint's x scale.
  EXPECT_NEAR(Len(ToHost(state().ShapeFrame.v2)), 0.0, kTol);
  EXPECT_NEAR(Len(ToHost(state().ShapeFrame.v1)), 0.5, kTol);
  EXPECT_TRUE(ofType(kFigureType).empty());
  click({305.1, 0, 52.5});
  EXPECT_EQ(state().ClickState, ClickFootprintTaken);
  EXPECT_TRUE(ofType(kFigureType).empty()) << "the third click creates, at its press";
  // Draws the preview while the footprint stage is open.
  events_.redraw();
  // The cancel key ends the sequence; nothing is made.
  events_.key(61723);
  EXPECT_EQ(state().ClickState, ClickIdle);
  // After the cancel, one press only starts a new sequence, so still no figure exists.
  click({305.1, 300, 52.5});
  EXPECT_TRUE(ofType(kFigureType).empty());
}

// A 600-high preset with the mirror on puts the centre 300 below the plane at y -300. v2 points
// down while the determinant stays positive, so the figure is turned over and not reflected.
TEST_F(PlacementRoad, FigurePresetMirrorHangsTheFigureBelowThePlane) {
  select(kFigure, kDragCentre, kClickShort, true);
  Cfg_SetFloat(settings(), kFigPresetHeight, 600);
  Cfg_SetBool(settings(), kFigMirror, true);
  // Hover and redraw before the press run the preset preview on the same point.
  hover({10, 0, 20});
  events_.redraw();
  click({10, 0, 20});
  HNode* figure = only(kFigureType);
  ASSERT_NE(figure, nullptr);
  const HMat m = query_.globalMatrix(figure);
  ExpectVec(m.off, {10, -300, 20});
  EXPECT_GT(Det(m), 0.0) << "turned over, not inside out";
  EXPECT_LT(m.v2.y, 0.0);
}

TEST_F(PlacementRoad, FigureAsParentKeepsTheActiveObjectInPlaceAndUndoRemovesIt) {
  // The box sits away from the origin, so a parent change that moved it would show in its global
  // offset.
  HNode* box = addBox("Box", {-50, -50, -50}, {50, 50, 50}, {700, 40, -300});
  query_.select(box);
  const HMat before = query_.globalMatrix(box);
  select(kFigure, kDragCentre, kClickShort);
  Cfg_SetInt(settings(), kInsertMode, kInsertAsParent);
  // Recorded before the clicks, so the loop below undoes only the creation's steps.
  const size_t depthBefore = query_.undoDepth();
  clicks({{0, 0, 0}, {100, 0, 0}});
  HNode* figure = only(kFigureType);
  ASSERT_NE(figure, nullptr);
  // The box is now the figure's child, yet its global offset and first axis match what they were
  // before the figure existed.
  EXPECT_EQ(query_.parent(box), figure);
  const HMat after = query_.globalMatrix(box);
  ExpectVec(after.off, before.off);
  ExpectVec(after.v1, before.v1);
  // The creation's undo steps (the new figure, the box moved under it)
  // take the scene back: no figure, the box at the top level.
  ASSERT_GT(query_.undoDepth(), depthBefore);
  while (query_.undoDepth() > depthBefore) ASSERT_TRUE(query_.undo());
  // After the undo steps no figure remains and the box is back at the top level, at its old place.
  EXPECT_TRUE(ofType(kFigureType).empty());
  EXPECT_EQ(query_.parent(box), nullptr);
  ExpectVec(query_.globalMatrix(box).off, before.off);
}

TEST_F(PlacementRoad, FigureAngleStepStaysEnabledAndTheAutoWeldHidden) {
  select(kFigure, kDragCentre, kClickShort);
  // The panel must be built before enabled and hidden reflect the current settings.
  panel_.build();
  EXPECT_TRUE(panel_.enabled(kAngleStep)) << "the figure's angle step does not depend on the drag mode";
  EXPECT_TRUE(panel_.hidden(2054));
  EXPECT_TRUE(panel_.hidden(kFigPresetGroup)) << "preset size off";
  Cfg_SetBool(settings(), kPresetSize, true);
  // Rebuilt after kPresetSize changes; without this, hidden would still report the old layout.
  panel_.build();
  EXPECT_FALSE(panel_.hidden(kFigPresetGroup));
}

// ===== Instance: reference, measurement, refusals ===========================

TEST_F(PlacementRoad, InstanceWithoutReferenceIgnoresClicksAndDisablesItsSettings) {
  // Without a linked reference, the instance tool refuses the mouse.
  select(kInstance, kDragFree, kClickShort);
  // click returns false when the tool refuses the press.
  EXPECT_FALSE(click({0, 0, 0})) << "the mouse refuses without a reference";
  EXPECT_EQ(state().ClickState, ClickIdle);
  panel_.build();
  // Each listed control is disabled while no reference is linked. SCOPED_TRACE names the id that
  // fails.
  for (int32_t id : {2006, 2007, 2010, 2017, 2018, 2019, 2048, 2049, 2091, 3013}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(panel_.enabled(id));
  }
  // Even in centre mode with the preset on, the preset group stays hidden without a reference.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  Cfg_SetBool(settings(), kPresetSize, true);
  panel_.build();
  EXPECT_TRUE(panel_.hidden(kInstPresetGroup)) << "no preset without a reference";
  EXPECT_TRUE(panel_.hidden(kCombineMode)) << "the instance never combines";
  EXPECT_TRUE(ofType(kInstanceType).empty());
}

TEST_F(PlacementRoad, LinkingTheReferenceMeasuresItOnceAndDropsItsRotation) {
  // A 200 by 100 by 50 box centred on its own axis, then turned about y by swapping v1 and v3.
  HNode* ref = addBox("Ref", {-100, -50, -25}, {100, 50, 25}, {900, 0, 0});
  HMat turned = query_.globalMatrix(ref);
  turned.v1 = {0, 0, -1};
  turned.v3 = {1, 0, 0};
  Obj_SetGlobalMatrix(ref, &turned);
  select(kInstance, kDragFree, kClickShort);
  // Taken just before the link, so the +1 below counts only the rotation reset.
  const size_t undoBefore = query_.undoDepth();
  link(ref);
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
  // The size is measured in the reference's own coordinates: 200, 100 and 50, whatever its
  // rotation. The centre is (0,0,0) because the box is symmetric about its axis.
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeX, 0), 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 100, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeZ, 0), 50, kTol);
  ExpectVec(ToHost(instanceTool()->ReferenceSize()), {200, 100, 50});
  ExpectVec(ToHost(instanceTool()->ReferenceCentre()), {0, 0, 0});
  // After linking, the reference's axes are upright again and its offset is kept.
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
    instanceTool()->WriteToolParameter(doc_, settings(), id.get(), v.get(), flags);
  }
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
}

TEST_F(PlacementRoad, AReferenceWithoutExtentIsUnlinkedAgain) {
  HNode* dot = query_.addObject(kPolygonType, "Dot");
  // All three points coincide, so the object has no extent on any axis.
  host::views::setPolygonObject(dot, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{0, 1, 2, 2}});
  select(kInstance, kDragFree, kClickShort);
  link(dot);
  // Linking it fails to measure, clears the link again and leaves the sizes at 0.
  EXPECT_FALSE(instanceTool()->ReferenceMeasured());
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(), kRef, doc_), nullptr);
  // The default of -1 shows that 0 was stored rather than the key being absent.
  EXPECT_EQ(Cfg_GetFloat(settings(), kSizeX, -1), 0.0);
  EXPECT_FALSE(click({0, 0, 0}));
}

// ===== Instance: the drags ==================================================

TEST_F(PlacementRoad, InstanceFreeDragScalesTheReferenceToTheBoxAndLinksIt) {
  // The reference's bounds centre (50, 50, 50) lies off its axis.
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  // Worked cases for a reference 100 on each side. In short mode, a 200 by 100 footprint and a
  // height of 50 give scales 2, 0.5 and 1, and the bounds centre lands on the box middle (100, 25,
  // 50). A height of -50 mirrors v2 downward, so the centre is at y -25. In long mode, the first
  // edge of 200 along x is the depth, so the z scale is 2 and the x scale is 100/100 = 1.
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
    // Only instances are removed; the reference stays for the next case.
    for (HNode* n : ofType(kInstanceType)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    select(kInstance, kDragFree, c.clickMode);
    // Linked again after each select, since deselecting clears the tool's link, as a later test
    // checks.
    link(ref);
    // Taken after the link, so the one-step check counts only the creation.
    const size_t depthBefore = query_.undoDepth();
    clicks(c.clicks);
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(linkedReference(inst), ref);
    EXPECT_EQ(query_.name(inst), "Ref#");
    const HMat m = query_.globalMatrix(inst);
    ExpectVec(AxisLengths(m), c.axisLengths);
    ExpectVec(Apply(m, {50, 50, 50}), c.boundsCentre);
    EXPECT_EQ(m.v2.y < 0, c.upsideDown);
    EXPECT_EQ(query_.tag(inst, kHeightTag), nullptr) << "no height tag";
    EXPECT_EQ(query_.tag(inst, kSmoothingTag), nullptr) << "no smoothing tag";
    EXPECT_EQ(query_.undoDepth(), depthBefore + 1) << "one undo step";
    host_.deselectTool();
  }
}

TEST_F(PlacementRoad, CopyShapeSizeTakesTheDraggedSizeAndUndoRemovesTheInstance) {
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(ref);
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  ASSERT_NE(only(kInstanceType), nullptr);
  // Button 3018 copies the dragged size as the preset size.
  const hostapi::DescId copy(kCopySize);
  // OnToolMessage takes a non-const pointer, so the const id from DescId::get is cast.
  instanceTool()->OnToolMessage(doc_, settings(), kMsgCommand, const_cast<HDescId*>(copy.get()));
  // The copied values are the dragged box's size (x 200, height 50, z 100), not the scale against
  // the 100 reference.
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeX, 0), 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 50, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeZ, 0), 100, kTol);
  // The creation is one undo step, so a single undo removes the instance.
  EXPECT_TRUE(query_.undo());
  EXPECT_TRUE(ofType(kInstanceType).empty());
}

TEST_F(PlacementRoad, AReferenceLinkedInPlaceOfADeletedOneIsMeasuredAgain) {
  HNode* small = addBox("Small", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  HNode* large = addBox("Large", {-100, -100, -100}, {100, 100, 100}, {-900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(small);
  ASSERT_NEAR(instanceTool()->ReferenceSize().x, 100, kTol);
  // The first reference is freed while still linked, before another object is linked in its place.
  Node_Remove(small);
  Node_FreeAndClear(&small);
  link(large);
  EXPECT_TRUE(instanceTool()->ReferenceMeasured());
  // The new reference is measured as 200, its own width, and its size replaces the old 100 in the
  // settings.
  EXPECT_NEAR(instanceTool()->ReferenceSize().x, 200, kTol);
  EXPECT_NEAR(Cfg_GetFloat(settings(), kSizeY, 0), 200, kTol);
}

// A reference of 100 centred on its axis. The first click is the centre, the second sets a
// distance of 100 and the third a distance of 200, so every axis scales 200/100 = 2 and the
// reference's axis sits at the first click. The mirror flips only v2.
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
    clicks({{0, 0, 0}, {100, 0, 0}});
    // Two presses only close the footprint stage; the third press creates.
    EXPECT_EQ(state().ClickState, ClickFootprintTaken);
    EXPECT_TRUE(ofType(kInstanceType).empty());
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

// Preset sizes 50, 200 and 100 against a reference of 100 on each side give scales 0.5, 2 and 1.
// Rotating by the angle leaves these axis lengths unchanged.
TEST_F(PlacementRoad, InstancePresetPutsTheReferenceAxisOrAnAnchorAtTheClick) {
  HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
  struct Case {
    const char* name;
    int32_t anchor;
    double angle;
    HVec3 click;
  };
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
    // The anchor is set through the panel so the panel's handling of the anchor toggles runs as it
    // would for a user.
    ASSERT_TRUE(panel_.set(c.anchor, true)) << panel_.lastRefusal();
    hover(c.click);
    events_.redraw();
    click(c.click);
    HNode* inst = only(kInstanceType);
    ASSERT_NE(inst, nullptr);
    const HMat m = query_.globalMatrix(inst);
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
  // A flat quad in the XZ plane, so the reference has no extent along y.
  host::views::setPolygonObject(flat, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, {{0, 1, 2, 3}});
  HMat at = query_.globalMatrix(flat);
  at.off = {900, 0, 400};
  Obj_SetGlobalMatrix(flat, &at);
  select(kInstance, kDragFree, kClickShort);
  link(flat);
  ASSERT_TRUE(instanceTool()->ReferenceMeasured());
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  HNode* inst = only(kInstanceType);
  ASSERT_NE(inst, nullptr);
  const HMat m = query_.globalMatrix(inst);
  // The free drag scales x by 200/100 and z by 100/100. y, which has no extent to divide by, keeps
  // a scale of 1, and the offset stays finite.
  ExpectVec(AxisLengths(m), {2, 1, 1});
  EXPECT_TRUE(std::isfinite(m.off.x) && std::isfinite(m.off.y) && std::isfinite(m.off.z));
}

TEST_F(PlacementRoad, AReferenceDeletedUnderTheLinkEndsTheSequenceAndLeavesTheInstancesAlone) {
  HNode* ref = addBox("Ref", {-50, -50, -50}, {50, 50, 50}, {900, 0, 400});
  select(kInstance, kDragFree, kClickShort);
  link(ref);
  clicks({{0, 0, 0}, {200, 0, 100}, {200, 50, 100}});
  HNode* first = only(kInstanceType);
  ASSERT_NE(first, nullptr);
  // Two more presses leave a second sequence waiting at its footprint stage.
  clicks({{-300, 0, 0}, {-100, 0, 100}});
  ASSERT_EQ(state().ClickState, ClickFootprintTaken);

  // The reference is deleted while the instance tool still links it and the sequence is open.
  Node_Remove(ref);
  Node_FreeAndClear(&ref);
  // Hover and draw go on without it; the creating click is refused.
  hover({-100, 50, 100});
  events_.redraw();
  // The creating press is refused, and the click state goes back to idle.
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
  EXPECT_FALSE(Cfg_GetBool(settings(), kInstCentre, true));
  EXPECT_EQ(state().CurrentAnchor, kAxisAnchor);
  // Switching the bottom anchor on through the panel turns the axis anchor off, so only one toggle
  // is on at a time.
  ASSERT_TRUE(panel_.set(kInstBottom, true)) << panel_.lastRefusal();
  EXPECT_FALSE(Cfg_GetBool(settings(), kAxisAnchor, true));
  EXPECT_TRUE(Cfg_GetBool(settings(), kInstBottom, false));
  EXPECT_EQ(state().CurrentAnchor, kInstBottom);
  // Validating again keeps the user's bottom anchor instead of restoring the stored axis anchor.
  instanceTool()->OnToolMessage(doc_, settings(), kMsgValidate, nullptr);
  EXPECT_TRUE(Cfg_GetBool(settings(), kInstBottom, false));
}

// ===== Defaults files =======================================================

/// Starts a host on the preferences folder, selects the tool, runs f.
template <class F>
void WithTool(const mvtest::TempPrefs& prefs, int32_t tool, F f) {
  // A fresh host on the given preferences folder per call, so a later call sees what an earlier
  // one left in that folder.
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    mvtest::TableScope scope(h.table());
    ASSERT_TRUE(h.selectTool(tool));
    f(h, h.toolSettings(tool));
    // The tool is deselected inside the scope, before the unload check runs.
    h.deselectTool();
  }
  mvtest::ExpectCleanUnload(h);
}

/// Reads a defaults file back through a host's serialised files and hands
/// its keys to f (null when the file does not read).
template <class F>
void WithStored(const std::string& path, F f) {
  // A host with default options, used only for its serialised-file calls.
  host::Host h;
  mvtest::TableScope scope(h.table());
  hostapi::Settings keys;
  bool readable = false;
  HSerFile* file = Ser_New();
  hostapi::PathValue p;
  Path_SetText(p.get(), hostapi::Text(path.c_str()).get());
  // If the open or the read fails, readable stays false and f receives null.
  if (Ser_Open(file, hostapi::FourCC("temp"), p.get(), hostapi::SerModeRead, 0)) {
    readable = Ser_ReadSettings(file, keys.get(), 0);
    Ser_Close(file);
  }
  // The serialiser is freed whether or not the open succeeded.
  Ser_Free(&file);
  f(readable ? keys.get() : nullptr);
}

TEST(FigureInstanceDefaults, FreshFilesHoldTheFactoryValues) {
  mvtest::TempPrefs prefs;
  // A fresh folder gives the factory values: preset height 600, 14 segments, centre anchor on and
  // combine mode 2098.
  WithTool(prefs, kFigure, [](host::Host&, HSettings* s) {
    EXPECT_EQ(Cfg_GetFloat(s, kFigPresetHeight, 0), 600.0);
    EXPECT_EQ(Cfg_GetInt(s, kFigSegments, 0), 14);
    EXPECT_TRUE(Cfg_GetBool(s, kFigCentre, false));
    EXPECT_EQ(Cfg_GetInt(s, kCombineMode, 0), 2098);
  });
  WithTool(prefs, kInstance, [](host::Host&, HSettings* s) {
    // The instance's sizes start at 0 until a reference is measured, and its axis anchor is on.
    EXPECT_EQ(Cfg_GetFloat(s, kSizeX, -1), 0.0);
    EXPECT_TRUE(Cfg_GetBool(s, kAxisAnchor, false));
  });
  // Each file hit the disk in its own layout.
  for (const char* name : {"figure.dat", "instance.dat"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file(name)));
  }
  WithStored(prefs.file("figure.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(Cfg_GetFloat(keys, kFigPresetHeight, 0), 600.0);
    // The stored file keeps the anchor as a position in kFigAnchors under the centre's id, not as
    // nine flags.
    EXPECT_EQ(Cfg_GetInt(keys, kFigCentre, -1), 4) << "the anchor index of the centre";
    EXPECT_EQ(Cfg_GetInt(keys, kFigSegments, 0), 14);
    EXPECT_EQ(Cfg_GetInt(keys, kCombineMode, 0), 2098);
    EXPECT_FALSE(Cfg_HasKey(keys, kFigMirror)) << "the mirror is not stored";
  });
  WithStored(prefs.file("instance.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(Cfg_HasKey(keys, kCombineMode)) << "the instance does not combine";
    EXPECT_FALSE(Cfg_HasKey(keys, kRef)) << "the reference is not stored";
    // Of the instance's anchors, only the reference-axis toggle has a stored key.
    EXPECT_FALSE(Cfg_HasKey(keys, kInstCentre)) << "only the reference-axis anchor is stored";
    EXPECT_TRUE(Cfg_GetBool(keys, kAxisAnchor, false));
    EXPECT_EQ(Cfg_GetFloat(keys, kSizeY, -1), 0.0);
  });
}

TEST(FigureInstanceDefaults, SavedValuesComeBackAndACorruptFileGivesTheFactoryValues) {
  struct Trip {
    int32_t tool;
    const char* file;
    int32_t realId;
    double saved;
    double factory;
  };
  // Each trip saves a changed real and the long click mode, reads them back in a new host, then
  // checks the factory values after the file is cut.
  const Trip trips[] = {
      {kFigure, "figure.dat", kFigPresetHeight, 450.0, 600.0},
      {kInstance, "instance.dat", kSizeY, 75.0, 0.0},
  };
  for (const Trip& t : trips) {
    SCOPED_TRACE(t.file);
    mvtest::TempPrefs prefs;
    WithTool(prefs, t.tool, [&](host::Host& h, HSettings* s) {
      Cfg_SetFloat(s, t.realId, t.saved);
      Cfg_SetInt(s, kClickMode, kClickLong);
      host::Panel panel(h);
      // The press of 2094 is what writes the values. Exactly one message box shows it ran once.
      ASSERT_TRUE(panel.press(2094)) << panel.lastRefusal();
      ASSERT_EQ(h.messageBoxes().size(), 1u) << "one press saves once";
    });
    WithTool(prefs, t.tool, [&](host::Host&, HSettings* s) {
      EXPECT_EQ(Cfg_GetFloat(s, t.realId, -1), t.saved);
      EXPECT_EQ(Cfg_GetInt(s, kClickMode, 0), kClickLong);
    });
    // Cut the file short: it reads as missing and is written anew.
    std::vector<uint8_t> bytes = mvtest::ReadBytes(prefs.file(t.file));
    ASSERT_GT(bytes.size(), 8u);
    bytes.resize(bytes.size() / 2);
    mvtest::WriteBytes(prefs.file(t.file), bytes);
    WithTool(prefs, t.tool, [&](host::Host&, HSettings* s) {
      // The damaged file reads as missing, so the factory values come back, including the short
      // click mode.
      EXPECT_EQ(Cfg_GetFloat(s, t.realId, -1), t.factory);
      EXPECT_EQ(Cfg_GetInt(s, kClickMode, 0), kClickShort);
    });
    // The file is rewritten at full length, longer than the half left on disk.
    EXPECT_GT(mvtest::ReadBytes(prefs.file(t.file)).size(), bytes.size()) << "rewritten whole";
  }
}

TEST(FigureInstanceDefaults, AFigureFileWithoutAnchorIndexLeavesTheTogglesAsTheyAre) {
  mvtest::TempPrefs prefs;
  WithTool(prefs, kFigure, [](host::Host& h, HSettings* s) {
    // No toggle on: the saved file has no anchor key.
    for (int32_t anchor : kFigAnchors) Cfg_SetBool(s, anchor, false);
    host::Panel panel(h);
    ASSERT_TRUE(panel.press(2094)) << panel.lastRefusal();
  });
  WithStored(prefs.file("figure.dat"), [](const HSettings* keys) {
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(Cfg_HasKey(keys, kFigCentre)) << "no toggle on: no anchor index";
  });
  WithTool(prefs, kFigure, [](host::Host&, HSettings* s) {
    // Index 0 (top left) is not switched on for a missing key.
    EXPECT_FALSE(Cfg_GetBool(s, kFigTopLeft, false));
  });
}

// ===== Nothing left behind ==================================================

TEST(FigureInstanceCleanUp, PreviewsAndCreationsLeaveNothingBehindAtUnload) {
  mvtest::TempPrefs prefs;
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    mvtest::TableScope scope(h.table());
    host::Events events(h);
    host::Panel panel(h);
    host::SceneQuery query(h);
    HView* view = h.activeView();
    // Projects a world point to the view, hovers and draws, optionally presses, and draws again,
    // so each preview is drawn both before and after a press.
    const auto at = [&](HVec3 p, bool press) {
      const HVec3 s = host::views::worldToScreen(view, p);
      events.hover(s.x, s.y);
      events.redraw();
      if (press) events.press(s.x, s.y);
      events.redraw();
    };
    // A reference with a child: measured and drawn as one joined object.
    HNode* ref = query.addObject(kPolygonType, "Ref");
    host::views::setPolygonObject(ref, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 80, 100}}, {{0, 1, 2, 3}});
    // The child is made with Obj_New and inserted under ref, so the reference is a two-object
    // hierarchy.
    HNode* kid = Obj_New(kPolygonType);
    host::views::setPolygonObject(kid, {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}}, {{0, 1, 2, 2}});
    Doc_AddObject(h.document(), kid, ref, nullptr, 0);
    HMat m = query.globalMatrix(ref);
    m.off = {900, 0, 400};
    Obj_SetGlobalMatrix(ref, &m);

    for (int32_t tool : {kFigure, kInstance}) {
      SCOPED_TRACE(tool);
      ASSERT_TRUE(h.selectTool(tool));
      ASSERT_TRUE(panel.set(kSnapEnable, false)) << panel.lastRefusal();
      if (tool == kInstance) {
        ASSERT_TRUE(panel.setLink(kRef, ref)) << panel.lastRefusal();
      }
      HSettings* s = h.toolSettings(tool);
      Cfg_SetInt(s, kDragMode, kDragFree);
      Cfg_SetInt(s, kClickMode, kClickShort);
      // Three presses in free short mode make the first object of each tool.
      at({0, 0, 0}, true);
      at({200, 0, 100}, true);
      at({200, 50, 100}, true);
      Cfg_SetInt(s, kDragMode, kDragCentre);
      Cfg_SetBool(s, kPresetSize, true);
      // With the preset on in centre mode, one press makes the second object of each tool.
      at({-200, 0, 0}, true);
      h.deselectTool();
    }
    // The reference and its child, plus two objects from each of the two tools.
    EXPECT_EQ(query.objects().size(), 2u + 4u) << "the reference, its child, two figures and two instances";
  }
  mvtest::ExpectCleanUnload(h);
}

// ===== The example sessions =================================================

/// The places "at (x, y, z)" of the runner's lines for created objects of a type.
std::vector<HVec3> CreatedAt(const std::string& printed, int32_t type) {
  std::vector<HVec3> out;
  std::istringstream lines(printed);
  // Matches lines starting "created " that contain "# type <type> at (". The three numbers after
  // the mark are read with the commas skipped as single chars, so "(200, 150, 0)" gives (200, 150,
  // 0).
  const std::string mark = "# type " + std::to_string(type) + " at (";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(mark);
    // rfind with position 0 is a prefix test.
    if (line.rfind("created ", 0) != 0 || at == std::string::npos) continue;
    HVec3 p{};
    char comma = 0;
    std::istringstream numbers(line.substr(at + mark.size()));
    // A line whose numbers do not read is dropped rather than added as zeros.
    if (numbers >> p.x >> comma >> p.y >> comma >> p.z) out.push_back(p);
  }
  return out;
}

TEST(FigureInstanceExamples, EachSessionRunsAndMakesItsObjects) {
  const struct {
    const char* session;
    int32_t type;
    std::vector<HVec3> places;  ///< where each object was made, in order
  } examples[] = {
      {"figure.session", kFigureType, {{-247.45, 150, -23.75}, {200, 150, 0}, {-300, 200, 400}}},
      {"instance.session", kInstanceType, {{-300, 25, 0}, {200, 0, 0}, {-300, 0, 400}}},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    // Each session replays in its own temporary folder and must exit with 0.
    const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
    EXPECT_EQ(run.code, 0) << run.errors;
    const std::vector<HVec3> made = CreatedAt(run.printed, ex.type);
    ASSERT_EQ(made.size(), ex.places.size()) << run.printed;
    // The places are compared in creation order to 1e-3, since they come from printed text.
    for (size_t i = 0; i < made.size(); ++i) ExpectVec(made[i], ex.places[i], 1e-3);
    // A run also leaves its scene in scene.json in the output folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(run.out + "/scene.json"));
  }
}

// A session adds a polygon named Ref and selects the instance tool. The set line then links by
// name: "none" runs and leaves no link, and an unknown name stops the run with an error naming it.
TEST(FigureInstanceExamples, TheRunnerLinksTheReferenceByNameAndRefusesAnUnknownOne) {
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
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      const mvrun::ParseResult parsed = mvrun::parseSession(
          std::string("scene add polygon name Ref at 600 0 600 size 100 100 100\ntool instance\n") + c.line + "\n");
      // The script itself must parse. Only runSession is expected to stop for the unknown name.
      ASSERT_FALSE(parsed.error) << *parsed.error;
      std::ostringstream printed;
      const std::optional<std::string> error = mvrun::runSession(h, parsed.commands, {}, printed);
      EXPECT_EQ(!error.has_value(), c.runs) << error.value_or("");
      if (error) {
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
      }
      // Only the line naming Ref leaves the tool linked.
      const bool linked = Cfg_ReadLinkedObject(h.toolSettings(kInstance), kRef, h.document()) != nullptr;
      EXPECT_EQ(linked, std::string(c.line) == "set 3001 Ref");
      h.deselectTool();
    }
    // Each case loads and unloads its own host, so no link carries over between cases.
    mvtest::ExpectCleanUnload(h);
  }
}

}  // namespace
