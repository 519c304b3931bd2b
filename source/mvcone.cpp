// The cone tool: drags out a host cone.
#include "mvcone.h"

#include "mvids.h"

namespace {

// The cone registers the five mode icons again, from the same files, as the
// cube did before it.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Cone, StrNameCone, "MVcone.tif", ModeIcons}, "mvcone"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVcone::MVcone() : DragToolBase(kTraits) {}

bool MVcone::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcone(); });
}
