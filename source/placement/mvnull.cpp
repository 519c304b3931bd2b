// The null tool: places a host null with one click on the work plane.
//
// Index
//   0. The settings row: defaults-file keys, factory values, panel rows
//   1. Traits and the start-up banner
//   2. Hover
//   3. Press: a null, or one plane-pick step
//   4. Creation
//   5. Drawing
#include "placement/mvnull.h"

#include <array>
#include <iterator>
#include <string>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvdrawkit.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

// ===== 0. The settings row ==================================================

namespace {

using namespace settingsrows;

/// The CommonDefaultsGroup of a tool whose angle step has another factory
/// value (same keys, same order, same rules).
constexpr std::array<DefaultsKey, std::size(CommonDefaultsGroup)> CommonGroupWithAngleStep(double angleStep) {
  std::array<DefaultsKey, std::size(CommonDefaultsGroup)> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = CommonDefaultsGroup[i];
    if (out[i].key == ToolAngleStep) out[i].factory = angleStep;
  }
  return out;
}

/// The null tool stores an angle step it never reads; its factory value is
/// 10 (the other tools: 10 degrees in radians).
constexpr auto kNullCommonKeys = CommonGroupWithAngleStep(10.0);
constexpr DefaultsKey kNullOwnKeys[] = {
    IntKey(NullDisplay, NullDisplayCircle, NullDisplayFirst, NullDisplayLast),
    RealKey(NullRadius, 10.0, Rule::NonNegativeFinite),
    IntKey(NullAspectRatio, 1, 0),
    IntKey(NullOrientation, NullOrientationFirst, NullOrientationFirst, NullOrientationLast),
};
constexpr DefaultsKey kNullTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kNullEnabling[] = {
    // The point display has no size, ratio or orientation.
    {NullRadius, When::IntNot, NullDisplay, NullDisplayPoint},
    {NullAspectRatio, When::IntNot, NullDisplay, NullDisplayPoint},
    {NullOrientation, When::IntNot, NullDisplay, NullDisplayPoint},
};
constexpr int32_t kNullHidden[] = {ToolClickMode,      ToolAutoWeld,       ToolLiveSizeGroup,
                                   ToolShapeGroupB,    ToolShapeGroupA,    ToolCombineMode};

constexpr ToolSettingsTraits kNull = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = kNullEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "null.dat",
                 .ownKeys = kNullOwnKeys,
                 .tailKeys = kNullTailKeys,
                 .commonKeys = kNullCommonKeys},
    .setDefaultButton = NullSetAsDefaultButton,
    .hasModeButtons = false,
    .hiddenIds = kNullHidden,
    .planeCommandsIgnoreStage = true,
    // One click places a null: the drag mode, preset size, click mode and
    // angle step are kept in "null.dat" and read by nothing.
    .dragSettingsOnlyStored = true,
    .angleStepAlwaysEnabled = true,
};

}  // namespace

const ToolSettingsTraits& NullSettingsRow() { return kNull; }

// ===== 1. Traits and banner =================================================

namespace {

// The null tool has no click sequence: its reset only puts ClickState back
// to 0, and a running plane pick goes on. It keeps the plane mode when it is
// deactivated.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Null, StrNameNull, "MVnull.tif", {}}, "MVobjects"},
    .resetNotifiesHost = false,
    .keepsPlaneModeOnDeactivate = true,
};

constexpr size_t kBannerRuleLength = 56;
constexpr int32_t kLeftButton = 1;

void PrintBanner() {
  const hostapi::Text rule(std::string(kBannerRuleLength, '-').c_str());
  hostapi::Text title;
  Res_Text(StrProductTitle, title.get());
  hostapi::Text version;
  Res_Text(StrVersion, version.get());
  Txt_Insert(title.get(), title.length(), version.get());
  Sys_PrintLine(rule.get());
  Sys_PrintLine(title.get());
  Sys_PrintLine(rule.get());
}

/// A panel value of a value set first..last as the host parameter's
/// 0-based index; anything outside the set gives 0.
int32_t IndexInSet(int32_t value, int32_t first, int32_t last) {
  return value >= first && value <= last ? value - first : 0;
}

}  // namespace

MVnull::MVnull() : DragToolBase(kTraits) { PrintBanner(); }

bool MVnull::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVnull(); });
}

// ===== 2. Hover =============================================================

bool MVnull::HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) {
  drawkit::HoverStatus(info);
  // Without an engine the snapped point keeps its last value; the next
  // hover tries again.
  if (!EnsureSnapEngine(doc, view)) return false;
  SnapPointer(doc, settings, view, x, y);
  return true;
}

void MVnull::SnapPointer(HDoc* doc, const HSettings* settings, HView* view, double x, double y) {
  // The hover does not move the tool plane: message 19 does.
  state_.SnappedPoint = MVTOOL().SnapCursorPoint(
      doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane, state_.LastSnapMode, state_.ClickState,
      state_.SnappedPoint, Vector3{}, Vector3{}, state_.PlanePick.PlanePickActive, state_.SnapPlane,
      state_.SnappedMouseX, state_.SnappedMouseY);
}

// ===== 3. Press =============================================================

MVnull::PressAdmission MVnull::AdmitPress(HDoc* doc, HSettings*, HView*, const PressInput& press) {
  if (doc == nullptr || press.button != kLeftButton) return PressAdmission::Answer(false);
  return PressAdmission::Taken();
}

bool MVnull::PressStep(HDoc* doc, HSettings* settings, HView*, HWindow*, const HSettings*, const PressInput&, bool) {
  // The press's pixel is snapped (as a hover there would) where no hover
  // took it since the tool's last event, or the document changed since:
  // never the point of an earlier place of the pointer.
  PlanePickFields& pick = state_.PlanePick;
  if (pick.PlanePickActive == 0) {
    // A failed creation still answers the press.
    CreateResultObject(doc, settings);
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }
  // Nothing snapped: the pick click takes nothing.
  if (state_.LastSnapMode == 0) {
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }
  const bool polygonAtStart =
      pick.PlanePickState == 0 && state_.LastSnapMode == hostapi::SnapMode_Polygon;
  if (!MVTOOL().StepPlaneByClicks(doc, settings, state_.ToolPlane, state_.SnappedPoint, pick, state_.SnapPlane,
                                  state_.LastSnapMode)) {
    return ResetWorkPlaneToWorld(doc, settings);
  }
  if (polygonAtStart) {
    // The face under the cursor is the work plane at once, through the
    // clicked point; the tool plane follows at the next refresh.
    if (HNode* workPlane = Snap_WorkPlaneObject(doc)) {
      Matrix4x3 plane = state_.SnapPlane;
      plane.off = state_.SnappedPoint;
      const HMat global = ToHost(plane);
      Obj_SetGlobalMatrix(workPlane, &global);
    }
  }
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

// ===== 4. Creation ==========================================================

bool MVnull::CreateResultObject(HDoc* doc, const HSettings* settings) {
  // A plane or point that is not finite places nothing: a failed click.
  if (!mvgeo::Finite(state_.ToolPlane) || !mvgeo::Finite(state_.SnappedPoint)) {
    state_.ClickState = ClickIdle;
    return false;
  }
  HNode* null = Obj_New(hostapi::HostObj_Null);
  if (null == nullptr) {
    state_.ClickState = ClickIdle;
    return false;
  }
  const InsertedObject inserted(doc, settings, null);

  HSettings* params = Node_GetSettings(null);
  Cfg_SetInt(params, Null_Display,
             IndexInSet(Cfg_GetInt(settings, NullDisplay, 0), NullDisplayFirst, NullDisplayLast));
  Cfg_SetFloat(params, Null_Radius, Cfg_GetFloat(settings, NullRadius, 0.0));
  Cfg_SetInt(params, Null_AspectRatio, Cfg_GetInt(settings, NullAspectRatio, 0));
  Cfg_SetInt(params, Null_Orientation,
             IndexInSet(Cfg_GetInt(settings, NullOrientation, 0), NullOrientationFirst, NullOrientationLast));

  // The null takes the work plane's axes at the snapped point.
  Matrix4x3 global = state_.ToolPlane;
  global.off = state_.SnappedPoint;
  inserted.Place(global);
  AppendNameText(null, "#");
  Node_Message(null, NodeMsg_Update, nullptr);
  AssignToolLayer(doc, settings, null);
  return true;
}

// ===== 5. Drawing ===========================================================

int32_t MVnull::DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void*, int32_t flags) {
  using namespace drawkit;
  if ((flags & DrawFlagsNeedTool) == 0 || view == nullptr) return 0;
  const ToolInteractionState& s = state_;
  if (doc != nullptr) {
    MVTOOL().DrawSnapFeedback(doc, view, ctx, settings, s.ToolPlane, s.SnappedPoint, s.PlanePick.PlanePicked,
                              s.LastSnapMode, s.PlanePick.PlanePickActive, s.SnapPlane, s.SnappedMouseX,
                              s.SnappedMouseY);
  }
  // The rubber bands of the three-point plane pick.
  PlanePickBands(view, s.PlanePick, s.SnappedPoint);
  return DrawAnswerDone;
}
