// The platonic tool: drags out a host platonic.
#pragma once

#include "core/mvsolid.h"

class MVplatonic : public DragSolidBase {
 public:
  MVplatonic();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};

/// The tool's row of the solid engine (mvplatonic.cpp).
extern const SolidTraits SolidPlatonicTraits;
