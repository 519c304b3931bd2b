// Editor-window mouse drags (the gesture-driven loop comes with the events).
#include "table/impl.h"

namespace host::impl {

void Win_BeginMouseDrag(HWindow*, int32_t button, double, double, int32_t flags) {
  record("Win_BeginMouseDrag " + std::to_string(button) + " " + std::to_string(flags));
}

int32_t Win_PollMouseDrag(HWindow*, double* dx, double* dy, HSettings*) {
  if (dx) *dx = 0;
  if (dy) *dy = 0;
  return 0;
}

int32_t Win_EndMouseDrag(HWindow*) { return 2; }

}  // namespace host::impl
