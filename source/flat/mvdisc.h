// The disc tool: drags out a host disc flat on the work plane. It runs on
// the solid drag engine as a flat tool (flatOnPlane); its row is kDiscTraits
// in mvdisc.cpp.
#pragma once

#include "core/mvsolid.h"

class MVdisc : public DragSolidBase {
 public:
  MVdisc();

  /// Registers the tool (and the flat tools' click-mode icons) with the
  /// host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Radius stage: the outer radius is half the dragged width. Inner-radius
  /// stage: the outer radius kept, the inner one measured (0 beyond the
  /// outer radius).
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
  /// The centre drag's third stage: the cursor's planar distance from the
  /// centre is the inner radius.
  bool HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                              HSettings* info) override;
  /// Message 19: the preset's inner radius stays below its outer radius.
  void ApplySizeRule(HSettings* settings) override;
};
