// The tube tool: drags out a host tube.
#include "mvtube.h"

#include "mvids.h"

namespace {

// The tube traits match the sphere's and torus's: a height dialog, a host-notified reset, and the
// plane mode not kept on deactivation.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Tube, StrNameTube, "MVtube.tif", {}}, "MVtube"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVtube::MVtube() : DragToolBase(kTraits) {}

// The lambda makes a new MVtube with HOSTAPI_NEW each time it is called.
bool MVtube::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtube(); });
}
