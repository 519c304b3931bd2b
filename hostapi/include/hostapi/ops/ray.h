// Host operations: ray (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_RAY_OPS(X) \
  X(ray, Ray_New, HRayCollider*, (), ()) \
  X(ray, Ray_Free, void, (HRayCollider * *r), (r)) \
  X(ray, Ray_Init, bool, (HRayCollider * r, HNode* o, int32_t flags), (r, o, flags)) \
  X(ray, Ray_Shoot, bool, (HRayCollider * r, HVec3 start, HVec3 dir, double length, int32_t flags), (r, start, dir, length, flags)) \
  X(ray, Ray_NearestHit, bool, (HRayCollider * r, HRayHit* out), (r, out))
