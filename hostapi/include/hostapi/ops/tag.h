// Host operations: tag. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_TAG_OPS(X)                                                                  \
  X(tag, Tag_New, HNode*, (int32_t type), (type))                                          \
  X(tag, Tag_Object, HNode*, (HNode * tag), (tag))
