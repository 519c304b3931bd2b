// The plane tool: drags out a host plane flat on the work plane (no height
// stage). Everything it does is the flat row of the solid drag engine; the
// row says which plane it makes: the dragged width and depth, the segment
// counts of the panel, a preset of PlaneWidth x PlaneDepth.
#include "flat/mvplane.h"

#include "hostapi/ids.h"
#include "flat/mvflatshape.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr DefaultsKey kPlaneOwnKeys[] = {
    RealKey(PlaneWidth, 400.0, Rule::PositiveFinite),
    RealKey(PlaneDepth, 400.0, Rule::PositiveFinite),
    IntKey(PlaneWidthSegments, 1, kMinSegments),
    IntKey(PlaneDepthSegments, 1, kMinSegments),
    AnchorIndexKey(PlaneAnchorCentre),
    RealKey(PlanePresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kPlane = {
    .presetGroup = PlanePresetGroup,
    .anchors = {3169, 3166, 3167, 3164, PlaneAnchorCentre, 3163, 3170, 3165, 3168},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "plane.dat", .ownKeys = kPlaneOwnKeys, .tailKeys = SolidTailKeys},
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

}  // namespace

const ToolSettingsTraits& PlaneSettingsRow() { return kPlane; }

namespace {

constexpr PrimitiveParam kPlaneParams[] = {
    {Plane_Width, ParamSource::SizeX},
    {Plane_Depth, ParamSource::SizeZ},
    {Plane_SegmentsX, ParamSource::SettingInt, PlaneWidthSegments},
    {Plane_SegmentsZ, ParamSource::SettingInt, PlaneDepthSegments},
};

constinit const SolidTraits kPlaneTraits = FlatShapeTraits({
    .identity = {{PluginId_Plane, StrNamePlane, "MVplane.tif", {}}, "MVplane"},
    .primitiveType = hostapi::HostObj_Plane,
    .params = kPlaneParams,
    .anchorIds = {3169, 3166, 3167, 3164, PlaneAnchorCentre, 3163, 3170, 3165, 3168},
    .presetAngleId = PlanePresetAngle,
    .mirrorId = PlaneMirrorFlag,
    .presetShape = FlatPreset<PlaneWidth, PlaneDepth>,
    .previewSeeThroughFlags = DrawPolygon_SeeThrough,
    .addsSmoothingTag = true,
});

}  // namespace

MVplane::MVplane() : DragSolidBase(kPlaneTraits) {}

bool MVplane::RegisterTool() {
  return RegisterToolPlugin(kPlaneTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVplane(); });
}
