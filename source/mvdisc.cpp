// The disc tool: drags out a host disc flat on the work plane (no height stage).
#include "mvdisc.h"

#include "mvids.h"

namespace {

/// The two click-mode icons that the plane, single polygon and disc tools
/// show; the disc registers them for all three.
constexpr ExtraIcon DiscClickModeIcons[] = {
    {IconPlaneClickShort, "MV_Plane2Click.tif", IconCellLarge},
    {IconPlaneClickLong, "MV_Plane3Click.tif", IconCellLarge},
};

constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Disc, StrNameDisc, "MVdisc.tif", DiscClickModeIcons}, "MVdisc"},
    .resetNotifiesHost = true,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = false,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

}  // namespace

MVdisc::MVdisc() : DragToolBase(kTraits) {}

bool MVdisc::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVdisc(); });
}
