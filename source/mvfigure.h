// The figure tool: drags out a host figure.
#pragma once

#include "mvdragtool.h"

class MVfigure : public DragToolBase {
 public:
  MVfigure();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
