// The oil tank tool: drags out a host oil tank.
#include "mvoiltank.h"

#include "mvids.h"

namespace {

// Oil tank behaviour: a reset notifies the host and the height dialog is offered. Deactivation
// clears only the plane object link and does not keep the plane mode.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_OilTank, StrNameOilTank, "MVoiltank.tif", {}}, "MVoiltank"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

// All of the tool's behaviour comes from DragToolBase, driven by kTraits.
MVoiltank::MVoiltank() : DragToolBase(kTraits) {}

bool MVoiltank::RegisterTool() {
  // The lambda is the host's factory, and each call makes a fresh tool. A false answer stops the
  // plugin start.
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVoiltank(); });
}
