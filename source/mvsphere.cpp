// The sphere tool: drags out a host sphere.
#include "mvsphere.h"

#include "mvids.h"

namespace {

// Unlike the single polygon tool, the sphere has a height dialog and its reset notifies the host;
// deactivating clears only the plane-object link.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Sphere, StrNameSphere, "MVsphere.tif", {}}, "mvsphere"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVsphere::MVsphere() : DragToolBase(kTraits) {}

// The lambda makes a new MVsphere with HOSTAPI_NEW each time it is called.
bool MVsphere::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVsphere(); });
}
