// The modelling context's weld (Mdl_Call496) against a plain model of it:
// every weld rebuilds the face list at once (corners on the welded point
// move to the point it is welded onto, runs of one point collapse to one
// corner around the loop, faces below 3 corners go). The host carries welds
// into the faces lazily, so the checks run long weld sequences (chains,
// refused welds, welds of added points, faces added in between) on meshes
// with n-gons and degenerate faces, and compare every answer and the object
// the context writes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/modelling.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

using Face = std::vector<int32_t>;

/// The modelling context as the plain model: the same handles and faces,
/// every weld applied to the whole face list when it is made.
struct WeldModel {
  int32_t existing = 0;
  std::vector<bool> removed;
  std::vector<Face> faces;

  explicit WeldModel(const host::NodeBody& o) {
    existing = static_cast<int32_t>(o.points.size());
    removed.assign(o.points.size(), false);
    std::vector<bool> inNgon(o.polygons.size(), false);
    for (const host::NodeBody::Ngon& n : o.ngons) {
      faces.push_back(n.loop);
      for (int32_t p : n.polygons) inNgon[static_cast<size_t>(p)] = true;
    }
    for (size_t i = 0; i < o.polygons.size(); ++i) {
      if (inNgon[i]) continue;
      const HPolygon& q = o.polygons[i];
      faces.push_back(q.c == q.d ? Face{q.a, q.b, q.c} : Face{q.a, q.b, q.c, q.d});
    }
  }
  int32_t internal(int32_t handle) const {
    int32_t i = -1;
    if (handle >= 0 && handle < existing) i = handle;
    if (handle < 0 && existing - handle - 1 < static_cast<int32_t>(removed.size())) i = existing - handle - 1;
    return i >= 0 && removed[static_cast<size_t>(i)] ? -1 : i;
  }
  int32_t add() {
    removed.push_back(false);
    return -(static_cast<int32_t>(removed.size()) - existing);
  }
  bool weld(int32_t a, int32_t b) {
    const int32_t ia = internal(a), ib = internal(b);
    if (ia < 0 || ib < 0) return false;
    if (ia == ib) return true;
    std::vector<Face> kept;
    for (const Face& face : faces) {
      Face f;
      for (int32_t i : face) {
        const int32_t v = i == ia ? ib : i;
        if (f.empty() || f.back() != v) f.push_back(v);
      }
      while (f.size() > 1 && f.front() == f.back()) f.pop_back();
      if (f.size() >= 3) kept.push_back(std::move(f));
    }
    faces = std::move(kept);
    removed[static_cast<size_t>(ia)] = true;
    return true;
  }
  bool makePolygon(const std::vector<int32_t>& handles) {
    if (handles.size() < 3) return false;
    Face f;
    for (int32_t h : handles) {
      const int32_t i = internal(h);
      if (i < 0) return false;
      f.push_back(i);
    }
    faces.push_back(std::move(f));
    return true;
  }
  /// The object as the context writes it back: the live points in order,
  /// faces of 3 or 4 corners as polygons, larger ones as fans and n-gons,
  /// the added points selected.
  void expectWritten(const host::NodeBody& o, const std::vector<HVec3>& points) const {
    std::vector<int32_t> remap(removed.size(), -1);
    std::vector<HVec3> pts;
    std::set<int32_t> added;
    for (size_t i = 0; i < removed.size(); ++i) {
      if (removed[i]) continue;
      remap[i] = static_cast<int32_t>(pts.size());
      if (static_cast<int32_t>(i) >= existing) added.insert(remap[i]);
      pts.push_back(points[i]);
    }
    std::vector<HPolygon> polys;
    std::vector<Face> loops;
    for (const Face& face : faces) {
      Face f;
      for (int32_t i : face) f.push_back(remap[static_cast<size_t>(i)]);
      if (f.size() < 3) {
        ADD_FAILURE() << "the model holds a face of " << f.size() << " corners";
        continue;
      }
      if (f.size() <= 4) {
        polys.push_back({f[0], f[1], f[2], f.size() == 4 ? f[3] : f[2]});
        continue;
      }
      for (size_t k = 1; k + 1 < f.size(); ++k) polys.push_back({f[0], f[k], f[k + 1], f[k + 1]});
      loops.push_back(f);
    }
    ASSERT_EQ(o.points.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_EQ(o.points[i].x, pts[i].x) << "point " << i;
      EXPECT_EQ(o.points[i].z, pts[i].z) << "point " << i;
    }
    ASSERT_EQ(o.polygons.size(), polys.size());
    for (size_t i = 0; i < polys.size(); ++i) {
      const HPolygon &p = o.polygons[i], &q = polys[i];
      EXPECT_TRUE(p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d) << "polygon " << i;
    }
    ASSERT_EQ(o.ngons.size(), loops.size());
    for (size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(o.ngons[i].loop, loops[i]) << "n-gon " << i;
    EXPECT_EQ(o.pointSelection, added);
    EXPECT_TRUE(o.edgeSelection.empty());
    EXPECT_TRUE(o.polygonSelection.empty());
  }
};

class ModellingWeld : public mvtest::HostFixture {
 protected:
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    HostFixture::TearDown();
  }
  /// A polygon object of `count` points (point i at (i, 0, 0)) with random
  /// triangles and quads, some with a repeated corner, and some n-gons
  /// made through a context, so that the faces a context loads come in
  /// every kind.
  HNode* RandomMesh(std::mt19937& rng, int32_t count, int32_t faces, int32_t ngons) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    owned_.push_back(o);
    host::NodeBody& b = host::objectOf(o);
    for (int32_t i = 0; i < count; ++i) b.points.push_back({double(i), 0, double(i % 7)});
    std::uniform_int_distribution<int32_t> point(0, count - 1);
    for (int32_t k = 0; k < faces; ++k) {
      const int32_t a = point(rng), c = point(rng), d = point(rng);
      // One face in five repeats a corner next to itself.
      const int32_t bb = rng() % 5 == 0 ? a : point(rng);
      b.polygons.push_back({a, bb, c, rng() % 2 == 0 ? c : d});
    }
    if (ngons > 0) {
      HMdlContext* m = Mdl_New();
      EXPECT_TRUE(Mdl_Begin(m, o, 0));
      for (int32_t k = 0; k < ngons; ++k) {
        std::vector<int32_t> loop(static_cast<size_t>(5 + k % 4));
        for (int32_t& i : loop) i = point(rng);
        EXPECT_TRUE(Mdl_MakePolygonFromIndices(m, o, loop.data(), static_cast<int32_t>(loop.size()), 0));
      }
      EXPECT_TRUE(Mdl_Apply(m, o, 1, 0));
      Mdl_FreeAndClear(&m);
    }
    return o;
  }
  std::vector<HNode*> owned_;
};

TEST_F(ModellingWeld, LongWeldSequencesGiveWhatWeldingEachPairAtOnceGives) {
  struct Case {
    unsigned seed;
    int32_t points, faces, ngons, added, welds;
    int everyCount;  ///< ask the face count (Mdl_Call144) every so many steps; 0 never
  };
  const Case cases[] = {
      {1, 8, 6, 1, 2, 6, 0},          // small: most faces collapse
      {2, 40, 60, 4, 5, 30, 0},       // chains and refused welds among many faces
      {3, 40, 60, 4, 5, 30, 3},       // the same kind with the face count read in between
      {4, 200, 300, 10, 20, 150, 0},  // long sequences on a larger mesh
      {5, 200, 300, 10, 20, 150, 7},
      {6, 12, 30, 3, 4, 40, 2},  // more welds than points: most are refused
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("seed " + std::to_string(k.seed));
    std::mt19937 rng(k.seed);
    HNode* o = RandomMesh(rng, k.points, k.faces, k.ngons);
    WeldModel model(host::objectOf(o));
    std::vector<HVec3> points = host::objectOf(o).points;

    HMdlContext* c = Mdl_New();
    ASSERT_TRUE(Mdl_Begin(c, o, 0));
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < k.points; ++i) handles.push_back(i);
    for (int32_t a = 0; a < k.added; ++a) {
      const HVec3 p{-1.0 - a, 0, 0};
      const int32_t h = Mdl_Call64(c, o, p);
      ASSERT_EQ(h, model.add());
      handles.push_back(h);
      points.push_back(p);
    }
    std::uniform_int_distribution<size_t> pick(0, handles.size() - 1);
    for (int32_t step = 0; step < k.welds; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Mostly welds, now and then a new face over any handles (a refused
      // one when it names a welded point), and chains: a point welded onto
      // one that is welded on later.
      if (rng() % 6 == 0) {
        std::vector<int32_t> face(3 + rng() % 4);
        for (int32_t& h : face) h = handles[pick(rng)];
        EXPECT_EQ(Mdl_MakePolygonFromIndices(c, o, face.data(), static_cast<int32_t>(face.size()), 0),
                  model.makePolygon(face));
        continue;
      }
      const int32_t a = handles[pick(rng)];
      const int32_t b = rng() % 8 == 0 ? a : handles[pick(rng)];
      EXPECT_EQ(Mdl_Call496(c, o, a, b), model.weld(a, b)) << a << " onto " << b;
      if (k.everyCount > 0 && step % k.everyCount == 0) {
        const auto n = static_cast<int32_t>(model.faces.size());
        EXPECT_EQ(Mdl_Call144(c, o, n - 1, 0), n > 0) << "face count " << n;
        EXPECT_FALSE(Mdl_Call144(c, o, n, 0)) << "face count " << n;
      }
    }
    ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
    Mdl_FreeAndClear(&c);
    model.expectWritten(host::objectOf(o), points);
  }
}

TEST_F(ModellingWeld, WeldedFacesTakeAnEdgePointInsertedAfterTheWeld) {
  // Two quads side by side whose common edge is doubled: points 4 and 7 of
  // the right quad lie on 1 and 2. Once welded, the edge 1-2 is shared, so
  // a point inserted on it goes into both faces.
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  owned_.push_back(o);
  host::NodeBody& b = host::objectOf(o);
  b.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}};
  b.polygons = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  EXPECT_TRUE(Mdl_Call496(c, o, 4, 1));
  EXPECT_TRUE(Mdl_Call496(c, o, 7, 2));
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 1, 2, 0.5), -1);
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  // Points 0-3, then 5 and 6 as 4 and 5, the inserted point as 6.
  ASSERT_EQ(b.points.size(), 7u);
  EXPECT_EQ(b.points[6].z, 0.5);
  ASSERT_EQ(b.ngons.size(), 2u);
  EXPECT_EQ(b.ngons[0].loop, (std::vector<int32_t>{0, 1, 6, 2, 3}));
  EXPECT_EQ(b.ngons[1].loop, (std::vector<int32_t>{1, 4, 5, 2, 6}));
}

TEST_F(ModellingWeld, AChainOfWeldsEndsAtItsLastPointAndCollapsesAroundTheLoop) {
  // A pentagon 0..4 and a triangle 5, 6, 7. Welding 1 onto 2, 2 onto 3 and
  // 5 onto 0 turns the pentagon into the triangle 0, 3, 4 and leaves the
  // triangle whole; welding 0 onto 4 after that collapses the pentagon's
  // remains to 3, 4 (gone) while the triangle, now 4, 6, 7, stays.
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  owned_.push_back(o);
  host::NodeBody& b = host::objectOf(o);
  for (int i = 0; i < 8; ++i) b.points.push_back({double(i), 0, 0});
  b.polygons = {{5, 6, 7, 7}};
  {
    HMdlContext* m = Mdl_New();
    ASSERT_TRUE(Mdl_Begin(m, o, 0));
    const int32_t loop[] = {0, 1, 2, 3, 4};
    ASSERT_TRUE(Mdl_MakePolygonFromIndices(m, o, loop, 5, 0));
    ASSERT_TRUE(Mdl_Apply(m, o, 1, 0));
    Mdl_FreeAndClear(&m);
  }
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  EXPECT_TRUE(Mdl_Call496(c, o, 1, 2));
  EXPECT_TRUE(Mdl_Call496(c, o, 2, 3));
  EXPECT_FALSE(Mdl_Call496(c, o, 6, 2)) << "2 is welded away";
  EXPECT_TRUE(Mdl_Call496(c, o, 5, 0));
  EXPECT_TRUE(Mdl_Call144(c, o, 1, 0)) << "two faces so far";
  EXPECT_TRUE(Mdl_Call496(c, o, 0, 4));
  EXPECT_TRUE(Mdl_Call144(c, o, 0, 0));
  EXPECT_FALSE(Mdl_Call144(c, o, 1, 0)) << "the pentagon's remains are gone";
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  // Left: 3, 4, 6, 7 as 0, 1, 2, 3.
  ASSERT_EQ(b.points.size(), 4u);
  ASSERT_EQ(b.polygons.size(), 1u);
  EXPECT_EQ(b.polygons[0].a, 1);
  EXPECT_EQ(b.polygons[0].b, 2);
  EXPECT_EQ(b.polygons[0].c, 3);
  EXPECT_TRUE(b.ngons.empty());
}

}  // namespace
