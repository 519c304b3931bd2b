// Scene elements: type, name, parameters, freeing, messages.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

int32_t Node_GetType(HElement* n) { return nodeOf(n).type; }

void Node_GetName(HElement* n, HText* out) { textOf(out).s = nodeOf(n).name; }

void Node_SetName(HElement* n, const HText* name) { nodeOf(n).name = textOf(name).s; }

HSettings* Node_GetSettings(HElement* n) { return &nodeOf(n).params.slot; }

bool Node_ReadParam(HElement* n, const HDescId* id, HVariant* out) {
  if (id == nullptr) fault("null description ID");
  return Node_ReadParamById(n, id->id[0], out);
}

bool Node_ReadParamById(HElement* n, int32_t id, HVariant* out) {
  Container& params = paramsOf(n);
  VariantBody& v = variantOf(out);
  const Value* value = params.find(id);
  if (value == nullptr) {
    // An unknown parameter reads as false.
    v.v = false;
    return false;
  }
  v.v = cloneValue(*value);
  return true;
}

bool Node_WriteParam(HElement* n, const HDescId* id, const HVariant* v, int32_t flags) {
  if (id == nullptr) fault("null description ID");
  Container& params = paramsOf(n);
  const VariantBody& value = variantOf(v);
  if (std::holds_alternative<std::monostate>(value.v)) return false;
  params.set(id->id[0], cloneValue(value.v));
  record("Node_WriteParam " + std::to_string(id->id[0]) + " flags " + std::to_string(flags));
  return true;
}

void Node_FreeAndClear(HNode** n) {
  if (n == nullptr) fault("null node slot");
  if (*n == nullptr) return;
  NodeBody& b = nodeOf(*n);
  freeNode(&b);
  *n = nullptr;
}

bool Node_Message(HElement* n, int32_t type, void*) {
  (void)paramsOf(n);
  record("Node_Message " + std::to_string(type));
  return true;
}

}  // namespace host::impl
