// The relief tool: drags out a host relief and raises it to a height (a height
// stage, but no height dialog).
#include "mvrelief.h"

#include "mvids.h"

namespace {

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Relief, StrNameRelief, "MVrelief.tif", {}}, "MVrelief"},
    .resetNotifiesHost = false,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVrelief::MVrelief() : DragToolBase(kTraits) {}

bool MVrelief::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVrelief(); });
}
