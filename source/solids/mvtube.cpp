// The tube tool: drags out a host tube (size: x the outer radius, y the
// height, z the inner radius). Its row, SolidTubeTraits (below), says
// how it differs from the cube: a free drag stretches a tube of outer
// radius 200, height 100 and inner radius 50 over the box (divisors 400,
// 100, 400); the height dialog scales the same way, or in the centre drag
// keeps the outer radius within half the height. Its own: the inner radius
// of the centre drag and the rule that the inner radius never exceeds the
// outer one, in the settings (message 19) and after the dialog.
#include "solids/mvtube.h"

#include <algorithm>

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape TubePreset(const HSettings* s) {
  const double outer = Real(s, 3222), h = Real(s, 3223), inner = Real(s, 3221);
  return {{outer, h, inner}, {outer, 0.0, inner}, 2 * outer, 2 * outer, h / 2};
}

constexpr PrimitiveParam TubeParams[] = {
    {Tube_Radius1, ParamSource::SizeX},
    {Tube_Height, ParamSource::SizeY},
    {Tube_Radius2, ParamSource::SizeZ},
    {Tube_Segments3, ParamSource::SettingInt, 3236},
    {Tube_Segments2, ParamSource::SettingInt, 3237},
    {Tube_Segments1, ParamSource::SettingInt, 3238},
};

}  // namespace

constinit const SolidTraits SolidTubeTraits = {
    .drag = SolidDragTraits(PluginId_Tube, StrNameTube, "MVtube.tif", {}, "MVtube"),
    .primitiveType = hostapi::HostObj_Tube,
    .family = SolidCycleFamily::ModeFirst,
    .params = TubeParams,
    .anchorIds = {3230, 3227, 3228, 3225, 3232, 3224, 3231, 3226, 3229},
    .presetAngleId = 3240,
    .mirrorId = 3234,
    .pickHeightId = 3241,
    .presetShape = TubePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 100.0, 50.0},
    .freeDivisors = {400.0, 100.0, 400.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({400.0, 100.0, 400.0}, {200.0, 100.0, 50.0}),
    .clearsFaceLockX = true,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr int32_t kTubeAnchorCentre = 3232;

constexpr DefaultsKey kTubeOwnKeys[] = {
    RealKey(3222, 200.0, Rule::PositiveFinite),     // preset outer radius
    RealKey(3223, 100.0, Rule::PositiveFinite),     // preset height
    RealKey(3221, 50.0, Rule::NonNegativeFinite),   // preset inner radius
    AnchorIndexKey(kTubeAnchorCentre),
    IntKey(3236, 24, kMinSegments),     // rotation segments
    IntKey(3237, 1, kMinSegments),      // cap segments
    IntKey(3238, 1, kMinSegments),      // height segments
    RealKey(3240, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kTubeEnabling[] = {
    {3223, When::FlagOff, 3241},
    {3234, When::FlagOff, 3241},
};

constexpr ToolSettingsTraits kTube = {
    .presetGroup = 3235,
    .anchors = {3230, 3227, 3228, 3225, kTubeAnchorCentre, 3224, 3231, 3226, 3229},
    .extraEnabling = kTubeEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "tube.dat", .ownKeys = kTubeOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& TubeSettingsRow() { return kTube; }

namespace {

constexpr int32_t kPresetInner = 3221;
constexpr int32_t kPresetOuter = 3222;
/// The centre drag's inner radius, as a part of the outer radius.
constexpr double kInnerPart = 0.25;

}  // namespace

MVtube::MVtube() : DragSolidBase(SolidTubeTraits) {}

bool MVtube::RegisterTool() {
  return RegisterToolPlugin(SolidTubeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtube(); });
}

CentreShape MVtube::MapCentreShape(const Vector3& s, int32_t stage, const HSettings* settings) const {
  CentreShape shape = DragSolidBase::MapCentreShape(s, stage, settings);
  if (stage == ClickFirstPointTaken || stage == ClickFootprintTaken) shape.size.z = shape.size.x * kInnerPart;
  return shape;
}

void MVtube::ConstrainTypedSize(Vector3& size) const { size.z = std::min(size.z, size.x); }

void MVtube::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double outer = Cfg_GetFloat(settings, kPresetOuter, 0.0);
  if (Cfg_GetFloat(settings, kPresetInner, 0.0) > outer) Cfg_SetFloat(settings, kPresetInner, outer);
}
