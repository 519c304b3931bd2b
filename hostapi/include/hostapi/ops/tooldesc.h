// Host operations: tooldesc. Append only; never insert or reorder.
#pragma once

// Lists the tool-description host operations as X-macro rows. The first two back the default
// deactivate and setup bodies of ToolData in glue.cpp. The last four are the values that
// DescriptionToolData's default bodies there return.
#define HOSTAPI_TOOLDESC_OPS(X)                                                             \
  X(toolDesc, ToolDesc_MarkDirty, void, (DescriptionToolData * tool, HDoc* doc, HSettings* s), (tool, doc, s)) \
  X(toolDesc, ToolDesc_SetInteractive, void, (HDoc * doc, HSettings* s), (doc, s))        \
  X(toolDesc, ToolDesc_DefaultFalse, bool, (), ())                                         \
  X(toolDesc, ToolDesc_DefaultGetParam, bool, (int32_t flags), (flags))                    \
  X(toolDesc, ToolDesc_DefaultEnabling, bool, (int32_t flags), (flags))                    \
  X(toolDesc, ToolDesc_DefaultTrue, bool, (), ())
