// View frames, projections and their defaults per kind.
#include "view/viewstate.h"

#include <cmath>

#include "geom/runstore.h"

namespace host {

using namespace geo;

namespace {

struct ViewStore {
  std::map<BodyKey, ViewState> views;
  uint64_t nextRevision = 1;
};

// Distance of the orthographic and axonometric cameras from the origin, so
// that every scene point near the origin lies in front of them.
constexpr double kOrthoDistance = 100000.0;

HMat frame(HVec3 x, HVec3 y, HVec3 z) { return HMat{{0, 0, 0}, x, y, z}; }

}  // namespace

void touch(ViewState& s) { s.revision = runLocal<ViewStore>().nextRevision++; }

void applyKindDefaults(ViewState& s, int32_t kind) {
  s.kind = kind;
  const double cx = s.width / 2.0, cy = s.height / 2.0;
  switch (kind) {
    case 2: s.camera = frame({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}); break;
    case 3: s.camera = frame({0, 0, -1}, {0, 1, 0}, {1, 0, 0}); break;
    case 4: s.camera = frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}); break;
    case 5: s.camera = frame({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}); break;
    case 6: s.camera = frame({1, 0, 0}, {0, 0, 1}, {0, -1, 0}); break;
    case 7: s.camera = frame({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}); break;
    case 8: s.camera = frame({1, 0, 0}, {0, 0, 1}, {0, -1, 0}); break;
    default: {
      // Perspective and the other free cameras: eye (0, 600, -1200) aimed
      // at the origin, y up, x right, x cross y = z.
      const HVec3 eye{0, 600, -1200};
      const HVec3 z = normalized(-eye);
      const HVec3 x = normalized(cross({0, 1, 0}, z));
      s.camera = HMat{eye, x, cross(z, x), z};
      if (kind >= 9) s.camera = frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
      break;
    }
  }
  if (kind != 0) s.camera.off = s.camera.v3 * -kOrthoDistance;
  s.cameraInverse = inverse(s.camera).value();  // every kind's camera is a turned unit frame
  if (kind == 0) {
    s.proj = {cx, cy, 800.0, -800.0, 0.0, 0.0};
  } else if (kind >= 8 && kind <= 11) {
    double ax = 0.5, ay = 0.5;
    if (kind == 9) ay = 0.25;  // dimetric: Y shortened
    if (kind == 10) ax = 0.35, ay = 0.35;
    if (kind == 11) ax = 0.25, ay = 0.5;
    // Keep the origin in the centre despite the depth shear.
    const double sx = 0.5, sy = -0.5;
    s.proj = {cx - sx * kOrthoDistance * ax, cy + sy * kOrthoDistance * ay, sx, sy, ax, ay};
  } else {
    s.proj = {cx, cy, 0.5, -0.5, 0.0, 0.0};
  }
  touch(s);
}

ViewState& viewState(ViewBody& v) {
  ViewState& s = runLocal<ViewStore>().views[keyOf(&v)];
  if (s.kind != v.projection) applyKindDefaults(s, v.projection);
  return s;
}

ViewState& viewState(HView* v) { return viewState(viewOf(v)); }

HVec3 unprojectPoint(const ViewState& s, HVec3 screen) {
  const HProjection& k = s.proj;
  double x = screen.x, y = screen.y;
  const double z = screen.z;
  if (s.kind >= 8 && s.kind <= 11) {
    x -= k.sx * z * k.ax;
    y += k.sy * z * k.ay;
  }
  double u = k.sx != 0.0 ? (x - k.ox) / k.sx : 0.0;
  double v = k.sy != 0.0 ? (y - k.oy) / k.sy : 0.0;
  if (s.kind == 0) {
    u *= z + 0.05;
    v *= z + 0.05;
  }
  return apply(s.camera, {u, v, z});
}

void cursorRay(const ViewState& s, double x, double y, HVec3& origin, HVec3& dir) {
  origin = unprojectPoint(s, {x, y, 0.0});
  dir = normalized(unprojectPoint(s, {x, y, 1000.0}) - origin);
}

DrawCtxBody& drawCtxOf(const HDrawCtx* ctx) { return *as<DrawCtxBody>(ctx, Kind::DrawContext, "drawing context"); }

}  // namespace host
