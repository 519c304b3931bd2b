// The camera/light tool: object, registration, activation, deactivation,
// keys and reset.
#include "mvcl.h"

#include "hostapi/calls.h"
#include "mvids.h"
#include "mvregister.h"

namespace {

constexpr ToolIdentity kIdentity = {{PluginId_CameraLight, StrNameCameraLight,
                                            "MVcamlight.tif", {}}, "mvCL"};

}  // namespace

MVcl::MVcl() : ToolContractBase(kIdentity), planeNameDialog_(kIdentity.registration.pluginId) {}

MVcl::~MVcl() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
}

void MVcl::ResetToolState() {
  // Forgetting the placed object (not deleting it) joins this reset with
  // the placement.
  state_.ClickState = 0;
  state_.PlacementFirstPoint = {};
  state_.PlacementAimPoint = {};
  state_.AreaLightReady = 0;
  state_.DragMoved = 0;
  state_.PlacementKind = PlaceNothing;
}

bool MVcl::OnToolActivate(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

void MVcl::OnToolDeactivate(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    if (settings != nullptr) {
      Cfg_SetLink(settings, ToolPlaneObject, nullptr);
      Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
    }
    state_.PlanePick.Clear();
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

bool MVcl::OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) ResetToolState();
  // Every key refreshes the panel, whose buttons follow the placement kind.
  Sys_PostUpdate(UpdateEventFlags);
  return false;
}

bool MVcl::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration, []() -> DescriptionToolData* { return HOSTAPI_NEW MVcl(); });
}
