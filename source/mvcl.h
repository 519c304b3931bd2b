// The camera/light tool: places cameras, lights and area lights on the work
// plane. It keeps its own state instead of the drag tools' record.
//
// This file holds the tool object, its registration and the contract
// operations that start, stop and reset it. The placement clicks, the aim,
// the drawing, the panel, the messages and the defaults file "CL.dat" grow
// here with the placement; until then those slots keep the host defaults.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "mvtoolcontract.h"
#include "mvplanenamedialog.h"
#include "mvtool.h"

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

/// The tool's own state. The placement adds its aim, area-light and drag
/// fields here; the placed camera or light will be held as a host link.
struct CameraLightState {
  int32_t ClickState = 0;              ///< 0 idle, 1 after the first click
  Vector3 PlacementFirstPoint;         ///< point fixed by the first click
  Vector3 PlacementAimPoint;           ///< point the placed object turns towards
  PlanePickFields PlanePick;           ///< the work-plane pick of command 2018
  PlacementKindValue PlacementKind = PlaceNothing;
  int32_t AreaLightReady = 0;          ///< the area-light rectangle may be drawn
  int32_t DragMoved = 0;               ///< the current click moved the mouse
  HSnapEngine* SnapEngine = nullptr;   ///< owned; made on first use
};

class MVcl : public ToolContractBase {
 public:
  MVcl();
  ~MVcl() override;
  MVcl(const MVcl&) = delete;
  MVcl& operator=(const MVcl&) = delete;

  bool OnToolActivate(HDoc* doc, HSettings* settings) override;
  void OnToolDeactivate(HDoc* doc, HSettings* settings) override;
  bool OnToolKey(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                 const HSettings* message) override;

  /// Ends the placement in progress; a camera or light already placed stays
  /// in the document.
  void ResetToolState();

  static bool RegisterTool();

 private:
  CameraLightState state_;
  PlaneNameDialog planeNameDialog_;
};
