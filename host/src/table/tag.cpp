// Tags: creation (plug-in tags through their allocator), their object, the
// variable data block, removal after the execution pass.
#include <cstring>

#include "hostapi/ids.h"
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

int32_t Tag_Call384(HNode* tag, int32_t a, int32_t b) {
  NodeBody& t = tagOf(tag);
  record("Tag_Call384 " + std::to_string(t.type) + " " + std::to_string(a) + " " + std::to_string(b));
  // Carried over to a combined object, except element-data tags (design choice).
  return t.type == hostapi::HostTag_VariableData ? 0 : 1;
}

void* TagData_Get(HNode* tag, int32_t* size) {
  NodeBody& t = tagOf(tag);
  if (size) *size = static_cast<int32_t>(t.tagData.size());
  return t.tagData.empty() ? nullptr : t.tagData.data();
}

bool TagData_Set(HNode* tag, const void* block, int32_t size) {
  NodeBody& t = tagOf(tag);
  if (size < 0 || (size > 0 && block == nullptr)) fault("TagData_Set: bad block");
  const auto* bytes = static_cast<const uint8_t*>(block);
  t.tagData.assign(bytes, bytes + size);
  if (t.tagOwner) touch(t.tagOwner);
  return true;
}

void Tag_RemoveAfterPass(HNode* tag) {
  NodeBody& t = tagOf(tag);
  t.removeAfterPass = true;
  record("Tag_RemoveAfterPass " + std::to_string(t.type));
  // Outside an execution pass and outside any call on it, it goes now.
  if (t.inCall == 0) {
    t.removeAfterPass = false;
    if (isAttached(&t)) detach(&t);
    freeOrDefer(&t);
  }
}

}  // namespace host::impl
