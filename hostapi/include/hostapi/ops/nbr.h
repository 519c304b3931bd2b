// Host operations: nbr. Append only; never insert or reorder.
#pragma once

// Nbr_Construct and Nbr_Destroy act on an HNeighbor the caller supplies. Nbr_Init fills it from a
// point count and an array of polyCount HPolygon records. Nbr_PointPolygons then hands back a
// read-only int32_t list and its length through two out pointers.
#define HOSTAPI_NBR_OPS(X)                                                                  \
  X(nbr, Nbr_Construct, void, (HNeighbor * t), (t))                                        \
  X(nbr, Nbr_Destroy, void, (HNeighbor * t), (t))                                          \
  X(nbr, Nbr_Init, bool, (HNeighbor * t, int32_t pointCount, const HPolygon* polys, int32_t polyCount, int32_t flags), (t, pointCount, polys, polyCount, flags)) \
  X(nbr, Nbr_PointPolygons, void, (HNeighbor * t, int32_t point, const int32_t** list, int32_t* count), (t, point, list, count)) \
  X(nbr, Nbr_PolygonAcrossEdge, int32_t, (HNeighbor * t, int32_t a, int32_t b, int32_t poly), (t, a, b, poly))
