// Combining a new object with a target polygon object, and the small
// hierarchy and axis operations of the same kind.
//
// CombineWithTarget is all or nothing. Everything that can fail (the
// editable copy of the new object, the join or the boolean evaluation, the
// carried-over tags, the auto weld) is built on free-standing objects while
// the scene is still untouched; only then is the result put in the
// target's place, the target's children moved under it, and the target and
// the new object taken out and freed. A failure frees what was built and
// leaves the scene, the new object included, exactly as it was. (The join
// takes each object with everything beneath it; the children of the two it
// joins stand aside while it runs and are put back as they were, so that
// each mesh is joined once and the children stay children.)
//
// The join command delivers its points in world coordinates; they are
// brought into the target's frame so that the result can take the target's
// matrix. The auto weld then splits the target's border edges where a
// point of the new object lies strictly inside one, and welds the new
// object's points onto coincident target points (exact comparisons: the
// points come from snapped clicks, not from arithmetic).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvpointmatch.h"
#include "core/mvtool.h"

namespace {

constexpr int32_t kElementPoints = 5600;
constexpr int32_t kElementPolygons = 5604;
constexpr int32_t Cmd_MakeEditable = 230;
constexpr int32_t Cmd_Join = 246;
constexpr int32_t CmdParam_JoinFlag = 2167;
constexpr int32_t BooleanParam_Type = 1000;
constexpr int32_t BooleanParam_1001 = 1001;
constexpr int32_t BooleanParam_1002 = 1002;
constexpr int32_t BooleanParam_1006 = 1006;
constexpr int32_t kMdlBeginFlags = 0;
constexpr int32_t kMdlApplyFlags = 1;
constexpr int32_t kTagCarryA = 1;
constexpr int32_t kTagCarryB = 1;
/// How much larger, relative to its own size, the new object goes into a
/// boolean.
constexpr double kBooleanScaleNudge = 0.001;

/// A free-standing object the module made and still owns; freed on scope
/// exit unless released.
class OwnedNode {
 public:
  explicit OwnedNode(HNode* n = nullptr) : n_(n) {}
  ~OwnedNode() { reset(); }
  OwnedNode(const OwnedNode&) = delete;
  OwnedNode& operator=(const OwnedNode&) = delete;
  HNode* get() const { return n_; }
  HNode* release() {
    HNode* n = n_;
    n_ = nullptr;
    return n;
  }
  void reset(HNode* n = nullptr) {
    if (n_ != nullptr) Node_FreeAndClear(&n_);
    n_ = n;
  }

 private:
  HNode* n_;
};

/// A modelling context, freed on scope exit.
class MdlContext {
 public:
  MdlContext() : c_(Mdl_New()) {}
  ~MdlContext() {
    if (c_ != nullptr) Mdl_FreeAndClear(&c_);
  }
  MdlContext(const MdlContext&) = delete;
  MdlContext& operator=(const MdlContext&) = delete;
  HMdlContext* get() const { return c_; }
  bool Begin(HNode* o) { return c_ != nullptr && Mdl_Begin(c_, o, kMdlBeginFlags); }

 private:
  HMdlContext* c_;
};

/// The children of some objects taken out for a while and put back on
/// scope exit, each under the parent it came from, at the same place in its
/// list, with the same local matrix: the scene as it was, to the bit. While
/// out, each stands free at the world place it had, so that an object set
/// aside and then read (the new object under the target, the target under
/// the new object) is where it was.
class ChildrenSetAside {
 public:
  ChildrenSetAside() = default;
  ChildrenSetAside(const ChildrenSetAside&) = delete;
  ChildrenSetAside& operator=(const ChildrenSetAside&) = delete;
  /// Puts everything back in the reverse order it was taken: each step
  /// undoes the last one still standing.
  ~ChildrenSetAside() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      Node_PlaceUnder(it->parent, it->child, nullptr, nullptr);
      Obj_SetLocalMatrix(it->child, &it->local);
    }
  }
  /// Takes every child of parent out (the first each time, so each goes
  /// back first).
  void Take(HNode* parent) {
    while (HNode* child = Node_FirstChild(parent)) {
      held_.push_back({parent, child, Obj_GetLocalMatrix(child)});
      const HMat world = Obj_GetGlobalMatrix(child);
      Node_Remove(child);
      Obj_SetGlobalMatrix(child, &world);
    }
  }

 private:
  struct Held {
    HNode* parent;
    HNode* child;
    HMat local;
  };
  std::vector<Held> held_;
};

bool IsInside(HNode* node, HNode* ancestor) {
  for (HNode* p = Node_Parent(node); p != nullptr; p = Node_Parent(p))
    if (p == ancestor) return true;
  return false;
}

/// Takes n out and puts it under parent as the last child, at the same
/// world place.
void MoveUnderKeepingPlace(HNode* n, HNode* parent) {
  const HMat world = Obj_GetGlobalMatrix(n);
  Node_Remove(n);
  Node_InsertUnderLast(n, parent);
  Obj_SetGlobalMatrix(n, &world);
}

/// Every point of o (a free polygon object) mapped by m.
void TransformPoints(HNode* o, const Matrix4x3& m) {
  const int32_t count = Obj_ElementCount(o, kElementPoints);
  auto* points = static_cast<HVec3*>(Obj_ElementData(o, kElementPoints));
  if (points == nullptr) return;
  for (int32_t i = 0; i < count; ++i) points[i] = ToHost(ApplyToPoint(m, FromHost(points[i])));
}

std::vector<Vector3> ReadPoints(HNode* o) {
  const int32_t count = Obj_ElementCount(o, kElementPoints);
  const auto* points = static_cast<const HVec3*>(Obj_ElementDataRead(o, kElementPoints));
  std::vector<Vector3> out;
  if (points == nullptr) return out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(FromHost(points[i]));
  return out;
}


/// The selected indices of a selection below max, in order.
std::vector<int32_t> SelectedIndices(HSelection* selection, int32_t max) {
  std::vector<int32_t> out;
  if (selection == nullptr) return out;
  int32_t segment = 0;
  int32_t first = 0;
  int32_t last = 0;
  while (NgonData_NextEdge(selection, &segment, max, &first, &last)) {
    // The host moves segment on to the next run.
    for (int32_t i = first; i <= last && i < max; ++i) out.push_back(i);
  }
  return out;
}

/// The auto weld's first half: the border search over the whole of R, then
/// every border edge of the target split where a border point of the new
/// object lies strictly inside it. `inserted` tells whether a point was.
bool SplitTargetBorder(const MVTOOL& tool, HDoc* doc, HNode* r, int32_t nT, int32_t nJ, bool& inserted) {
  if (!tool.SelectBorderEdges(doc, r)) return false;
  const int32_t polyCount = Obj_ElementCount(r, kElementPolygons);
  const std::vector<Vector3> pts = ReadPoints(r);
  HSelection* edges = Obj_Call840(r);
  HSelection* points = Obj_NgonDataOf(r);
  if (edges == nullptr || points == nullptr) return false;
  const std::vector<int32_t> borderEdges = SelectedIndices(edges, polyCount * 4);
  const std::vector<int32_t> borderPoints = SelectedIndices(points, nJ);

  MdlContext split;
  MdlContext pairs;
  if (!split.Begin(r) || !pairs.Begin(r)) return false;
  for (int32_t e : borderEdges) {
    int32_t i1 = 0;
    int32_t i2 = 0;
    if (!Mdl_EdgeIndexPair(pairs.get(), r, e, &i1, &i2)) continue;
    if (i1 >= nT || i2 >= nT || i1 < 0 || i2 < 0) continue;
    const Vector3 a = pts[static_cast<size_t>(i1)];
    const Vector3 b = pts[static_cast<size_t>(i2)];
    Vector3 dir;
    NormalizedCopy(dir, b - a);
    const Vector3 mid = (a + b) * 0.5;
    const double edgeLength = VectorLength(b - a);
    if (edgeLength == 0.0) continue;
    for (int32_t p : borderPoints) {
      if (p < nT) continue;
      const Vector3 q = pts[static_cast<size_t>(p)];
      const Vector3 off = FromHost(Math_OffsetFromLine(ToHost(a), ToHost(dir), ToHost(q)));
      if (VectorLength(off) != 0.0 || !(VectorLength(a - mid) > VectorLength(q - mid))) continue;
      if (Mdl_InsertEdgePoint(split.get(), r, i1, i2, VectorLength(q - a) / edgeLength) == 0) return false;
      inserted = true;
    }
  }
  return Mdl_Apply(split.get(), r, kMdlApplyFlags, 0);
}

/// Whether every edge of the new object's polygons in R (those on points
/// nT and up) has a second polygon on it, so that none of its points is a
/// border point. False when a polygon names a point outside R or mixes the
/// target's points with the new object's, which a join never makes.
bool NewPartIsClosed(HNode* r, int32_t nT) {
  const int32_t nJ = Obj_ElementCount(r, kElementPoints);
  const int32_t polyCount = Obj_ElementCount(r, kElementPolygons);
  const auto* polys = static_cast<const HPolygon*>(Obj_ElementDataRead(r, kElementPolygons));
  if (polyCount > 0 && polys == nullptr) return false;
  // Each edge of a new polygon as (its two points, smaller first; polygon).
  std::vector<std::pair<uint64_t, int32_t>> edges;
  for (int32_t i = 0; i < polyCount; ++i) {
    const HPolygon& q = polys[i];
    const int32_t corner[4] = {q.a, q.b, q.c, q.d};
    int32_t fromTarget = 0;
    for (int32_t c : corner) {
      if (c < 0 || c >= nJ) return false;
      if (c < nT) ++fromTarget;
    }
    if (fromTarget == 4) continue;
    if (fromTarget != 0) return false;
    const int32_t n = q.c == q.d ? 3 : 4;
    for (int32_t k = 0; k < n; ++k) {
      const auto [lo, hi] = std::minmax(corner[k], corner[(k + 1) % n]);
      edges.emplace_back((static_cast<uint64_t>(lo) << 32) | static_cast<uint32_t>(hi), i);
    }
  }
  // An edge is open when no polygon but its own has it.
  std::sort(edges.begin(), edges.end());
  for (size_t first = 0; first < edges.size();) {
    size_t end = first + 1;
    bool shared = false;
    for (; end < edges.size() && edges[end].first == edges[first].first; ++end)
      shared |= edges[end].second != edges[first].second;
    if (!shared) return false;
    first = end;
  }
  return true;
}

/// The auto weld on the joined result R, whose points below nT came from
/// the target.
///
/// Only a border point of the new object can split a border edge of the
/// target. When the new object is closed (a primitive made editable, say)
/// it has none, so the border search over the whole result, with one
/// neighbour question per polygon edge, and the split are skipped: the
/// weld then costs what the new object's size asks, not the target's.
/// The selections are cleared all the same, as the search leaves them.
bool AutoWeld(const MVTOOL& tool, HDoc* doc, HNode* r, int32_t nT) {
  if (doc == nullptr) return false;
  const int32_t nJ = Obj_ElementCount(r, kElementPoints);
  bool inserted = false;
  if (NewPartIsClosed(r, nT)) {
    HSelection* edges = Obj_Call840(r);
    HSelection* polygons = Obj_Call520(r);
    HSelection* points = Obj_NgonDataOf(r);
    if (edges == nullptr || polygons == nullptr || points == nullptr) return false;
    NgonData_Call56(edges);
    NgonData_Call56(polygons);
    NgonData_Call56(points);
  } else if (!SplitTargetBorder(tool, doc, r, nT, nJ, inserted)) {
    return false;
  }

  MdlContext weld;
  if (!weld.Begin(r)) return false;
  const std::vector<Vector3> pts = ReadPoints(r);
  // Each new point j welded onto every target point i at its place, in the
  // order of i, then of j; the pairs are found through a hash of the places,
  // so the cost follows the point counts, not their product.
  for (const auto& [j, i] : mvpointmatch::CoincidentPairs(pts, 0, nT, nT, nJ)) Mdl_Call496(weld.get(), r, j, i);
  if (inserted) {
    // Each inserted split point welded onto the new point at its place.
    const auto nS = static_cast<int32_t>(pts.size());
    for (const auto& [j, k] : mvpointmatch::CoincidentPairs(pts, nT, nJ, nJ, nS)) Mdl_Call496(weld.get(), r, j, k);
  }
  if (!Mdl_Apply(weld.get(), r, kMdlApplyFlags, 0)) return false;
  NgonData_Call56(Obj_Call840(r));
  NgonData_Call56(Obj_NgonDataOf(r));
  return true;
}

/// Joined mode: T and the new object's polygon form in one polygon object,
/// in T's frame. Null on failure.
HNode* BuildJoined(HNode* target, HNode* source, const Matrix4x3& targetWorld) {
  HArray* array = Arr_New();
  if (array == nullptr) return nullptr;
  Arr_Append(array, target);
  Arr_Append(array, source);
  hostapi::Settings options;
  Cfg_SetBool(options.get(), CmdParam_JoinFlag, true);
  HNode* r = RunObjectCommand(Cmd_Join, nullptr, nullptr, options.get(), array);
  Arr_Free(&array);
  if (r == nullptr) return nullptr;
  Matrix4x3 toTarget;
  InvertMatrix(toTarget, targetWorld);
  TransformPoints(r, toTarget);
  const HMat m = ToHost(targetWorld);
  Obj_SetGlobalMatrix(r, &m);
  return r;
}

/// `world` with each axis a thousandth longer, s + s * 0.001: an axis of
/// length 1 gets the 1.001 a unit-sized object always had, to the bit, and
/// an axis of any other length grows by a thousandth of itself. (An absolute
/// 0.001 would grow an object drawn on a work plane of 1e-150 1e147 times
/// and swallow the target, and would be lost in rounding on a plane of
/// 1e150.) The length is taken without squaring out of the doubles' range
/// (axes of 1e-300 or 1e300); an axis whose grown length would pass the
/// largest double keeps its length.
Matrix4x3 NudgedForBoolean(const Matrix4x3& world) {
  Matrix4x3 m = world;
  for (Vector3* axis : {&m.v1, &m.v2, &m.v3}) {
    const double l = VectorLength(*axis);
    const double grown = l + l * kBooleanScaleNudge;
    if (l > 0.0 && std::isfinite(grown)) *axis = *axis * (grown / l);
  }
  return m;
}

/// Boolean modes: a boolean object over copies of T and the new object,
/// made editable. Null on failure.
HNode* BuildBoolean(HNode* target, HNode* newObject, int32_t mode, const Matrix4x3& targetWorld,
                    const Matrix4x3& newWorld) {
  OwnedNode boolean(Obj_New(hostapi::HostObj_Boolean));
  if (boolean.get() == nullptr) return nullptr;
  HNode* targetCopy = RunObjectCommand(Cmd_MakeEditable, nullptr, target, nullptr, nullptr);
  if (targetCopy == nullptr) return nullptr;
  Node_InsertUnderLast(targetCopy, boolean.get());
  HNode* newCopy = RunObjectCommand(Cmd_MakeEditable, nullptr, newObject, nullptr, nullptr);
  if (newCopy == nullptr) return nullptr;
  // A hair larger, so that coplanar faces of the two do not coincide. The
  // nudge acts on the new object's world axes, so it keeps that frame under
  // the boolean whatever the target's scale.
  const HMat nudged = ToHost(NudgedForBoolean(newWorld));

  const HMat tw = ToHost(targetWorld);
  Obj_SetGlobalMatrix(boolean.get(), &tw);
  Obj_SetGlobalMatrix(targetCopy, &tw);
  Node_InsertUnderLast(newCopy, boolean.get());
  Obj_SetGlobalMatrix(newCopy, &nudged);

  HSettings* params = Node_GetSettings(boolean.get());
  if (mode == CombineModeBoolType0) Cfg_SetInt(params, BooleanParam_Type, 0);
  if (mode == CombineModeBoolType1) Cfg_SetInt(params, BooleanParam_Type, 1);
  Cfg_SetBool(params, BooleanParam_1006, true);
  Cfg_SetBool(params, BooleanParam_1001, true);
  Cfg_SetBool(params, BooleanParam_1002, true);
  return RunObjectCommand(Cmd_MakeEditable, nullptr, boolean.get(), nullptr, nullptr);
}

}  // namespace

bool MVTOOL::CombineWithTarget(HDoc* doc, const HSettings* settings, HNode* newObject, HNode* target) const {
  if (doc == nullptr || newObject == nullptr || target == nullptr || newObject == target) return false;
  if (Node_GetType(target) != hostapi::HostObj_Polygon) return false;
  const int32_t mode = Cfg_GetInt(settings, ToolCombineMode, CombineModeConnect);
  const bool weld = mode == CombineModeConnect && Cfg_GetBool(settings, ToolAutoWeld, false);
  const Matrix4x3 targetWorld = FromHost(Obj_GetGlobalMatrix(target));
  const Matrix4x3 newWorld = FromHost(Obj_GetGlobalMatrix(newObject));
  const int32_t nT = Obj_ElementCount(target, kElementPoints);

  // --- Build everything that can fail, the scene untouched ---
  OwnedNode result;
  if (mode == CombineModeConnect) {
    OwnedNode editable;
    HNode* source = newObject;
    if (Node_GetType(newObject) != hostapi::HostObj_Polygon) {
      editable.reset(RunObjectCommand(Cmd_MakeEditable, nullptr, newObject, nullptr, nullptr));
      if (editable.get() == nullptr) return false;
      source = editable.get();
    }
    // The join takes each object with everything beneath it, and the
    // result is to hold the target's mesh and the new shape's once each:
    // the target's children (the new object among them when it went in as
    // the target's child) and the new object's (the target, when it went in
    // as its parent) stand aside for the join and are back, as they were,
    // before the scene is changed.
    ChildrenSetAside aside;
    if (source == newObject) aside.Take(newObject);
    aside.Take(target);
    result.reset(BuildJoined(target, source, targetWorld));
  } else {
    result.reset(BuildBoolean(target, newObject, mode, targetWorld, newWorld));
  }
  if (result.get() == nullptr) return false;
  HNode* r = result.get();

  hostapi::Text name;
  Node_GetName(target, name.get());
  Node_SetName(r, name.get());
  for (HNode* tag = Obj_FirstTag(target); tag != nullptr; tag = Node_Next(tag)) {
    if (Tag_Call384(tag, kTagCarryA, kTagCarryB) == 0) continue;
    HCopyMap* map = Link_NewCopyMap();
    HNode* copy = Node_Clone(tag, 0, map);
    if (map != nullptr) Link_FreeCopyMap(&map);
    if (copy == nullptr) return false;
    Node_InsertTag(r, copy);
  }
  if (weld && !AutoWeld(*this, doc, r, nT)) return false;
  HNode* layer = Node_GetLayer(target, doc);

  // --- Change the scene; nothing below can fail ---
  // One undo step: undoing it brings back the scene just before the
  // combine, the new object included, so that the new object's own step
  // (recorded at its creation) still has an object to take away.
  Doc_OpenUndoGroup(doc);
  Doc_RecordUndo(doc, UndoKind_Change, target);
  if (IsInside(target, newObject)) {
    // Inserted as the new object's child: back to its level first, so that
    // freeing the new object does not take the target along.
    const HMat world = ToHost(targetWorld);
    Node_Remove(target);
    Node_InsertAfter(target, newObject);
    Obj_SetGlobalMatrix(target, &world);
  }
  Doc_RecordUndo(doc, UndoKind_TakenOut, newObject);
  Node_Remove(newObject);
  HNode* spent = newObject;
  Node_FreeAndClear(&spent);

  result.release();
  Node_InsertBefore(r, target);
  const HMat world = ToHost(targetWorld);
  Obj_SetGlobalMatrix(r, &world);
  while (HNode* child = Node_FirstChild(target)) MoveUnderKeepingPlace(child, r);
  Node_Remove(target);
  HNode* old = target;
  Node_FreeAndClear(&old);
  Doc_RecordUndo(doc, UndoKind_NewElement, r);
  Doc_CloseUndoGroup(doc);

  if (layer != nullptr) Node_AssignLayer(r, layer);
  Node_SetBit2(r);
  Node_Message(r, NodeMsg_Update, nullptr);
  return true;
}

bool MVTOOL::SelectBorderEdges(HDoc* doc, HNode* object) const {
  Sys_Call192();
  if (doc == nullptr || object == nullptr) return false;
  const int32_t pointCount = Obj_ElementCount(object, kElementPoints);
  const int32_t polyCount = Obj_ElementCount(object, kElementPolygons);
  const auto* polys = static_cast<const HPolygon*>(Obj_ElementDataRead(object, kElementPolygons));
  HSelection* edges = Obj_Call840(object);
  HSelection* polygons = Obj_Call520(object);
  HSelection* points = Obj_NgonDataOf(object);
  if (edges == nullptr || polygons == nullptr || points == nullptr) return false;
  if (polyCount > 0 && polys == nullptr) return false;

  HNeighbor table{};
  Nbr_Construct(&table);
  if (table.impl == nullptr) return false;
  MdlContext context;
  if (!Nbr_Init(&table, pointCount, polys, polyCount, 0) || !context.Begin(object)) {
    Nbr_Destroy(&table);
    return false;
  }
  NgonData_Call56(edges);
  NgonData_Call56(polygons);
  NgonData_Call56(points);
  for (int32_t i = 0; i < polyCount; ++i) {
    const HPolygon& q = polys[i];
    const int32_t corner[4] = {q.a, q.b, q.c, q.d};
    const int32_t n = q.c == q.d ? 3 : 4;
    for (int32_t k = 0; k < n; ++k) {
      if (Nbr_PolygonAcrossEdge(&table, corner[k], corner[(k + 1) % n], i) != -1) continue;
      NgonData_AddEdge(edges, 4 * i + (n == 3 && k == 2 ? 3 : k));
    }
  }
  for (int32_t e : SelectedIndices(edges, polyCount * 4)) {
    int32_t p1 = 0;
    int32_t p2 = 0;
    if (!Mdl_EdgeIndexPair(context.get(), object, e, &p1, &p2)) continue;
    NgonData_AddEdge(points, p1);
    NgonData_AddEdge(points, p2);
  }
  Nbr_Destroy(&table);
  return true;
}

void MVTOOL::CollectHierarchy(HNode* first, HNode* stop, HArray* array) const {
  for (HNode* o = first; o != nullptr && o != stop; o = Node_Next(o)) {
    Arr_Append(array, o);
    CollectHierarchy(Node_FirstChild(o), stop, array);
  }
}

bool MVTOOL::AxisToBoundsCenter(HNode* object) const {
  Matrix4x3 m = FromHost(Obj_GetGlobalMatrix(object));
  const Vector3 centre = ApplyToPoint(m, FromHost(Obj_BoundsCenter(object)));
  Matrix4x3 axes = m;
  axes.off = Vector3{};
  Matrix4x3 inverse;
  InvertMatrix(inverse, axes);
  const int32_t count = Obj_ElementCount(object, kElementPoints);
  if (auto* points = static_cast<HVec3*>(Obj_ElementData(object, kElementPoints))) {
    for (int32_t i = 0; i < count; ++i)
      points[i] = ToHost(ApplyToPoint(inverse, ApplyToPoint(m, FromHost(points[i])) - centre));
  }
  m.off = centre;
  const HMat global = ToHost(m);
  Obj_SetGlobalMatrix(object, &global);
  Node_Message(object, NodeMsg_Update, nullptr);
  return true;
}
