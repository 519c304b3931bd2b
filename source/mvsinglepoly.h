// The single polygon tool: drags out a host single polygon flat on the work plane
// (no height stage).
#pragma once

#include "mvdragtool.h"

class MVsinglepoly : public DragToolBase {
 public:
  MVsinglepoly();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
