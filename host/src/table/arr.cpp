// Arrays: a non-owning list of element handles.
#include "table/impl.h"

namespace host {
namespace {

struct ArrayBody : HostObj {
  ArrayBody() : HostObj(Kind::Array) {}
  std::vector<HNode*> items;  ///< not owned; an item may die while listed
};

ArrayBody& arrayOf(const HArray* a) { return *as<ArrayBody>(a, Kind::Array, "array"); }

}  // namespace

namespace impl {

HArray* Arr_New() {
  if (injectFailure("Arr_New")) return nullptr;
  ArrayBody* a = state().registry.make<ArrayBody>();
  a->freeStanding = true;
  return handleOf<HArray>(a);
}

void Arr_Append(HArray* a, HNode* n) {
  ArrayBody& body = arrayOf(a);
  (void)as<HostObj>(n, Kind::Node, "node");  // only live elements go in
  body.items.push_back(n);
}

HNode* Arr_At(const HArray* a, int32_t i) {
  const ArrayBody& body = arrayOf(a);
  if (i < 0 || static_cast<size_t>(i) >= body.items.size()) return nullptr;
  return body.items[static_cast<size_t>(i)];
}

int32_t Arr_Count(const HArray* a) { return static_cast<int32_t>(arrayOf(a).items.size()); }

void Arr_Free(HArray** a) {
  checkSlot(a, "array");
  if (*a == nullptr) return;
  ArrayBody& body = arrayOf(*a);
  state().registry.release(&body);
  *a = nullptr;
}

}  // namespace impl
}  // namespace host
