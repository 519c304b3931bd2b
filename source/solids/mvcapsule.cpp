// The capsule tool: drags out a host capsule (size: x the radius, y the
// height). Its row, SolidCapsuleTraits (below), says how it differs
// from the cube: a free drag stretches a capsule of radius 50 and height 200
// over the box (divisors 100, 200, 100); the centre drag gives the radius
// and the height; the picked height starts, and never ends, below the
// capsule's diameter. Its own: the diameter rule of message 19.
#include "solids/mvcapsule.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

// The capsule's picked height starts as tall as it is wide and never ends
// lower.
PresetShape CapsulePreset(const HSettings* s) { return RadiusHeightPreset(s, 3111, 3112, 2.0); }

constexpr PrimitiveParam CapsuleParams[] = {
    {Capsule_Radius, ParamSource::SizeX},
    {Capsule_Height, ParamSource::SizeY},
    {Capsule_Segments2, ParamSource::SettingInt, 3125},
    {Capsule_Segments1, ParamSource::SettingInt, 3124},
    {Capsule_Segments3, ParamSource::SettingInt, 3126},
};

}  // namespace

constinit const SolidTraits SolidCapsuleTraits = {
    .drag = SolidDragTraits(PluginId_Capsule, StrNameCapsule, "MVcapsule.tif", {}, "MVcapsule"),
    .primitiveType = hostapi::HostObj_Capsule,
    .family = SolidCycleFamily::ModeFirst,
    .params = CapsuleParams,
    .anchorIds = {3119, 3116, 3117, 3114, 3121, 3113, 3120, 3115, 3118},
    .presetAngleId = 3129,
    .mirrorId = 3123,
    .pickHeightId = 3130,
    .presetShape = CapsulePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({100.0, 200.0, 100.0}, {50.0, 200.0, 0.0}),
    .pickHeightDrawsBaseBand = true,
    .firstPressMeasuresBox = true,
    .otherClickModeClicksLong = true,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr DefaultsKey kCapsuleOwnKeys[] = {
    RealKey(3111, 50.0, Rule::PositiveFinite),   // preset radius
    RealKey(3112, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(CapsuleAnchorCentre),
    IntKey(3124, 8, kMinSegments),     // segments 1
    IntKey(3125, 8, kMinSegments),     // segments 2
    IntKey(3126, 24, kMinSegments),    // segments 3
    RealKey(3129, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kCapsuleEnabling[] = {
    {3112, When::FlagOff, 3130},  // preset height: not with the picked height
    {3123, When::FlagOff, 3130},  // mirror
};

constexpr ToolSettingsTraits kCapsule = {
    .presetGroup = 3127,
    .anchors = {3119, 3116, 3117, 3114, CapsuleAnchorCentre, 3113, 3120, 3115, 3118},
    .extraEnabling = kCapsuleEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "capsule.dat", .ownKeys = kCapsuleOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& CapsuleSettingsRow() { return kCapsule; }

namespace {

constexpr int32_t kPresetRadius = 3111;
constexpr int32_t kPresetHeight = 3112;
constexpr int32_t kPickHeightFlag = 3130;

}  // namespace

MVcapsule::MVcapsule() : DragSolidBase(SolidCapsuleTraits) {}

bool MVcapsule::RegisterTool() {
  return RegisterToolPlugin(SolidCapsuleTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcapsule(); });
}

void MVcapsule::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double r = Cfg_GetFloat(settings, kPresetRadius, 0.0);
  const double h = Cfg_GetFloat(settings, kPresetHeight, 0.0);
  if (2 * r <= h) return;
  // With the picked height the typed height is not used for the shape:
  // the radius wins and the height follows. Otherwise the height wins.
  const bool pickedHeight = solidgeo::DragMode(settings) == DragModeCenter && solidgeo::PresetOn(settings) &&
                            Cfg_GetBool(settings, kPickHeightFlag, false);
  if (pickedHeight) {
    Cfg_SetFloat(settings, kPresetHeight, 2 * r);
  } else {
    Cfg_SetFloat(settings, kPresetRadius, h / 2);
  }
}
