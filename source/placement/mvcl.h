// The camera/light tool: places cameras, lights and area lights on the work
// plane. It keeps its own state instead of the drag tools' record.
//
// A placement button chooses the kind; then the clicks place it:
//
//   ClickState | PlacementKind | a completed click
//   -----------+---------------+------------------------------------------
//   any        | 0             | nothing (the press answers false)
//   0          | 1-4           | the camera or light at the snapped point;
//              |               | -> 1, the hover aims it from now on
//   0          | 5             | the first corner; -> 1, the hover spans
//              |               | the rectangle
//   1          | 1, 3          | the aiming ends; reset
//   1          | 2, 4          | kind 6: a target null (or, with qualifier
//              |               | 4, the object under the cursor) linked in
//              |               | the placed object's target tag; reset
//   1          | 5             | the area light at the rectangle's centre;
//              |               | reset
//
// The reset leaves PlacementKind 0: each placement needs its button again.
// The placed camera or light is held as a host link; when it no longer
// resolves, the placement ends with a reset.
#pragma once

#include <cstdint>
#include <memory>

#include "hostapi/plugin.h"
#include "core/mvdefaults.h"
#include "core/mvplanenamedialog.h"
#include "core/mvtool.h"
#include "core/mvowntool.h"

/// What the next clicks place.
enum PlacementKindValue : int32_t {
  PlaceNothing = 0,
  PlaceCamera = 1,
  PlaceCameraWithTarget = 2,
  PlaceLight = 3,
  PlaceLightWithTarget = 4,
  PlaceAreaLight = 5,
  PlaceTarget = 6,  ///< second click of the two target kinds
};

/// The tool's own state.
struct CameraLightState {
  Vector3 SnappedPoint;                ///< cursor point of the last hover or drag step
  Vector3 PlacementFirstPoint;         ///< point fixed by the first click
  Vector3 PlacementAimPoint;           ///< point the placed object turns towards
  int32_t ClickState = 0;              ///< 0 idle, 1 after the first click
  int32_t LastSnapMode = 0;            ///< host snap mode of the last accepted hit
  HLink* PlacedObject = nullptr;       ///< owned link to the camera or light of the first click
  PlanePickFields PlanePick;           ///< the work-plane pick of command 2018
  PlacementKindValue PlacementKind = PlaceNothing;
  int32_t PlacementCounter = 0;        ///< objects made or picked; names them
  Vector3 AreaLightCentre;             ///< centre of the area-light rectangle
  Vector3 AreaLightSize;               ///< its extents (x and z)
  int32_t AreaLightReady = 0;          ///< the area-light rectangle may be drawn
  int32_t DragMoved = 0;               ///< the current click moved the mouse
  Vector3 DragStartPoint;              ///< snapped point at the press
  Vector3 DragEndPoint;                ///< snapped point of the latest drag step
  int32_t AngleSnapRequested = 0;      ///< qualifier 2 was held at the last hover
  Matrix4x3 ToolPlane;                 ///< the work plane the tool places on
  Matrix4x3 SnapPlane;                 ///< plane of a snapped polygon
  double SnappedMouseX = 0.0;
  double SnappedMouseY = 0.0;
  HSnapEngine* SnapEngine = nullptr;   ///< owned; made on first use

  /// Field by field: two states that hold the same values hold the same
  /// stage, whatever their padding.
  bool operator==(const CameraLightState&) const = default;
};

class MVcl : public OwnToolBase {
 public:
  MVcl();
  ~MVcl() override;

  void InitToolDefaults(HDoc* doc, HSettings* settings) override;
  bool BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                            int32_t& flags) override;
  bool ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                         int32_t& flags) override;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override;

  /// Ends the placement in progress; a camera or light already placed stays
  /// in the document.
  void ResetToolState();
  /// Command 2018: the next clicks pick the work plane. Always true.
  bool StartWorkPlanePick(HDoc* doc, HSettings* settings);
  /// Command 2019: the work plane back to the world. Always true.
  bool ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings);

  const CameraLightState& State() const { return state_; }

  static bool RegisterTool();

 protected:
  // The steps of the slots ToolContractBase answers (the slots tell the
  // press witness what happened).
  bool ActivateStep(HDoc* doc, HSettings* settings) override;
  void DeactivateStep(HDoc* doc, HSettings* settings) override;
  bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) override;
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread, int32_t flags) override;
  bool WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) override;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override;
  /// The left button only.
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override;
  /// The first click (the object, or the area light's drag), the aim, or a
  /// step of the work-plane pick.
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override;
  /// What a hover step takes lives in the placement state.
  std::unique_ptr<HoverTake> KeepHoverTake() const override {
    return std::make_unique<KeptState<CameraLightState>>(state_);
  }

 private:
  bool EnsureSnapEngine(HDoc* doc, HView* view);
  /// Turns the placed object towards the aim point and writes its distance;
  /// levelAim first brings the aim point to the first point's height.
  void Aim(HDoc* doc, bool levelAim);
  /// The area-light rectangle: centre and extents.
  void BuildShapeFrame(const Vector3& size, const Vector3& centre);
  bool DrawShapePreview(HDoc* doc, HView* view, HDrawCtx* ctx, Matrix4x3 frame, const Vector3& centre,
                        const Vector3& size);
  bool CreateResultObject(HDoc* doc, const HSettings* settings, const Matrix4x3& frame, const Vector3& size,
                          const Vector3& point, double mouseX, double mouseY, HView* view);
  /// The placed camera or light when its link still resolves.
  HNode* Placed(HDoc* doc) const;
  void NameConstructionPlane(HDoc* doc, HSettings* settings);
  /// "Set As Default": one press saves once, whether the host delivers it
  /// as a parameter write, a command message or both.
  void SaveDefaultsOnce(const HSettings* settings, bool fromCommand);

  /// The idle stage at the pointer (x, y), as the idle hover takes it: the
  /// work plane, then the pointer snapped on it.
  void TakeIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y);
  /// What the hover takes at the pointer (x, y): the idle point, or the aim
  /// of the placed object; a press whose pixel no hover took runs it first.
  /// False without a snap engine.
  bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) override;

  CameraLightState state_;
  SavePressGate savePress_;
  PlaneNameDialog planeNameDialog_;
};
