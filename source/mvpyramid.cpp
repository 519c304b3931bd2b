// The pyramid tool: drags out a host pyramid.
#include "mvpyramid.h"

#include "mvids.h"

namespace {

// Pyramid behaviour: a reset notifies the host and the height dialog is offered. Deactivation
// clears only the plane object link and resets the plane mode.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Pyramid, StrNamePyramid, "MVpyramid.tif", {}}, "MVpyramid"},
    .resetNotifiesHost = true,
    .hasHeightDialog = true,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

// The tool's operations all live in DragToolBase and are configured by kTraits.
MVpyramid::MVpyramid() : DragToolBase(kTraits) {}

bool MVpyramid::RegisterTool() {
  // The factory lambda allocates a new MVpyramid for each host request. A false answer stops the
  // plugin start.
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVpyramid(); });
}
