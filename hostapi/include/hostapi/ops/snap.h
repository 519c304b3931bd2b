// Host operations: snap. Append only; never insert or reorder.
#pragma once

// Operations of the snap host library, which ops.h lists under HOSTAPI_LIB_SNAP. An HSnapEngine is
// created by Snap_New, freed through its address, prepared by Snap_Init with a document, view and
// flags, and queried by Snap_SnapPoint with a point and an HSnapHit out record. Snap_ModeIsOn,
// Snap_SwitchMode, Snap_CopySettings and Snap_StoreSettings take the HDoc and no engine. Their
// argument orders differ: Snap_CopySettings takes (doc, which, out), while Snap_StoreSettings
// takes (doc, s, which).
#define HOSTAPI_SNAP_OPS(X)                                                                 \
  X(snap, Snap_New, HSnapEngine*, (), ())                                                  \
  X(snap, Snap_FreeAndClear, void, (HSnapEngine * *e), (e))                                \
  X(snap, Snap_Init, bool, (HSnapEngine * e, HDoc* doc, HView* view, int32_t flags), (e, doc, view, flags)) \
  X(snap, Snap_SnapPoint, bool, (HSnapEngine * e, HVec3 p, HSnapHit* hit, int32_t flags), (e, p, hit, flags)) \
  X(snap, Snap_ModeIsOn, bool, (HDoc * doc, int32_t mode), (doc, mode))                    \
  X(snap, Snap_SwitchMode, void, (bool on, HDoc* doc, int32_t mode), (on, doc, mode))      \
  X(snap, Snap_CopySettings, void, (HDoc * doc, int32_t which, HSettings* out), (doc, which, out)) \
  X(snap, Snap_StoreSettings, void, (HDoc * doc, const HSettings* s, int32_t which), (doc, s, which)) \
  X(snap, Snap_WorkPlaneObject, HNode*, (HDoc * doc), (doc)) \
  X(snap, Snap_SetWorkPlaneMode, void, (HView * view, int32_t mode), (view, mode)) \
  X(snap, Snap_Call40, bool, (HSnapEngine * e, HDoc* doc, const HMat* m, int32_t flags), (e, doc, m, flags)) \
  X(snap, Snap_Call48, bool, (HSnapEngine * e), (e))
