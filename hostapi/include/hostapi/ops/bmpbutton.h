// Host operations: bmpbutton. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_BMPBUTTON_OPS(X)                                                            \
  X(bmpButton, BmpButton_SetImage, void, (void* gadget, const HPath* path), (gadget, path))
