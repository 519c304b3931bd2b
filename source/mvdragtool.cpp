// The contract operations that every drag tool shares.
#include "mvdragtool.h"

#include "hostapi/calls.h"
#include "mvids.h"

DragToolBase::DragToolBase(const DragToolTraits& traits)
    : ToolContractBase(traits.identity),
      traits_(traits),
      heightDialog_(traits),
      planeNameDialog_(traits.identity.registration.pluginId) {}

DragToolBase::~DragToolBase() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
  // The dialogs go with the members: the plane-name dialog first, then the
  // height dialog.
}

bool DragToolBase::OnToolActivate(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

void DragToolBase::OnToolDeactivate(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    if (settings != nullptr) {
      for (int32_t link : traits_.linksClearedOnDeactivate) Cfg_SetLink(settings, link, nullptr);
      if (!traits_.keepsPlaneModeOnDeactivate) Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
    }
    state_.PlanePick.Clear();
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

bool DragToolBase::OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) ResetToolState();
  // The host handles every key as well.
  return false;
}

void DragToolBase::ResetToolState() {
  if (traits_.resetNotifiesHost) Sys_Call88(ResetNoticeCode);
  // The height stage switches the host's work-plane snapping off
  // (WorkPlaneSnapSuspended). Switching it back on belongs here, before the
  // flag is cleared, so that every path that ends a sequence restores it;
  // it comes with the height stage.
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
