// The disc tool: drags out a host disc flat on the work plane.
//
// Its row says how it differs from the cube: the click mode decides the
// sequence first; it is flat (no height stage, like the rows of
// mvflatshape.h), and the press after the footprint creates the disc of the
// last hover; a free drag stretches a disc of radius 100 over the dragged
// rectangle (divisor 200); the centre drag
// takes the centre, the outer radius and, by the creating press, the inner
// radius; the preset shifts the anchors by the full outer radius. What the
// row cannot say: the radii of the centre drag, its inner-radius hover and
// the size rule of message 19.
//
//  sequence  | click 1        | click 2                   | click 3
//  ----------+----------------+---------------------------+-------------------------------
//  ShortFree | first corner   | release creates           | -
//  LongFree  | first corner   | end of the first edge     | press creates (depth)
//  Centre    | centre         | outer radius              | press creates (inner radius)
//  Preset    | creates        | -                         | -
#include "flat/mvdisc.h"

#include <algorithm>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

// Disc: "disk.dat" with the radii, segment counts, anchor and angle; the
// angle step is always enabled; the click-mode toggle shows the flat tools'
// icons.
constexpr DefaultsKey kDiscOwnKeys[] = {
    RealKey(DiscInnerRadius, 0.0, Rule::NonNegativeFinite),
    RealKey(DiscOuterRadius, 200.0, Rule::PositiveFinite),
    IntKey(DiscRotationSegments, 1, kMinSegments),
    IntKey(DiscRadialSegments, 24, kMinSegments),
    AnchorIndexKey(DiscAnchorCentre),
    RealKey(DiscPresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kDisc = {
    .presetGroup = DiscPresetGroup,
    .anchors = {3139, 3136, 3137, 3134, DiscAnchorCentre, 3133, 3140, 3135, 3138},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "disk.dat", .ownKeys = kDiscOwnKeys, .tailKeys = SolidTailKeys},
    .angleStepAlwaysEnabled = true,
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

}  // namespace

const ToolSettingsTraits& DiscSettingsRow() { return kDisc; }

using namespace solidgeo;

namespace {

/// The click-mode icons of the plane, single polygon and disc panels
/// (button 2105); the disc's registration registers them for all three.
constexpr ExtraIcon kFlatClickModeIcons[] = {
    {IconPlaneClickShort, "MV_Plane2Click.tif", IconCellLarge},
    {IconPlaneClickLong, "MV_Plane3Click.tif", IconCellLarge},
};

constexpr PrimitiveParam kDiscParams[] = {
    {Disc_InnerRadius, ParamSource::SizeZ},
    {Disc_OuterRadius, ParamSource::SizeX},
    {Disc_RotationSegments, ParamSource::SettingInt, DiscRotationSegments},
    {Disc_RadialSegments, ParamSource::SettingInt, DiscRadialSegments},
};

/// The preset disc: radii (outer, 0, inner); the anchors shift by the full
/// outer radius (a footprint of twice it); it lies on the plane.
PresetShape DiscPreset(const HSettings* s) {
  const double outer = Cfg_GetFloat(s, DiscOuterRadius, 0.0);
  const double inner = Cfg_GetFloat(s, DiscInnerRadius, 0.0);
  return {{outer, 0.0, inner}, {}, 2 * outer, 2 * outer, 0.0};
}

/// The free drag's disc: radius 100, stretched by the rectangle / 200.
constexpr double kFreeRadius = 100.0;
constexpr double kFreeDivisor = 2 * kFreeRadius;
/// Message 19 keeps the inner radius this far below the outer one.
constexpr double kInnerRadiusMargin = 1.0;

constinit const SolidTraits kDiscTraits = {
    .drag = {.identity = {{PluginId_Disc, StrNameDisc, "MVdisc.tif", kFlatClickModeIcons}, "MVdisc", "mvdisc"}},
    .primitiveType = hostapi::HostObj_Disc,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = kDiscParams,
    .anchorIds = {3139, 3136, 3137, 3134, DiscAnchorCentre, 3133, 3140, 3135, 3138},
    .presetAngleId = DiscPresetAngle,
    .mirrorId = DiscMirrorFlag,
    .presetShape = DiscPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {kFreeRadius, 0.0, 0.0},
    .freeDivisors = {kFreeDivisor, 1.0, kFreeDivisor},
    .centreMapping = CentreMapping::RadiusHeight,
    .endsClickWithSnapCall = false,
    .centreRadiusLocksExtent = false,
    .setsHeightPointAtDepth = false,
    .flatOnPlane = true,
    .previewSolidFlags = DrawPolygon_SolidOutlined,
    .presetPreviewInMadeFrame = true,
    .flatLastStageAtPress = true,
    .dragStepBuildsShape = false,
};

}  // namespace

MVdisc::MVdisc() : DragSolidBase(kDiscTraits) {}

bool MVdisc::RegisterTool() {
  return RegisterToolPlugin(kDiscTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVdisc(); });
}

CentreShape MVdisc::MapCentreShape(const Vector3& s, int32_t stage, const HSettings*) const {
  // The radii as (outer, 0, inner); the live sizes show what was measured.
  if (stage == ClickFirstPointTaken) return {{s.x / 2, 0.0, 0.0}, s, 0.0};
  if (stage == ClickFootprintTaken) return {{s.x, 0.0, s.z > s.x ? 0.0 : s.z}, s, 0.0};
  return {{}, s, 0.0};
}

bool MVdisc::HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                    HSettings* info) {
  if (info != nullptr) Cfg_SetInt(info, hostapi::CursorInfoCursorKey, CursorInfo_RadiusCursor);
  const Vector3 p = HoverSnap(doc, settings, view, x, y, ConstraintThroughPoint, 0);
  // A cursor that did not project leaves the disc as it was.
  if (!Finite(p)) return true;
  state_.HeightPoint = state_.SnappedPoint = p;
  const Matrix4x3 r = Rotation(state_.ToolPlane);
  const Vector3 lp = Local(r, p);
  state_.ExtentPoint = ApplyToPoint(r, {lp.x, Local(r, state_.BasePoint).y, lp.z});
  const double inner = PlanarDistance(state_.ToolPlane, state_.BasePoint, p);
  // ShapeSize holds the radii: x is the outer radius the radius click took.
  BuildShapeFrame({state_.ShapeSize.x, 0.0, inner}, state_.ShapePosition, settings);
  return true;
}

void MVdisc::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double outer = Cfg_GetFloat(settings, DiscOuterRadius, 0.0);
  // Never below 0: an outer radius under the margin would otherwise make
  // the inner radius negative.
  if (Cfg_GetFloat(settings, DiscInnerRadius, 0.0) > outer)
    Cfg_SetFloat(settings, DiscInnerRadius, std::max(0.0, outer - kInnerRadiusMargin));
}
