// Construction planes: command 2108 makes a named null at the centre of the
// current selection, keeps it under the group null "Construction Objects"
// on the layer of that name, and links it as the tool's work-plane object.
//
// Where the plane goes, by the document's edit mode:
//
//   mode            | position                         | direction (axis3 of the plane)
//   ----------------+----------------------------------+-------------------------------------
//   5 points        | mean of the selected points      | mean of their point normals
//   6 edges         | mean of the edge midpoints       | mean of the edges' point normals
//   7 polygons      | mean of the polygon centres      | mean of the polygon normals
//   1, 11 objects   | mean of the objects' positions   | mean of the objects' Z axes
//   anything else   | the world origin                 | none (the zero direction)
//
// In the component modes the means are taken per object, in the object's
// own space (the normal then goes to the world as a normal, by the inverse
// transpose of the object's axes; on axes of magnitudes hundreds of orders
// apart the normals are taken with each axis scaled to about 1), and then
// over the objects whose selection was not empty. In the object modes the plane
// takes the objects' own orientation (their Z axes): the selected object's
// frame, up to its bank, rather than a mean of rotation angles read as a
// direction, which would turn an unrotated object's plane on its side.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvgeometry.h"
#include "core/mvtool.h"

namespace {

constexpr const char* kGroupName = "Construction Objects";
constexpr const char* kGeneratedPrefix = "Construction_";

// Document edit modes (document parameter 1019).
constexpr int32_t EditModeObjects = 1;
constexpr int32_t EditModePoints = 5;
constexpr int32_t EditModeEdges = 6;
constexpr int32_t EditModePolygons = 7;
constexpr int32_t EditModeObjectsAlt = 11;

// Element data kinds of a polygon object.
constexpr int32_t ElementPoints = 5600;
constexpr int32_t ElementPolygons = 5604;

constexpr int32_t NodeMessageUpdate = 5;
constexpr int32_t MakeSelectedTopmost = 1;

/// The document's undo group, closed on every way out.
class UndoGroup {
 public:
  explicit UndoGroup(HDoc* doc) : doc_(doc) { Doc_OpenUndoGroup(doc_); }
  ~UndoGroup() { Doc_CloseUndoGroup(doc_); }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  HDoc* doc_;
};

/// A polygon object's points and polygons as the module reads them.
struct MeshView {
  const Vector3* points = nullptr;
  const HPolygon* polygons = nullptr;
  int32_t pointCount = 0;
  int32_t polygonCount = 0;

  explicit MeshView(HNode* object) {
    pointCount = Obj_ElementCount(object, ElementPoints);
    polygonCount = Obj_ElementCount(object, ElementPolygons);
    points = static_cast<const Vector3*>(Obj_ElementDataRead(object, ElementPoints));
    polygons = static_cast<const HPolygon*>(Obj_ElementDataRead(object, ElementPolygons));
    if (points == nullptr) pointCount = 0;
    if (polygons == nullptr) polygonCount = 0;
  }
  bool ValidPoint(int32_t i) const { return i >= 0 && i < pointCount; }
  /// All four corners index existing points (corrupt data is skipped, never read).
  bool ValidPolygon(const HPolygon& p) const {
    return ValidPoint(p.a) && ValidPoint(p.b) && ValidPoint(p.c) && ValidPoint(p.d);
  }
};

/// A neighbour table built in place over a polygon object, destroyed on
/// every way out.
class NeighborTable {
 public:
  NeighborTable() { Nbr_Construct(&table_); }
  ~NeighborTable() { Nbr_Destroy(&table_); }
  NeighborTable(const NeighborTable&) = delete;
  NeighborTable& operator=(const NeighborTable&) = delete;
  /// False for a mesh whose polygons index points it does not have.
  bool Init(int32_t pointCount, const HPolygon* polygons, int32_t polygonCount) {
    return Nbr_Init(&table_, pointCount, polygons, polygonCount, 0);
  }
  HNeighbor* get() { return &table_; }

 private:
  HNeighbor table_{};
};

/// Calls f(index) for every selected index below max, run by run.
template <class F>
void ForEachSelected(HSelection* selection, int32_t max, F&& f) {
  int32_t seg = 0, first = 0, last = 0;
  while (NgonData_NextEdge(selection, &seg, max, &first, &last))
    for (int32_t i = first; i <= last; ++i) f(i);
}

/// The largest magnitude among v's components (plain comparisons: this runs
/// for every polygon of a selection).
double LargestComponent(const Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

/// p - q, or, where that difference leaves the doubles (a mesh spanning more
/// than the largest double, as one of 1e308 on axes of 1e-306 does), half of
/// it, taken from the halves: only its direction is used.
Vector3 DirectionFrom(const Vector3& q, const Vector3& p) {
  const Vector3 d = p - q;
  if (mvgeo::Finite(d) || !mvgeo::Finite(p) || !mvgeo::Finite(q)) return d;
  return p * 0.5 - q * 0.5;
}

/// The mean of the vectors: their sum divided by their number (exact for
/// ordinary magnitudes), or,
/// where that sum leaves the doubles (positions or normals of frames close to
/// the largest double), the sum of each divided by their number.
Vector3 MeanOf(const std::vector<Vector3>& vectors) {
  Vector3 sum;
  for (const Vector3& v : vectors) sum = sum + v;
  if (vectors.empty()) return sum;
  const double inv = 1.0 / static_cast<double>(vectors.size());
  const Vector3 mean = sum * inv;
  if (mvgeo::Finite(mean)) return mean;
  Vector3 careful;
  for (const Vector3& v : vectors) careful = careful + v * inv;
  return careful;
}

/// The number of children under a node.
int32_t ChildCount(HNode* parent) {
  int32_t n = 0;
  for (HNode* c = Node_FirstChild(parent); c != nullptr; c = Node_Next(c)) ++n;
  return n;
}

}  // namespace

void MVTOOL::EdgePoints(const HPolygon* polygons, int32_t edge, int32_t& a, int32_t& b) const {
  const int32_t side = edge % 4;
  if (side < 0 || edge < 0 || polygons == nullptr) {
    a = 0;
    b = 0;
    return;
  }
  const HPolygon& p = polygons[edge / 4];
  switch (side) {
    case 0: a = p.a; b = p.b; break;
    case 1: a = p.b; b = p.c; break;
    case 2: a = p.c; b = p.d; break;
    default: a = p.d; b = p.a; break;
  }
}

Vector3 MVTOOL::PolygonCenter(const Vector3* points, const HPolygon* polygons, int32_t index) const {
  if (points == nullptr || polygons == nullptr) return {};
  const HPolygon& p = polygons[index];
  if (p.c == p.d) return (points[p.a] + points[p.b] + points[p.c]) * 0.3333333333333333;
  return (points[p.a] + points[p.b] + points[p.c] + points[p.d]) * 0.25;
}

Vector3 MVTOOL::PolygonNormal(const Vector3* points, const HPolygon& polygon) const {
  // A triangle: (b - a) x (c - a); a quadrangle: the cross product of its
  // two diagonals, which also suits a slightly non-planar quad.
  const Vector3& d = polygon.c == polygon.d ? points[polygon.a] : points[polygon.d];
  const Vector3 plain = Cross(points[polygon.b] - d, points[polygon.c] - points[polygon.a]);
  Vector3 n;
  // A product whose squared length is an ordinary number lost nothing that
  // counts beside its length: divided by that length it is exactly what
  // NormalizedCopy gives (whose length is this square root there, and whose
  // reciprocal of it is then a normal number), without squaring it again.
  const double squares = Dot(plain, plain);
  if (std::isnormal(squares)) return plain * (1.0 / std::sqrt(squares));
  // Otherwise each diagonal is brought to about 1 first: only the direction
  // is kept, and the plain product of two diagonals of a mesh of 1e-160
  // underflows to nothing, of 1e160 overflows (a diagonal that itself leaves
  // the doubles is taken from the halves of its ends).
  return NormalizedCopy(n, Cross(ScaledToAboutOne(DirectionFrom(d, points[polygon.b])),
                                 ScaledToAboutOne(DirectionFrom(points[polygon.a], points[polygon.c]))));
}

namespace {

/// MVTOOL::PointNormal over the mesh's points as `mesh` holds them.
Vector3 PointNormalOn(const MeshView& mesh, int32_t point, HNeighbor* neighbours) {
  const int32_t* around = nullptr;
  int32_t count = 0;
  Nbr_PointPolygons(neighbours, point, &around, &count);
  if (around == nullptr || count <= 0) return {0.0, 1.0, 0.0};
  // The crossed pair of polygon j: the two edges at a of a triangle, the
  // two diagonals of a quadrangle. The table was built on this mesh; a
  // stale one is not trusted further.
  bool halved = false;
  const auto pairOf = [&mesh, &halved](int32_t j, Vector3& first, Vector3& second) {
    if (j < 0 || j >= mesh.polygonCount || !mesh.ValidPolygon(mesh.polygons[j])) return false;
    const HPolygon& p = mesh.polygons[j];
    const Vector3* v = mesh.points;
    const auto edge = [halved](const Vector3& from, const Vector3& to) {
      return halved ? to * 0.5 - from * 0.5 : to - from;
    };
    first = p.c == p.d ? edge(v[p.a], v[p.b]) : edge(v[p.a], v[p.c]);
    second = p.c == p.d ? edge(v[p.a], v[p.c]) : edge(v[p.b], v[p.d]);
    return true;
  };
  // The products weigh each polygon by its area. A sum whose squared length
  // is an ordinary number lost nothing that counts beside its length: it is
  // used as it stands. Otherwise all the products are scaled by one
  // power of two, which keeps the weights: the power that brings the largest
  // edge to about 1, where the plain products of a mesh of 1e-160 underflow
  // to nothing and of 1e160 overflow. A mesh whose edges themselves leave
  // the doubles (one spanning more than the largest double) has all its
  // edges taken as halves.
  Vector3 first, second;
  Vector3 sum;
  for (int32_t k = 0; k < count; ++k)
    if (pairOf(around[k], first, second)) sum = sum + Cross(first, second);
  if (!std::isnormal(Dot(sum, sum))) {
    const auto largestEdge = [&] {
      double largest = 0.0;
      for (int32_t k = 0; k < count; ++k)
        if (pairOf(around[k], first, second))
          largest = std::max({largest, LargestComponent(first), LargestComponent(second)});
      return largest;
    };
    double largest = largestEdge();
    if (!std::isfinite(largest)) {
      halved = true;
      largest = largestEdge();
    }
    const int exponent = largest != 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
    sum = Vector3{};
    for (int32_t k = 0; k < count; ++k)
      if (pairOf(around[k], first, second))
        sum = sum + Cross(TimesPowerOfTwo(first, exponent), TimesPowerOfTwo(second, exponent));
  }
  Vector3 n;
  return NormalizedCopy(n, sum);
}

}  // namespace

Vector3 MVTOOL::PointNormal(int32_t point, HNode* object, HNeighbor* neighbours) const {
  return PointNormalOn(MeshView(object), point, neighbours);
}

bool MVTOOL::SelectionCenterNormal(HDoc* doc, HNode* object, Vector3& position, Vector3& direction) const {
  if (doc == nullptr || object == nullptr) return false;
  const int32_t mode = Doc_GetEditMode(doc);
  if (mode != EditModePoints && mode != EditModeEdges && mode != EditModePolygons) return true;

  HSelection* selection = mode == EditModePoints  ? Obj_NgonDataOf(object)
                          : mode == EditModeEdges ? Obj_Call840(object)
                                                  : Obj_Call520(object);
  if (selection == nullptr) return false;
  const int32_t count = NgonData_IsValid(selection);
  if (count <= 0) return false;

  const MeshView mesh(object);
  if (mesh.points == nullptr) return false;
  NeighborTable table;
  if (!table.Init(mesh.pointCount, mesh.polygons, mesh.polygonCount)) return false;
  const Matrix4x3 m = FromHost(Obj_GetGlobalMatrix(object));
  // The normals are taken where the object's axes are of one magnitude: in
  // its own coordinates, or, on a frame whose axes lie hundreds of orders of
  // magnitude apart, in the frame's balanced coordinates. There a face
  // across a short axis keeps its share of a point's normal, which beside
  // the faces along the long axes would lie below the smallest double.
  const AxisBalance balance = AxisBalanceOf(m);
  std::vector<Vector3> balancedPoints;
  MeshView normals = mesh;
  if (balance.apart) {
    balancedPoints.reserve(static_cast<size_t>(mesh.pointCount));
    for (int32_t i = 0; i < mesh.pointCount; ++i) balancedPoints.push_back(Balanced(balance, mesh.points[i]));
    normals.points = balancedPoints.data();
  }
  // Element i of the selection: whether it is measured, its centre and its
  // normal, in the object's own coordinates.
  const int32_t elements = mode == EditModePoints     ? mesh.pointCount
                           : mode == EditModePolygons ? mesh.polygonCount
                                                      : mesh.polygonCount * 4;
  const auto measured = [&](int32_t i) {
    return mode == EditModePoints || mesh.ValidPolygon(mesh.polygons[mode == EditModePolygons ? i : i / 4]);
  };
  const auto centreOf = [&](int32_t i) {
    if (mode == EditModePoints) return mesh.points[i];
    if (mode == EditModePolygons) return PolygonCenter(mesh.points, mesh.polygons, i);
    int32_t a = 0, b = 0;
    EdgePoints(mesh.polygons, i, a, b);
    return (mesh.points[a] + mesh.points[b]) * 0.5;
  };
  // The same centre times `share`, summed as each corner's share: neither
  // leaves the doubles where the corners do not.
  const auto shareOf = [&](int32_t i, double share) {
    if (mode == EditModePoints) return mesh.points[i] * share;
    int32_t corners[4] = {};
    int32_t n = 2;
    if (mode == EditModePolygons) {
      const HPolygon& p = mesh.polygons[i];
      corners[0] = p.a;
      corners[1] = p.b;
      corners[2] = p.c;
      corners[3] = p.d;
      n = p.c == p.d ? 3 : 4;
    } else {
      EdgePoints(mesh.polygons, i, corners[0], corners[1]);
    }
    const double each = share / n;
    Vector3 sum;
    for (int32_t k = 0; k < n; ++k) sum = sum + mesh.points[corners[k]] * each;
    return sum;
  };
  const auto normalOf = [&](int32_t i) {
    if (mode == EditModePoints) return PointNormalOn(normals, i, table.get());
    if (mode == EditModePolygons) return PolygonNormal(normals.points, mesh.polygons[i]);
    int32_t a = 0, b = 0;
    EdgePoints(mesh.polygons, i, a, b);
    return (PointNormalOn(normals, a, table.get()) + PointNormalOn(normals, b, table.get())) * 0.5;
  };
  Vector3 centre;
  Vector3 normal;
  ForEachSelected(selection, elements, [&](int32_t i) {
    if (!measured(i)) return;
    centre = centre + centreOf(i);
    normal = normal + normalOf(i);
  });
  const double inv = 1.0 / count;
  Vector3 mean = centre * inv;
  if (!mvgeo::Finite(mean)) {
    // A sum that leaves the doubles (points of 1e308): each element's share
    // summed instead.
    mean = Vector3{};
    ForEachSelected(selection, elements, [&](int32_t i) {
      if (measured(i)) mean = mean + shareOf(i, inv);
    });
  }
  position = ApplyToPoint(m, mean);
  // The mean normal goes by the inverse transpose of the axes, so that the
  // plane of a face on an unevenly scaled object still lies in that face.
  direction = balance.apart ? ApplyToBalancedNormal(m, balance, normal * inv) : ApplyToNormal(m, normal * inv);
  return true;
}

void MVTOOL::FindLayerByName(HNode* first, int32_t& found, HNode*& layer, hostapi::Text name) const {
  for (HNode* l = first; l != nullptr; l = Node_Next(l)) {
    hostapi::Text layerName;
    Node_GetName(l, layerName.get());
    if (Txt_Compare(layerName.get(), name.get()) == 0) {
      layer = l;
      found = 1;
      return;
    }
    // A match down here does not end the walk of this list: a later match
    // in this (outer) list replaces it.
    FindLayerByName(Node_FirstChild(l), found, layer, name);
  }
}

bool MVTOOL::CreateConstructionPlane(HDoc* doc, HSettings* settings, hostapi::Text name) const {
  if (doc == nullptr || settings == nullptr) return false;
  const UndoGroup undo(doc);
  const HostArray objects;
  if (objects.get() == nullptr) return false;

  Vector3 position;
  Vector3 direction;
  const int32_t mode = Doc_GetEditMode(doc);
  if (mode == EditModePoints || mode == EditModeEdges || mode == EditModePolygons) {
    Doc_Call408(doc, objects.get(), MakeSelectedTopmost);
    if (objects.count() == 0) return false;
    std::vector<Vector3> positions, directions;
    for (int32_t i = 0; i < objects.count(); ++i) {
      Vector3 p, n;
      if (!SelectionCenterNormal(doc, objects.at(i), p, n)) continue;
      positions.push_back(p);
      directions.push_back(n);
    }
    // No object with a selection: the plane stays at the origin.
    position = MeanOf(positions);
    direction = MeanOf(directions);
  } else if (mode == EditModeObjects || mode == EditModeObjectsAlt) {
    Doc_MakeSelected(doc, objects.get(), MakeSelectedTopmost);
    const int32_t n = objects.count();
    if (n == 0) return false;
    std::vector<Vector3> positions, directions;
    for (int32_t i = 0; i < n; ++i) {
      Matrix4x3 m = FromHost(Obj_GetGlobalMatrix(objects.at(i)));
      positions.push_back(m.off);
      Vector3 z;
      directions.push_back(NormalizedCopy(z, m.v3));
    }
    position = MeanOf(positions);
    direction = MeanOf(directions);
  }
  // Guard against a corrupt object matrix: nothing non-finite reaches the scene.
  if (!mvgeo::Finite(position) || !mvgeo::Finite(direction)) return false;

  const hostapi::Text groupName(kGroupName);
  HNode* group = Doc_ObjectNamed(doc, groupName.get());
  if (group == nullptr) {
    group = Obj_New(hostapi::HostObj_Null);
    if (group == nullptr) return false;
    Doc_AddObject(doc, group, nullptr, nullptr, 0);
    Node_SetName(group, groupName.get());
    Doc_RecordUndo(doc, UndoKind_NewElement, group);
  }

  HNode* plane = Obj_New(hostapi::HostObj_Null);
  if (plane == nullptr) return false;
  // The direction keeps the length the faces' frames give it (a frame of
  // 1e-200 gives a normal of about 1e-200), which weighs the objects' normals
  // in the mean above; the host's angles need it at an ordinary size.
  HMat frame = Math_AnglesToMatrix(Math_DirToAngles(ToHost(ScaledForAngles(direction))), kRotationOrderHPB);
  frame.off = ToHost(position);
  // Under the group first, then its world matrix: the group may stand moved,
  // turned or nested, and a matrix given before the insertion would be
  // taken as the plane's place relative to the group.
  Node_InsertUnderLast(plane, group);
  Obj_SetGlobalMatrix(plane, &frame);
  Cfg_SetLink(settings, ToolPlaneObject, plane);

  if (name.length() > 0) {
    Node_SetName(plane, name.get());
  } else {
    // Counts the new plane and then adds one: the first plane of a new
    // group is "Construction_2" (kept as users know it).
    hostapi::Text generated(kGeneratedPrefix);
    const hostapi::Text number = CounterText(ChildCount(group) + 1);
    Txt_Insert(generated.get(), generated.length(), number.get());
    Node_SetName(plane, generated.get());
  }
  Doc_RecordUndo(doc, UndoKind_NewElement, plane);

  HNode* head = Doc_LayerListHead(doc);
  if (head == nullptr) return false;
  int32_t found = 0;
  HNode* layer = nullptr;
  FindLayerByName(Node_ListFirst(head), found, layer, groupName);
  if (found == 0 || layer == nullptr) {
    layer = Layer_New();
    if (layer == nullptr) return false;
    Doc_RecordUndo(doc, UndoKind_NewElement, layer);
    Node_SetName(layer, groupName.get());
    Node_PlaceUnder(head, layer, nullptr, nullptr);
    Node_Message(head, NodeMessageUpdate, nullptr);
  }
  Node_AssignLayer(plane, layer);
  Node_Message(plane, NodeMessageUpdate, nullptr);
  Node_AssignLayer(group, layer);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}
