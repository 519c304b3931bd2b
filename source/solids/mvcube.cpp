// The cube tool: drags out a host cube (the reference of the drag tools).
// Everything it does is the shared solid engine reading its row,
// SolidCubeTraits (below): the dragged box is the cube's size, the
// preset is 3101 x 3102 x 3103, the draw uses the wider line of 1.2.
#include "solids/mvcube.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape CubePreset(const HSettings* s) {
  return BoxPreset(Real(s, CubePresetWidth), Real(s, CubePresetHeight), Real(s, CubePresetDepth));
}

constexpr PrimitiveParam CubeParams[] = {
    {Cube_Size, ParamSource::SizeVector},
    {Cube_SegmentsX, ParamSource::SettingInt, CubeSegmentsX},
    {Cube_SegmentsY, ParamSource::SettingInt, CubeSegmentsY},
    {Cube_SegmentsZ, ParamSource::SettingInt, CubeSegmentsZ},
};

}  // namespace

constinit const SolidTraits SolidCubeTraits = {
    .drag = SolidDragTraits(PluginId_Cube, StrNameCube, "MVcube.tif", ModeIcons, "MVcube"),
    .primitiveType = hostapi::HostObj_Cube,
    .family = SolidCycleFamily::ModeFirst,
    .params = CubeParams,
    .anchorIds = {3111, 3108, 3109, 3106, CubeAnchorCentre, 3105, 3112, 3107, 3110},
    .presetAngleId = CubePresetAngle,
    .mirrorId = CubeMirrorFlag,
    .pickHeightId = CubePickHeightFlag,
    .presetShape = CubePreset,
    .drawLineWidth = 1.2,
    .setsHeightPointAtDepth = false,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr int32_t kCubeAnchorCentre = 3104;

constexpr DefaultsKey kCubeOwnKeys[] = {
    RealKey(3101, 200.0, Rule::PositiveFinite),  // preset width
    RealKey(3102, 200.0, Rule::PositiveFinite),  // preset height
    RealKey(3103, 200.0, Rule::PositiveFinite),  // preset depth
    AnchorIndexKey(kCubeAnchorCentre),
    IntKey(3115, 1, kMinSegments),  // segments x
    IntKey(3116, 1, kMinSegments),  // segments y
    IntKey(3117, 1, kMinSegments),  // segments z
    RealKey(3120, 0.0, Rule::Finite),  // preset angle
};
constexpr DefaultsKey kCubeTailKeys[] = {CombineModeKey, BoolKey(3121, false), VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kCubeEnabling[] = {
    {3102, When::FlagOff, 3121},  // preset height: not with the picked height
    {3114, When::FlagOff, 3121},  // mirror
};

constexpr ToolSettingsTraits kCube = {
    .presetGroup = 3118,
    .anchors = {3111, 3108, 3109, 3106, kCubeAnchorCentre, 3105, 3112, 3107, 3110},
    .extraEnabling = kCubeEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "cube.dat",
                 .loadErrorMode = 2,
                 .saveErrorMode = 0,
                 .ownKeys = kCubeOwnKeys,
                 .tailKeys = kCubeTailKeys},
};

}  // namespace

const ToolSettingsTraits& CubeSettingsRow() { return kCube; }

MVcube::MVcube() : DragSolidBase(SolidCubeTraits) {}

bool MVcube::RegisterTool() {
  return RegisterToolPlugin(SolidCubeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcube(); });
}
