// Edit mode and element selections for tests and the runner.
#include "host/selections.h"

#include "hostapi/ids.h"
#include "scene/selectionbody.h"

namespace host::selections {
namespace {
// Maps the public element kind onto the object's selection slot; Points falls through to the
// shared return, as does any value outside the three named kinds.
SelectionOf of(Elements which) {
  switch (which) {
    case Elements::Edges: return SelectionOf::Edges;
    case Elements::Polygons: return SelectionOf::Polygons;
    case Elements::Points: break;
  }
  return SelectionOf::Points;
}
}  // namespace

int32_t editMode(Host& h) {
  HDoc* doc = h.document();
  // Parameter 1019 of the document's container holds the mode; with no document, or with no entry
  // under that id, the answer is ModeObjects.
  return doc ? docOf(doc).params.c().getInt(1019, ModeObjects) : ModeObjects;
}

bool setEditMode(Host& h, int32_t mode) {
  HDoc* doc = h.document();
  if (!doc) return false;
  docOf(doc).params.c().set(1019, mode);
  return true;
}

std::vector<int32_t> selected(HNode* object, Elements which) {
  NodeBody& n = objectOf(object);
  // An object that is not a polygon object has no element selections, so it reads as an empty
  // list.
  if (n.type != hostapi::HostObj_Polygon) return {};
  const std::set<int32_t>& s = selectionOf(n, of(which));
  return {s.begin(), s.end()};
}

bool select(HNode* object, Elements which, const std::vector<int32_t>& indices) {
  NodeBody& n = objectOf(object);
  if (n.type != hostapi::HostObj_Polygon) return false;
  // One negative index rejects the whole call before the selection is touched, so a refused call
  // leaves the old selection exactly as it was.
  for (int32_t i : indices)
    if (i < 0) return false;
  std::set<int32_t>& s = selectionOf(n, of(which));
  // Replaces the selection rather than adding to it; duplicates collapse and the set keeps indices
  // sorted, so {4, 1, 4} is stored and later read back as {1, 4}.
  s = std::set<int32_t>(indices.begin(), indices.end());
  return true;
}

}  // namespace host::selections
