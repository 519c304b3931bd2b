// Layers: free-standing layer nodes; they go into a document under its
// layer list head (Doc_LayerListHead) with the node tree operations.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HNode* Layer_New() {
  if (injectFailure("Layer_New")) return nullptr;
  return handleOf<HNode>(newLayer());
}

}  // namespace host::impl
