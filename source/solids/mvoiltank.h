// The oil tank tool: drags out a host oil tank.
#pragma once

#include "core/mvsolid.h"

class MVoiltank : public DragSolidBase {
 public:
  MVoiltank();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
  /// Radius from the distance; the height stage keeps the radius of the
  /// radius stage, a height of at least 50 and a cap of 25.
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
  /// Message 19: the cap never exceeds the radius nor half the height.
  void ApplySizeRule(HSettings* settings) override;
};

/// The tool's row of the solid engine (mvoiltank.cpp).
extern const SolidTraits SolidOilTankTraits;
