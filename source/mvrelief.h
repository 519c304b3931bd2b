// The relief tool: drags out a host relief and raises it to a height (a height
// stage, but no height dialog).
#pragma once

#include "mvdragtool.h"

class MVrelief : public DragToolBase {
 public:
  MVrelief();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
