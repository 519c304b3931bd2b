// Host operations: win. Append only; never insert or reorder.
#pragma once

// Lists the window host operations as X-macro rows. They begin, poll and end a mouse drag, where
// polling gives deltas and input channels through out-parameters. A last-input-event query fills a
// settings container for a device.
#define HOSTAPI_WIN_OPS(X)                                                                  \
  X(win, Win_BeginMouseDrag, void, (HWindow * w, int32_t button, double x, double y, int32_t flags), (w, button, x, y, flags)) \
  X(win, Win_PollMouseDrag, int32_t, (HWindow * w, double* dx, double* dy, HSettings* channels), (w, dx, dy, channels)) \
  X(win, Win_EndMouseDrag, int32_t, (HWindow * w), (w))                                    \
  X(win, Win_LastInputEvent, bool, (HWindow * w, int32_t device, HSettings* out), (w, device, out))
