// The cylinder tool: drags out a host cylinder.
#include "mvcylinder.h"

#include "mvids.h"

namespace {

// With hasHeightDialog on, each reset hides a shown height dialog; deactivation clears only the
// plane-object link.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Cylinder, StrNameCylinder, "MVcylinder.tif", {}}, "MVcylinder"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

// The height dialog is bound to kTraits, a static object that outlives every tool instance.
MVcylinder::MVcylinder() : DragToolBase(kTraits) {}

bool MVcylinder::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcylinder(); });
}
