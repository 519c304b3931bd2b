// The plane tool: drags out a host plane flat on the work plane (no height stage).
#include "mvplane.h"

#include "mvids.h"

namespace {

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Plane, StrNamePlane, "MVplane.tif", {}}, "MVplane"},
    .resetNotifiesHost = false,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVplane::MVplane() : DragToolBase(kTraits) {}

bool MVplane::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVplane(); });
}
