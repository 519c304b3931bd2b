// The single polygon tool: drags out a host single polygon flat on the work plane
// (no height stage).
#include "mvsinglepoly.h"

#include "mvids.h"

namespace {

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_SinglePolygon, StrNameSinglePoly, "MVsinglepoly.tif", {}}, "MVsinglepoly"},
    .resetNotifiesHost = false,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVsinglepoly::MVsinglepoly() : DragToolBase(kTraits) {}

bool MVsinglepoly::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVsinglepoly(); });
}
