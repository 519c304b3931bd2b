// The null tool: places a host null with one click on the work plane. Its
// construction prints the module's start-up banner.
#pragma once

#include "mvdragtool.h"

class MVnull : public DragToolBase {
 public:
  /// Prints the StartupBanner: 56 dashes, the product title immediately
  /// followed by the version text, 56 dashes.
  MVnull();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
