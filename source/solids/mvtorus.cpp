// The torus tool: drags out a host torus. Its row, SolidTorusTraits
// (below), says how it differs from the cube: the click mode decides
// the sequence first; a free drag stretches a torus of ring 200 and pipe 50
// over the box (divisors 400, 100, 400), in the height dialog too, where
// a centre drag's typed height sizes the pipe as the drag does (half the
// height, the ring kept); the preset rests the torus on the plane by its pipe; the
// file keeps the centre anchor as a bool. Its own: the centre mapping and
// the pipe limit of message 19.
#include "solids/mvtorus.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape TorusPreset(const HSettings* s) {
  const double ring = Real(s, 3211), pipe = Real(s, 3212);
  const double w = 2 * (ring + pipe);
  return {{ring, pipe, 0.0}, {}, w, w, pipe};
}

constexpr PrimitiveParam TorusParams[] = {
    {Torus_RingRadius, ParamSource::SizeX},
    {Torus_PipeRadius, ParamSource::SizeY},
    {Torus_SegmentsA, ParamSource::SettingInt, 3224},
    {Torus_SegmentsB, ParamSource::SettingInt, 3225},
};

}  // namespace

constinit const SolidTraits SolidTorusTraits = {
    .drag = SolidDragTraits(PluginId_Torus, StrNameTorus, "MVtorus.tif", {}, "MVtorus"),
    .primitiveType = hostapi::HostObj_Torus,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = TorusParams,
    .anchorIds = {3219, 3216, 3217, 3214, 3221, 3213, 3220, 3215, 3218},
    .presetAngleId = 3228,
    .mirrorId = 3223,
    .presetShape = TorusPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 50.0, 0.0},
    .freeDivisors = {400.0, 100.0, 400.0},
    .centreMapping = CentreMapping::RadiusHeight,
    // A typed height makes the torus its drag would make: stretched in the
    // free drag, a pipe of half the height around the dragged ring in the
    // centre drag.
    .dialog = {.policy = HeightDialogPolicy::ScaleOrSize,
               .divisors = {400.0, 100.0, 400.0},
               .size = {200.0, 50.0, 0.0},
               .sizedHeightPart = 0.5,
               .radiusAtMostHalfHeight = false},
    .clearsFaceLockX = true,
    .centreRadiusLocksExtent = false,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr int32_t kTorusAnchorCentre = 3221;

constexpr DefaultsKey kTorusOwnKeys[] = {
    RealKey(3211, 200.0, Rule::PositiveFinite),  // preset ring radius
    RealKey(3212, 50.0, Rule::PositiveFinite),   // preset pipe radius
    // The torus file keeps the centre toggle itself, not an anchor index.
    AnchorCentreBoolKey(kTorusAnchorCentre),
    IntKey(3224, 24, kMinSegments),     // ring segments
    IntKey(3225, 18, kMinSegments),     // pipe segments
    RealKey(3228, 0.0, Rule::Finite),  // preset angle
};

constexpr ToolSettingsTraits kTorus = {
    .presetGroup = 3226,
    .anchors = {3219, 3216, 3217, 3214, kTorusAnchorCentre, 3213, 3220, 3215, 3218},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "torus.dat", .ownKeys = kTorusOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& TorusSettingsRow() { return kTorus; }

namespace {

constexpr int32_t kPresetRing = 3211;
constexpr int32_t kPresetPipe = 3212;
/// The pipe of the radius stage's preview: a thin ring of the dragged radius.
constexpr double kRadiusStagePipe = 1.0;

}  // namespace

MVtorus::MVtorus() : DragSolidBase(SolidTorusTraits) {}

bool MVtorus::RegisterTool() {
  return RegisterToolPlugin(SolidTorusTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtorus(); });
}

CentreShape MVtorus::MapCentreShape(const Vector3& s, int32_t stage, const HSettings*) const {
  if (stage == ClickFirstPointTaken) {
    return {{s.x / 2, kRadiusStagePipe, s.x / 2}, {s.x, kRadiusStagePipe, s.x}, 0.0};
  }
  // The torus is twice its pipe high: it rests on the plane at half the height.
  if (stage == ClickFootprintTaken) return {{s.x / 2, s.y / 2, s.x / 2}, s, s.y / 2};
  return {s, s, 0.0};
}

void MVtorus::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double ring = Cfg_GetFloat(settings, kPresetRing, 0.0);
  if (Cfg_GetFloat(settings, kPresetPipe, 0.0) > ring) Cfg_SetFloat(settings, kPresetPipe, ring);
}
