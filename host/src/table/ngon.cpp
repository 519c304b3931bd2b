// Host library ngon (1015903). An n-gon table handle is the polygon
// object that holds the n-gons (what the object answers for its table).
#include "table/impl.h"
#include "scene/scene.h"

namespace host::impl {

int32_t Ngon_Call96(HNgonTable* table, int32_t polygon, int32_t hint) {
  (void)hint;
  const NodeBody& o = objectOf(reinterpret_cast<HNode*>(table));
  for (size_t n = 0; n < o.ngons.size(); ++n)
    for (int32_t p : o.ngons[n].polygons)
      if (p == polygon) return static_cast<int32_t>(n);
  return -1;
}

}  // namespace host::impl
