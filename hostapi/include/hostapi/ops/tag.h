// Host operations: tag. Append only; never insert or reorder.
#pragma once

// Lists the tag host operations as X-macro rows of group, name, return type, parameters and
// forwarded arguments. They cover creating a tag, reaching its object, reading and writing its
// data block with a size, and removal.
#define HOSTAPI_TAG_OPS(X)                                                                  \
  X(tag, Tag_New, HNode*, (int32_t type), (type))                                          \
  X(tag, Tag_Object, HNode*, (HNode * tag), (tag))                                         \
  X(tag, Tag_Call384, int32_t, (HNode * tag, int32_t a, int32_t b), (tag, a, b))           \
  X(tag, TagData_Get, void*, (HNode * tag, int32_t* size), (tag, size))                    \
  X(tag, TagData_Set, bool, (HNode * tag, const void* block, int32_t size), (tag, block, size)) \
  X(tag, Tag_RemoveAfterPass, void, (HNode * tag), (tag))
