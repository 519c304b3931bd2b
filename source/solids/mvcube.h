// The cube tool: drags out a host cube (the reference of the drag tools).
#pragma once

#include "core/mvsolid.h"

class MVcube : public DragSolidBase {
 public:
  MVcube();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};

/// The tool's row of the solid engine (mvcube.cpp).
extern const SolidTraits SolidCubeTraits;
