// The guide tool: places host line and plane guides.
//
//  GuideKind 6241        | sequence                         | created guide
//  ----------------------+----------------------------------+---------------------------------------
//  6242 line             | position, then direction         | Guide_Kind 0, Guide_LineKind 0/1/2,
//                        | (GuideAngleSnap 6263 snaps the   | Guide_Length = the line's length; frame
//                        | heading to GuideAngle 6252)      | the plane turned to the direction
//  6243 plane            | the flat cycle of mvflatshape.h  | Guide_Kind 1, Guide_Width, Guide_Length,
//                        | (short, long, centre, preset)    | Guide_Centered in centre drag, else the
//                        |                                  | origin at the smallest corner
//
// The guide gets no smoothing tag, no height tag, is never combined, and
// the draw does not write the live size texts. The panel follows the drag:
// the hover writes a line's heading (unless it snaps) and length, the draw
// a plane's width and depth; creation writes the sizes it used.
#include "placement/mvguide.h"

#include <algorithm>
#include <cmath>

#include "hostapi/ids.h"
#include "core/mvdrawkit.h"
#include "flat/mvflatshape.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr DefaultsKey kGuideOwnKeys[] = {
    IntKey(GuideKind, GuideKindLine, GuideKindLine, GuideKindPlane),
    IntKey(GuideLineKind, GuideLineKind0, GuideLineKind0, GuideLineKind2),
    BoolKey(GuideOption, false),
    RealKey(GuideWidth, 200.0, Rule::PositiveFinite),
    RealKey(GuideLength, 200.0, Rule::PositiveFinite),
    BoolKey(GuideSpareFlag, false),
    // Only the centre toggle is kept, as a flag.
    AnchorCentreBoolKey(GuideAnchorCentre),
    RealKey(GuideAngle, 0.0, Rule::Finite),
};
/// The guide neither combines nor stores 2097.
constexpr DefaultsKey kGuideTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kGuideEnabling[] = {
    {GuideLineKind, When::IntNot, GuideKind, GuideKindPlane},  // a line's kind: not for plane guides
    {GuideWidth, When::IntNot, GuideKind, GuideKindLine},      // a width: not for line guides
};
/// The guide's panel has no mode toggles: the shared resource's 2104 and
/// 2105 stay out of sight with the elements the guide never uses.
constexpr int32_t kGuideHidden[] = {ToolHiddenGroup, ToolAutoWeld,   ToolLiveSizeGroup,  ToolAngleStep,
                                    ToolCombineMode, ToolModeButton, ToolClickModeButton};
constexpr HideWhenRule kGuideHiddenWhen[] = {
    {GuidePresetGroup, GuideKind, GuideKindLine},
    {ToolShapeGroupA, GuideKind, GuideKindLine},
    {ToolShapeGroupB, GuideKind, GuideKindLine},
};

constexpr ToolSettingsTraits kGuide = {
    .presetGroup = GuidePresetGroup,
    .anchors = {6254, 6255, 6256, 6257, GuideAnchorCentre, 6258, 6259, 6260, 6261},
    .extraEnabling = kGuideEnabling,
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "guide.dat", .ownKeys = kGuideOwnKeys, .tailKeys = kGuideTailKeys},
    .setDefaultButton = GuideSetAsDefaultButton,
    .hasModeButtons = false,
    .centreDragForcesShortClicks = true,
    .hiddenIds = kGuideHidden,
    .hiddenWhen = kGuideHiddenWhen,
    // 2091 is hidden; it keeps the host's answer.
    .angleStepAlwaysEnabled = true,
};

}  // namespace

const ToolSettingsTraits& GuideSettingsRow() { return kGuide; }

using namespace solidgeo;

namespace {

/// The previews show a host plane of the dragged size, one segment each way.
constexpr PrimitiveParam kGuidePreviewParams[] = {
    {Plane_Width, ParamSource::SizeX},
    {Plane_Depth, ParamSource::SizeZ},
    {Plane_SegmentsX, ParamSource::ConstantInt, 0, 1},
    {Plane_SegmentsZ, ParamSource::ConstantInt, 0, 1},
};

constexpr SolidTraits GuideTraits() {
  SolidTraits row = FlatShapeTraits({
      .identity = {{PluginId_Guide, StrNameGuide, "MVguide.tif", {}}, "MVguide"},
      .primitiveType = hostapi::HostObj_Guide,
      .params = {},
      .anchorIds = {6254, 6255, 6256, 6257, GuideAnchorCentre, 6258, 6259, 6260, 6261},
      .presetAngleId = GuideAngle,
      .mirrorId = GuideMirrorFlag,
      .presetShape = FlatPreset<GuideWidth, GuideLength>,
      .previewSeeThroughFlags = DrawPolygon_SeeThrough,
      .addsSmoothingTag = false,
  });
  row.tagsAndCombines = false;
  row.writesLiveSize = false;
  row.previewType = hostapi::HostObj_Plane;
  row.previewParams = kGuidePreviewParams;
  row.angleSnapSettingId = GuideAngleSnap;
  row.angleStepId = GuideAngle;
  row.lineKindSettingId = GuideKind;
  row.lineKindValue = GuideKindLine;
  return row;
}

constinit const SolidTraits kGuideTraits = GuideTraits();

int32_t HostLineKind(int32_t lineKind) {
  if (lineKind == GuideLineKind0) return 0;
  if (lineKind == GuideLineKind1) return 1;
  return 2;
}

}  // namespace

MVguide::MVguide() : DragSolidBase(kGuideTraits) {}

bool MVguide::RegisterTool() {
  return RegisterToolPlugin(kGuideTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVguide(); });
}

void MVguide::InitToolDefaults(HDoc* doc, HSettings* settings) {
  // The shared sequence makes the centre anchor current; this tool leaves
  // that to the first anchor selection.
  const int32_t anchor = state_.CurrentAnchor;
  DragSolidBase::InitToolDefaults(doc, settings);
  state_.CurrentAnchor = anchor;
}

void MVguide::FollowHoveredLine(HSettings* settings) {
  if (settings == nullptr) return;
  // The panel shows only numbers: a heading or length that is not finite
  // (points or a plane past the range of doubles) leaves the fields alone.
  if (!Cfg_GetBool(settings, GuideAngleSnap, false)) {
    const double heading = MVTOOL().PlaneHeading(state_.BasePoint, state_.ExtentPoint, Carrier());
    if (std::isfinite(heading)) Cfg_SetFloat(settings, GuideAngle, heading);
  }
  const double length = LineLength();
  if (std::isfinite(length)) Cfg_SetFloat(settings, GuideLength, length);
}

double MVguide::LineLength() const {
  // In the plane's units, as the plane guide's sizes are: the guide's frame
  // carries the plane's scale along its z axis, so a world length there
  // would overshoot the second point on a plane scaled along the line.
  return PlanarDistance(state_.ToolPlane, state_.BasePoint, state_.ExtentPoint);
}

int32_t MVguide::DrawTool(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                          int32_t flags) {
  // The panel shows the plane being dragged (a sequence the settings have
  // dropped was restarted before this body runs).
  if (settings != nullptr && (flags & drawkit::DrawFlagsNeedTool) != 0 && ChooseSequence(settings) != ClickSequence::Line &&
      state_.ClickState != ClickIdle && StageShapeBuilt() && std::isfinite(state_.ShapeSize.x) &&
      std::isfinite(state_.ShapeSize.z)) {
    Cfg_SetFloat(settings, GuideWidth, state_.ShapeSize.x);
    Cfg_SetFloat(settings, GuideLength, state_.ShapeSize.z);
  }
  return DragSolidBase::DrawTool(doc, settings, view, ctx, thread, flags);
}

Vector3 MVguide::WriteResultParams(HSettings* target, HSettings* settings, const Matrix4x3& frame,
                                   const Vector3& size, const Vector3& position) {
  // The sizes come from the shape that was built (a dragged plane, the
  // preset's panel sizes, the line's two points), so the guide matches its
  // preview whether or not a draw ran since the last hover; the panel then
  // shows them.
  Vector3 origin = position;
  Vector3 sizes = size;
  if (ChooseSequence(settings) == ClickSequence::Line) {
    sizes.z = LineLength();
    Cfg_SetInt(target, Guide_Kind, 0);
    Cfg_SetInt(target, Guide_LineKind, HostLineKind(Cfg_GetInt(settings, GuideLineKind, GuideLineKind0)));
  } else {
    Cfg_SetFloat(target, Guide_Width, size.x);
    Cfg_SetInt(target, Guide_Kind, 1);
    const bool centred = DragMode(settings) == DragModeCenter;
    Cfg_SetBool(target, Guide_Centered, centred);
    if (!centred) {
      // The guide grows from its origin along the frame's +x and +z: the
      // corner of the two opposite click points with the smallest x and z,
      // whatever the drag direction.
      const Vector3 a = Local(frame, state_.BasePoint);
      const Vector3 b = Local(frame, state_.ExtentPoint);
      origin = ApplyToPoint(frame, {std::min(a.x, b.x), a.y, std::min(a.z, b.z)});
    }
    Cfg_SetFloat(settings, GuideWidth, size.x);
  }
  Cfg_SetBool(target, Guide_Option, Cfg_GetBool(settings, GuideOption, false));
  Cfg_SetFloat(target, Guide_Length, sizes.z);
  Cfg_SetFloat(settings, GuideLength, sizes.z);
  return origin;
}
