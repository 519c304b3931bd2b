// Host operations: sys. Append only; never insert or reorder.
#pragma once

// Lists the system host operations as X-macro rows. Each row gives group, function name, return
// type, parameter declarations and the matching argument names, so an expansion of X can both
// declare a function and pass its arguments on unchanged. The rows cover the current document,
// console and message output, host colours, view redraws and input sampling.
#define HOSTAPI_SYS_OPS(X)                                                                  \
  X(sys, Sys_GetCurrentDocument, HDoc*, (), ())                                            \
  X(sys, Sys_PrintLine, void, (const HText* t), (t))                                       \
  X(sys, Sys_MessageBox, int32_t, (const HText* t, int32_t style), (t, style))             \
  X(sys, Sys_HostColor, HVec3, (int32_t id), (id))                                         \
  X(sys, Sys_RedrawViews, void, (int32_t flags, int32_t extra), (flags, extra))            \
  X(sys, Sys_PostUpdate, void, (int32_t flags), (flags))                                   \
  X(sys, Sys_SampleInputChannel, bool, (int32_t device, int32_t channel, HSettings* out), (device, channel, out)) \
  X(sys, Sys_Call88, void, (int32_t a), (a))                                               \
  X(sys, Sys_Call192, void, (), ())
