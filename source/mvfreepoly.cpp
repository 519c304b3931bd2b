// The free polygon tool: object, registration, activation, deactivation,
// keys and reset.
#include "mvfreepoly.h"

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "mvids.h"
#include "mvregister.h"

namespace {

/// The arc buttons' icons, registered before the tool itself.
constexpr ExtraIcon kArcIcons[] = {
    {IconArcClockwiseEnd, "ZT_ArcClockwise_EndPoint_last.tif", IconCellLarge},
    {IconArcClockwiseCenter, "ZT_ArcClockwise_CenterPoint_last.tif", IconCellLarge},
    {IconArc3PointEnd, "ZT_Arc3Point_EndPoint_last.tif", IconCellLarge},
    {IconArc3PointMid, "ZT_Arc3Point_MidPoint_last.tif", IconCellLarge},
};

constexpr ToolIdentity kIdentity = {{PluginId_FreePolygon, StrNameFreePolygon, "MVsolid.tif",
                                            kArcIcons}, "mvfreepoly"};

}  // namespace

MVfreeP::MVfreeP() : ToolContractBase(kIdentity), planeNameDialog_(kIdentity.registration.pluginId) {}

MVfreeP::~MVfreeP() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
  // An arc in progress when the host unloads the module still owns its points.
  ReleaseArcPoints();
}

void MVfreeP::ReleaseArcPoints() {
  if (state_.ArcPoints == nullptr) return;
  void* block = state_.ArcPoints;
  Mem_FreeAndClear(&block);
  state_.ArcPoints = nullptr;
}

void MVfreeP::ResetToolState() {
  Sys_Call88(ResetNoticeCode);
  FreePolygonState& s = state_;
  s.DrawStage = DrawIdle;
  s.BelowPlaneFlag = 0;
  s.PointCount = 0;
  s.ArcType = 0;
  s.ArcClickIndex = 0;
  s.LastPlacedPoint = {};
  s.ArcPointCount = 0;
  s.HeightDialogRequested = 0;
  s.PendingPoint = {};
  s.ExtrudeTopPoint = {};
  s.ExtrudeBasePoint = {};
  s.FirstPoint = {};
  s.ArcCenterPoint = {};
  ReleaseArcPoints();
  s.ArcFrameHeading = 0.0;
  s.ArcStartPoint = {};
  s.ArcSecondPoint = {};
  s.SecondPoint = {};
  s.PreviousSegmentStart = {};
  // A typed height or a pressed "Set" belongs to the sequence that ends here.
  s.HeightDialogChanged = 0;
  s.HeightDialogConfirmed = 0;
  if (Dlg_IsShown(&heightDialog_)) Dlg_Hide(&heightDialog_);
}

bool MVfreeP::OnToolActivate(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

void MVfreeP::OnToolDeactivate(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    // Unlike the drag tools, the plane mode stays as the user left it.
    if (settings != nullptr) Cfg_SetLink(settings, ToolPlaneObject, nullptr);
    state_.PlanePick.Clear();
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

bool MVfreeP::OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) {
    // Discarding the shape under construction (drawing or extruding) joins
    // this branch with the click input, which makes that shape.
    if (state_.ArcType != 0) Sys_PrintLine(hostapi::Text("end").get());
    ResetToolState();
  }
  Sys_PostUpdate(UpdateEventFlags);
  return false;
}

bool MVfreeP::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVfreeP(); });
}
