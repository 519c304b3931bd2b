// The cone tool: drags out a host cone.
#pragma once

#include "mvdragtool.h"

class MVcone : public DragToolBase {
 public:
  MVcone();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
