// Host facility cmd: object commands run by ID over a command record.
//
//  230  make editable: result[0] = polygon copy of the object's mesh (its
//       cache, a boolean's evaluation) with its world matrix, name and
//       tags. Run with a document that holds the object, the object leaves
//       the document and is freed.
//  245  current state to object: as 230, with the children's copies
//       beneath the copy at their places; an object with no mesh of its own
//       (a null, a light) gives a copy of itself to hold them, at any depth.
//  246  join: result[0] = one polygon object of the array's objects, points
//       in world coordinates, identity matrix.
//  247  convert selection in place, option 2126 from / 2127 to.
//  1011183  extrude in place (mode 2): the selected faces, or all, move to
//       copies of their points appended after the old ones; option 2032
//       keeps the reversed bottom, 2033 is the offset along the normal; the
//       other options (2136, 2161, 2168, 2171) are recorded.
// Any other ID, a missing object or one without a mesh (for 245: none in
// it or beneath it) fails (recorded).
// The result array's elements belong to the caller; Cmd_FreeResult frees
// only the array.
#include "geom/mesh.h"
#include "geom/modelling.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

namespace {

constexpr int32_t kCmdMakeEditable = 230;
constexpr int32_t kCmdCurrentState = 245;
constexpr int32_t kCmdJoin = 246;
constexpr int32_t kCmdConvertSelection = 247;
constexpr int32_t kOptionFrom = 2126;
constexpr int32_t kOptionTo = 2127;
constexpr int32_t kCmdExtrude = 1011183;
constexpr int32_t kExtrudeKeepBottom = 2032;
constexpr int32_t kExtrudeOffset = 2033;
constexpr int32_t kExtrudeRecordedOptions[] = {2136, 2161, 2168, 2171};

bool failed(const HCommandRecord& r, const std::string& why) {
  record("Sys_RunObjectCommand " + std::to_string(r.command) + " failed: " + why);
  return false;
}

/// A copy of `o`, which has no mesh of its own (a null grouping objects, a
/// light), to hold its children's copies: its type, name, parameters and
/// tags, at its world place, with no children yet. Null when its frame has
/// no inverse, since no child's place in it could be found.
NodeBody* meshlessCopy(NodeBody* o) {
  const HMat world = globalMatrix(o);
  if (!geo::inverse(world)) {
    record("current state: the frame of '" + o->name + "' has no inverse");
    return nullptr;
  }
  NodeBody* r = cloneAlone(o);
  setBits(r, 0);
  r->local = world;
  return r;
}

/// The copy of `o` with its children's copies beneath it, each at its own
/// place (local matrices relative to the copy), at any depth: an object
/// with a mesh gives its polygon copy, one without a copy of itself, so
/// that a null or a light inside a hierarchy keeps the polygons beneath it.
/// Null when nothing in the hierarchy shows a mesh (an empty null) or the
/// object's own copy cannot be made.
NodeBody* currentStateCopy(NodeBody* o) {
  MeshRef mesh;
  const bool ownMesh = objectMesh(o, mesh);
  NodeBody* r = ownMesh ? makeEditableCopy(o) : meshlessCopy(o);
  if (r == nullptr) return nullptr;
  for (NodeBody* c : o->children) {
    if (NodeBody* cc = currentStateCopy(c)) {
      const HMat world = cc->local;
      insertUnder(cc, r, nullptr, true);
      // The copy r was made only because its frame inverts, so the child's
      // place in it is found.
      setGlobalMatrix(cc, world);
    }
  }
  if (!ownMesh && r->children.empty()) {
    freeNode(r);
    return nullptr;
  }
  return r;
}

}  // namespace

bool Sys_RunObjectCommand(HCommandRecord* rec) {
  if (rec == nullptr) fault("null command record");
  HCommandRecord& r = *rec;
  if (r.result != nullptr) fault("the record still holds a result array");
  NodeBody* made = nullptr;
  switch (r.command) {
    case kCmdMakeEditable:
    case kCmdCurrentState: {
      if (r.object == nullptr) return failed(r, "no object");
      NodeBody& o = objectOf(r.object);
      made = r.command == kCmdMakeEditable ? makeEditableCopy(&o) : currentStateCopy(&o);
      if (made == nullptr)
        return failed(r, r.command == kCmdMakeEditable ? "the object has no mesh" : "no mesh in the object or beneath it");
      break;
    }
    case kCmdJoin: {
      if (r.objects == nullptr) return failed(r, "no object array");
      std::vector<NodeBody*> list;
      for (int32_t i = 0, n = Arr_Count(r.objects); i < n; ++i)
        if (HNode* h = Arr_At(r.objects, i)) list.push_back(&objectOf(h));
      made = joinInWorld(list);
      if (made == nullptr) return failed(r, "nothing to join");
      break;
    }
    case kCmdConvertSelection: {
      if (r.object == nullptr) return failed(r, "no object");
      const Container* opts = r.options ? &settingsOf(r.options).c : nullptr;
      const int32_t from = opts ? opts->getInt(kOptionFrom, 0) : 0;
      const int32_t to = opts ? opts->getInt(kOptionTo, 0) : 0;
      if (!convertSelection(&objectOf(r.object), from, to)) return failed(r, "not a polygon object");
      touch(&objectOf(r.object));
      return true;
    }
    case kCmdExtrude: {
      if (r.object == nullptr) return failed(r, "no object");
      const Container* opts = r.options ? &settingsOf(r.options).c : nullptr;
      const bool keepBottom = opts ? opts->getBool(kExtrudeKeepBottom, false) : false;
      const double offset = opts ? opts->getFloat(kExtrudeOffset, 0.0) : 0.0;
      std::string seen = "Sys_RunObjectCommand 1011183 mode " + std::to_string(r.mode) + " 2032=" +
                         (keepBottom ? "1" : "0") + " 2033=" + std::to_string(offset);
      for (int32_t key : kExtrudeRecordedOptions)
        if (opts != nullptr && opts->find(key) != nullptr) seen += " " + std::to_string(key);
      record(seen);
      if (!extrudeFaces(&objectOf(r.object), keepBottom, offset)) return failed(r, "nothing to extrude");
      return true;
    }
    default:
      return failed(r, "unknown command");
  }
  HArray* result = Arr_New();
  if (result == nullptr) {
    freeNode(made);
    return failed(r, "no result array");
  }
  Arr_Append(result, handleOf<HNode>(made));
  r.result = result;
  if (r.command == kCmdMakeEditable && r.doc != nullptr) {
    // The input leaves the document it is in, so that combining with a
    // target leaves no stray primitive behind.
    NodeBody& o = objectOf(r.object);
    if (o.inTree && o.doc == &docOf(r.doc)) {
      detach(&o);
      freeOrDefer(&o);
    }
  }
  return true;
}

void Cmd_FreeResult(HArray** result) {
  checkSlot(result, "result");
  if (*result != nullptr) Arr_Free(result);
  *result = nullptr;
}

}  // namespace host::impl
