// The views facet (host/views.h): view set-up, projection, draw lists and
// pictures of a view.
#include "host/views.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "files/wholefile.h"
#include "geom/mesh.h"
#include "hostapi/ids.h"
#include "scene/valuejson.h"
#include "session.h"
#include "view/viewstate.h"

namespace host::views {

using namespace geo;

// --- Set-up and projection --------------------------------------------------------

void setKind(HView* view, int32_t kind) {
  // The kind is stored on the view body, which drawListJson reports as "projection", and is then
  // handed to applyKindDefaults together with the body's view state.
  ViewBody& v = viewOf(view);
  v.projection = kind;
  applyKindDefaults(viewState(v), kind);
}

// Builds a throwaway ViewState, applies the kind's defaults to it and returns only its camera; no
// view is read or changed.
HMat kindCamera(int32_t kind) {
  ViewState s;
  applyKindDefaults(s, kind);
  return s.camera;
}

void setCamera(HView* view, const HMat& m) {
  ViewState& s = viewState(view);
  // A camera is a frame the runner builds from an eye and a target (axes
  // of unit length, at right angles): one without an inverse would project
  // the scene through the identity instead.
  const std::optional<HMat> inv = inverse(m);
  if (!inv) fault("setCamera: the camera's axes do not span space");
  // The camera and its inverse are only assigned after the check passes, so a rejected matrix
  // leaves the view as it was, and the two never disagree.
  s.camera = m;
  s.cameraInverse = *inv;
  touch(s);
}

namespace {
/// `v` at unit length; its length measured without squaring, so that
/// neither a long nor a short vector overflows or vanishes on the way.
HVec3 unit(HVec3 v) {
  // A zero vector would give l = 0 and NaN components; lookAt passes only a nonzero direction, or
  // the cross product of two vectors that are not parallel.
  const double l = std::hypot(v.x, v.y, v.z);
  return {v.x / l, v.y / l, v.z / l};
}
}  // namespace

bool lookAt(HVec3 eye, HVec3 target, HMat& out, std::string* error) {
  const HVec3 d = target - eye;
  // With no direction there is no forward axis to build the frame from.
  if (d.x == 0 && d.y == 0 && d.z == 0) {
    if (error) *error = "the camera sits on its target";
    return false;
  }
  // The difference can overflow even when both points are finite: an eye at x = -1e308 and a
  // target at x = 1e308 give d.x = infinity.
  if (!finite(d)) {
    if (error) *error = "the camera is too far from its target";
    return false;
  }
  const HVec3 z = unit(d);
  // When the view looks almost straight up or down, the y axis is nearly parallel to z and their
  // cross product would be tiny, so the z axis serves as up instead. For example, looking from the
  // origin toward (0,10,0) gives z = (0,1,0), up = (0,0,1), x = (-1,0,0) and a third axis of
  // (0,0,1).
  const HVec3 up = std::fabs(z.y) > 0.999 ? HVec3{0, 0, 1} : HVec3{0, 1, 0};
  const HVec3 x = unit(cross(up, z));
  // The frame's offset is the eye. Its axes are x, cross(z, x) and z, which are all unit length
  // and mutually perpendicular because z and x already are.
  out = {eye, x, cross(z, x), z};
  return true;
}

HMat camera(HView* view) { return viewState(view).camera; }

// The projection is stored as given, without any check.
void setProjection(HView* view, const HProjection& p) {
  ViewState& s = viewState(view);
  s.proj = p;
  touch(s);
}

HProjection projection(HView* view) { return viewState(view).proj; }

void setSize(HView* view, int32_t width, int32_t height) {
  ViewState& s = viewState(view);
  // The size is kept between 1 and 16384 pixels on each side.
  width = std::clamp(width, 1, 16384);
  height = std::clamp(height, 1, 16384);
  // The origin shifts by half the growth, so the picture stays centred. Growing from 800 to 1000
  // pixels wide adds 100 to ox, and an odd difference adds a half pixel.
  s.proj.ox += (width - s.width) / 2.0;
  s.proj.oy += (height - s.height) / 2.0;
  s.width = width;
  s.height = height;
  touch(s);
}

void size(HView* view, int32_t& width, int32_t& height) {
  const ViewState& s = viewState(view);
  width = s.width;
  height = s.height;
}

int32_t workPlaneMode(HView* view) { return viewState(view).workPlaneMode; }

HVec3 worldToScreen(HView* view, HVec3 p) { return projectPoint(viewState(view), p); }

bool screenPoint(HView* view, HVec3 p, HVec3& screen) {
  const ViewState& s = viewState(view);
  screen = projectPoint(s, p);
  // A non-finite pixel is refused whatever the view kind.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return false;
  // Only the perspective view divides by depth: at the eye, and within the
  // 0.05 of the formula's offset behind it, the pixel is that of a point in
  // front; farther behind, it is mirrored through the centre.
  return s.kind != 0 || screen.z > 0.0;
}
HVec3 screenToWorld(HView* view, HVec3 s) { return unprojectPoint(viewState(view), s); }

// --- Drawing ------------------------------------------------------------------------

void beginRedraw(HView* view) {
  // The draw list and the drawing state start afresh: the pen is white, the transform is the
  // identity and there are no parameters. Unlike the set-up calls above, no touch follows.
  ViewState& s = viewState(view);
  s.drawList.clear();
  s.pen = {1, 1, 1};
  s.transform = identity();
  s.drawParams.clear();
}

const std::vector<DrawEntry>& drawList(HView* view) { return viewState(view).drawList; }

// Returns copies of the entries whose op matches exactly, in draw-list order.
std::vector<DrawEntry> entries(HView* view, const std::string& op) {
  std::vector<DrawEntry> out;
  for (const DrawEntry& e : viewState(view).drawList)
    if (e.op == op) out.push_back(e);
  return out;
}

namespace {

/// What a person sees drawn by an op.
std::string drawnKind(const DrawEntry& e) {
  // A textured polygon counts as text when it carries texts and as an image otherwise. Any op not
  // named here is reported as "state".
  if (e.op == "line" || e.op == "line2d") return "line";
  if (e.op == "handle" || e.op == "handle2d") return "handle";
  if (e.op == "circle2d") return "circle";
  if (e.op == "polygonObject") return "polygon object";
  if (e.op == "texturedPolygon") return e.texts.empty() ? "image" : "text";
  if (e.op == "surfaceMarker") return "marker";
  return "state";
}

HVec3 argPoint(const std::vector<double>& a, size_t at) {
  // Reads three numbers starting at `at`, or gives the origin when fewer than three remain. With
  // five args, a read at 3 yields (0,0,0).
  return at + 2 < a.size() ? HVec3{a[at], a[at + 1], a[at + 2]} : HVec3{0, 0, 0};
}

int32_t argInt(const std::vector<double>& a, size_t at) {
  // A missing or non-finite number reads as 0; others are truncated, so 2.9 gives 2.
  return at < a.size() && std::isfinite(a[at]) ? static_cast<int32_t>(a[at]) : 0;
}

nlohmann::json entryJson(const DrawEntry& e) {
  nlohmann::json j = {{"op", e.op}, {"what", drawnKind(e)}, {"colour", vecJson(e.pen)},
                      {"transform", matrixJson(e.transform)}};
  nlohmann::json params = nlohmann::json::object();
  // JSON object keys are strings, so each parameter id is written as decimal text.
  for (const auto& [id, v] : e.params) params[std::to_string(id)] = finiteJson(v);
  j["params"] = std::move(params);
  const std::vector<double>& a = e.args;
  if (e.op == "line" || e.op == "line2d") {
    j["from"] = vecJson(argPoint(a, 0));
    j["to"] = vecJson(argPoint(a, 3));
    if (e.op == "line") j["flags"] = argInt(a, 6);
  } else if (e.op == "handle" || e.op == "handle2d") {
    j["at"] = vecJson(argPoint(a, 0));
    j["kind"] = argInt(a, 3);
    if (e.op == "handle") j["flags"] = argInt(a, 4);
  } else if (e.op == "circle2d") {
    // Missing circle arguments read as 0.
    j["centre"] = nlohmann::json::array({finiteJson(a.size() > 0 ? a[0] : 0), finiteJson(a.size() > 1 ? a[1] : 0)});
    j["radius"] = finiteJson(a.size() > 2 ? a[2] : 0);
  } else if (e.op == "polygonObject") {
    // A polygon object overwrites the "colour" set above with its own colour and reports the pen
    // separately.
    j["colour"] = vecJson(e.colour);
    j["pen"] = vecJson(e.pen);
    j["object_type"] = e.objectType;
    j["flags"] = e.flags;
    j["matrix"] = matrixJson(e.matrix);
    j["points"] = e.pointCount;
    j["polygons"] = e.polygonCount;
    j["bounds"] = {{"min", vecJson(e.boundsMin)}, {"max", vecJson(e.boundsMax)}};
  } else if (e.op == "texturedPolygon") {
    nlohmann::json corners = nlohmann::json::array();
    for (size_t i = 0; i + 3 < a.size(); i += 3) corners.push_back(vecJson(argPoint(a, i)));
    j["corners"] = std::move(corners);
    j["flags"] = e.flags;
    j["image"] = {{"width", e.imageWidth}, {"height", e.imageHeight}, {"alpha", !e.imageAlpha.empty()}};
    j["texts"] = e.texts;
  } else if (e.op == "surfaceMarker") {
    j["matrix"] = matrixJson(e.matrix);
  } else {
    // Ops without a known layout list their raw arguments.
    nlohmann::json args = nlohmann::json::array();
    for (double v : a) args.push_back(finiteJson(v));
    j["args"] = std::move(args);
  }
  return j;
}

}  // namespace

std::string drawListJson(HView* view) {
  const ViewState& s = viewState(view);
  nlohmann::json j;
  j["view"] = {{"projection", viewOf(view).projection}, {"width", s.width}, {"height", s.height}};
  j["elements"] = nlohmann::json::array();
  for (const DrawEntry& e : s.drawList) j["elements"].push_back(entryJson(e));
  // The dump uses two-space indentation; the replace handler substitutes invalid UTF-8 in texts
  // rather than throwing.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

HDrawCtx* newDrawContext(HDoc* doc, const HMat& helper) {
  // The body belongs to the host registry; the caller returns it through freeDrawContext. A null
  // doc leaves the context without a document.
  DrawCtxBody* c = state().registry.make<DrawCtxBody>();
  c->doc = doc ? &docOf(doc) : nullptr;
  c->helper = helper;
  return handleOf<HDrawCtx>(c);
}

void freeDrawContext(HDrawCtx* ctx) {
  // Freeing null does nothing.
  if (ctx == nullptr) return;
  state().registry.release(&drawCtxOf(ctx));
}

// --- Pictures ------------------------------------------------------------------------

namespace {

// An RGB raster stored row by row, three bytes per pixel; writes outside the w by h area are
// dropped.
struct Canvas {
  int32_t w, h;
  std::vector<uint8_t> px;  // RGB
  void set(int32_t x, int32_t y, const uint8_t c[3]) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
  void line2(double ax, double ay, double bx, double by, const uint8_t c[3]) {
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    // Clip to a generous frame first so that far-off points cost nothing.
    const double lim = 4.0 * (w + h);
    // Only a segment whose two ends lie beyond the same side of the frame is skipped.
    if ((ax < -lim && bx < -lim) || (ay < -lim && by < -lim) || (ax > lim && bx > lim) || (ay > lim && by > lim))
      return;
    // One step is taken per pixel along the longer axis, capped at 4*lim. For a 100 by 100 canvas,
    // lim is 800, so at most 3201 points are set, however far an endpoint lies.
    const double steps = std::min(std::max(std::fabs(bx - ax), std::fabs(by - ay)), 4.0 * lim);
    const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(steps)));
    for (int32_t k = 0; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      set(static_cast<int32_t>(std::lround(ax + (bx - ax) * t)), static_cast<int32_t>(std::lround(ay + (by - ay) * t)),
          c);
    }
  }
  // Fills a (2r+1)-sided square, for example 5 by 5 when r = 2.
  void square(double x, double y, int32_t r, const uint8_t c[3]) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int32_t cx = static_cast<int32_t>(std::lround(x)), cy = static_cast<int32_t>(std::lround(y));
    for (int32_t j = -r; j <= r; ++j)
      for (int32_t i = -r; i <= r; ++i) set(cx + i, cy + j, c);
  }
  void circle(double x, double y, double r, const uint8_t c[3]) {
    // Takes at least 16 points, or 7 per pixel of radius (70 when r = 10), and sets them
    // unconnected along the rim.
    if (!std::isfinite(r) || r < 0 || r > 4.0 * (w + h)) return;
    const int32_t n = std::max(16, static_cast<int32_t>(r * 7));
    for (int32_t k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      set(static_cast<int32_t>(std::lround(x + r * std::cos(a))), static_cast<int32_t>(std::lround(y + r * std::sin(a))),
          c);
    }
  }
};

void rgbOf(HVec3 v, uint8_t out[3]) {
  // Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. A non-finite component counts as 1 and
  // gives 255.
  const double c[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<uint8_t>(std::clamp(std::isfinite(c[i]) ? c[i] : 1.0, 0.0, 1.0) * 255.0 + 0.5);
}

void line3(Canvas& cv, const ViewState& vs, HVec3 a, HVec3 b, const uint8_t c[3]) {
  // Clips at the near depth 1e-3. A segment wholly in front of that depth is dropped. When only
  // one end lies there, it moves along the segment to where depth reaches kNear. The other end is
  // then beyond kNear, so the divisor is positive; da = -1 and db = 3 move a about a quarter of
  // the way to b.
  const double da = depthOf(vs, a), db = depthOf(vs, b);
  constexpr double kNear = 1e-3;
  if (da <= kNear && db <= kNear) return;
  if (da < kNear) a = a + (b - a) * ((kNear - da) / (db - da));
  if (db < kNear) b = b + (a - b) * ((kNear - db) / (da - db));
  const HVec3 sa = projectPoint(vs, a), sb = projectPoint(vs, b);
  cv.line2(sa.x, sa.y, sb.x, sb.y, c);
}

void wire(Canvas& cv, const ViewState& vs, const std::vector<HVec3>& pts, const std::vector<HPolygon>& polys,
          const HMat& m, const uint8_t c[3]) {
  // Each polygon is walked as the quad a-b-c-d. Sides that join a point to itself (as in a
  // triangle with c == d) or use an index outside pts are skipped. The budget counts the sides of
  // this call only.
  size_t budget = 2000000;  // sides drawn at most
  for (const HPolygon& q : polys) {
    const int32_t k[4] = {q.a, q.b, q.c, q.d};
    for (int s = 0; s < 4; ++s) {
      const int32_t i = k[s], j = k[(s + 1) % 4];
      if (i == j || i < 0 || j < 0 || size_t(i) >= pts.size() || size_t(j) >= pts.size()) continue;
      if (budget-- == 0) return;
      line3(cv, vs, apply(m, pts[size_t(i)]), apply(m, pts[size_t(j)]), c);
    }
  }
}

}  // namespace

std::vector<uint8_t> renderRgb(HView* view, HDoc* doc, int32_t& width, int32_t& height) {
  const ViewState& vs = viewState(view);
  Canvas cv{vs.width, vs.height, {}};
  // The canvas is painted in layers: the background colour, then the work-plane grid, then object
  // wireframes, then the draw list, each drawn over the last.
  cv.px.assign(static_cast<size_t>(cv.w) * static_cast<size_t>(cv.h) * 3, 0);
  for (size_t i = 0; i < cv.px.size(); i += 3) {
    cv.px[i] = 44;
    cv.px[i + 1] = 46;
    cv.px[i + 2] = 52;
  }
  DocBody* d = doc ? &docOf(doc) : nullptr;
  // The work-plane grid, 100 units apart.
  if (d != nullptr && d->workPlane != nullptr) {
    const HMat wp = globalMatrix(d->workPlane);
    const uint8_t grid[3] = {70, 72, 80}, axisX[3] = {150, 60, 60}, axisZ[3] = {60, 60, 150};
    // There are 21 lines in each direction, spanning -1000 to 1000 across the plane. The two lines
    // through the plane's origin take the axis colours.
    for (int k = -10; k <= 10; ++k) {
      const double t = k * 100.0;
      line3(cv, vs, apply(wp, {t, 0, -1000}), apply(wp, {t, 0, 1000}), k == 0 ? axisZ : grid);
      line3(cv, vs, apply(wp, {-1000, 0, t}), apply(wp, {1000, 0, t}), k == 0 ? axisX : grid);
    }
  }
  // The scene's objects as wireframes.
  if (d != nullptr) {
    const uint8_t objColour[3] = {185, 185, 190};
    forEachNode(d, [&](NodeBody* n) {
      // Only object nodes that are in the tree are drawn.
      if (n->cls != NodeClass::Object || !n->inTree) return;
      MeshRef ref;
      if (objectMesh(n, ref)) wire(cv, vs, *ref.points, *ref.polys, ref.world, objColour);
    });
  }
  // The draw list on top.
  for (const DrawEntry& e : vs.drawList) {
    uint8_t pen[3];
    rgbOf(e.pen, pen);
    const auto& a = e.args;
    const HMat& t = e.transform;
    if (e.op == "line" && a.size() >= 6) {
      line3(cv, vs, apply(t, {a[0], a[1], a[2]}), apply(t, {a[3], a[4], a[5]}), pen);
    } else if (e.op == "handle" && a.size() >= 3) {
      const HVec3 p = apply(t, {a[0], a[1], a[2]});
      // A handle is drawn only when it lies at positive depth.
      if (depthOf(vs, p) > 0.0) {
        const HVec3 s = projectPoint(vs, p);
        cv.square(s.x, s.y, 2, pen);
      }
    } else if (e.op == "handle2d" && a.size() >= 2) {
      cv.square(a[0], a[1], 2, pen);
    } else if (e.op == "line2d" && a.size() >= 6) {
      // The 2D line takes its ends from args 0, 1 and 3, 4.
      cv.line2(a[0], a[1], a[3], a[4], pen);
    } else if (e.op == "circle2d" && a.size() >= 3) {
      cv.circle(a[0], a[1], a[2], pen);
    } else if (e.op == "polygonObject") {
      uint8_t col[3];
      rgbOf(e.colour, col);
      // These points are already in world space, so the identity is applied.
      wire(cv, vs, e.worldPoints, e.polygons, identity(), col);
    } else if (e.op == "surfaceMarker") {
      const HMat& m = e.matrix;
      // The marker draws its three axes from the matrix offset.
      line3(cv, vs, m.off, m.off + m.v1, pen);
      line3(cv, vs, m.off, m.off + m.v2, pen);
      line3(cv, vs, m.off, m.off + m.v3, pen);
    } else if (e.op == "texturedPolygon" && a.size() >= 3 && e.imageWidth > 0) {
      // Screen-space label quad: the image at its first corner.
      const int32_t x0 = static_cast<int32_t>(std::lround(a[0])), y0 = static_cast<int32_t>(std::lround(a[1]));
      for (int32_t y = 0; y < e.imageHeight; ++y)
        for (int32_t x = 0; x < e.imageWidth; ++x) {
          const size_t i = static_cast<size_t>(y) * static_cast<size_t>(e.imageWidth) + static_cast<size_t>(x);
          const double alpha = e.imageAlpha.empty() ? 1.0 : e.imageAlpha[i] / 255.0;
          const int32_t tx = x0 + x, ty = y0 + y;
          if (tx < 0 || ty < 0 || tx >= cv.w || ty >= cv.h) continue;
          uint8_t* p = &cv.px[(static_cast<size_t>(ty) * static_cast<size_t>(cv.w) + static_cast<size_t>(tx)) * 3];
          for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(p[c] * (1 - alpha) + e.imageRgba[i * 4 + static_cast<size_t>(c)] * alpha);
        }
    }
  }
  // The reported size is that of the view state.
  width = cv.w;
  height = cv.h;
  return std::move(cv.px);
}

namespace {

/// libpng's output: the encoded bytes appended to a string.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  // The I/O pointer is the string handed to png_set_write_fn.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// An in-memory string has nothing to flush.
void flushNothing(png_structp) {}

/// The picture encoded as PNG into `bytes`; false when libpng fails.
bool encodePng(const std::vector<uint8_t>& rgb, int32_t w, int32_t h, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // Each row points into the RGB buffer at a stride of w*3 bytes.
  for (int32_t y = 0; y < h; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * static_cast<size_t>(w) * 3]);
  bool ok = png != nullptr && info != nullptr;
  // libpng longjmps back to this setjmp on an error, which makes it return nonzero and sends
  // control to the else branch.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &bytes, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  // Null is passed for the structures that were never created.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok;
}

}  // namespace

bool renderPng(HView* view, HDoc* doc, const std::string& path, std::string* error) {
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> rgb = renderRgb(view, doc, w, h);
  // Encoded whole first, then written whole: a failed write leaves no
  // partial picture behind.
  std::string bytes;
  if (!encodePng(rgb, w, h, bytes)) {
    if (error) *error = "cannot encode the picture for " + path;
    return false;
  }
  // The whole file is written only after encoding has succeeded.
  return writeWholeFile(path, bytes, error);
}

// --- Polygon objects ------------------------------------------------------------------

void setPolygonObject(HNode* object, std::vector<HVec3> points, std::vector<HPolygon> polygons) {
  NodeBody& n = objectOf(object);
  // Only objects of the polygon type take a mesh; the points and polygons are then replaced
  // wholesale, and touch marks the node as changed.
  if (n.type != hostapi::HostObj_Polygon) fault("setPolygonObject: not a polygon object");
  n.points = std::move(points);
  n.polygons = std::move(polygons);
  touch(&n);
}

}  // namespace host::views
