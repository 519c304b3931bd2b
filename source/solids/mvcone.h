// The cone tool: drags out a host cone.
#pragma once

#include "core/mvsolid.h"

class MVcone : public DragSolidBase {
 public:
  MVcone();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
};

/// The tool's row of the solid engine (mvcone.cpp).
extern const SolidTraits SolidConeTraits;
