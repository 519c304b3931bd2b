// Host operations: doc. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_DOC_OPS(X)                                                                  \
  X(doc, Doc_CurrentView, HView*, (HDoc * doc), (doc))                                     \
  X(doc, Doc_GetToolSettings, HSettings*, (HDoc * doc, int32_t pluginId), (doc, pluginId))
