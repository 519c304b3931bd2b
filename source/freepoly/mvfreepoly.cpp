// The free polygon tool: object, registration, activation, deactivation,
// keys, reset, the work-plane commands, the parameter panel, the messages
// and the defaults file "freepoly.dat".
//
// Index
//   0. The settings row: defaults-file keys, factory values, panel rows
//   1. Object and links
//   2. Lifecycle: reset, activation, deactivation, keys, defaults
//   3. Work-plane commands
//   4. Parameter panel
//   5. Messages
//   6. Defaults file and registration
#include "freepoly/mvfreepoly.h"

#include <limits>
#include <optional>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvdefaults.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvregister.h"
#include "core/mvsettings.h"

// ===== 0. The settings row ==================================================

namespace {

using namespace settingsrows;

// No anchors and no preset group; "freepoly.dat" stores the common group
// without the angle step, and ToolClickMode is written but never read back.

constexpr DefaultsKey kFreePolyOwnKeys[] = {
    IntKey(PolygonMode, PolygonModePlane, PolygonModePlane, PolygonModeOutline),
    IntSetKey(WidthAlign, WidthAlignCenter, WidthAlignValues),
    RealKey(OffsetX, 0.0, Rule::Finite),
    RealKey(OffsetY, 0.0, Rule::Finite),
    RealKey(OffsetZ, 0.0, Rule::Finite),
    BoolKey(OffsetXEnable, true),
    BoolKey(OffsetYEnable, true),
    BoolKey(OffsetZEnable, true),
    IntKey(AngleReference, AngleReferenceGlobal, AngleReferenceGlobal, AngleReferenceLocal),
    RealKey(StripWidth, 100.0, Rule::PositiveFinite),
    IntKey(ShapeType, ShapeTypeSolid, ShapeTypeSolid, ShapeTypePlane),
    // The panel's 2..1000: a file asking for more keeps the factory 12, so no
    // arc preview is asked for billions of points.
    IntKey(ArcSubdivision, 12, 2, 1000),
};
constexpr DefaultsKey kFreePolyCommonKeys[] = {
    IntKey(ToolPlaneMode, PlaneModeXZ, PlaneModeXZ, PlaneModeSurface),
    IntKey(ToolDragMode, DragModeFree, DragModeCenter, DragModeFree),
    IntKey(ToolInsertMode, InsertModeTop, InsertModeTop, InsertModeAsSibling),
    BoolKey(ToolViewGridOverride, false),
    RealKey(ToolGridSpacing, 100.0, Rule::PositiveFinite),
    {ToolViewGridValueA, DefaultsKeyType::Int, 100.0, Rule::Any, 0, std::numeric_limits<int32_t>::max(), false},
    {ToolViewGridValueB, DefaultsKeyType::Int, 10.0},
    IntKey(ToolViewGridMode, ViewGridMode1, ViewGridMode0, ViewGridMode4),
    {ToolClickMode, DefaultsKeyType::Int, 0.0, Rule::Any, 0, std::numeric_limits<int32_t>::max(), true, false},
};
constexpr DefaultsKey kFreePolyTailKeys[] = {CombineModeKey, VisibleOnlyKey, SpareFlagKey,
                                             IntKey(SolidCapMode, SolidCapKeep, SolidCapKeep, SolidCapWithClosingFace)};

constexpr ToolSettingsTraits kFreePoly = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "freepoly.dat",
                 .saveErrorMode = 1,
                 .ownKeys = kFreePolyOwnKeys,
                 .tailKeys = kFreePolyTailKeys,
                 .commonKeys = kFreePolyCommonKeys},
};

}  // namespace

const ToolSettingsTraits& FreePolySettingsRow() { return kFreePoly; }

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

constexpr int32_t kLinkResolveFlags = 0;

/// The arc buttons and the arc kind each one chooses, with its icon.
struct ArcButton {
  int32_t id;
  int32_t arcType;
  int32_t icon;
};
constexpr ArcButton kArcButtons[] = {
    {ArcButtonClockwiseEnd, 1, IconArcClockwiseEnd},
    {ArcButtonClockwiseCenter, 2, IconArcClockwiseCenter},
    {ArcButton3PointEnd, 3, IconArc3PointEnd},
    {ArcButton3PointMid, 4, IconArc3PointMid},
};

bool IsOn(const HSettings* settings, int32_t id) { return Cfg_GetBool(settings, id, false); }

}  // namespace

// ===== 1. Object and links ==================================================

MVfreeP::MVfreeP() : OwnToolBase(kIdentity), planeNameDialog_(kIdentity.registration.pluginId) {
  // The dialogs change what the tool holds through none of its slots: they
  // tell its press witness themselves.
  snapDialog_.Reports = this;
  optionDialog_.Reports = this;
  heightDialog_.Reports = this;
}

MVfreeP::~MVfreeP() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
  // An arc in progress when the host unloads the module still owns its points.
  ReleaseArcPoints();
  if (shapeLink_ != nullptr) Link_Free(&shapeLink_);
  if (startLink_ != nullptr) Link_Free(&startLink_);
}

void MVfreeP::ReleaseArcPoints() {
  if (state_.ArcPoints.points == nullptr) return;
  void* block = state_.ArcPoints.points;
  Mem_FreeAndClear(&block);
  state_.ArcPoints = {};
}

void MVfreeP::SetLink(HLink*& link, HNode* node) {
  if (node == nullptr) {
    if (link != nullptr) Link_Free(&link);
    return;
  }
  if (link == nullptr) link = Link_New();
  if (link != nullptr) Link_Set(link, reinterpret_cast<HElement*>(node));
}

HNode* MVfreeP::Shape(HDoc* doc) const {
  if (doc == nullptr || shapeLink_ == nullptr) return nullptr;
  HNode* node = reinterpret_cast<HNode*>(Link_Resolve(shapeLink_, doc, kLinkResolveFlags));
  if (node == nullptr || Node_GetType(node) != hostapi::HostObj_Polygon) return nullptr;
  return node;
}

HNode* MVfreeP::StartObject(HDoc* doc) const {
  if (doc == nullptr || startLink_ == nullptr) return nullptr;
  return reinterpret_cast<HNode*>(Link_Resolve(startLink_, doc, kLinkResolveFlags));
}

// ===== 2. Lifecycle =========================================================

void MVfreeP::ResetToolState() {
  Sys_Call88(ResetNoticeCode);
  // Every way out of the extrusion passes here: the work-plane snapping
  // the stage held off comes back on.
  capSnapHold_.Resume(PluginId_FreePolygon);
  FreePolygonState& s = state_;
  s.DrawStage = DrawIdle;
  s.BelowPlaneFlag = 0;
  s.PointCount = 0;
  SetLink(startLink_, nullptr);
  SetLink(shapeLink_, nullptr);
  s.ArcType = 0;
  s.ArcClickIndex = 0;
  s.LastPlacedPoint = {};
  s.DrawnPointCount = -1;
  s.HeightDialogRequested = 0;
  s.PendingPoint = {};
  s.ExtrudeTopPoint = {};
  s.FirstPoint = {};
  s.ArcCenterPoint = {};
  ReleaseArcPoints();
  s.ArcFrameHeading = 0.0;
  s.ArcStartPoint = {};
  s.SecondPoint = {};
  s.PreviousSegmentStart = {};
  // The strip's corners and ends belong to the shape that ends here.
  s.StripCorners = {};
  s.StripCornersArePlacedPair = 0;
  s.StripEndLeft = {};
  s.StripEndRight = {};
  s.StripEndFix = {};
  s.StripEndFixCount = -1;
  s.StripEndCount = -1;
  placedPairs_.clear();
  s.ObjectMatrix = Matrix4x3::Identity();
  s.OutlineStart = {};
  s.ArcSecond = {};
  s.ExtrudeBase = {};
  s.ExtrudeFrom = {};
  s.OutlineClosing = 0;
  // A typed height or a pressed "Set" belongs to the sequence that ends here.
  s.HeightDialogChanged = 0;
  s.HeightDialogConfirmed = 0;
  closedCap_.clear();
  undoneExtrusion_ = {};
  if (Dlg_IsShown(&heightDialog_)) Dlg_Hide(&heightDialog_);
  // The stage a hover took is over: a press now takes its own pixel.
  StageOver();
}

bool MVfreeP::ActivateStep(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

void MVfreeP::DeactivateStep(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    // Unlike the drag tools, the plane mode stays as the user left it.
    if (settings != nullptr) Cfg_SetLink(settings, ToolPlaneObject, nullptr);
    state_.PlanePick.Clear();
    capSnapHold_.Resume(doc, settings);
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

void MVfreeP::InitToolDefaults(HDoc* doc, HSettings* settings) {
  EnsureDefaultsFolder(doc, settings, "freepoly.dat");
  SyncDefaultsFile(settings, DefaultsSync::Load);
  const MVTOOL core;
  core.PushSnapSettings(doc, settings);
  if (doc != nullptr && core.PushSnapFlags(doc, settings)) {
    ResetToolState();
    DescriptionToolData::InitToolDefaults(doc, settings);
  }
}

bool MVfreeP::KeyStep(HDoc* doc, HSettings* settings, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) {
    capSnapHold_.Resume(doc, settings);
    // The unfinished shape goes: taken out of the document and freed. Only
    // the object this tool made, never whatever else is active: the objects
    // under it (the one it was inserted as the parent of, or put under it
    // by hand) stay, each where it stands in the world, in the shape's
    // place in the tree. One undo step gives the scene back as it stood.
    if (state_.DrawStage == DrawDrawing || state_.DrawStage == DrawExtruding) {
      if (HNode* shape = Shape(doc)) {
        const UndoStepGroup undoStep(doc);
        while (HNode* child = Node_FirstChild(shape)) {
          Doc_RecordUndo(doc, UndoKind_Change, child);
          const HMat world = Obj_GetGlobalMatrix(child);
          Node_Remove(child);
          Node_InsertBefore(child, shape);
          Obj_SetGlobalMatrix(child, &world);
        }
        Doc_RecordUndo(doc, UndoKind_TakenOut, shape);
        Node_Remove(shape);
        Node_FreeAndClear(&shape);
      }
    }
    if (state_.ArcType != 0) Sys_PrintLine(hostapi::Text("end").get());
    ResetToolState();
  }
  Sys_PostUpdate(UpdateEventFlags);
  return false;
}

// ===== 3. Work-plane commands ===============================================

bool MVfreeP::StartWorkPlanePick(HDoc* doc, HSettings* settings) {
  ResetToolState();
  BeginWorkPlanePick(doc, settings, state_.PlanePick);
  return true;
}

bool MVfreeP::ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings) {
  // The core resets the plane, the mode, the points and both flags and
  // asks for the redraw and the update; the pick state and the tool follow.
  MVTOOL().ResetWorkPlane(doc, settings, state_.ToolPlane, state_.PlanePick);
  state_.PlanePick.PlanePickState = 0;
  ResetToolState();
  return true;
}

// ===== 4. Parameter panel ===================================================

bool MVfreeP::BuildToolDescription(HDoc*, HSettings* settings, HDescription* description, int32_t& flags) {
  if (description == nullptr) return false;
  const hostapi::Text symbol(Identity().resourceSymbol);
  if (!Desc_ReadResourceNamed(description, symbol.get())) return false;
  savePress_.EndPress();
  const auto hide = [&](int32_t id, bool hidden) {
    if (HSettings* param = Desc_GetParamSettings(description, id, 0)) Cfg_SetBool(param, DescHideKey, hidden);
  };
  for (int32_t id : {ToolDragMode, ToolPresetSize, ToolShapeGroupB, ToolLiveSizeGroup}) hide(id, true);
  hide(OutlineGroup, Cfg_GetInt(settings, PolygonMode, PolygonModePlane) != PolygonModeOutline);
  for (int32_t id : {ArcChoice, ToolHiddenGroup, ToolShapeGroupA}) hide(id, true);

  const auto bitmapButton = [&](int32_t id, int32_t icon) {
    hostapi::Settings s;
    Cfg_SetInt(s.get(), DescCustomGuiKey, HostGui_BitmapButton);
    const hostapi::Text label(" ");
    Cfg_SetText(s.get(), DescNameKey, label.get());
    Cfg_SetBool(s.get(), ButtonModeKey, true);
    Cfg_SetInt(s.get(), ButtonIntKey25, 1);
    Cfg_SetBool(s.get(), ButtonModeKey, true);
    Cfg_SetBool(s.get(), ToggleKey, true);
    Cfg_SetInt(s.get(), IconFirstKey, icon);
    return Desc_SetParamSettings(description, id, s.get(), id);
  };
  for (const ArcButton& b : kArcButtons)
    if (!bitmapButton(b.id, b.icon)) return false;
  if (!bitmapButton(PolySetAsDefaultButton, IconSetDefault)) return false;
  flags |= DescFlagsLoaded;
  return DescriptionToolData::BuildToolDescription(nullptr, settings, description, flags);
}

bool MVfreeP::ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                                int32_t& flags) {
  const int32_t first = Desc_FirstLevelId(id);
  if (first == PolySetAsDefaultButton || (first >= ArcButtonClockwiseEnd && first <= ArcButton3PointMid))
    flags |= ParamFlagHandled;
  return DescriptionToolData::ReadToolParameter(doc, settings, id, data, flags);
}

bool MVfreeP::WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                 int32_t& flags) {
  const int32_t first = Desc_FirstLevelId(id);
  for (const ArcButton& b : kArcButtons)
    if (first == b.id && state_.DrawStage == DrawDrawing) state_.ArcType = b.arcType;
  if (first == PolySetAsDefaultButton || first == ToolSetAsDefaultButton) SaveDefaultsOnce(settings, false);
  return OwnToolBase::WriteParameterStep(doc, settings, id, data, flags);
}

bool MVfreeP::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                     const HSettings* itemDesc) {
  if (doc == nullptr || settings == nullptr) return false;
  const int32_t first = Desc_FirstLevelId(id);
  const bool idle = state_.DrawStage == DrawIdle;
  const bool linked = Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr;
  const bool picked = state_.PlanePick.PlanePicked != 0;
  const bool surface = Cfg_GetInt(settings, ToolPlaneMode, 0) == PlaneModeSurface;
  const bool constrained = IsOn(settings, DistanceEnable) || IsOn(settings, AngleEnable);
  switch (first) {
    case ToolPlaneMode: {
      HView* view = Doc_CurrentView(doc);
      const int32_t k = view != nullptr ? View_Projection(view) : hostids::Projection_Perspective;
      return idle && !(k >= hostids::Projection_Right && k <= hostids::Projection_Bottom);
    }
    case ToolDragMode:
    case ToolPresetSize:
    case ToolPreviewSeeThrough:
    case ToolClickMode:
      return false;
    case ToolPickPlaneButton:
      return !linked && !picked && !surface;
    case ToolPlaneObject:
      return !picked && !surface;
    case ToolResetPlaneButton:
      return !linked && !surface;
    case ToolNamePlaneButton:
      return idle && !picked;
    case PolygonMode:
      return idle;
    case OffsetEnable:
    case OffsetXEnable:
    case OffsetYEnable:
    case OffsetZEnable:
      return !constrained;
    case OffsetX:
    case OffsetY:
    case OffsetZ:
      return IsOn(settings, OffsetEnable) && !constrained;
    case ArcDialogButton:
    case ArcButtonClockwiseEnd:
    case ArcButtonClockwiseCenter:
    case ArcButton3PointEnd:
    case ArcButton3PointMid:
      return state_.DrawStage == DrawDrawing;
    case SolidCapMode:
      return Cfg_GetInt(settings, ShapeType, 0) == ShapeTypeSolid &&
             Cfg_GetInt(settings, PolygonMode, 0) == PolygonModePlane;
    default:
      // The snap flags and the view-grid values follow the rules every tool
      // with snapping shares.
      if (const std::optional<bool> shared = SnapAndGridEnabling(settings, first)) return *shared;
      return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
  }
}

// ===== 5. Messages ==========================================================

bool MVfreeP::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  // A setting or a command may change what a hover at the same pixel takes
  // (the slot tells the press witness so). The point message (20) moves the
  // pending point to the distance now set, from the last corner toward the
  // pointer's point; a press after it takes its own pixel again with that
  // distance, which is the same point while the pointer has not moved (and
  // the one a hover there would show once it has).
  const MVTOOL core;
  switch (type) {
    case hostapi::MsgValidateSettings: {
      if (settings == nullptr) return true;
      ValidatePlaneAndSnapSettings(doc, settings, state_.PlanePick.PlanePicked != 0);
      if (Cfg_GetInt(settings, ToolDragMode, 0) == DragModeCenter) Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
      return true;
    }
    case hostapi::MsgCommand: {
      if (data == nullptr) return true;
      switch (Desc_FirstLevelId(static_cast<const HDescId*>(data))) {
        case ToolPickPlaneButton:
          StartWorkPlanePick(doc, settings);
          break;
        case ToolResetPlaneButton:
          ResetWorkPlaneToWorld(doc, settings);
          break;
        case ToolSetAsDefaultButton:
          SaveDefaultsOnce(settings, true);
          break;
        case ToolNamePlaneButton: {
          // The pick ends, its points with it: no band stays drawn for a
          // pick that no longer runs.
          state_.PlanePick.Clear();
          hostapi::Text name;
          planeNameDialog_.SetOwnerPluginId(PluginId_FreePolygon);
          if (planeNameDialog_.AskForName(name)) core.CreateConstructionPlane(doc, settings, name);
          break;
        }
        case ArcDialogButton:
          if (state_.DrawStage == DrawDrawing) RunArcDialog(settings);
          break;
        default:
          break;
      }
      return true;
    }
    case hostapi::MsgRefresh:
      if (state_.DrawStage == DrawIdle && doc != nullptr)
        state_.ToolPlane =
            core.ApplyWorkPlane(doc, Doc_CurrentView(doc), settings, state_.PlanePick.PlanePicked, state_.SnapPlane, 1);
      Sys_PostUpdate(UpdateEventFlags);
      Sys_RedrawViews(ToolRedrawFlags, 0);
      return true;
    case hostapi::MsgPointEdit:
      return ApplyPointConstraints(doc, settings);
    case hostapi::MsgSnapSettingsChanged:
      if (doc == nullptr) return false;
      return core.PullSnapSettings(doc, settings);
    default:
      return true;
  }
}

void MVfreeP::RunArcDialog(HSettings* settings) {
  ModalDlg_Run(&arcDialog_, -1, -1, 0, 0);
  // Whatever the dialog answered; a stored choice outside the four kinds
  // enters no arc.
  const int32_t choice = settings != nullptr ? Cfg_GetInt(settings, ArcChoice, 0) : 0;
  state_.ArcType = choice >= 1 && choice <= 4 ? choice : 0;
}

// ===== 6. Defaults file and registration ====================================

void MVfreeP::SaveDefaultsOnce(HSettings* settings, bool fromCommand) {
  if (savePress_.NewPress(fromCommand)) SyncDefaultsFile(settings, DefaultsSync::Save);
}

void MVfreeP::SyncDefaultsFile(HSettings* settings, DefaultsSync mode) {
  const ToolSettingsTraits* traits = SettingsTraitsFor(PluginId_FreePolygon);
  if (traits == nullptr || settings == nullptr) return;
  if (mode == DefaultsSync::Save)
    SaveToolDefaults(*traits, settings);
  else
    LoadToolDefaults(*traits, settings);
}

bool MVfreeP::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVfreeP(); });
}
