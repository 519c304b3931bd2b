// Objects: creation with the type's defaults, global matrices.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HNode* Obj_New(int32_t type) {
  if (injectFailure("Obj_New")) return nullptr;
  NodeBody* n = newObject(type);
  return n ? handleOf<HNode>(n) : nullptr;
}

HMat Obj_GetGlobalMatrix(HNode* o) { return globalMatrix(&objectOf(o)); }

void Obj_SetGlobalMatrix(HNode* o, const HMat* m) {
  if (m == nullptr) fault("null matrix");
  setGlobalMatrix(&objectOf(o), *m);
}

}  // namespace host::impl
