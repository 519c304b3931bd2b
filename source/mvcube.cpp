// The cube tool: drags out a host cube (the reference of the drag tools).
#include "mvcube.h"

#include "mvids.h"

namespace {

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Cube, StrNameCube, "MVcube.tif", ModeIcons}, "MVcube"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVcube::MVcube() : DragToolBase(kTraits) {}

bool MVcube::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcube(); });
}
