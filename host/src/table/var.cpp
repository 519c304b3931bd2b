// Variants (one value of any container kind) and one-level description IDs.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

namespace {

/// Custom data type of the priority record.
constexpr int32_t kPriorityDataType = 1009369;

}  // namespace

// --- Variants ----------------------------------------------------------------

void Var_Init(HVariant* v) {
  // Faults only when the slot still holds a live variant; a pointer to a released body is
  // overwritten. The new body is free-standing, which Var_Destroy requires.
  checkSlot(v, "variant");
  if (v->impl != nullptr && state().registry.isLive(v->impl))
    fault("initialising a variant slot that still holds a value");
  VariantBody* b = state().registry.make<VariantBody>();
  b->freeStanding = true;
  v->impl = handleOf<void>(b);
}

// An empty slot is left as it is; a host-owned variant faults instead of being released.
void Var_Destroy(HVariant* v) {
  checkSlot(v, "variant");
  if (v->impl == nullptr) return;
  VariantBody& b = variantOf(v);
  if (!b.freeStanding) fault("destroying a variant that the host owns");
  state().registry.release(&b);
  v->impl = nullptr;
}

// The getters convert the stored value, with 0, 0.0 or false as the fallback. Var_GetVector does
// not convert: it gives a zero vector unless a vector is stored.
int32_t Var_GetInt(const HVariant* v) { return valueToInt(variantOf(v).v, 0); }

double Var_GetFloat(const HVariant* v) { return valueToFloat(variantOf(v).v, 0.0); }

bool Var_GetBool(const HVariant* v) { return valueToBool(variantOf(v).v, false); }

HVec3 Var_GetVector(const HVariant* v) {
  const Value& value = variantOf(v).v;
  if (const HVec3* p = std::get_if<HVec3>(&value)) return *p;
  return HVec3{0, 0, 0};
}

void Var_SetInt(HVariant* v, int32_t i) { variantOf(v).v = i; }

void Var_SetFloat(HVariant* v, double r) { variantOf(v).v = r; }

void Var_SetBool(HVariant* v, bool b) { variantOf(v).v = b; }

void Var_SetVector(HVariant* v, HVec3 p) { variantOf(v).v = p; }

// A null element also stores an empty link.
void Var_SetLink(HVariant* v, HElement* n) {
  VariantBody& b = variantOf(v);
  LinkValue link;
  // An element the scene does not know stores an empty link.
  if (n != nullptr && !elementIdentity(n, link)) link = LinkValue{};
  b.v = link;
}

// Null when the value is not a link, the link no longer resolves, or it resolves to an element
// that is not an object.
HNode* Var_GetLinkedObject(const HVariant* v, HDoc* doc) {
  const LinkValue* link = std::get_if<LinkValue>(&variantOf(v).v);
  if (link == nullptr) return nullptr;
  HElement* e = resolveLink(*link, doc);
  if (e == nullptr || nodeOf(e).cls != NodeClass::Object) return nullptr;
  return static_cast<HNode*>(e);
}

// The pointer points into the variant's own storage, so storing another value in the variant
// leaves it dangling. Any type other than the priority type gives null.
HPriority* Var_GetCustomData(const HVariant* v, int32_t type) {
  VariantBody& b = variantOf(v);
  if (type != kPriorityDataType) return nullptr;
  return std::get_if<HPriority>(&b.v);
}

// --- Description IDs -----------------------------------------------------------

void Desc_IdFromInt(HDescId* out, int32_t id) {
  // The id fills the first level, the other two levels are zero, and the trailing member is 1.
  if (out == nullptr) fault("null description ID");
  *out = HDescId{{id, 0, 0}, 1};
}

// A null id gives 0.
int32_t Desc_FirstLevelId(const HDescId* id) { return id ? id->id[0] : 0; }

void Desc_IdCopy(HDescId* dst, const HDescId* src) {
  if (dst == nullptr || src == nullptr) fault("null description ID");
  *dst = *src;
}

// Does nothing; these IDs are plain values.
void Desc_IdDestroy(HDescId*) {}

}  // namespace host::impl
