// The torus tool: drags out a host torus.
#include "mvtorus.h"

#include "mvids.h"

namespace {

// The torus traits match the sphere's: a height dialog, a reset that notifies the host, and only
// the plane-object link cleared on deactivation.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Torus, StrNameTorus, "MVtorus.tif", {}}, "MVtorus"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVtorus::MVtorus() : DragToolBase(kTraits) {}

// The lambda makes a new MVtorus with HOSTAPI_NEW each time it is called.
bool MVtorus::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtorus(); });
}
