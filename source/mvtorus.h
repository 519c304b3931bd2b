// The torus tool: drags out a host torus.
#pragma once

#include "mvdragtool.h"

class MVtorus : public DragToolBase {
 public:
  MVtorus();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
