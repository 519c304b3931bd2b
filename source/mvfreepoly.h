// The free polygon tool: draws polygon planes, outlines and solids segment
// by segment. It keeps its own state instead of the drag tools' record.
//
// This file holds the tool object, its registration with the four arc
// icons, and the contract operations that start, stop and reset it. The
// click input, hover, drawing, panel, messages, arc generation, the axis
// HUD, the snap-settings, option, arc and offset dialogs and the defaults
// file "freepoly.dat" grow here later; until then those slots keep the host
// defaults.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "mvtoolcontract.h"
#include "mvplanenamedialog.h"
#include "mvtool.h"

/// The tool's height popup of the extrusion stage. Built and destroyed
/// with the tool; its layout and commands come with the extrusion stage.
class SetHeightDialog : public GeDialog {};

/// Stages of the drawing (the free polygon tool's own machine).
enum DrawStageValue : int32_t {
  DrawIdle = 0,
  DrawDrawing = 4,    ///< points are being placed
  DrawExtruding = 5,  ///< the closed base is being raised into a solid
};

/// The part of the tool's state that starting, stopping and resetting
/// touch. The drawing adds its segment, strip, HUD and constraint fields;
/// the shape under construction and the active object it started from will
/// be held as host links.
struct FreePolygonState {
  Vector3 CursorPoint;           ///< snapped point under the cursor: what a click places
  Vector3 FirstPoint;            ///< start of the segment being drawn
  Vector3 ExtrudeBasePoint;      ///< base of the height measure (extruding)
  Vector3 ExtrudeTopPoint;       ///< current top of the extrusion
  Vector3 PendingPoint;          ///< rubber-band end: the point being placed
  DrawStageValue DrawStage = DrawIdle;
  int32_t BelowPlaneFlag = 0;
  PlanePickFields PlanePick;     ///< the work-plane pick of command 2018
  int32_t PointCount = 0;        ///< points (or outline clicks) in the current shape
  int32_t ArcType = 0;           ///< 0 none, 1..4 the kind of the next arc
  int32_t ArcClickIndex = 0;     ///< 1 when the next click builds the arc
  Vector3 ArcStartPoint;
  Vector3 ArcSecondPoint;
  double ArcFrameHeading = 0.0;  ///< heading of the current arc in the work plane
  Vector3* ArcPoints = nullptr;  ///< generated arc points (host memory, owned)
  int32_t ArcPointCount = 0;
  int32_t HeightDialogRequested = 0;  ///< height-dialog qualifier held at the last hover
  Vector3 ArcCenterPoint;
  Vector3 LastPlacedPoint;       ///< the last point written into the object
  Vector3 SecondPoint;           ///< polygon mode: second point of the polygon
  Vector3 PreviousSegmentStart;  ///< outline: start of the previous segment
  int32_t HeightDialogChanged = 0;    ///< the height dialog received a typed height
  int32_t HeightDialogConfirmed = 0;  ///< the height dialog's "Set" was pressed
  HSnapEngine* SnapEngine = nullptr;  ///< owned; made on first use
  Matrix4x3 ToolPlane;
  Matrix4x3 SnapPlane;
};

class MVfreeP : public ToolContractBase {
 public:
  MVfreeP();
  ~MVfreeP() override;
  MVfreeP(const MVfreeP&) = delete;
  MVfreeP& operator=(const MVfreeP&) = delete;

  bool OnToolActivate(HDoc* doc, HSettings* settings) override;
  void OnToolDeactivate(HDoc* doc, HSettings* settings) override;
  bool OnToolKey(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                 const HSettings* message) override;

  /// Back to stage 0 from anywhere. The document is not touched: a
  /// half-built object stays where it is.
  void ResetToolState();

  /// Registers the four arc icons, then the tool; false stops the plugin start.
  static bool RegisterTool();

 private:
  void ReleaseArcPoints();

  FreePolygonState state_;
  SetHeightDialog heightDialog_;
  PlaneNameDialog planeNameDialog_;
};
