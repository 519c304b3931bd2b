// The disc tool: drags out a host disc flat on the work plane (no height stage).
#pragma once

#include "mvdragtool.h"

class MVdisc : public DragToolBase {
 public:
  MVdisc();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
