// Generators of the parametric primitives. Every shape is built along +Y
// around the origin, then turned by Primitive_Orientation (1300). Faces
// point outward: each face is given an outward hint and turned to agree
// with it, so ray hits and surface alignment see outward normals.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "files/image.h"
#include "geom/mesh.h"
#include "hostapi/ids.h"

namespace host {

using namespace geo;

namespace {

constexpr double kPi = std::numbers::pi;

// --- Parameter reads with defaults -------------------------------------------------

struct Params {
  const Container& c;
  bool ok = true;
  double real(int32_t key, double def) {
    double v = c.getFloat(key, def);
    if (!std::isfinite(v)) ok = false;
    return v;
  }
  double size(int32_t key, double def) { return std::fabs(real(key, def)); }
  HVec3 vec(int32_t key, HVec3 def) {
    const Value* v = c.find(key);
    HVec3 r = def;
    if (v != nullptr && std::holds_alternative<HVec3>(*v)) r = std::get<HVec3>(*v);
    if (!finite(r)) ok = false;
    return {std::fabs(r.x), std::fabs(r.y), std::fabs(r.z)};
  }
  int32_t segs(int32_t key, int32_t def, int32_t lo, int32_t hi) {
    return std::clamp(c.getInt(key, def), lo, hi);
  }
  bool flag(int32_t key, bool def) { return c.getBool(key, def); }
};

// Segment limits: enough for any real use, small enough that a typo of a
// huge count cannot take the host's memory.
constexpr int32_t kMaxRot = 1024;
constexpr int32_t kMaxSegs = 512;

// --- Mesh builder -------------------------------------------------------------------

struct PointHash {
  size_t operator()(const HVec3& p) const {
    std::hash<double> h;
    return h(p.x) * 73856093u ^ h(p.y) * 19349663u ^ h(p.z) * 83492791u;
  }
};
struct PointEq {
  bool operator()(const HVec3& a, const HVec3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

class Builder {
 public:
  explicit Builder(Mesh& m) : m_(m) {}

  /// Adds a point; exactly coinciding points are shared.
  int32_t point(HVec3 p) {
    if (p.x == 0.0) p.x = 0.0;  // fold -0 into 0 so that the seams weld
    if (p.y == 0.0) p.y = 0.0;
    if (p.z == 0.0) p.z = 0.0;
    auto [it, fresh] = index_.emplace(p, static_cast<int32_t>(m_.points.size()));
    if (fresh) m_.points.push_back(p);
    return it->second;
  }

  /// A face of 3 or 4 corners (repeated corners collapse), turned to agree
  /// with `outward`.
  void face(std::vector<int32_t> idx, HVec3 outward) {
    std::vector<int32_t> u;
    for (int32_t i : idx)
      if (u.empty() || u.back() != i) u.push_back(i);
    while (u.size() > 1 && u.front() == u.back()) u.pop_back();
    if (u.size() < 3) return;
    if (u.size() > 4) {
      for (size_t k = 1; k + 1 < u.size(); ++k) face({u[0], u[k], u[k + 1]}, outward);
      return;
    }
    const auto& P = m_.points;
    HVec3 n = u.size() == 3 ? cross(P[u[1]] - P[u[0]], P[u[2]] - P[u[0]])
                            : cross(P[u[2]] - P[u[0]], P[u[3]] - P[u[1]]);
    if (dot(n, outward) < 0.0) std::reverse(u.begin(), u.end());
    if (u.size() == 3)
      m_.polys.push_back({u[0], u[1], u[2], u[2]});
    else
      m_.polys.push_back({u[0], u[1], u[2], u[3]});
  }

  /// A flat grid from `o` spanning du (nu cells) and dv (nv cells).
  void patch(HVec3 o, HVec3 du, HVec3 dv, int32_t nu, int32_t nv, HVec3 outward) {
    std::vector<int32_t> ids(static_cast<size_t>((nu + 1) * (nv + 1)));
    for (int32_t i = 0; i <= nu; ++i)
      for (int32_t j = 0; j <= nv; ++j)
        ids[static_cast<size_t>(i * (nv + 1) + j)] =
            point(o + du * (static_cast<double>(i) / nu) + dv * (static_cast<double>(j) / nv));
    auto at = [&](int32_t i, int32_t j) { return ids[static_cast<size_t>(i * (nv + 1) + j)]; };
    for (int32_t i = 0; i < nu; ++i)
      for (int32_t j = 0; j < nv; ++j) face({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, outward);
  }

  /// A box; with `shared` false its points are not welded to points made
  /// before (a part that merely touches another stays a closed box).
  void box(HVec3 lo, HVec3 hi, int32_t sx, int32_t sy, int32_t sz, bool shared = true) {
    if (!shared) index_.clear();
    const HVec3 dx{hi.x - lo.x, 0, 0}, dy{0, hi.y - lo.y, 0}, dz{0, 0, hi.z - lo.z};
    patch(lo, dy, dz, sy, sz, {-1, 0, 0});
    patch(lo + dx, dy, dz, sy, sz, {1, 0, 0});
    patch(lo, dx, dz, sx, sz, {0, -1, 0});
    patch(lo + dy, dx, dz, sx, sz, {0, 1, 0});
    patch(lo, dx, dy, sx, sy, {0, 0, -1});
    patch(lo + dz, dx, dy, sx, sy, {0, 0, 1});
  }

  /// A grid of nx by nz cells over the x-z extent of `size` from `lo`, each
  /// grid point raised by its height (0 to 1, row-major by z then x) times
  /// size.y above lo.y; faces up.
  void heightField(HVec3 lo, HVec3 size, int32_t nx, int32_t nz, const std::vector<double>& heights) {
    const auto at = [&](int32_t i, int32_t j) { return static_cast<size_t>(j * (nx + 1) + i); };
    std::vector<int32_t> ids(static_cast<size_t>((nx + 1) * (nz + 1)));
    for (int32_t j = 0; j <= nz; ++j)
      for (int32_t i = 0; i <= nx; ++i) {
        const double t = at(i, j) < heights.size() ? heights[at(i, j)] : 0.0;
        ids[at(i, j)] = point({lo.x + size.x * i / nx, lo.y + size.y * t, lo.z + size.z * j / nz});
      }
    for (int32_t j = 0; j < nz; ++j)
      for (int32_t i = 0; i < nx; ++i)
        face({ids[at(i, j)], ids[at(i + 1, j)], ids[at(i + 1, j + 1)], ids[at(i, j + 1)]}, {0, 1, 0});
  }

  /// Surface of revolution about Y of a profile of (radius, height) points.
  /// The profile runs so that the outside lies to its right: (dy, -dr) is
  /// the outward direction of each step. Points at radius 0 become poles.
  void revolve(const std::vector<std::pair<double, double>>& profile, int32_t segs, bool closed) {
    const size_t n = profile.size();
    std::vector<std::vector<int32_t>> rings(n);
    for (size_t i = 0; i < n; ++i) {
      const auto [r, y] = profile[i];
      if (r == 0.0) {
        rings[i].assign(static_cast<size_t>(segs), point({0, y, 0}));
        continue;
      }
      for (int32_t j = 0; j < segs; ++j) rings[i].push_back(point(ringPoint(r, y, j, segs)));
    }
    const size_t steps = closed ? n : n - 1;
    for (size_t i = 0; i < steps; ++i) {
      const size_t k = (i + 1) % n;
      const double dr = profile[k].first - profile[i].first, dy = profile[k].second - profile[i].second;
      for (int32_t j = 0; j < segs; ++j) {
        const int32_t j1 = (j + 1) % segs;
        const double am = 2.0 * kPi * (j + 0.5) / segs;
        const HVec3 hint{dy * std::cos(am), -dr, dy * std::sin(am)};
        face({rings[i][static_cast<size_t>(j)], rings[k][static_cast<size_t>(j)],
              rings[k][static_cast<size_t>(j1)], rings[i][static_cast<size_t>(j1)]},
             hint);
      }
    }
  }

  /// The box of the points revolve makes of `profile` with `segs`
  /// segments. A ring reaches its full radius only where a point lies on
  /// an axis: with a count that is not a multiple of 4 it falls short of it
  /// across the axes no point reaches.
  static Box revolvedBox(const std::vector<std::pair<double, double>>& profile, int32_t segs) {
    Box box;
    if (profile.empty()) return box;
    // Each coordinate of a ring point is its radius times a number of its
    // segment's, and rounding is monotonic: the rings of the least and the
    // greatest radius hold the extremes, bit for bit.
    double least = profile.front().first, greatest = least, lowY = profile.front().second, highY = lowY;
    for (const auto& [r, y] : profile) {
      least = std::min(least, r);
      greatest = std::max(greatest, r);
      lowY = std::min(lowY, y);
      highY = std::max(highY, y);
    }
    for (int32_t j = 0; j < segs; ++j)
      for (const double r : {least, greatest}) {
        HVec3 q = ringPoint(r, lowY, j, segs);
        box.add(q);
        q.y = highY;
        box.add(q);
      }
    return box;
  }

  static HVec3 ringPoint(double r, double y, int32_t j, int32_t segs) {
    // Quarter turns land exactly on the axes.
    if ((4 * j) % segs == 0) {
      switch ((4 * j) / segs) {
        case 0: return {r, y, 0};
        case 1: return {0, y, r};
        case 2: return {-r, y, 0};
        default: return {0, y, -r};
      }
    }
    const double a = 2.0 * kPi * j / segs;
    return {r * std::cos(a), y, r * std::sin(a)};
  }

 private:
  Mesh& m_;
  std::unordered_map<HVec3, int32_t, PointHash, PointEq> index_;
};

using Profile = std::vector<std::pair<double, double>>;

/// Appends n steps from the profile's last point to (r, y).
void lineTo(Profile& p, double r, double y, int32_t n) {
  const auto [r0, y0] = p.back();
  for (int32_t k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    p.emplace_back(k == n ? r : r0 + (r - r0) * t, k == n ? y : y0 + (y - y0) * t);
  }
}

/// Appends an elliptic arc about (0, cy) with radii (rr, ry) from angle a0
/// to a1 (radians, measured from +r toward +y), n steps, end points exact.
void arcTo(Profile& p, double rr, double cy, double ry, double a0, double a1, int32_t n) {
  for (int32_t k = 1; k <= n; ++k) {
    const double a = a0 + (a1 - a0) * k / n;
    double c = std::cos(a), s = std::sin(a);
    if (std::fabs(c) < 1e-12) c = 0.0;
    if (std::fabs(std::fabs(s) - 1.0) < 1e-12) s = s > 0 ? 1.0 : -1.0;
    if (std::fabs(s) < 1e-12) s = 0.0;
    p.emplace_back(rr * c, cy + ry * s);
  }
}

/// Profile of a cylinder-like solid: optional bottom cap, side from rb to
/// rt, optional top cap.
Profile frustum(double rb, double rt, double h, bool caps, int32_t capSegs, int32_t hSegs) {
  Profile p;
  if (caps && rb > 0.0) {
    p.emplace_back(0.0, -h / 2);
    lineTo(p, rb, -h / 2, capSegs);
  } else {
    p.emplace_back(rb, -h / 2);
  }
  lineTo(p, rt, h / 2, hSegs);
  if (caps && rt > 0.0) lineTo(p, 0.0, h / 2, capSegs);
  return p;
}

// --- Platonic solids ------------------------------------------------------------------

void platonic(Builder& b, int32_t kind, double r) {
  const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<HVec3> v;
  std::vector<std::vector<int32_t>> f;
  switch (kind) {
    case 0:  // tetrahedron
      v = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
      f = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
      break;
    case 1:  // hexahedron
      v = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
      f = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
      break;
    case 2:  // octahedron
      v = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      f = {{0, 2, 4}, {0, 4, 3}, {0, 3, 5}, {0, 5, 2}, {1, 2, 5}, {1, 5, 3}, {1, 3, 4}, {1, 4, 2}};
      break;
    default: {  // icosahedron; the dodecahedron is its dual; "bucky" falls back to it
      v = {{-1, phi, 0}, {1, phi, 0}, {-1, -phi, 0}, {1, -phi, 0}, {0, -1, phi}, {0, 1, phi},
           {0, -1, -phi}, {0, 1, -phi}, {phi, 0, -1}, {phi, 0, 1}, {-phi, 0, -1}, {-phi, 0, 1}};
      f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
           {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
           {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
      if (kind == 3) {
        // Dual: one vertex per icosahedron face, one pentagon per vertex.
        std::vector<HVec3> dv;
        for (const auto& t : f) dv.push_back((v[t[0]] + v[t[1]] + v[t[2]]) * (1.0 / 3.0));
        std::vector<std::vector<int32_t>> df;
        for (size_t vi = 0; vi < v.size(); ++vi) {
          std::vector<int32_t> around;
          for (size_t fi = 0; fi < f.size(); ++fi)
            if (std::find(f[fi].begin(), f[fi].end(), static_cast<int32_t>(vi)) != f[fi].end())
              around.push_back(static_cast<int32_t>(fi));
          const HVec3 axis = normalized(v[vi]);
          HVec3 ref = normalized(dv[static_cast<size_t>(around[0])] - axis * dot(dv[static_cast<size_t>(around[0])], axis));
          const HVec3 ref2 = cross(axis, ref);
          std::sort(around.begin(), around.end(), [&](int32_t a, int32_t c) {
            const HVec3 pa = dv[static_cast<size_t>(a)], pc = dv[static_cast<size_t>(c)];
            return std::atan2(dot(pa, ref2), dot(pa, ref)) < std::atan2(dot(pc, ref2), dot(pc, ref));
          });
          df.push_back(around);
        }
        v = dv;
        f = df;
      }
    }
  }
  std::vector<int32_t> ids;
  for (const HVec3& p : v) ids.push_back(b.point(normalized(p) * r));
  for (const auto& face : f) {
    std::vector<int32_t> corners;
    HVec3 c{0, 0, 0};
    for (int32_t i : face) {
      corners.push_back(ids[static_cast<size_t>(i)]);
      c = c + v[static_cast<size_t>(i)];
    }
    b.face(corners, c);
  }
}

// --- Orientation ------------------------------------------------------------------------

HVec3 orient(HVec3 p, int32_t o) {
  switch (o) {
    case 0: return {p.y, -p.x, p.z};
    case 1: return {-p.y, p.x, p.z};
    case 3: return {p.x, -p.y, -p.z};
    case 4: return {p.x, -p.z, p.y};
    case 5: return {p.x, p.z, -p.y};
    default: return p;
  }
}

int32_t orientationOf(const Container& c) {
  int32_t o = c.getInt(Primitive_Orientation, 2);
  return (o >= 0 && o <= 5) ? o : 2;
}

// --- The figure's parts ------------------------------------------------------------------

/// The figure's extent per unit of height: 610.2 x 600 x 105 at height 600.
constexpr HVec3 kFigureExtent{610.2 / 600.0, 1.0, 105.0 / 600.0};

/// A box part of the figure, in units of its height, centred on the
/// figure's centre; `parent` indexes this table (-1: under the root).
struct FigurePart {
  const char* name;
  int parent;
  HVec3 lo, hi;
};

constexpr double kArm = 610.2 / 1200.0;  // half the span of the arms
constexpr double kDepth = 105.0 / 1200.0;  // half the torso's depth
constexpr FigurePart kFigureParts[] = {
    {"Torso", -1, {-0.15, -0.02, -kDepth}, {0.15, 0.34, kDepth}},
    {"Head", 0, {-0.07, 0.36, -0.07}, {0.07, 0.5, 0.07}},
    {"Left Arm", 0, {-kArm, 0.26, -0.04}, {-0.15, 0.32, 0.04}},
    {"Right Arm", 0, {0.15, 0.26, -0.04}, {kArm, 0.32, 0.04}},
    {"Left Leg", -1, {-0.13, -0.5, -0.06}, {-0.02, -0.02, 0.06}},
    {"Right Leg", -1, {0.02, -0.5, -0.06}, {0.13, -0.02, 0.06}},
};

HVec3 partCentre(const FigurePart& q, double h) { return (q.lo + q.hi) * (h / 2); }

// --- The relief's heights --------------------------------------------------------------------

/// Relief parameters besides its size (1260): the grid's cell counts along
/// x and z, and its image file (a host path).
constexpr int32_t kReliefSegmentsX = 1261;
constexpr int32_t kReliefSegmentsZ = 1262;
constexpr int32_t kReliefImage = 1263;

/// The heights (0 to 1) of a grid of nx by nz points sampled from the
/// image's brightness: x runs from the image's left to its right, z from
/// its bottom to its top (so the top view shows the image upright). Without
/// a readable image every height is 0 (one warning per image and run).
std::vector<double> reliefHeights(const std::string& hostPath, int32_t nx, int32_t nz) {
  std::vector<double> out(static_cast<size_t>(nx) * static_cast<size_t>(nz), 0.0);
  GreyImage img;
  if (!readDocumentImage(hostPath, "Relief", img)) return out;
  for (int32_t j = 0; j < nz; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      const double u = nx > 1 ? static_cast<double>(i) / (nx - 1) : 0.5;
      const double v = nz > 1 ? 1.0 - static_cast<double>(j) / (nz - 1) : 0.5;
      out[static_cast<size_t>(j * nx + i)] = img.sample(u, v);
    }
  return out;
}

// --- The generators ------------------------------------------------------------------------

/// Builds along +Y (no orientation). Answers the implied box through `box`.
bool generate(int32_t type, const Container& c, Mesh* mesh, Box& box) {
  Params P{c};
  Mesh scratch;
  Builder b(mesh ? *mesh : scratch);
  const bool build = mesh != nullptr;
  auto setBox = [&](HVec3 lo, HVec3 hi) {
    box = Box{};
    box.add(lo);
    box.add(hi);
  };
  // A round generator's box is that of its points, which need not reach
  // its full diameter.
  auto revolved = [&](const Profile& p, int32_t segs, bool closed) {
    box = Builder::revolvedBox(p, segs);
    if (build) b.revolve(p, segs, closed);
  };
  switch (type) {
    case hostapi::HostObj_Cube: {
      const HVec3 s = P.vec(1100, {200, 200, 200});
      const int32_t sx = P.segs(1102, 1, 1, kMaxSegs), sy = P.segs(1103, 1, 1, kMaxSegs),
                    sz = P.segs(1104, 1, 1, kMaxSegs);
      if (!P.ok) return false;
      setBox(s * -0.5, s * 0.5);
      if (build) b.box(s * -0.5, s * 0.5, sx, sy, sz);
      return true;
    }
    case hostapi::HostObj_Sphere: {
      const double r = P.size(1110, 100.0);
      const int32_t segs = P.segs(1111, 24, 3, kMaxRot);
      const int32_t kind = c.getInt(1112, 0);
      if (!P.ok) return false;
      Profile p;
      if (kind == 5) {  // half sphere: one radius high, flat on its base
        p.emplace_back(0.0, 0.0);
        lineTo(p, r, 0.0, 1);
        arcTo(p, r, 0.0, r, 0.0, kPi / 2, std::max(1, segs / 4));
      } else {
        // Every profile point on the sphere: an odd number of steps has no
        // ring on the equator, and the mesh is that much narrower.
        p.emplace_back(0.0, -r);
        arcTo(p, r, 0.0, r, -kPi / 2, kPi / 2, std::max(2, segs / 2));
      }
      revolved(p, segs, false);
      return true;
    }
    case hostapi::HostObj_Platonic: {
      const double r = P.size(1120, 100.0);
      const int32_t kind = std::clamp(c.getInt(1122, 0), 0, 5);
      if (!P.ok) return false;
      Mesh solid;
      Builder sb(solid);
      platonic(sb, kind, r);
      box = meshBounds(solid);
      if (build) platonic(b, kind, r);
      return true;
    }
    case hostapi::HostObj_Cone: {
      const double rt = P.size(1130, 0.0), rb = P.size(1131, 100.0), h = P.size(1132, 200.0);
      const int32_t hs = P.segs(1133, 8, 1, kMaxSegs), cs = P.segs(1134, 1, 1, kMaxSegs),
                    rot = P.segs(1135, 36, 3, kMaxRot);
      const bool caps = P.flag(1144, true);
      if (!P.ok) return false;
      revolved(frustum(rb, rt, h, caps, cs, hs), rot, false);
      return true;
    }
    case hostapi::HostObj_Torus: {
      const double R = P.size(1150, 200.0), r = P.size(1151, 50.0);
      const int32_t rot = P.segs(1152, 36, 3, kMaxRot), pipe = P.segs(1153, 18, 3, kMaxRot);
      if (!P.ok) return false;
      // The pipe's ring about (R, 0) in the profile plane; with a count that
      // is not a multiple of 4 it falls short of the pipe's full height.
      Profile p;
      for (int32_t k = 0; k < pipe; ++k) {
        const HVec3 q = Builder::ringPoint(r, 0.0, k, pipe);  // (cos, -, sin) on the pipe circle
        p.emplace_back(R + q.x, q.z);
      }
      revolved(p, rot, true);
      return true;
    }
    case hostapi::HostObj_Disc: {
      const double ri = P.size(1160, 0.0), ro = P.size(1161, 200.0);
      // 1162: the rings between the radii; 1163: the segments around the axis.
      const int32_t rings = P.segs(1162, 1, 1, kMaxSegs), around = P.segs(1163, 24, 3, kMaxRot);
      if (!P.ok) return false;
      Profile p{{std::max(ri, ro), 0.0}};
      lineTo(p, std::min(ri, ro), 0.0, rings);
      revolved(p, around, false);
      return true;
    }
    case hostapi::HostObj_Tube: {
      const double ro = P.size(1170, 200.0), riIn = P.size(1171, 100.0), h = P.size(1172, 200.0);
      const int32_t hs = P.segs(1174, 1, 1, kMaxSegs), cs = P.segs(1175, 1, 1, kMaxSegs),
                    rot = P.segs(1176, 36, 3, kMaxRot);
      if (!P.ok) return false;
      const double R = std::max(ro, riIn), ri = std::min(ro, riIn);
      Profile p{{ri, -h / 2}};
      lineTo(p, R, -h / 2, cs);
      lineTo(p, R, h / 2, hs);
      lineTo(p, ri, h / 2, cs);
      if (hs > 1) lineTo(p, ri, -h / 2 + (h / hs), hs - 1);
      revolved(p, rot, true);
      return true;
    }
    case hostapi::HostObj_Figure: {
      const double h = P.size(1210, 600.0);
      if (!P.ok) return false;
      setBox(kFigureExtent * (-h / 2), kFigureExtent * (h / 2));
      // The flat mesh: every part at its place, each part's points its own.
      if (build)
        for (const FigurePart& q : kFigureParts) b.box(q.lo * h, q.hi * h, 1, 1, 1, /*shared=*/false);
      return true;
    }
    case hostapi::HostObj_Pyramid: {
      const HVec3 s = P.vec(1220, {200, 200, 200});
      if (!P.ok) return false;
      setBox(s * -0.5, s * 0.5);
      if (build) {
        const double hx = s.x / 2, hy = s.y / 2, hz = s.z / 2;
        const int32_t a = b.point({-hx, -hy, -hz}), bb = b.point({hx, -hy, -hz}), cc = b.point({hx, -hy, hz}),
                      dd = b.point({-hx, -hy, hz}), apex = b.point({0, hy, 0});
        b.face({a, bb, cc, dd}, {0, -1, 0});
        b.face({a, bb, apex}, {0, 0, -1});
        b.face({bb, cc, apex}, {1, 0, 0});
        b.face({cc, dd, apex}, {0, 0, 1});
        b.face({dd, a, apex}, {-1, 0, 0});
      }
      return true;
    }
    case hostapi::HostObj_Plane:
    case hostapi::HostObj_SinglePolygon: {
      const bool plane = type == hostapi::HostObj_Plane;
      const double w = P.size(plane ? 1230 : 1270, plane ? 400.0 : 200.0);
      const double d = P.size(plane ? 1231 : 1271, plane ? 400.0 : 200.0);
      const int32_t su = P.segs(plane ? 1232 : 1272, 1, 1, kMaxSegs);
      const int32_t sv = plane ? P.segs(1233, 1, 1, kMaxSegs) : su;
      if (!P.ok) return false;
      setBox({-w / 2, 0, -d / 2}, {w / 2, 0, d / 2});
      if (build) b.patch({-w / 2, 0, -d / 2}, {w, 0, 0}, {0, 0, d}, su, sv, {0, 1, 0});
      return true;
    }
    case hostapi::HostObj_Cylinder: {
      const double r = P.size(5000, 50.0), h = P.size(5005, 200.0);
      const bool caps = P.flag(5001, true);
      const int32_t hs = P.segs(5006, 1, 1, kMaxSegs), cs = P.segs(5007, 1, 1, kMaxSegs),
                    rot = P.segs(5008, 36, 3, kMaxRot);
      if (!P.ok) return false;
      revolved(frustum(r, r, h, caps, cs, hs), rot, false);
      return true;
    }
    case hostapi::HostObj_Capsule: {
      const double r = P.size(5200, 50.0), h = P.size(5201, 200.0);
      const int32_t hs = P.segs(5202, 8, 1, kMaxSegs), cs = P.segs(5203, 8, 1, kMaxSegs),
                    rot = P.segs(5204, 24, 3, kMaxRot);
      if (!P.ok) return false;
      const double hc = std::max(0.0, h / 2 - r);
      Profile p{{0.0, -(hc + r)}};
      arcTo(p, r, -hc, r, -kPi / 2, 0.0, cs);
      if (hc > 0.0) lineTo(p, r, hc, hs);
      arcTo(p, r, hc, r, 0.0, kPi / 2, cs);
      revolved(p, rot, false);
      return true;
    }
    case hostapi::HostObj_OilTank: {
      const double r = P.size(5100, 100.0), capH = P.size(5101, 25.0), h = P.size(5102, 200.0);
      const int32_t hs = P.segs(5103, 1, 1, kMaxSegs), cs = P.segs(5104, 8, 1, kMaxSegs),
                    rot = P.segs(5105, 24, 3, kMaxRot);
      if (!P.ok) return false;
      const double cap = std::min(capH, h / 2);
      Profile p{{0.0, -h / 2}};
      arcTo(p, r, -h / 2 + cap, cap, -kPi / 2, 0.0, cs);
      if (h / 2 - cap > -h / 2 + cap) lineTo(p, r, h / 2 - cap, hs);
      arcTo(p, r, h / 2 - cap, cap, 0.0, kPi / 2, cs);
      revolved(p, rot, false);
      return true;
    }
    case hostapi::HostObj_Relief: {
      const HVec3 s = P.vec(1260, {200, 100, 200});
      const int32_t nx = P.segs(kReliefSegmentsX, 32, 1, kMaxSegs), nz = P.segs(kReliefSegmentsZ, 32, 1, kMaxSegs);
      if (!P.ok) return false;
      setBox(s * -0.5, s * 0.5);
      if (build) {
        const Value* v = c.find(kReliefImage);
        const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
        const std::vector<double> heights = reliefHeights(text ? *text : std::string(), nx + 1, nz + 1);
        b.heightField({-s.x / 2, -s.y / 2, -s.z / 2}, s, nx, nz, heights);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

Box meshBounds(const Mesh& m) {
  Box b;
  for (const HVec3& p : m.points) b.add(p);
  return b;
}

bool hasGenerator(int32_t type) {
  switch (type) {
    case hostapi::HostObj_Cube: case hostapi::HostObj_Sphere: case hostapi::HostObj_Platonic:
    case hostapi::HostObj_Cone: case hostapi::HostObj_Torus: case hostapi::HostObj_Disc:
    case hostapi::HostObj_Tube: case hostapi::HostObj_Figure: case hostapi::HostObj_Pyramid:
    case hostapi::HostObj_Plane: case hostapi::HostObj_Cylinder: case hostapi::HostObj_Capsule:
    case hostapi::HostObj_OilTank: case hostapi::HostObj_Relief: case hostapi::HostObj_SinglePolygon:
      return true;
    default: return false;
  }
}

bool buildPrimitiveMesh(int32_t type, const Container& params, Mesh& out) {
  out = Mesh{};
  Box box;
  if (!generate(type, params, &out, box)) {
    out = Mesh{};
    return false;
  }
  const int32_t o = orientationOf(params);
  if (o != 2)
    for (HVec3& p : out.points) p = orient(p, o);
  return true;
}

bool primitiveParts(int32_t type, const Container& params, std::vector<PrimitivePart>& out) {
  out.clear();
  if (type != hostapi::HostObj_Figure) return false;
  Params P{params};
  const double h = P.size(1210, 600.0);
  if (!P.ok) return false;
  const int32_t o = orientationOf(params);
  for (const FigurePart& q : kFigureParts) {
    PrimitivePart part;
    part.name = q.name;
    part.parent = q.parent;
    const HVec3 centre = partCentre(q, h);
    const HVec3 parentCentre = q.parent < 0 ? HVec3{0, 0, 0} : partCentre(kFigureParts[q.parent], h);
    part.offset = orient(centre - parentCentre, o);
    Builder b(part.mesh);
    b.box(q.lo * h - centre, q.hi * h - centre, 1, 1, 1);
    for (HVec3& p : part.mesh.points) p = orient(p, o);
    out.push_back(std::move(part));
  }
  return true;
}

bool primitiveBox(int32_t type, const Container& params, Box& out) {
  Box box;
  if (!generate(type, params, nullptr, box)) return false;
  const int32_t o = orientationOf(params);
  out = Box{};
  for (int k = 0; k < 8; ++k)
    out.add(orient({(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                    (k & 4) ? box.max.z : box.min.z},
                   o));
  return true;
}

}  // namespace host
