// The cube tool: drags out a host cube (the reference of the drag tools).
// Everything it does is the shared solid engine reading its row,
// SolidCubeTraits (mvsolid.cpp): the dragged box is the cube's size, the
// preset is 3101 x 3102 x 3103, the draw uses the wider line of 1.2.
#include "solids/mvcube.h"

MVcube::MVcube() : DragSolidBase(SolidCubeTraits) {}

bool MVcube::RegisterTool() {
  return RegisterToolPlugin(SolidCubeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcube(); });
}
