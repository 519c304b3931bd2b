// The cylinder tool: drags out a host cylinder. Its row,
// SolidCylinderTraits (mvsolid.cpp), says how it differs from the cube: a
// free drag stretches a cylinder of radius 50 and height 200 over the box
// (divisors 100, 200, 100), in the height dialog too; the centre drag gives
// the radius and the height; a click ends without the snap engine's
// end-of-click call.
#include "solids/mvcylinder.h"

MVcylinder::MVcylinder() : DragSolidBase(SolidCylinderTraits) {}

bool MVcylinder::RegisterTool() {
  return RegisterToolPlugin(SolidCylinderTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcylinder(); });
}
