// The drag tools' messages and command buttons.
//
//   message                     effect
//   17 settings changed         in this order: plane mode 2005 back to 2002
//                               when a plane is picked or linked; in 2005
//                               snapping and polygon snapping forced on; one
//                               anchor toggle on; the view grid and host snap
//                               settings pushed; the snap flags pushed (no
//                               update event); centre drag forces the short
//                               click mode
//   18 command (button ID)      2018 plane pick, 2019 world plane, 2094 save
//                               the defaults, 2108 name a construction plane
//   19 refresh                  size rule, the work plane (idle only), update
//                               event and redraw
//   1001090 host snap changed   the host snap settings pulled (false without
//                               a document)
//   any other                   true, nothing else
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvdragtool.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

bool DragToolBase::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  if (settings_ == nullptr) return ToolContractBase::MessageStep(doc, settings, type, data);
  switch (type) {
    case hostapi::MsgValidateSettings:
      ValidateSettings(doc, settings);
      return true;
    case hostapi::MsgCommand:
      if (data != nullptr) RunCommand(doc, settings, Desc_FirstLevelId(static_cast<const HDescId*>(data)));
      return true;
    case hostapi::MsgRefresh:
      ApplySizeRule(settings);
      if (state_.ClickState == ClickIdle) RefreshWorkPlane(doc, settings);
      Sys_PostUpdate(UpdateEventFlags);
      Sys_RedrawViews(ToolRedrawFlags, 0);
      return true;
    case hostapi::MsgSnapSettingsChanged:
      if (doc == nullptr) return false;
      return MVTOOL().PullSnapSettings(doc, settings);
    default:
      return true;
  }
}

void ValidatePlaneMode(HDoc* doc, HSettings* settings, bool planePicked) {
  if (settings == nullptr) return;
  const bool linked = doc != nullptr && Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr;
  // A picked or linked plane has its own orientation: surface alignment
  // would fight it.
  if ((planePicked || linked) && Cfg_GetInt(settings, ToolPlaneMode, 0) == PlaneModeSurface)
    Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
  // Surface alignment needs polygon hits.
  if (Cfg_GetInt(settings, ToolPlaneMode, 0) == PlaneModeSurface) {
    if (!Cfg_GetBool(settings, ToolSnapEnable, false)) Cfg_SetBool(settings, ToolSnapEnable, true);
    if (!Cfg_GetBool(settings, ToolSnapPolygon, false)) Cfg_SetBool(settings, ToolSnapPolygon, true);
  }
}

void PushValidatedSnapSettings(HDoc* doc, HSettings* settings) {
  if (settings == nullptr || doc == nullptr) return;
  const MVTOOL core;
  core.PushSnapSettings(doc, settings);
  core.CopySnapFlagsToHost(doc, settings);
  if (Cfg_GetInt(settings, ToolPlaneMode, 0) == PlaneModeSurface) {
    Snap_SwitchMode(true, doc, hostapi::SnapMode_Polygon);
    Cfg_SetBool(settings, ToolSnapPolygon, true);
  }
}

void ValidatePlaneAndSnapSettings(HDoc* doc, HSettings* settings, bool planePicked) {
  ValidatePlaneMode(doc, settings, planePicked);
  PushValidatedSnapSettings(doc, settings);
}

void SwitchOnPlanePickSnapping(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    // The pick clicks need vertex and polygon hits.
    Snap_SwitchMode(true, doc, hostapi::SnapMode_Master);
    Snap_SwitchMode(true, doc, hostapi::SnapMode_Polygon);
    Snap_SwitchMode(true, doc, hostapi::SnapMode_Vertex);
  }
  if (settings != nullptr) {
    Cfg_SetBool(settings, ToolSnapEnable, true);
    Cfg_SetBool(settings, ToolSnapPolygon, true);
    Cfg_SetBool(settings, ToolSnapVertex, true);
  }
}

void BeginWorkPlanePick(HDoc* doc, HSettings* settings, PlanePickFields& pick) {
  SwitchOnPlanePickSnapping(doc, settings);
  // The pick starts with no point taken: points an unfinished pick left
  // would otherwise start the new plane and draw its band.
  pick.PlanePickState = 0;
  for (Vector3& p : pick.PlanePoints) p = {};
  pick.PlanePickActive = 1;
  Sys_PostUpdate(UpdateEventFlags);
}

void DragToolBase::ValidateSettings(HDoc* doc, HSettings* settings) {
  if (settings == nullptr) return;
  ValidatePlaneMode(doc, settings, state_.PlanePick.PlanePicked != 0);
  // The toggle the user has just switched on becomes the only one on; the
  // current toggle switched off leaves none on.
  const int32_t extra = settings_->extraAnchor;
  if (extra != 0 && Cfg_GetBool(settings, extra, false) && extra != state_.CurrentAnchor) SelectAnchor(settings, extra);
  for (int32_t toggle : settings_->anchors)
    if (Cfg_GetBool(settings, toggle, false) && toggle != state_.CurrentAnchor) SelectAnchor(settings, toggle);
  PushValidatedSnapSettings(doc, settings);
  if ((settings_->hasModeButtons || settings_->centreDragForcesShortClicks) &&
      Cfg_GetInt(settings, ToolDragMode, 0) == DragModeCenter)
    Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
}

void DragToolBase::RunCommand(HDoc* doc, HSettings* settings, int32_t buttonId) {
  switch (buttonId) {
    case ToolPickPlaneButton:
      StartWorkPlanePick(doc, settings);
      break;
    case ToolResetPlaneButton:
      ResetWorkPlaneToWorld(doc, settings);
      break;
    case ToolSetAsDefaultButton:
      SaveDefaultsOnce(settings, true);
      break;
    case ToolNamePlaneButton:
      // The pick ends, its points with it (no band is left drawn).
      state_.PlanePick.Clear();
      // The command ends whatever sequence ran: the user's work-plane
      // snapping comes back.
      ResumeWorkPlaneSnapping(doc, settings);
      NameConstructionPlane(doc, settings);
      break;
    default:
      break;
  }
}

void DragToolBase::SaveDefaultsOnce(HSettings* settings, bool fromCommand) {
  if (savePress_.NewPress(fromCommand)) SyncDefaultsFile(settings, DefaultsSync::Save);
}

bool DragToolBase::StartWorkPlanePick(HDoc* doc, HSettings* settings) {
  ResumeWorkPlaneSnapping(doc, settings);
  ResetToolState();
  BeginWorkPlanePick(doc, settings, state_.PlanePick);
  return true;
}

bool DragToolBase::ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings) {
  SetWorkPlaneObjectToWorld(doc);
  state_.ToolPlane = Matrix4x3::Identity();
  if (settings != nullptr) Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
  for (Vector3& p : state_.PlanePick.PlanePoints) p = {};
  state_.PlanePick.PlanePickState = 0;
  ResumeWorkPlaneSnapping(doc, settings);
  ResetToolState();
  state_.PlanePick.PlanePickActive = 0;
  state_.PlanePick.PlanePicked = 0;
  Sys_RedrawViews(ToolRedrawFlags, 0);
  if (traits_.worldPlanePostsUpdate) Sys_PostUpdate(UpdateEventFlags);
  return true;
}

void DragToolBase::ApplySizeRule(HSettings*) {}

// --- construction planes ---
void DragToolBase::NameConstructionPlane(HDoc* doc, HSettings* settings) {
  state_.PlanePick.PlanePickActive = 0;
  hostapi::Text name;
  planeNameDialog_.SetOwnerPluginId(traits_.identity.registration.pluginId);
  // Cancel, or closing the dialog otherwise, makes nothing.
  if (!planeNameDialog_.AskForName(name)) return;
  MVTOOL().CreateConstructionPlane(doc, settings, name);
}
// --- end construction planes ---

void DragToolBase::RefreshWorkPlane(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return;
  // 1 stands for the snap mode of the last hit: no polygon hit.
  constexpr int32_t kNoPolygonHit = 1;
  state_.ToolPlane = MVTOOL().ApplyWorkPlane(doc, Doc_CurrentView(doc), settings, state_.PlanePick.PlanePicked,
                                             state_.SnapPlane, kNoPolygonHit);
}
