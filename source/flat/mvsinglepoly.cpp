// The single polygon tool: drags out a host single polygon flat on the work
// plane (no height stage). It is the plane tool's flat row with the single
// polygon's object and settings; its see-through preview of a dragged shape
// draws with its own flags.
#include "flat/mvsinglepoly.h"

#include "hostapi/ids.h"
#include "flat/mvflatshape.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr DefaultsKey kSinglePolyOwnKeys[] = {
    RealKey(SinglePolyWidth, 100.0, Rule::PositiveFinite),
    RealKey(SinglePolyHeight, 100.0, Rule::PositiveFinite),
    AnchorIndexKey(SinglePolyAnchorCentre),
    // The file keeps 1272, not the segment count 3205 that the polygon gets.
    IntKey(SinglePolyStoredSegments, 1, kMinSegments),
    BoolKey(SinglePolyFlag, false),
    RealKey(SinglePolyPresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kSinglePoly = {
    .presetGroup = SinglePolyPresetGroup,
    .anchors = {3199, 3196, 3197, 3194, SinglePolyAnchorCentre, 3193, 3200, 3195, 3198},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "singlepoly.dat", .ownKeys = kSinglePolyOwnKeys, .tailKeys = SolidTailKeys},
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

}  // namespace

const ToolSettingsTraits& SinglePolySettingsRow() { return kSinglePoly; }

namespace {

constexpr PrimitiveParam kSinglePolyParams[] = {
    {SinglePolygon_Width, ParamSource::SizeX},
    {SinglePolygon_Height, ParamSource::SizeZ},
    // The panel's segment count (3205), not the one the defaults file keeps.
    {SinglePolygon_Segments, ParamSource::SettingInt, SinglePolySegments},
    {SinglePolygon_Flag, ParamSource::SettingBool, SinglePolyFlag},
};

constinit const SolidTraits kSinglePolyTraits = FlatShapeTraits({
    .identity = {{PluginId_SinglePolygon, StrNameSinglePoly, "MVsinglepoly.tif", {}}, "MVsinglepoly"},
    .primitiveType = hostapi::HostObj_SinglePolygon,
    .params = kSinglePolyParams,
    .anchorIds = {3199, 3196, 3197, 3194, SinglePolyAnchorCentre, 3193, 3200, 3195, 3198},
    .presetAngleId = SinglePolyPresetAngle,
    .mirrorId = SinglePolyMirrorFlag,
    .presetShape = FlatPreset<SinglePolyWidth, SinglePolyHeight>,
    .previewSeeThroughFlags = DrawPolygon_SeeThroughOutlined,
    .addsSmoothingTag = true,
});

}  // namespace

MVsinglepoly::MVsinglepoly() : DragSolidBase(kSinglePolyTraits) {}

bool MVsinglepoly::RegisterTool() {
  return RegisterToolPlugin(kSinglePolyTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVsinglepoly(); });
}
