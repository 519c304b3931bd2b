// The guide tool: places host line and plane guides.
#include "mvguide.h"

#include "mvids.h"

namespace {

// resetNotifiesHost is off, so ResetToolState skips the host reset notice; with no height dialog,
// a reset only clears the click state and points.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Guide, StrNameGuide, "MVguide.tif", {}}, "MVguide"},
    .resetNotifiesHost = false,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVguide::MVguide() : DragToolBase(kTraits) {}

bool MVguide::RegisterTool() {
  // Returns the host's registration result unchanged.
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVguide(); });
}
