// The instance tool: places instances of a chosen reference object.
#include "mvinstance.h"

#include "mvids.h"

namespace {

/// Deactivation also forgets the reference object.
constexpr int32_t InstanceLinks[] = {ToolPlaneObject, InstanceReferenceObject};

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Instance, StrNameInstance, "MVinstance.tif", {}}, "MVinstance"},
    .resetNotifiesHost = true,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = InstanceLinks,
};

}  // namespace

MVinstance::MVinstance() : DragToolBase(kTraits) {}

bool MVinstance::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVinstance(); });
}
