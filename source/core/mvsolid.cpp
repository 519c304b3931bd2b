// The solid engine's constructor. Everything else of DragSolidBase lives in
// mvclickcycle.cpp, mvhoverdraw.cpp, mvcreate.cpp and mvheightdialog.cpp;
// each tool's row lives in the tool's own file.
#include "core/mvsolid.h"

#include "hostapi/calls.h"

DragSolidBase::DragSolidBase(const SolidTraits& traits) : DragToolBase(traits.drag), solid_(traits) {}
