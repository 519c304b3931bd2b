// The pyramid tool: drags out a host pyramid (size: width, height, depth).
// Everything it does is the shared solid engine reading its row,
// SolidPyramidTraits (mvsolid.cpp): like the cube, the dragged box is the
// pyramid's size and the frame stays unscaled; the preset is 3181 x 3182 x
// 3183; it gets no smoothing tag; its height dialog changes the height only
// and creates in the plane's rotation; its preview writes the size it draws
// into the live size fields; a dragged first free press measures a box.
#include "solids/mvpyramid.h"

MVpyramid::MVpyramid() : DragSolidBase(SolidPyramidTraits) {}

bool MVpyramid::RegisterTool() {
  return RegisterToolPlugin(SolidPyramidTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVpyramid(); });
}
