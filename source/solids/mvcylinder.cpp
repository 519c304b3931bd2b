// The cylinder tool: drags out a host cylinder. Its row,
// SolidCylinderTraits (below), says how it differs from the cube: a
// free drag stretches a cylinder of radius 50 and height 200 over the box
// (divisors 100, 200, 100), in the height dialog too; the centre drag gives
// the radius and the height; a click ends without the snap engine's
// end-of-click call.
#include "solids/mvcylinder.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape CylinderPreset(const HSettings* s) { return RadiusHeightPreset(s, 3121, 3122, 0.0); }

constexpr PrimitiveParam CylinderParams[] = {
    {Cylinder_Radius, ParamSource::SizeX},
    {Cylinder_Height, ParamSource::SizeY},
    {Cylinder_RotationSegments, ParamSource::SettingInt, 3135},
    {Cylinder_Caps, ParamSource::SettingBool, 3136},
    {Cylinder_HeightSegments, ParamSource::SettingInt, 3134},
};

}  // namespace

constinit const SolidTraits SolidCylinderTraits = {
    .drag = SolidDragTraits(PluginId_Cylinder, StrNameCylinder, "MVcylinder.tif", {}, "MVcylinder"),
    .primitiveType = hostapi::HostObj_Cylinder,
    .family = SolidCycleFamily::ModeFirst,
    .params = CylinderParams,
    .anchorIds = {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
    .presetAngleId = 3139,
    .mirrorId = 3133,
    .pickHeightId = 3140,
    .presetShape = CylinderPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({100.0, 200.0, 100.0}, {50.0, 200.0, 0.0}),
    .clearsFaceLockX = true,
    .endsClickWithSnapCall = false,
    .setsHeightPointAtDepth = false,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

/// The cylinder's anchor toggles are the cone's.
constexpr int32_t kConeAnchorCentre = 3131;

constexpr DefaultsKey kCylinderOwnKeys[] = {
    RealKey(3121, 50.0, Rule::PositiveFinite),   // preset radius
    RealKey(3122, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(kConeAnchorCentre),
    IntKey(3134, 1, kMinSegments),   // height segments
    IntKey(3135, 24, kMinSegments),  // rotation segments
    BoolKey(3136, true),              // caps
    RealKey(3139, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kCylinderEnabling[] = {
    {3122, When::FlagOff, 3140},
    {3133, When::FlagOff, 3140},
};

constexpr ToolSettingsTraits kCylinder = {
    .presetGroup = 3137,
    .anchors = {3129, 3126, 3127, 3124, kConeAnchorCentre, 3123, 3130, 3125, 3128},
    .extraEnabling = kCylinderEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "cylinder.dat", .ownKeys = kCylinderOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& CylinderSettingsRow() { return kCylinder; }

MVcylinder::MVcylinder() : DragSolidBase(SolidCylinderTraits) {}

bool MVcylinder::RegisterTool() {
  return RegisterToolPlugin(SolidCylinderTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcylinder(); });
}
