// The cylinder tool: drags out a host cylinder.
#pragma once

#include "core/mvsolid.h"

class MVcylinder : public DragSolidBase {
 public:
  MVcylinder();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
};

/// The tool's row of the solid engine (mvcylinder.cpp).
extern const SolidTraits SolidCylinderTraits;
