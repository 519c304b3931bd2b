// Selection handles: the point, edge and polygon selections of a polygon
// object as the module reaches them (Obj_NgonDataOf, Obj_Call840,
// Obj_Call520, then the NgonData_ operations).
//
// The indices themselves live on the object (NodeBody::pointSelection ...);
// a handle only names the object and which of its selections it means, so
// an undo snapshot or a clone carries the selection without knowing about
// handles. One handle per object and selection is made and then reused.
// A handle outlives its object harmlessly: every use checks that the object
// is still alive and faults otherwise.
#pragma once

#include <cstdint>
#include <set>

#include "scene/scene.h"

namespace host {

/// The kind tag of selection handles. There is no entry for them in the
/// shared Kind list yet, so they carry a value of their own outside it.
constexpr Kind kSelectionKind = Kind::Selection;

enum class SelectionOf : int32_t { Points = 0, Edges = 1, Polygons = 2 };

struct SelectionBody : HostObj {
  SelectionBody() : HostObj(kSelectionKind) {}
  NodeBody* node = nullptr;
  uint64_t nodeGeneration = 0;
  SelectionOf which = SelectionOf::Points;
};

/// The handle of one selection of a polygon object (made on first use).
HSelection* selectionHandle(NodeBody& object, SelectionOf which);
/// The indices behind a handle; faults for a bad handle or a freed object.
std::set<int32_t>& selectionSet(HSelection* handle);
/// The indices of one selection of an object.
std::set<int32_t>& selectionOf(NodeBody& object, SelectionOf which);

}  // namespace host
