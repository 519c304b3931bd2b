// The torus tool: drags out a host torus.
#pragma once

#include "core/mvsolid.h"

class MVtorus : public DragSolidBase {
 public:
  MVtorus();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
  /// Ring radius from the distance, pipe radius from half the height.
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
  /// Message 19: the preset pipe never exceeds the preset ring.
  void ApplySizeRule(HSettings* settings) override;
};

/// The tool's row of the solid engine (mvtorus.cpp).
extern const SolidTraits SolidTorusTraits;
