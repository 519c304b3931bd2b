// The capsule tool: drags out a host capsule.
#include "mvcapsule.h"

#include "mvids.h"

namespace {

// No extra icons; each reset notifies the host and hides a shown height dialog, and deactivation
// returns the plane mode to XZ.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Capsule, StrNameCapsule, "MVcapsule.tif", {}}, "MVcapsule"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVcapsule::MVcapsule() : DragToolBase(kTraits) {}

bool MVcapsule::RegisterTool() {
  // Each host request gets a new tool built from the same kTraits row.
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcapsule(); });
}
