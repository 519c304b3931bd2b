// Tags: creation (plug-in tags through their allocator) and their object.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HNode* Tag_New(int32_t type) {
  if (injectFailure("Tag_New")) return nullptr;
  NodeBody* n = newTag(type);
  return n ? handleOf<HNode>(n) : nullptr;
}

HNode* Tag_Object(HNode* tag) {
  NodeBody& t = tagOf(tag);
  return t.tagOwner ? handleOf<HNode>(t.tagOwner) : nullptr;
}

}  // namespace host::impl
