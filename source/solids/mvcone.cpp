// The cone tool: drags out a host cone. Its row, SolidConeTraits
// (mvsolid.cpp), says how it differs from the cube: a free drag stretches a
// cone of bottom radius 50 and height 200 over the box (divisors 100, 200,
// 100); the centre drag gives the bottom radius and the height; the height
// dialog scales by 200 and fixes a cone of radius 100, or in the centre drag
// keeps the radius within half the height; the registration repeats the
// five mode icons; the "Set As Default" label is a blank.
#include "solids/mvcone.h"

MVcone::MVcone() : DragSolidBase(SolidConeTraits) {}

bool MVcone::RegisterTool() {
  return RegisterToolPlugin(SolidConeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcone(); });
}
