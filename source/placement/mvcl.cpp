// The camera/light tool.
//
// Index
//   0. The settings row: defaults-file keys, factory values, panel rows
//   1. Object, registration, reset, activation, keys, defaults
//   2. Panel: description, parameters, enabling
//   3. Messages and the work-plane commands
//   4. Hover and aiming
//   5. Press and the drag loop
//   6. Creation
//   7. Drawing
#include "placement/mvcl.h"

#include <cmath>
#include <numbers>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvdefaults.h"
#include "core/mvdrawkit.h"
#include "core/mvgeometry.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvregister.h"
#include "core/mvsettings.h"

// ===== 0. The settings row ==================================================

namespace {

using namespace settingsrows;

// The tool's own entries in CL.dat besides the tail keys: the panel selector with its values
// CamLightPanelA and CamLightPanelB, which BuildToolDescription reads to choose the visible group,
// and the two button flags.
constexpr DefaultsKey kCamLightOwnKeys[] = {
    IntKey(CamLightPanel, CamLightPanelB, CamLightPanelA, CamLightPanelB),
    // Stored under the camera and light buttons; nothing reads them.
    BoolKey(PlaceCameraButton, true),
    BoolKey(PlaceLightButton, true),
};
constexpr DefaultsKey kCamLightTailKeys[] = {VisibleOnlyKey, SpareFlagKey};

/// Only the defaults file of this row is used: the camera/light tool has
/// its own panel and messages.
constexpr ToolSettingsTraits kCamLight = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "CL.dat", .ownKeys = kCamLightOwnKeys, .tailKeys = kCamLightTailKeys},
};

}  // namespace

// Exposes the row for lookup elsewhere; inside this file the tool reads its traits back through
// SettingsTraitsFor with its plugin id, in Row().
const ToolSettingsTraits& CamLightSettingsRow() { return kCamLight; }

// ===== 1. Object ============================================================

namespace {

// The constructor passes this identity to the base. RegisterTool hands its registration part to
// the host, the plane-name dialog is keyed to its plugin id, and BuildToolDescription loads the
// description resource named by the base's resource symbol.
constexpr ToolIdentity kIdentity = {{PluginId_CameraLight, StrNameCameraLight, "MVcamlight.tif", {}}, "mvCL"};
// AdmitPress turns down every press whose button is not this one.
constexpr int32_t kLeftButton = 1;
constexpr int32_t kSnapFlagsNone = 0;
constexpr int32_t kLinkResolveFlags = 0;
/// The view answers the target pick only exactly at the cursor pixel.
constexpr int32_t kPickRadius = 0;
/// The heading label stands this many pixels above the snapped point.
constexpr double kAngleLabelRaise = 40.0;
// The yellow band between the drag's start and end is drawn at half the normal line width.
constexpr double kDragBandWidth = 0.5;
constexpr double kNormalLineWidth = 1.0;

// The settings row registered under this tool's plugin id; defaults loading, saving and the
// defaults folder all go through it.
const ToolSettingsTraits& Row() { return *SettingsTraitsFor(PluginId_CameraLight); }

// A setting that is missing reads as 0, and in IsOn as false; for example, a missing panel value
// is not CamLightPanelA, so the B group shows.
int32_t IntOf(const HSettings* settings, int32_t id) { return Cfg_GetInt(settings, id, 0); }
bool IsOn(const HSettings* settings, int32_t id) { return Cfg_GetBool(settings, id, false); }

// Composes a and b in the order MultiplyMatrix takes them; Aim passes the plane first, then the
// turn.
Matrix4x3 Product(const Matrix4x3& a, const Matrix4x3& b) {
  Matrix4x3 out;
  return MultiplyMatrix(out, a, b);
}

// For example, (0,0,0) and (10,0,4) give (5,0,2). Both drag steps and the area-light centre use
// it.
Vector3 Midpoint(const Vector3& a, const Vector3& b) { return (a + b) * 0.5; }

}  // namespace

MVcl::MVcl() : OwnToolBase(kIdentity), planeNameDialog_(kIdentity.registration.pluginId) {}

// Both handles are owned by the tool and freed here; each may still be null if the tool never made
// it.
MVcl::~MVcl() {
  if (state_.SnapEngine != nullptr) Snap_FreeAndClear(&state_.SnapEngine);
  if (state_.PlacedObject != nullptr) Link_Free(&state_.PlacedObject);
}

// The factory gives the host a new tool object for each instance it asks for.
bool MVcl::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration, []() -> DescriptionToolData* { return HOSTAPI_NEW MVcl(); });
}

// The placement counter, the work plane and the plane pick survive the reset, so names keep
// counting up across placements. Setting the kind to PlaceNothing is why every placement needs its
// button again.
void MVcl::ResetToolState() {
  // The placed object is forgotten, not deleted.
  if (state_.PlacedObject != nullptr) Link_Free(&state_.PlacedObject);
  // Set explicitly so that Placed and the destructor see no link whatever Link_Free leaves behind.
  state_.PlacedObject = nullptr;
  state_.ClickState = 0;
  state_.PlacementFirstPoint = {};
  state_.PlacementAimPoint = {};
  state_.AreaLightReady = 0;
  state_.DragMoved = 0;
  state_.PlacementKind = PlaceNothing;
  StageOver();
}

// Null when nothing was placed yet, when there is no document, or when the link no longer resolves
// in this document.
HNode* MVcl::Placed(HDoc* doc) const {
  if (state_.PlacedObject == nullptr || doc == nullptr) return nullptr;
  return static_cast<HNode*>(Link_Resolve(state_.PlacedObject, doc, kLinkResolveFlags));
}

// If pulling the snap settings fails, activation fails before the state is reset.
bool MVcl::ActivateStep(HDoc* doc, HSettings* settings) {
  if (doc == nullptr) return false;
  if (!MVTOOL().PullSnapSettings(doc, settings)) return false;
  ResetToolState();
  return true;
}

// Leaving the tool puts the work plane back to the world, unlinks the plane object, sets the plane
// mode to XZ and drops any plane pick. The base deactivation runs even without a document.
void MVcl::DeactivateStep(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) {
    SetWorkPlaneObjectToWorld(doc);
    if (settings != nullptr) {
      Cfg_SetLink(settings, ToolPlaneObject, nullptr);
      Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
    }
    state_.PlanePick.Clear();
    ResetToolState();
    SwitchOffGridOverride(doc);
  }
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

// Only the cancel key changes the tool's state.
bool MVcl::KeyStep(HDoc*, HSettings*, HView*, HWindow*, const HSettings* message) {
  if (InputCode(message) == CancelKeyCode) ResetToolState();
  // Every key refreshes the panel, whose buttons follow the placement kind.
  Sys_PostUpdate(UpdateEventFlags);
  return false;
}

// Without settings there is nothing to load, and only the base runs. Otherwise the defaults file
// is made ready and read into the settings before the reset. With a document, the snap settings
// are pushed, and the base initialisation runs only when pushing the snap flags succeeds.
void MVcl::InitToolDefaults(HDoc* doc, HSettings* settings) {
  if (settings == nullptr) {
    DescriptionToolData::InitToolDefaults(doc, settings);
    return;
  }
  EnsureDefaultsFolder(doc, settings, Row().defaults.fileName);
  LoadToolDefaults(Row(), settings);
  ResetToolState();
  if (doc == nullptr) return;
  const MVTOOL core;
  core.PushSnapSettings(doc, settings);
  if (core.PushSnapFlags(doc, settings)) DescriptionToolData::InitToolDefaults(doc, settings);
}

// ===== 2. Panel =============================================================

namespace {

/// What the tool never reads. The shared resource's mode toggles 2104 and
/// 2105 would be buttons without icons that a press cannot change, and the
/// tool gives its cameras and lights no layer.
constexpr int32_t kAlwaysHidden[] = {
    ToolLiveSizeGroup, ToolDragMode,    ToolPresetSize,  ToolPreviewSeeThrough, ToolClickMode,
    ToolAutoWeld,      ToolHiddenGroup, ToolCombineMode, ToolModeButton,        ToolClickModeButton,
    ToolLayer};

/// The placement buttons and the kind each one chooses.
struct KindButton {
  int32_t id;
  PlacementKindValue kind;
};
constexpr KindButton kKindButtons[] = {
    {PlaceCameraButton, PlaceCamera},
    {PlaceCameraTargetButton, PlaceCameraWithTarget},
    {PlaceLightButton, PlaceLight},
    {PlaceLightTargetButton, PlaceLightWithTarget},
    {PlaceAreaLightButton, PlaceAreaLight},
};

}  // namespace

// Any failure returns false before the flags are touched. The order is: read the resource, show
// the group chosen by the panel value and hide the other, hide the never-read parameters, add the
// Set Default button, then let the base finish. The save gate's press is ended first.
bool MVcl::BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description, int32_t& flags) {
  if (description == nullptr) return false;
  savePress_.EndPress();
  const hostapi::Text symbol(Identity().resourceSymbol);
  if (!Desc_ReadResourceNamed(description, symbol.get())) return false;
  // For example, with a panel value of CamLightPanelA, group A shows and group B hides; any other
  // value shows B.
  const bool areaPanel = IntOf(settings, CamLightPanel) == CamLightPanelA;
  SetDescriptionHidden(description, CamLightGroupA, !areaPanel);
  SetDescriptionHidden(description, CamLightGroupB, areaPanel);
  for (int32_t id : kAlwaysHidden) SetDescriptionHidden(description, id, true);

  // Same label as the row's setDefaultLabel.
  if (!AddSetDefaultButton(description, ToolSetAsDefaultButton, "Set Default:")) return false;
  flags |= DescFlagsLoaded | DescFlagsAdjusted;
  return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
}

// The base still runs after the handled flag is set.
bool MVcl::ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data, int32_t& flags) {
  // "Set As Default" has no value of its own to show.
  if (id != nullptr && Desc_FirstLevelId(id) == ToolSetAsDefaultButton) flags |= ParamFlagHandled;
  return DescriptionToolData::ReadToolParameter(doc, settings, id, data, flags);
}

// The base write runs for every id, including the two handled here.
bool MVcl::WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              int32_t& flags) {
  if (id != nullptr) {
    switch (Desc_FirstLevelId(id)) {
      case ToolSetAsDefaultButton:
        SaveDefaultsOnce(settings, false);
        break;
      case CamLightPanel:
        // Another panel: the chosen kind no longer shows.
        state_.PlacementKind = PlaceNothing;
        break;
      default:
        break;
    }
  }
  return OwnToolBase::WriteParameterStep(doc, settings, id, data, flags);
}

// The gate decides whether this delivery starts a new press; a second delivery of the same press
// saves nothing.
void MVcl::SaveDefaultsOnce(const HSettings* settings, bool fromCommand) {
  if (savePress_.NewPress(fromCommand)) SaveToolDefaults(Row(), settings);
}

// Without a document, settings or id, every parameter reads as disabled.
bool MVcl::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                  const HSettings* itemDesc) {
  if (doc == nullptr || settings == nullptr || id == nullptr) return false;
  const int32_t param = Desc_FirstLevelId(id);
  const bool idle = state_.ClickState == 0;
  const bool picked = state_.PlanePick.PlanePicked != 0;
  const bool surfaceMode = IntOf(settings, ToolPlaneMode) == PlaneModeSurface;
  // Deferred so that only the cases that need the linked plane object look it up.
  const auto linked = [&] { return Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr; };
  switch (param) {
    case ToolPlaneMode: {
      // The plane mode can change only while idle and while the view's projection lies outside
      // Right..Bottom; with no view, the projection counts as 0.
      if (!idle) return false;
      HView* view = Doc_CurrentView(doc);
      const int32_t projection = view != nullptr ? View_Projection(view) : 0;
      return projection < hostids::Projection_Right || projection > hostids::Projection_Bottom;
    }
    // Both are also always hidden by BuildToolDescription.
    case ToolDragMode:
    case ToolPresetSize:
      return false;
    // Picking a plane needs no linked plane object, no plane already picked, no click in progress
    // and no surface mode.
    case ToolPickPlaneButton:
      return !linked() && !picked && idle && !surfaceMode;
    case ToolPlaneObject:
      return !picked && idle && !surfaceMode;
    case ToolResetPlaneButton:
      return !linked() && idle && !surfaceMode;
    case ToolNamePlaneButton:
      return idle && !picked;
    // The flip matters only to an area light, so it follows the chosen kind.
    case AreaLightFlip:
      return state_.PlacementKind == PlaceAreaLight;
    default:
      break;
  }
  // Once a kind is chosen only its own button stays enabled.
  for (const KindButton& button : kKindButtons)
    if (button.id == param) return state_.PlacementKind == PlaceNothing || state_.PlacementKind == button.kind;
  // Parameters not named above fall to the snap-and-grid rules, then to the base.
  if (const std::optional<bool> snapRule = SnapAndGridEnabling(settings, param)) return *snapRule;
  return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
}

// ===== 3. Messages ==========================================================

bool MVcl::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  switch (type) {
    // The validation is told whether a plane is picked.
    case hostapi::MsgValidateSettings:
      ValidatePlaneAndSnapSettings(doc, settings, state_.PlanePick.PlanePicked != 0);
      return true;
    case hostapi::MsgCommand: {
      // A command without an id is taken as done.
      if (data == nullptr) return true;
      const int32_t command = Desc_FirstLevelId(static_cast<const HDescId*>(data));
      // Choosing a kind does not reset the click state; the command switch below handles the
      // non-placement buttons.
      for (const KindButton& button : kKindButtons)
        if (button.id == command) state_.PlacementKind = button.kind;
      switch (command) {
        case PlacementCancelButton: ResetToolState(); break;
        case ToolPickPlaneButton: StartWorkPlanePick(doc, settings); break;
        case ToolResetPlaneButton: ResetWorkPlaneToWorld(doc, settings); break;
        case ToolSetAsDefaultButton: SaveDefaultsOnce(settings, true); break;
        case ToolNamePlaneButton:
          // The pick ends, its points with it: no band stays drawn for a
          // pick that no longer runs.
          state_.PlanePick.Clear();
          NameConstructionPlane(doc, settings);
          break;
        default: break;
      }
      return true;
    }
    // The work plane is recomputed only while idle, so a refresh never moves the plane under a
    // placement in progress; the panel and views are refreshed in every case.
    case hostapi::MsgRefresh:
      if (state_.ClickState == 0 && doc != nullptr) {
        // 1 stands for the snap mode of the last hit: no polygon hit.
        constexpr int32_t kNoPolygonHit = 1;
        state_.ToolPlane = MVTOOL().ApplyWorkPlane(doc, Doc_CurrentView(doc), settings, state_.PlanePick.PlanePicked,
                                                   state_.SnapPlane, kNoPolygonHit);
      }
      Sys_PostUpdate(UpdateEventFlags);
      Sys_RedrawViews(ToolRedrawFlags, 0);
      return true;
    // Fails without a document.
    case hostapi::MsgSnapSettingsChanged:
      return doc != nullptr && MVTOOL().PullSnapSettings(doc, settings);
    // Every other message counts as handled.
    default:
      return true;
  }
}

// The reset runs first, so the pick never mixes with a half-done placement.
bool MVcl::StartWorkPlanePick(HDoc* doc, HSettings* settings) {
  ResetToolState();
  BeginWorkPlanePick(doc, settings, state_.PlanePick);
  return true;
}

// Unlike deactivation, this keeps the plane-object link in the settings and resets only the mode
// and the tool's plane.
bool MVcl::ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings) {
  SetWorkPlaneObjectToWorld(doc);
  state_.ToolPlane = Matrix4x3::Identity();
  if (settings != nullptr) Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
  state_.PlanePick.Clear();
  ResetToolState();
  Sys_RedrawViews(ToolRedrawFlags, 0);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

// The owner id is set again before every dialog.
void MVcl::NameConstructionPlane(HDoc* doc, HSettings* settings) {
  hostapi::Text name;
  planeNameDialog_.SetOwnerPluginId(kIdentity.registration.pluginId);
  // Cancel, or closing the dialog otherwise, makes nothing.
  if (!planeNameDialog_.AskForName(name)) return;
  MVTOOL().CreateConstructionPlane(doc, settings, name);
}

// ===== 4. Hover and aiming ==================================================

bool MVcl::EnsureSnapEngine(HDoc* doc, HView* view) {
  // The engine is made once, on first need, but is initialised for the given document and view on
  // every call; false if either step fails.
  if (state_.SnapEngine == nullptr) state_.SnapEngine = Snap_New();
  if (state_.SnapEngine == nullptr) return false;
  return Snap_Init(state_.SnapEngine, doc, view, kSnapFlagsNone);
}

// Only stores the rectangle; DrawShapePreview draws it and the second area-light click creates the
// light from it.
void MVcl::BuildShapeFrame(const Vector3& size, const Vector3& centre) {
  state_.AreaLightCentre = centre;
  state_.AreaLightSize = size;
}

// Example in plane coordinates: first point (0,5,0), aim (4,9,-6). Then d is (4,0,-6); with
// levelAim the aim becomes (4,5,-6). An area light gets size (4,0,6) and its centre midway between
// the two world points.
void MVcl::Aim(HDoc* doc, bool levelAim) {
  const Matrix4x3& T = state_.ToolPlane;
  // The aim is measured in the plane's coordinates about its point nearest
  // the world's origin: two points some hundred units apart keep their
  // precision however far the plane object's origin lies.
  const PlaneCarrier carrier(T);
  const Matrix4x3& about = carrier.about();
  Matrix4x3 Ti;
  InvertMatrix(Ti, about);
  const Vector3 a = ApplyToPoint(Ti, state_.PlacementAimPoint);
  const Vector3 p = ApplyToPoint(Ti, state_.PlacementFirstPoint);
  // The height difference is ignored.
  const Vector3 d{a.x - p.x, 0.0, a.z - p.z};
  if (levelAim) state_.PlacementAimPoint = ApplyToPoint(about, {a.x, p.y, a.z});
  if (state_.PlacementKind == PlaceAreaLight) {
    BuildShapeFrame({std::fabs(d.x), 0.0, std::fabs(d.z)},
                    Midpoint(state_.PlacementAimPoint, state_.PlacementFirstPoint));
  }
  // An area light has no placed object while aiming, so it returns here after its rectangle is
  // updated, without a reset.
  HNode* placed = Placed(doc);
  if (placed == nullptr) {
    // The camera or light was deleted under the placement: it ends here.
    if (state_.PlacedObject != nullptr) ResetToolState();
    return;
  }
  // The heading comes from the angle between the plane's x axis and the aim direction. The sign is
  // taken from the y part of their cross product, which is -v.z. Example: v = (0,0,1) gives theta
  // = pi/2 and a zero turn; v = (1,0,0) gives a turn of -pi/2.
  constexpr Vector3 u{1.0, 0.0, 0.0};
  Vector3 v = d;
  NormalizeVector(v);
  double theta = VectorAngle(u, v);
  if (v.x * u.z - v.z * u.x > 0.0) theta = -theta;
  const Matrix4x3 turn = mvgeo::TurnAboutY(theta - std::numbers::pi / 2);
  // The plane's axes are turned about its y axis, then the object is moved to stand at the first
  // point.
  Matrix4x3 m = Product(T, turn);
  m.off = state_.PlacementFirstPoint;
  // For example, d = (3,0,4) gives a distance of 5.
  const double distance = VectorLength(Vector3{d.x, 0.0, d.z});
  // An aim that is not finite (a plane whose axes leave the range of
  // doubles) leaves the placed object as it stands.
  if (!mvgeo::Finite(m) || !std::isfinite(distance)) return;
  // The aim turns the placed object alone: the objects it adopted (as their
  // parent, insert mode 2014, or by hand) stay where they stand.
  SetGlobalKeepingChildren(placed, m);
  // Only cameras and plain lights carry a distance; an area light gets none.
  HSettings* params = Node_GetSettings(placed);
  switch (state_.PlacementKind) {
    case PlaceCamera:
    case PlaceCameraWithTarget: Cfg_SetFloat(params, Camera_Distance, distance); break;
    case PlaceLight:
    case PlaceLightWithTarget: Cfg_SetFloat(params, Light_Distance, distance); break;
    default: break;
  }
}

// The angle-snap qualifier is re-read at every hover. While idle, the pointer is snapped on the
// work plane. After the first click, it is snapped through the first point. With the qualifier
// held, it is rounded to the angle step (when the step is not 0) and then locked to the dominant
// axis. The result becomes the aim, levelled to the first point's height.
bool MVcl::HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) {
  drawkit::HoverStatus(info);
  state_.AngleSnapRequested = drawkit::QualifierValue() == QualifierAngleSnap ? 1 : 0;
  if (!EnsureSnapEngine(doc, view)) return false;
  const MVTOOL core;
  if (state_.ClickState == 0) {
    TakeIdlePoint(doc, settings, view, x, y);
  } else {
    Vector3 aim = core.SnapCursorPoint(doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane,
                                       state_.LastSnapMode, ConstraintThroughPoint, state_.PlacementFirstPoint,
                                       state_.PlacementAimPoint, Vector3{}, 0, state_.SnapPlane,
                                       state_.SnappedMouseX, state_.SnappedMouseY);
    if (state_.AngleSnapRequested != 0) {
      const double step = Cfg_GetFloat(settings, ToolAngleStep, 0.0);
      const PlaneCarrier plane(state_.ToolPlane);
      if (step != 0.0) aim = core.SnapAngle(aim, state_.PlacementFirstPoint, step, plane);
      aim = core.LockToDominantAxis(state_.PlacementFirstPoint, aim, plane);
    }
    state_.PlacementAimPoint = aim;
    state_.SnappedPoint = aim;
    Aim(doc, true);
    // From here on, DrawStep draws the rectangle.
    if (state_.PlacementKind == PlaceAreaLight) state_.AreaLightReady = 1;
  }
  return true;
}

// The core drives the idle take; the callback it calls writes the pointer snapped on the work
// plane into SnappedPoint.
void MVcl::TakeIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y) {
  const MVTOOL core;
  core.TakeIdlePoint(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane, state_.LastSnapMode,
                     state_.ToolPlane, x, y, state_.SnappedPoint, [&] {
                       state_.SnappedPoint = core.SnapCursorPoint(
                           doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane, state_.LastSnapMode,
                           ConstraintWorkPlane, state_.PlacementFirstPoint, state_.PlacementAimPoint, Vector3{},
                           state_.PlanePick.PlanePickActive, state_.SnapPlane, state_.SnappedMouseX,
                           state_.SnappedMouseY);
                     });
}

// ===== 5. Press =============================================================

MVcl::PressAdmission MVcl::AdmitPress(HDoc* doc, HSettings*, HView*, const PressInput& press) {
  // Each admitted press starts with no drag movement recorded.
  if (press.button != kLeftButton || doc == nullptr) return PressAdmission::Answer(false);
  state_.DragMoved = 0;
  return PressAdmission::Taken();
}

bool MVcl::PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings*,
                     const PressInput& press, bool) {
  // The press's stage was taken at its own pixel (as a hover there would)
  // where no hover took it since the tool's last event (a double click, a
  // press after a placement button or the cancel key), or the document
  // changed since: never a point of the last placement or of the pointer's
  // earlier place, at the first click and at the aim.
  double x = press.x;
  double y = press.y;
  const MVTOOL core;
  // While a plane pick runs, a press is a pick step. A press with no snap hit (mode 0) does
  // nothing, and a step that fails ends the placement.
  if (state_.PlanePick.PlanePickActive != 0) {
    if (state_.LastSnapMode != 0 && !core.StepPlaneByClicks(doc, settings, state_.ToolPlane, state_.SnappedPoint,
                                                           state_.PlanePick, state_.SnapPlane, state_.LastSnapMode))
      ResetToolState();
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }
  if (!EnsureSnapEngine(doc, view)) return false;
  // The press's point is snapped before the kind is checked, so a press with no kind chosen still
  // updates the snapped point, then answers false.
  SnapPressPoint(doc, state_.SnapEngine, state_.SnappedPoint, state_.LastSnapMode);
  if (state_.PlacementKind == PlaceNothing) return false;

  state_.DragStartPoint = state_.SnappedPoint;
  // A copy, so the drag's plane alignment compares against the plane as it stood at the press.
  const Matrix4x3 planeAtDragStart = state_.ToolPlane;
  Win_BeginMouseDrag(window, DragButtonCode, x, y, DragLoopFlags);
  double dx = 0.0, dy = 0.0;
  hostapi::Settings channels;
  while (Win_PollMouseDrag(window, &dx, &dy, channels.get()) == DragPollContinues) {
    // Zero steps are skipped, so DragMoved records only real movement.
    if (dx == 0.0 && dy == 0.0) continue;
    x += dx;
    y += dy;
    state_.DragMoved = 1;
    state_.SnappedPoint = core.SnapCursorPoint(doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane,
                                               state_.LastSnapMode, state_.ClickState, state_.PlacementFirstPoint,
                                               state_.PlacementAimPoint, Vector3{}, state_.PlanePick.PlanePickActive,
                                               state_.SnapPlane, state_.SnappedMouseX, state_.SnappedMouseY);
    state_.DragEndPoint = state_.SnappedPoint;
    AlignPlaneDuringDrag(settings, planeAtDragStart, state_.ToolPlane);
    // During the aim, a drag aims at the middle of the drag. For example, start (0,0,0) and end
    // (10,0,0) aim at (5,0,0). Only an area light is levelled here.
    if (state_.ClickState == 1) {
      state_.PlacementAimPoint = Midpoint(state_.DragStartPoint, state_.DragEndPoint);
      Aim(doc, state_.PlacementKind == PlaceAreaLight);
    }
    Sys_RedrawViews(ToolRedrawFlags, 0);
  }
  // Any end but a normal release drops the click.
  if (Win_EndMouseDrag(window) == DragEndReleased) {
    // A moved click takes the middle of the drag as its point; a still click keeps the press's
    // snapped point.
    if (state_.DragMoved != 0) state_.SnappedPoint = Midpoint(state_.DragStartPoint, state_.DragEndPoint);
    const double mx = state_.SnappedMouseX, my = state_.SnappedMouseY;
    // First click: the aim starts on the first point itself.
    if (state_.ClickState == 0) {
      state_.ClickState = 1;
      state_.PlacementFirstPoint = state_.PlacementAimPoint = state_.SnappedPoint;
      if (state_.PlacementKind == PlaceAreaLight) {
        // The rectangle starts at the first point with no size, as a hover
        // at the press's pixel would aim it, until the next hover aims it:
        // the view never shows the rectangle of an earlier area light.
        BuildShapeFrame({}, state_.PlacementFirstPoint);
        state_.AreaLightReady = 1;
      } else if (!CreateResultObject(doc, settings, state_.ToolPlane, state_.AreaLightSize, state_.SnappedPoint, mx,
                                     my, view)) {
        ResetToolState();
      }
    } else {
      // A plain camera or light makes nothing more at the second click; the aim already placed it.
      // A target kind switches to PlaceTarget first, because CreateResultObject chooses what to
      // make from the kind.
      switch (state_.PlacementKind) {
        case PlaceCameraWithTarget:
        case PlaceLightWithTarget:
          state_.PlacementKind = PlaceTarget;
          CreateResultObject(doc, settings, state_.ToolPlane, state_.AreaLightSize, state_.SnappedPoint, mx, my,
                             view);
          break;
        case PlaceAreaLight:
          CreateResultObject(doc, settings, state_.ToolPlane, state_.AreaLightSize, state_.AreaLightCentre, mx, my,
                             view);
          break;
        default:
          break;
      }
      // The reset also clears DragMoved; this path returns without the update below.
      ResetToolState();
      return true;
    }
    // The band of a completed first click is not drawn any more.
    state_.DragMoved = 0;
  }
  Snap_Call48(state_.SnapEngine);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

// ===== 6. Creation ==========================================================

namespace {

/// The first object under the cursor pixel with a depth in front of the
/// view, or null.
HNode* PickedTarget(HDoc* doc, HView* view, double x, double y) {
  // The list is freed on every path after it is made. The loop stops at the first object whose
  // depth is not negative.
  HPickList* list = Pick_NewList();
  if (list == nullptr) return nullptr;
  HNode* found = nullptr;
  // The pixel is truncated; for example, 12.7 picks at 12.
  if (Pick_AtPixel(list, doc, view, static_cast<int32_t>(x), static_cast<int32_t>(y), kPickRadius)) {
    for (int32_t i = 0, n = Pick_Count(list); i < n && found == nullptr; ++i) {
      HNode* object = Pick_GetObject(list, i);
      if (object != nullptr && Pick_GetDepth(list, i) >= 0.0) found = object;
    }
  }
  Pick_FreeList(&list);
  return found;
}

}  // namespace

bool MVcl::CreateResultObject(HDoc* doc, const HSettings* settings, const Matrix4x3& frame, const Vector3& size,
                              const Vector3& point, double mouseX, double mouseY, HView* view) {
  // Read once, before anything changes the state.
  const PlacementKindValue kind = state_.PlacementKind;
  // A plane or point that is not finite places nothing: a failed click.
  if (!mvgeo::Finite(frame) || !mvgeo::Finite(point) || !mvgeo::Finite(size)) return false;
  HNode* object = nullptr;
  bool picked = false;
  switch (kind) {
    case PlaceCamera:
    case PlaceCameraWithTarget:
      object = Obj_New(hostapi::HostObj_Camera);
      break;
    case PlaceLight:
    case PlaceLightWithTarget:
    case PlaceAreaLight:
      object = Obj_New(hostapi::HostObj_Light);
      if (object != nullptr) {
        HSettings* params = Node_GetSettings(object);
        // Area light or point light by kind; every light made here has shadows on.
        Cfg_SetInt(params, Light_Type, kind == PlaceAreaLight ? LightType_Area : LightType_Point);
        Cfg_SetInt(params, Light_Shadow, LightShadow_On);
      }
      break;
    case PlaceTarget:
      // A target is the object under the cursor only when the height-dialog qualifier is held and
      // a view is given. Otherwise, or when the pick finds nothing, it is a new null.
      if (drawkit::QualifierValue() == QualifierHeightDialog && view != nullptr) {
        object = PickedTarget(doc, view, mouseX, mouseY);
        picked = object != nullptr;
      }
      if (object == nullptr) object = Obj_New(hostapi::HostObj_Null);
      break;
    default:
      return false;
  }
  if (object == nullptr) return false;
  // Counts targets too, while only cameras and lights carry the number. For example, a camera with
  // a target takes 1 and its target 2, so the next camera is named with 3.
  state_.PlacementCounter += 1;

  // A picked object stays where it is and is not inserted again.
  if (!picked) {
    const InsertedObject inserted(doc, settings, object);
    Matrix4x3 global = frame;
    if (kind == PlaceAreaLight) {
      // The light shines along the plane's normal; flipped, against it. The
      // quarter turn is exact: the rounding of cos(pi/2) would be carried
      // by a plane whose axes differ in length as a tilt off the normal.
      Matrix4x3 turn = mvgeo::TurnXPlus();
      // Flipped, a mirror of y is composed with the quarter turn, which sends the light against
      // the normal.
      if (IsOn(settings, AreaLightFlip)) turn = Product(FromHost(Math_DiagonalMatrix(HVec3{1.0, -1.0, 1.0})), turn);
      global = Product(frame, turn);
      HSettings* params = Node_GetSettings(object);
      Cfg_SetFloat(params, Light_AreaSizeX, size.x);
      Cfg_SetFloat(params, Light_AreaSizeZ, size.z);
    }
    // For an area light, point is the rectangle's centre.
    global.off = point;
    inserted.Place(global);
  }

  // A made target is named after the placed object: for example, "Camera.1" gives
  // "Camera.1.Target". It is then linked into the placed object's target tag when both exist. This
  // branch returns true even when no placed object resolves.
  if (kind == PlaceTarget) {
    HNode* placed = Placed(doc);
    if (!picked) {
      hostapi::Text name;
      if (placed != nullptr) Node_GetName(placed, name.get());
      const hostapi::Text tail(".Target");
      Txt_Insert(name.get(), name.length(), tail.get());
      Node_SetName(object, name.get());
      Node_Message(object, NodeMsg_Update, nullptr);
    }
    if (placed != nullptr)
      if (HNode* tag = Obj_FindTag(placed, hostapi::HostTag_Target))
        Cfg_SetLink(Node_GetSettings(tag), TargetTag_Link, reinterpret_cast<HElement*>(object));
    return true;
  }

  // The link is made once and then re-pointed at each new camera or light, so it always follows
  // the newest one.
  if (state_.PlacedObject == nullptr) state_.PlacedObject = Link_New();
  if (state_.PlacedObject != nullptr) Link_Set(state_.PlacedObject, reinterpret_cast<HElement*>(object));
  // The counter is appended after a dot; for example, a light named "Light" with counter 3 becomes
  // "Light.3".
  const hostapi::Text dot(".");
  hostapi::Text name;
  Node_GetName(object, name.get());
  Txt_Insert(name.get(), name.length(), dot.get());
  const hostapi::Text counter = CounterText(state_.PlacementCounter);
  Txt_Insert(name.get(), name.length(), counter.get());
  Node_SetName(object, name.get());
  Node_Message(object, NodeMsg_Update, nullptr);
  // The tag is enabled now; its link is filled by the target made at the second click.
  if (kind == PlaceCameraWithTarget || kind == PlaceLightWithTarget) {
    HNode* tag = Tag_New(hostapi::HostTag_Target);
    // Without the tag the object stays, untargeted.
    if (tag == nullptr) return false;
    Cfg_SetBool(Node_GetSettings(tag), TargetTag_Enable, true);
    Obj_AttachTag(object, tag, nullptr);
  }
  return true;
}

// ===== 7. Drawing ===========================================================

bool MVcl::DrawShapePreview(HDoc* doc, HView* view, HDrawCtx* ctx, Matrix4x3 frame, const Vector3& centre,
                            const Vector3& size) {
  using namespace drawkit;
  constexpr double kPreviewDetail = 1.0;
  constexpr int32_t kMeshBuildFlags = 0;
  hostapi::Settings params;
  Cfg_SetFloat(params.get(), Plane_Width, size.x);
  Cfg_SetFloat(params.get(), Plane_Depth, size.z);
  HNode* plane = Obj_BuildPrimitiveMesh(doc, hostapi::HostObj_Plane, params.get(), kPreviewDetail, kMeshBuildFlags,
                                        nullptr);
  // If the mesh cannot be built, the placement in progress ends.
  if (plane == nullptr) {
    ResetToolState();
    return false;
  }
  // frame is a copy, so moving it to the centre leaves the tool's plane untouched.
  frame.off = centre;
  DrawParamInt(view, DrawParamLineMode, LineModePreview);
  const HMat global = ToHost(frame);
  Obj_SetGlobalMatrix(plane, &global);
  const bool drawn = View_DrawPolygonObject(view, ctx, plane, DrawPolygon_Solid, 0, nullptr, ToHost(Green));
  // The temporary mesh is freed after the draw; the line mode goes back to normal only when the
  // draw succeeded.
  Node_FreeAndClear(&plane);
  if (drawn) DrawParamInt(view, DrawParamLineMode, LineModeNormal);
  return drawn;
}

// Returns 0 when the tool layer is not requested or there is no view.
int32_t MVcl::DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void*, int32_t flags) {
  using namespace drawkit;
  if ((flags & DrawFlagsNeedTool) == 0 || view == nullptr) return 0;
  const CameraLightState& s = state_;
  // The snap feedback shows only once a kind is chosen.
  if (s.PlacementKind != PlaceNothing && doc != nullptr) {
    MVTOOL().DrawSnapFeedback(doc, view, ctx, settings, s.ToolPlane, s.SnappedPoint, s.PlanePick.PlanePicked,
                              s.LastSnapMode, s.PlanePick.PlanePickActive, s.SnapPlane, s.SnappedMouseX,
                              s.SnappedMouseY);
  }
  HelperTransform(view, ctx);
  DrawParamReal(view, DrawParamLineWidth, kNormalLineWidth);
  DrawParamInt(view, DrawParamLineMode, LineModeNormal);
  View_Call24(view, 0);

  // After the first click: green handles on the first and aim points, a red line between them, and
  // the area-light rectangle once it is ready.
  if (s.ClickState == 1) {
    Pen(view, Green);
    HandleAt(view, s.PlacementFirstPoint);
    HandleAt(view, s.PlacementAimPoint);
    Pen(view, Red);
    LineBetween(view, s.PlacementFirstPoint, s.PlacementAimPoint);
    if (s.AreaLightReady != 0 && s.PlacementKind == PlaceAreaLight)
      DrawShapePreview(doc, view, ctx, s.ToolPlane, s.AreaLightCentre, s.AreaLightSize);
  }
  PlanePickBands(view, s.PlanePick, s.SnappedPoint);
  // The yellow band of the current drag with its green middle handle, the point a release takes.
  if (s.DragMoved != 0) {
    Pen(view, Yellow);
    HandleAt(view, s.DragStartPoint);
    HandleAt(view, s.DragEndPoint);
    DrawParamReal(view, DrawParamLineWidth, kDragBandWidth);
    LineBetween(view, s.DragStartPoint, s.DragEndPoint);
    Pen(view, Green);
    HandleAt(view, Midpoint(s.DragStartPoint, s.DragEndPoint));
  }
  // The heading is shown only while aiming with the angle-snap qualifier held. For example, pi/4
  // radians shows as 45.
  if (s.ClickState == 1 && s.AngleSnapRequested != 0) {
    constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
    constexpr int32_t kFreeDigits = -1;
    constexpr int32_t kNoFill = 0;
    const double degrees =
        MVTOOL().PlaneHeading(s.PlacementFirstPoint, s.PlacementAimPoint, PlaneCarrier(s.ToolPlane)) *
        kDegreesPerRadian;
    // Two spaces pad each side of the number.
    hostapi::Text label("  ");
    hostapi::Text number;
    Txt_FromFloat(degrees, kFreeDigits, kFreeDigits, false, kNoFill, number.get());
    Txt_Insert(label.get(), label.length(), number.get());
    const hostapi::Text tail("  ");
    Txt_Insert(label.get(), label.length(), tail.get());
    MVTOOL().DrawViewportLabel(label, s.SnappedPoint, kAngleLabelRaise, view);
  }
  return DrawAnswerDone;
}
