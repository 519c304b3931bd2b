// Free-standing link values.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HLink* Link_New() {
  LinkBody* l = state().registry.make<LinkBody>();
  // Marks the link as caller-owned, which Link_Free requires.
  l->freeStanding = true;
  return handleOf<HLink>(l);
}

void Link_Set(HLink* link, HElement* n) {
  LinkBody& l = *as<LinkBody>(link, Kind::Link, "link");
  // The value is reset first, so a null element clears the link.
  l.v = LinkValue{};
  if (n) elementIdentity(n, l.v);
}

// The unnamed third argument is ignored.
HElement* Link_Resolve(const HLink* link, HDoc* doc, int32_t) {
  const LinkBody& l = *as<LinkBody>(link, Kind::Link, "link");
  return resolveLink(l.v, doc);
}

void Link_Free(HLink** link) {
  checkSlot(link, "link");
  if (*link == nullptr) return;
  LinkBody* l = as<LinkBody>(*link, Kind::Link, "link");
  // Freeing a link that a container owns is a fault.
  if (!l->freeStanding) fault("freeing a link that a container owns");
  state().registry.release(l);
  *link = nullptr;
}

}  // namespace host::impl
