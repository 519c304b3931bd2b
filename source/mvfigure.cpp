// The figure tool: drags out a host figure.
#include "mvfigure.h"

#include "mvids.h"

namespace {

// With hasHeightDialog off, a reset never touches the height dialog, which is still built with the
// tool; deactivation clears the plane-object link and sets plane mode XZ.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Figure, StrNameFigure, "MVfigure.tif", {}}, "MVfigure"},
    .resetNotifiesHost = true,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVfigure::MVfigure() : DragToolBase(kTraits) {}

bool MVfigure::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVfigure(); });
}
