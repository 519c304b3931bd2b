// The capsule tool: drags out a host capsule.
#pragma once

#include "core/mvsolid.h"

class MVcapsule : public DragSolidBase {
 public:
  MVcapsule();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
  /// Message 19: a capsule is never shorter than its diameter.
  void ApplySizeRule(HSettings* settings) override;
};

/// The tool's row of the solid engine (mvcapsule.cpp).
extern const SolidTraits SolidCapsuleTraits;
