// The platonic tool: drags out a host platonic solid.
#pragma once

#include "mvdragtool.h"

class MVplatonic : public DragToolBase {
 public:
  MVplatonic();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
