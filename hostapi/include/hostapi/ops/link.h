// Host operations: link. Append only; never insert or reorder.
#pragma once

// Link_Set stores an HElement in an HLink. Link_Resolve hands the element back, given the HDoc to
// look in plus flags. Link handles and HCopyMap handles are each freed through the address of the
// caller's pointer.
#define HOSTAPI_LINK_OPS(X)                                                                 \
  X(link, Link_New, HLink*, (), ())                                                        \
  X(link, Link_Set, void, (HLink * link, HElement* n), (link, n))                          \
  X(link, Link_Resolve, HElement*, (const HLink* link, HDoc* doc, int32_t flags), (link, doc, flags)) \
  X(link, Link_Free, void, (HLink * *link), (link))                                        \
  X(link, Link_NewCopyMap, HCopyMap*, (), ())                                              \
  X(link, Link_FreeCopyMap, void, (HCopyMap * *map), (map))
