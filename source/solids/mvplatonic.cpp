// The platonic tool: drags out a host platonic solid. Everything it does is
// the shared solid engine reading its row, SolidPlatonicTraits
// (mvsolid.cpp): like the sphere, the click mode decides the sequence first,
// a free drag stretches a solid of radius 100 over the box (divisor 200,
// in the height dialog too), and the centre drag takes two clicks, the
// point where the solid touches the plane and its radius; the kind 3183
// (3184..3189) becomes the host kind 0..5; it gets no smoothing tag.
#include "solids/mvplatonic.h"

MVplatonic::MVplatonic() : DragSolidBase(SolidPlatonicTraits) {}

bool MVplatonic::RegisterTool() {
  return RegisterToolPlugin(SolidPlatonicTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVplatonic(); });
}
