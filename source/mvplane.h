// The plane tool: drags out a host plane flat on the work plane (no height stage).
#pragma once

#include "mvdragtool.h"

class MVplane : public DragToolBase {
 public:
  MVplane();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
