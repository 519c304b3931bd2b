// The platonic tool: drags out a host platonic solid.
#include "mvplatonic.h"

#include "mvids.h"

namespace {

// Platonic behaviour: a reset notifies the host and the height dialog is offered. Deactivation
// drops only the plane object link and gives up the plane mode.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Platonic, StrNamePlatonic, "MVplatonic.tif", {}}, "MVplatonic"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

// The base class carries every operation; this tool differs only through kTraits.
MVplatonic::MVplatonic() : DragToolBase(kTraits) {}

bool MVplatonic::RegisterTool() {
  // Registration reuses the identity's record, and the lambda builds a new MVplatonic each time
  // the host asks.
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVplatonic(); });
}
