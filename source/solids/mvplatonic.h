// The platonic tool: drags out a host platonic.
#pragma once

#include "core/mvsolid.h"

class MVplatonic : public DragSolidBase {
 public:
  MVplatonic();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
};

/// The tool's row of the solid engine (mvplatonic.cpp).
extern const SolidTraits SolidPlatonicTraits;
