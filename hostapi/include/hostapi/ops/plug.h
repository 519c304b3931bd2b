// Host operations: plug. Append only; never insert or reorder.
#pragma once

// Both entries register under an int32_t id with a name, flags and an HBitmap icon, and return
// bool. A tool also passes help text and DescriptionToolData. A tag passes an HTagAllocator and a
// description name as a C string.
#define HOSTAPI_PLUG_OPS(X)                                                                 \
  X(plug, Plug_DeclareTool, bool, (int32_t id, const HText* name, int32_t flags, HBitmap* icon, const HText* help, DescriptionToolData* tool), (id, name, flags, icon, help, tool)) \
  X(plug, Plug_DeclareTag, bool, (int32_t id, const HText* name, int32_t flags, HTagAllocator alloc, const char* descName, HBitmap* icon), (id, name, flags, alloc, descName, icon))
