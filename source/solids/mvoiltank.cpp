// The oil tank tool: drags out a host oil tank (size: x the radius, y the
// height, z the cap height). Its row, SolidOilTankTraits (below), says
// how it differs from the cube: a free drag stretches a tank of radius 100,
// height 200 and cap 25 over the box (divisors 200); the picked height keeps
// the preset cap and never ends below the tank's minimum height. Its own:
// the centre drag's height stage and the cap limit of message 19.
#include "solids/mvoiltank.h"

#include <algorithm>

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

// The oil tank's picked height keeps the preset cap and is at least the
// tank's minimum height (which its centre drag uses too).
constexpr double kOilTankMinimumHeight = 50.0;
PresetShape OilTankPreset(const HSettings* s) {
  const double r = Real(s, 3151), h = Real(s, 3152), cap = Real(s, 3164);
  return {{r, h, cap}, {r, 0.0, cap}, 2 * r, 2 * r, h / 2, kOilTankMinimumHeight};
}

constexpr PrimitiveParam OilTankParams[] = {
    {OilTank_Radius, ParamSource::SizeX},
    {OilTank_Height, ParamSource::SizeY},
    {OilTank_CapHeight, ParamSource::SizeZ},
    {OilTank_Segments2, ParamSource::SettingInt, 3166},
    {OilTank_Segments3, ParamSource::SettingInt, 3167},
    {OilTank_Segments1, ParamSource::SettingInt, 3165},
};

}  // namespace

constinit const SolidTraits SolidOilTankTraits = {
    .drag = SolidDragTraits(PluginId_OilTank, StrNameOilTank, "MVoiltank.tif", {}, "MVoiltank"),
    .primitiveType = hostapi::HostObj_OilTank,
    .family = SolidCycleFamily::ModeFirst,
    .params = OilTankParams,
    .anchorIds = {3159, 3156, 3157, 3154, 3161, 3153, 3160, 3155, 3158},
    .presetAngleId = 3170,
    .mirrorId = 3163,
    .pickHeightId = 3171,
    .presetShape = OilTankPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {100.0, 200.0, 25.0},
    .freeDivisors = {200.0, 200.0, 200.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({200.0, 200.0, 200.0}, {100.0, 200.0, 25.0}),
    .clearsFaceLockX = true,
    .pickHeightDrawsBaseBand = true,
    .otherClickModeClicksLong = true,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr DefaultsKey kOilTankOwnKeys[] = {
    RealKey(3151, 100.0, Rule::PositiveFinite),    // preset radius
    RealKey(3152, 200.0, Rule::PositiveFinite),    // preset height
    RealKey(3164, 25.0, Rule::NonNegativeFinite),  // preset cap height
    AnchorIndexKey(OilTankAnchorCentre),
    IntKey(3165, 1, kMinSegments),     // segments 1
    IntKey(3166, 8, kMinSegments),     // segments 2
    IntKey(3167, 24, kMinSegments),    // segments 3
    RealKey(3170, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kOilTankEnabling[] = {
    {3152, When::FlagOff, 3171},
    {3163, When::FlagOff, 3171},
};

constexpr ToolSettingsTraits kOilTank = {
    .presetGroup = 3168,
    .anchors = {3159, 3156, 3157, 3154, OilTankAnchorCentre, 3153, 3160, 3155, 3158},
    .extraEnabling = kOilTankEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "oiltank.dat", .ownKeys = kOilTankOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& OilTankSettingsRow() { return kOilTank; }

namespace {

constexpr int32_t kPresetRadius = 3151;
constexpr int32_t kPresetHeight = 3152;
constexpr int32_t kPresetCap = 3164;
/// The centre drag's cap height.
constexpr double kCentreCap = 25.0;

}  // namespace

MVoiltank::MVoiltank() : DragSolidBase(SolidOilTankTraits) {}

bool MVoiltank::RegisterTool() {
  return RegisterToolPlugin(SolidOilTankTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVoiltank(); });
}

CentreShape MVoiltank::MapCentreShape(const Vector3& s, int32_t stage, const HSettings* settings) const {
  // The radius stage shows a flat disc without cap.
  if (stage == ClickFirstPointTaken) return {{s.x / 2, s.y, 0.0}, {s.x, s.y, s.x}, 0.0};
  if (stage == ClickFootprintTaken) {
    // The radius fixed at the radius stage, whatever the cursor does now:
    // half the footprint measured from the base to the radius click. Not
    // the shape as it stands, which a typed height may have narrowed and a
    // released hover must widen again.
    const double r = s.x / 2;
    // The tank's minimum height, the same as the picked height's; below it
    // the tank still stands on the plane, at half the height used.
    const double height = std::max(s.y, Solid().presetShape(settings).pickMinHeight);
    return {{r, height, kCentreCap}, {2 * r, s.y, 2 * r}, height / 2};
  }
  return {s, s, 0.0};
}

void MVoiltank::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double r = Cfg_GetFloat(settings, kPresetRadius, 0.0);
  const double h = Cfg_GetFloat(settings, kPresetHeight, 0.0);
  double cap = Cfg_GetFloat(settings, kPresetCap, 0.0);
  if (cap > r) {
    cap = r;
    Cfg_SetFloat(settings, kPresetCap, cap);
  }
  if (2 * cap > h) Cfg_SetFloat(settings, kPresetCap, h / 2);
}
