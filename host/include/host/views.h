// Views, drawing and picture output of the stand-in host, for tests and the
// runner: set a view's kind, camera and size, project points, read the
// draw list of the last redraw, render a view to PNG, and give polygon
// objects their points and polygons.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostapi/abi.h"

namespace host::views {

/// One entry of a view's draw list: what was drawn and the draw state
/// (pen, transformation, drawing parameters) it was drawn with.
///
/// ops and their args:
///   "handle"          x y z kind flags        (View_DrawHandle)
///   "handle2d"        x y z kind              (View_DrawHandle2D)
///   "line"            ax ay az bx by bz flags (View_DrawLine)
///   "line2d"          ax ay az bx by bz       (View_DrawLine2D)
///   "circle2d"        x y r                   (View_DrawCircle2D)
///   "polygonObject"   flags                   (View_DrawPolygonObject; see the fields below)
///   "texturedPolygon" corners (x y z each), then flags (View_DrawTexturedPolygon)
///   "surfaceMarker"   (View_Call352; the frame is in `matrix`)
///   "call24" a, "call192" a, "call208", "call280" a (draw-state calls)
struct DrawEntry {
  std::string op;
  std::vector<double> args;
  HVec3 pen{1, 1, 1};
  HMat transform{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::map<int32_t, double> params;  ///< drawing parameters in force (1000 real, 2 int ...)

  // polygonObject
  int32_t objectType = 0;
  int32_t flags = 0;
  HVec3 colour{0, 0, 0};
  HVec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  ///< world space
  int32_t pointCount = 0;
  int32_t polygonCount = 0;
  std::vector<HVec3> worldPoints;  ///< the drawn mesh in world space (for pictures)
  std::vector<HPolygon> polygons;
  /// Drawn by a tag's draw (the context names the tagged object), not by
  /// the active tool: a tool's preview is told apart from the markers the
  /// tags of the scene draw in the same pass.
  bool byTag = false;

  // surfaceMarker, polygonObject: the frame drawn
  HMat matrix{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // texturedPolygon: a copy of the bitmap
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<uint8_t> imageRgba;
  std::vector<uint8_t> imageAlpha;  ///< empty when the bitmap had no alpha channel
  std::vector<std::string> texts;   ///< the texts a canvas drew into the bitmap
};

// --- View set-up ----------------------------------------------------------------
/// Sets the projection kind (0 perspective, 1-7 orthographic side views,
/// 8-11 axonometric) and the camera and projection defaults of that kind.
void setKind(HView* view, int32_t kind);
/// The camera setKind gives a view of that kind; changes no view.
HMat kindCamera(int32_t kind);
void setCamera(HView* view, const HMat& camera);
/// The camera frame at `eye` looking at `target`: x right, y up, z the
/// viewing direction, all of unit length (the world's Y stays up; Z when
/// looking almost straight up or down). False with `error` set when the
/// camera sits on its target or is so far from it that the direction
/// overflows.
bool lookAt(HVec3 eye, HVec3 target, HMat& out, std::string* error = nullptr);
HMat camera(HView* view);
void setProjection(HView* view, const HProjection& p);
HProjection projection(HView* view);
/// Pixel size; the pixel frame becomes (0, 0, w-1, h-1) and the projection
/// centre moves to the middle.
void setSize(HView* view, int32_t width, int32_t height);
void size(HView* view, int32_t& width, int32_t& height);
/// The work-plane mode last set by Snap_SetWorkPlaneMode.
int32_t workPlaneMode(HView* view);

// --- Projection -------------------------------------------------------------------
/// (screen x, screen y, depth).
HVec3 worldToScreen(HView* view, HVec3 p);
/// worldToScreen, false when the point has no pixel of its own: one whose
/// pixel is not finite, or, in a perspective view, one at or behind the
/// eye (depth 0 or less), which the formula puts where a point in front
/// lies. The parallel views give every finite point its pixel.
bool screenPoint(HView* view, HVec3 p, HVec3& screen);
/// The exact inverse: the world point at screen (x, y) and depth z.
HVec3 screenToWorld(HView* view, HVec3 screen);

// --- Drawing ------------------------------------------------------------------------
/// Starts a new draw list (the redraw cycle calls this before drawing).
void beginRedraw(HView* view);
/// The draw list since the last beginRedraw.
const std::vector<DrawEntry>& drawList(HView* view);
/// Entries of one op.
std::vector<DrawEntry> entries(HView* view, const std::string& op);
/// The draw list of the view's last draw pass as JSON, in drawing order:
/// {"view": {"projection", "width", "height"}, "elements": [...]}. Each
/// element has "op", "what" (line, point, handle, polygon object, text,
/// image, state), "colour" (the pen, or the colour a polygon object was
/// drawn with), "params" (the drawing parameters in force, by ID),
/// "transform", and its own fields: "from"/"to" and "flags" for lines,
/// "at", "kind" and "flags" for handles, "centre" and "radius" for circles,
/// for a polygon object "object_type", "flags", "matrix", "points",
/// "polygons", "bounds", for a textured polygon "corners", "flags", the
/// image size and the "texts" drawn into it, and "args" for the rest.
std::string drawListJson(HView* view);
/// A drawing context for a redraw: the document and the helper matrix
/// (identity for tool draws, the object's matrix for tag draws).
HDrawCtx* newDrawContext(HDoc* doc, const HMat& helper);
void freeDrawContext(HDrawCtx* ctx);

// --- Pictures --------------------------------------------------------------------------
/// Renders the view to a PNG file: the scene's objects as wireframes, the
/// work-plane grid, and the draw list on top. False with `error` set when
/// the file cannot be written.
bool renderPng(HView* view, HDoc* doc, const std::string& path, std::string* error = nullptr);
/// The same picture as RGB8 pixels (width * height * 3).
std::vector<uint8_t> renderRgb(HView* view, HDoc* doc, int32_t& width, int32_t& height);

// --- Polygon objects -----------------------------------------------------------------
/// Gives a polygon object (type 5100) its points and polygons.
void setPolygonObject(HNode* object, std::vector<HVec3> points, std::vector<HPolygon> polygons);

}  // namespace host::views
