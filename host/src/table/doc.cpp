// Documents: the active view, tool containers, objects, the active object,
// names, undo, the layer list.
#include "scene/scene.h"
#include "table/impl.h"

namespace host {
namespace {

// Appends one handle per node, in order, to whatever the array already holds; the array is not
// cleared first. A null array is a fault.
void fillArray(HArray* out, const std::vector<NodeBody*>& objects) {
  if (out == nullptr) fault("null array");
  for (NodeBody* o : objects) impl::Arr_Append(out, handleOf<HNode>(o));
}

}  // namespace

namespace impl {

HView* Doc_CurrentView(HDoc* doc) {
  DocBody& d = docOf(doc);
  // Returns null when the document has no active view.
  return d.activeView ? handleOf<HView>(d.activeView) : nullptr;
}

HSettings* Doc_GetToolSettings(HDoc* doc, int32_t pluginId) {
  DocBody& d = docOf(doc);
  auto it = d.toolSettings.find(pluginId);
  // Only plugin ids that the document already holds settings for get a container. Any other id
  // gives null rather than a new container.
  return it == d.toolSettings.end() ? nullptr : it->second->handOut();
}

void Doc_AddObject(HDoc* doc, HNode* o, HNode* parent, HNode* pred, int32_t flags) {
  DocBody& d = docOf(doc);
  NodeBody& n = objectOf(o);
  NodeBody* p = parent ? &objectOf(parent) : nullptr;
  NodeBody* before = pred ? &objectOf(pred) : nullptr;
  // Nonzero flags are only logged, not acted on.
  if (flags != 0) record("Doc_AddObject flags " + std::to_string(flags));
  if (p) {
    // A parent must already be in the tree of this same document; otherwise the call is a fault.
    if (!p->inTree || p->doc != &d) fault("add object: the parent is not in this document");
    insertUnder(&n, p, before, false);
  } else {
    // Without a parent, the node goes in at top level, with pred passed along as the neighbour.
    insertTopLevel(&d, &n, before);
  }
}

HNode* Doc_SelectedObject(HDoc* doc) {
  NodeBody* a = activeObject(&docOf(doc));
  return a ? handleOf<HNode>(a) : nullptr;
}

void Doc_MakeSelected(HDoc* doc, HArray* out, int32_t option) {
  // Only option 1 passes true to activeObjects; every other option passes false.
  fillArray(out, activeObjects(&docOf(doc), option == 1));
}

void Doc_Call408(HDoc* doc, HArray* out, int32_t option) {
  record("Doc_Call408 " + std::to_string(option));
  // Logs the option, then always passes true to activeObjects whatever the option is.
  fillArray(out, activeObjects(&docOf(doc), true));
}

HNode* Doc_ObjectNamed(HDoc* doc, const HText* name) {
  NodeBody* o = objectNamed(&docOf(doc), textOf(name).s);
  return o ? handleOf<HNode>(o) : nullptr;
}

// Read from the document's parameters, falling back to 1 when the key is absent.
int32_t Doc_GetEditMode(HDoc* doc) { return docOf(doc).params.c().getInt(1019, 1); }

void Doc_RecordUndo(HDoc* doc, int32_t kind, HNode* n) { recordUndo(&docOf(doc), kind, &nodeOf(n)); }

void Doc_OpenUndoGroup(HDoc* doc) { openUndoGroup(&docOf(doc)); }

void Doc_CloseUndoGroup(HDoc* doc) { closeUndoGroup(&docOf(doc)); }

HNode* Doc_LayerListHead(HDoc* doc) {
  DocBody& d = docOf(doc);
  return d.layerHead ? handleOf<HNode>(d.layerHead) : nullptr;
}

HNode* Doc_FirstObject(HDoc* doc) {
  DocBody& d = docOf(doc);
  // The first top-level object, or null for an empty document.
  return d.objects.empty() ? nullptr : handleOf<HNode>(d.objects.front());
}

}  // namespace impl
}  // namespace host
