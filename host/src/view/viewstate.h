// The host's per-view state beside the scene's ViewBody: camera frame,
// projection parameters, pixel size, the draw state and the draw list.
#pragma once

#include "core.h"
#include "geom/vecmath.h"
#include "host/views.h"
#include "scene/scene.h"

namespace host {

struct ViewState {
  int32_t kind = -1;  ///< the kind the camera defaults were made for
  int32_t width = 800;
  int32_t height = 600;
  HMat camera = geo::identity();
  HMat cameraInverse = geo::identity();
  HProjection proj{400, 300, 800, -800, 0, 0};
  int32_t workPlaneMode = 0;
  /// Changes whenever the camera, projection or size change (snap indices
  /// key on it).
  uint64_t revision = 0;

  // draw state
  HVec3 pen{1, 1, 1};
  HMat transform = geo::identity();
  std::map<int32_t, double> drawParams;
  std::vector<views::DrawEntry> drawList;
};

/// The state of a view, set up with its kind's defaults on first use and
/// again whenever the view's kind changed behind its back.
ViewState& viewState(ViewBody& v);
ViewState& viewState(HView* v);
void applyKindDefaults(ViewState& s, int32_t kind);
void touch(ViewState& s);

/// (screen x, screen y, depth q.z) and the inverse, with q = C^-1 p.
/// Inline: the snap index projects every point of the scene with it.
inline HVec3 projectPoint(const ViewState& s, HVec3 p) {
  const HVec3 q = geo::apply(s.cameraInverse, p);
  const HProjection& k = s.proj;
  if (s.kind == 0) {
    double w = q.z + 0.05;
    if (std::fabs(w) < 1e-12) w = w < 0 ? -1e-12 : 1e-12;
    return {k.ox + k.sx * q.x / w, k.oy + k.sy * q.y / w, q.z};
  }
  if (s.kind >= 8 && s.kind <= 11) return {k.ox + k.sx * (q.x + q.z * k.ax), k.oy + k.sy * (q.y - q.z * k.ay), q.z};
  return {k.ox + k.sx * q.x, k.oy + k.sy * q.y, q.z};
}
HVec3 unprojectPoint(const ViewState& s, HVec3 screen);
/// The cursor ray through pixel (x, y): origin at depth 0, unit direction
/// toward growing depth.
void cursorRay(const ViewState& s, double x, double y, HVec3& origin, HVec3& dir);
/// Camera-space depth of a world point.
inline double depthOf(const ViewState& s, HVec3 p) { return geo::apply(s.cameraInverse, p).z; }

DrawCtxBody& drawCtxOf(const HDrawCtx* ctx);

}  // namespace host
