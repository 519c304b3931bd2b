// The contract operations that every drag tool shares.
#include "core/mvdragtool.h"

#include "hostapi/calls.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

DragToolBase::DragToolBase(const DragToolTraits& traits)
    : ToolContractBase(traits.identity),
      settings_(SettingsTraitsFor(traits.identity.registration.pluginId)),
      traits_(traits),
      heightDialog_(traits),
      planeNameDialog_(traits.identity.registration.pluginId) {}

DragToolBase::~DragToolBase() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
  // The dialogs go with the members: the plane-name dialog first, then the
  // height dialog.
}

bool DragToolBase::ActivateStep(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

void DragToolBase::DeactivateStep(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    if (settings != nullptr) {
      for (int32_t link : traits_.linksClearedOnDeactivate) Cfg_SetLink(settings, link, nullptr);
      if (!traits_.keepsPlaneModeOnDeactivate) Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
    }
    state_.PlanePick.Clear();
    ResumeWorkPlaneSnapping(doc, settings);
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

bool DragToolBase::KeyStep(HDoc* doc, HSettings* settings, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) {
    ResumeWorkPlaneSnapping(doc, settings);
    ResetToolState();
  }
  // The host handles every key as well.
  return false;
}

void DragToolBase::ResetToolState() {
  if (traits_.resetNotifiesHost) Sys_Call88(ResetNoticeCode);
  // The height stage switches the host's work-plane snapping off
  // (WorkPlaneSnapSuspended); every path that ends a sequence passes here,
  // so it comes back here, before the flag is cleared. Paths that know the
  // document and settings resume it with them first.
  ResumeWorkPlaneSnapping();
  // The stage a hover took is over: a press now takes its own pixel.
  StageOver();
  state_.ClickState = ClickIdle;
  state_.BelowPlaneFlag = 0;
  state_.ShapeValid = 0;
  state_.Dragged = 0;
  state_.WorkPlaneSnapSuspended = 0;
  state_.BasePoint = {};
  state_.ExtentPoint = {};
  state_.HeightPoint = {};
  state_.EdgePoint = {};
  state_.EdgeDirection = {};
  if (traits_.hasHeightDialog && Dlg_IsShown(&heightDialog_)) Dlg_Hide(&heightDialog_);
}

// --- Work-plane snapping and the snap engine ---------------------------------

namespace {
/// Flags of the snap engine's set-up: none.
constexpr int32_t kSnapFlagsNone = 0;
}  // namespace

void DragToolBase::ResumeWorkPlaneSnapping(HDoc* doc, HSettings* settings) {
  if (state_.WorkPlaneSnapSuspended == 0) return;
  state_.WorkPlaneSnapSuspended = 0;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, true);
  if (doc != nullptr) Snap_SwitchMode(true, doc, hostapi::SnapMode_Workplane);
}

void DragToolBase::ResumeWorkPlaneSnapping() {
  if (state_.WorkPlaneSnapSuspended == 0) return;
  // Reached from paths that carry no document (the reset): the snapping
  // belongs to the current document, the flag to this tool's settings there.
  HDoc* doc = Sys_GetCurrentDocument();
  HSettings* settings = doc ? Doc_GetToolSettings(doc, traits_.identity.registration.pluginId) : nullptr;
  ResumeWorkPlaneSnapping(doc, settings);
}

void DragToolBase::SuspendWorkPlaneSnapping(HDoc* doc, HSettings* settings) {
  if (doc == nullptr || !Snap_ModeIsOn(doc, hostapi::SnapMode_Workplane)) return;
  state_.WorkPlaneSnapSuspended = 1;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, false);
  Snap_SwitchMode(false, doc, hostapi::SnapMode_Workplane);
}

bool DragToolBase::GridStepsHeights(const HSettings* settings) const {
  const bool userSnapsToWorkPlane =
      state_.WorkPlaneSnapSuspended != 0 || Cfg_GetBool(settings, ToolSnapWorkplane, false);
  return userSnapsToWorkPlane &&
         (Cfg_GetBool(settings, ToolSnapGridLine, false) || Cfg_GetBool(settings, ToolSnapGridPoint, false));
}

bool DragToolBase::EnsureSnapEngine(HDoc* doc, HView* view) {
  if (state_.SnapEngine == nullptr) state_.SnapEngine = Snap_New();
  if (state_.SnapEngine == nullptr) return false;
  return Snap_Init(state_.SnapEngine, doc, view, kSnapFlagsNone);
}
