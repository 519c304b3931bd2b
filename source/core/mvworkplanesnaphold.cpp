/*
 * Keeps the host's work-plane snapping off for a stage and then restores it: Suspend turns off the
 * document's mode and the tool's setting and sets held_, and each Resume restores only what a
 * Suspend turned off.
 */
#include "core/mvworkplanesnaphold.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"

void WorkPlaneSnapHold::Suspend(HDoc* doc, HSettings* settings) {
  // When the mode is already off, nothing is held, so Resume never turns on snapping the user had
  // off.
  if (held_ || doc == nullptr || !Snap_ModeIsOn(doc, hostapi::SnapMode_Workplane)) return;
  held_ = true;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, false);
  Snap_SwitchMode(false, doc, hostapi::SnapMode_Workplane);
}

void WorkPlaneSnapHold::Resume(HDoc* doc, HSettings* settings) {
  if (!held_) return;
  held_ = false;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, true);
  if (doc != nullptr) Snap_SwitchMode(true, doc, hostapi::SnapMode_Workplane);
}

void WorkPlaneSnapHold::Resume(int32_t pluginId) {
  if (!held_) return;
  HDoc* doc = Sys_GetCurrentDocument();
  Resume(doc, doc != nullptr ? Doc_GetToolSettings(doc, pluginId) : nullptr);
}

bool WorkPlaneSnapHold::UserHasItOn(const HSettings* settings) const {
  // While held, the setting reads false, so held_ stands in for the user's choice.
  return held_ || (settings != nullptr && Cfg_GetBool(settings, ToolSnapWorkplane, false));
}
