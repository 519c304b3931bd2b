// The cone tool: drags out a host cone. Its row, SolidConeTraits
// (below), says how it differs from the cube: a free drag stretches a
// cone of bottom radius 50 and height 200 over the box (divisors 100, 200,
// 100); the centre drag gives the bottom radius and the height; the height
// dialog scales by 200 and fixes a cone of radius 100, or in the centre drag
// keeps the radius within half the height; the registration repeats the
// five mode icons; the "Set As Default" label is a blank.
#include "solids/mvcone.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape ConePreset(const HSettings* s) { return RadiusHeightPreset(s, 3121, 3122, 0.0); }

constexpr PrimitiveParam ConeParams[] = {
    {Cone_BottomRadius, ParamSource::SizeX},
    {Cone_Height, ParamSource::SizeY},
    {Cone_TopRadius, ParamSource::SettingFloat, 3134},
    {Cone_HeightSegments, ParamSource::SettingInt, 3135},
    {Cone_RotationSegments, ParamSource::SettingInt, 3136},
    {Cone_Caps, ParamSource::SettingBool, 3137},
};

}  // namespace

constinit const SolidTraits SolidConeTraits = {
    .drag = SolidDragTraits(PluginId_Cone, StrNameCone, "MVcone.tif", ModeIcons, "mvcone"),
    .primitiveType = hostapi::HostObj_Cone,
    .family = SolidCycleFamily::ModeFirst,
    .params = ConeParams,
    .anchorIds = {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
    .presetAngleId = 3140,
    .mirrorId = 3133,
    .pickHeightId = 3141,
    .presetShape = ConePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({200.0, 200.0, 200.0}, {100.0, 200.0, 0.0}),
    .clearsFaceLockX = true,
    .setsHeightPointAtDepth = false,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr int32_t kConeAnchorCentre = 3131;

constexpr DefaultsKey kConeOwnKeys[] = {
    RealKey(3121, 100.0, Rule::PositiveFinite),  // preset radius
    RealKey(3122, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(kConeAnchorCentre),
    IntKey(3135, 8, kMinSegments),   // height segments
    IntKey(3136, 24, kMinSegments),  // rotation segments
    RealKey(3134, 0.0, Rule::NonNegativeFinite),  // top radius
    BoolKey(3137, true),  // caps
};
constexpr ExtraEnableRule kConeEnabling[] = {
    {3122, When::FlagOff, 3141},
    {3133, When::FlagOff, 3141},
};

constexpr ToolSettingsTraits kCone = {
    .presetGroup = 3138,
    .anchors = {3129, 3126, 3127, 3124, kConeAnchorCentre, 3123, 3130, 3125, 3128},
    .extraEnabling = kConeEnabling,
    .angleStepNeedsLongClicks = false,
    // The cone's button carries no text, like the two toggles.
    .setDefaultLabel = " ",
    .defaults = {.fileName = "cone.dat", .ownKeys = kConeOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& ConeSettingsRow() { return kCone; }

MVcone::MVcone() : DragSolidBase(SolidConeTraits) {}

bool MVcone::RegisterTool() {
  return RegisterToolPlugin(SolidConeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcone(); });
}
