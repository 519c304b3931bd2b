// The tube tool: drags out a host tube.
#pragma once

#include "core/mvsolid.h"

class MVtube : public DragSolidBase {
 public:
  MVtube();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

  /// The inner radius a typed height leaves never exceeds the outer one.
  void ConstrainTypedSize(Vector3& size) const override;

 protected:
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
  /// Outer radius from the distance, inner radius a quarter of it.
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
  /// Message 19: the preset inner radius never exceeds the outer one.
  void ApplySizeRule(HSettings* settings) override;
};

/// The tool's row of the solid engine (mvtube.cpp).
extern const SolidTraits SolidTubeTraits;
