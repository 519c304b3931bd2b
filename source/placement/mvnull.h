// The null tool: places a host null with one click on the work plane. Its
// construction prints the module's start-up banner.
//
// It has no click sequence: ClickState stays 0, a press acts at once with
// the point the last hover snapped (its own pixel's, snapped as a hover
// would, when no hover came since the last press), and there is no drag
// loop, preview or
// combining. The panel, the messages, the work-plane commands and "null.dat"
// come from DragToolBase with the tool's settings row; this class adds the
// hover, the press (placing a null, or one step of the work-plane pick) and
// the drawing.
//
//   PlanePickActive | press does
//   ----------------+----------------------------------------------------
//   clear           | a null at the snapped point with the tool plane's axes
//   set             | one plane-pick step (StepPlaneByClicks); no null
#pragma once

#include "core/mvdragtool.h"

class MVnull : public DragToolBase {
 public:
  /// Prints the StartupBanner: 56 dashes, the product title immediately
  /// followed by the version text, 56 dashes.
  MVnull();

  /// One null at the snapped point, placed by the insert mode, with the
  /// tool plane's axes; false when the host made no null.
  bool CreateResultObject(HDoc* doc, const HSettings* settings);

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 private:
  /// The hover's snap of the pointer (x, y) on the tool plane.
  void SnapPointer(HDoc* doc, const HSettings* settings, HView* view, double x, double y);
  /// What the hover takes at the pointer (x, y): the snap; a press whose
  /// pixel no hover took runs it first. False without a snap engine.
  bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) override;
  /// The left button only.
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override;
  /// A click places a null at the snapped point, or steps the work-plane
  /// pick.
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override;
  /// The draw slot's body: the marker at the snapped point.
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread, int32_t flags) override;
};
