// The relief tool: drags out the box of a host relief (5173) built from an
// image file, then raises it to a height.
//
// Its row says how it differs from the cube: the click mode decides the
// sequence first; nothing happens without an image file (a click only ends
// the sequence, the preset preview is refused); the preview is a host cube
// of the box; it never combines; a height dragged below the plane builds
// the same box above it; the mirrored preset keeps the frame of negated
// axes; it has no height dialog.
#include "flat/mvrelief.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

// Relief: everything waits for the image file; "relief.dat" is written by
// "Set As Default" and never read (no factory values: the description's
// defaults stand); the combine settings are hidden.
constexpr DefaultsKey kReliefOwnKeys[] = {
    {ReliefPresetSize, DefaultsKeyType::Vector, 0.0, Rule::NonNegativeFinite},
    AnchorIndexKey(ReliefAnchorCentre),
    RealKey(ReliefPresetAngle, 0.0, Rule::Finite),
};
constexpr DefaultsKey kReliefTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr int32_t kReliefHidden[] = {ToolAutoWeld, ToolCombineMode};
constexpr int32_t kReliefTextGated[] = {ToolPlaneObject,      ToolDragMode,        ToolInsertMode,
                                        ToolPresetSize,       ToolPickPlaneButton, ToolResetPlaneButton,
                                        ToolAngleStep,        ReliefMirrorFlag};
constexpr ExtraEnableRule kReliefEnabling[] = {
    {ReliefMirrorFlag, When::PresetShown},
};

constexpr ToolSettingsTraits kRelief = {
    .presetGroup = ReliefPresetGroup,
    .anchors = {3238, 3235, 3236, 3233, ReliefAnchorCentre, 3232, 3239, 3234, 3237},
    .extraEnabling = kReliefEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "relief.dat",
                 .ownKeys = kReliefOwnKeys,
                 .tailKeys = kReliefTailKeys,
                 .loadedAtInit = false},
    .hiddenIds = kReliefHidden,
    .angleStepAlwaysEnabled = true,
    .requiredTextId = ReliefImageFile,
    .textGatedIds = kReliefTextGated,
    .linkGatesSeeThroughAndClickMode = true,
};

}  // namespace

const ToolSettingsTraits& ReliefSettingsRow() { return kRelief; }

namespace {

constexpr PrimitiveParam kReliefParams[] = {
    {Relief_Text1263, ParamSource::SettingText, ReliefImageFile},
    {Relief_Size, ParamSource::SizeVector},
};
/// The box preview.
constexpr PrimitiveParam kReliefPreviewParams[] = {
    {Cube_Size, ParamSource::SizeVector},
};

/// The preset box: ReliefPresetSize.
PresetShape ReliefPreset(const HSettings* s) {
  const HVec3 v = Cfg_GetVector(s, ReliefPresetSize);
  return BoxPreset(v.x, v.y, v.z);
}

constinit const SolidTraits kReliefTraits = {
    .drag = {.identity = {{PluginId_Relief, StrNameRelief, "MVrelief.tif", {}}, "MVrelief"},
             .resetNotifiesHost = false},
    .primitiveType = hostapi::HostObj_Relief,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = kReliefParams,
    .anchorIds = {3238, 3235, 3236, 3233, ReliefAnchorCentre, 3232, 3239, 3234, 3237},
    .presetAngleId = ReliefPresetAngle,
    .mirrorId = ReliefMirrorFlag,
    .presetShape = ReliefPreset,
    .clearsFaceLockX = true,
    .previewType = hostapi::HostObj_Cube,
    .previewParams = kReliefPreviewParams,
    .requiredTextId = ReliefImageFile,
    .combines = false,
    .belowBaseBuildsAbove = true,
    .presetMirrorKeepsNegatedAxes = true,
};

}  // namespace

MVrelief::MVrelief() : DragSolidBase(kReliefTraits) {}

bool MVrelief::RegisterTool() {
  return RegisterToolPlugin(kReliefTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVrelief(); });
}
