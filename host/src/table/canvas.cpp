// The 2D canvas (library 1000494): text drawn with the built-in font into
// an RGBA image. A new or resized canvas is cleared to (0, 0, 0, 0).
#include <algorithm>
#include <cmath>

#include "geom/runstore.h"
#include "table/impl.h"
#include "scene/scene.h"
#include "view/font.h"

namespace host::impl {

namespace {

struct CanvasBody : HostObj {
  CanvasBody() : HostObj(kinds::Canvas) {}
  BitmapBody* image = nullptr;  ///< owned by the canvas: the module may not free it
  uint8_t pen[4] = {255, 255, 255, 255};
  double fontSize = font::kStandardSize;
  // Counts nested Canvas_Lock calls: Canvas_Unlock faults when it is zero, and Canvas_DrawText at
  // zero only records the call and still draws.
  int lockDepth = 0;
};

CanvasBody& canvasOf(const HCanvas* c) { return *as<CanvasBody>(c, kinds::Canvas, "canvas"); }

// Out-of-range channels are held, not wrapped: 300 gives 255 and -5 gives 0.
uint8_t channel(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A canvas larger than this is refused rather than allocated.
constexpr int64_t kMaxPixels = int64_t{1} << 24;

}  // namespace

HCanvas* Canvas_New() {
  if (injectFailure("Canvas_New")) return nullptr;
  CanvasBody* c = state().registry.make<CanvasBody>();
  c->freeStanding = true;
  c->image = state().registry.make<BitmapBody>();
  return handleOf<HCanvas>(c);
}

// The image is released before the canvas body that points to it; a slot that already holds null
// is left as it is.
void Canvas_Free(HCanvas** c) {
  checkSlot(c, "canvas");
  if (*c == nullptr) return;
  CanvasBody& body = canvasOf(*c);
  if (body.image) state().registry.release(body.image);
  body.image = nullptr;
  state().registry.release(&body);
  *c = nullptr;
}

// The pixel count is formed in 64 bits, so 4096x4096 (exactly 2^24) passes while 4097x4096 is
// refused without overflow. A refusal leaves the image untouched. A size of 24 bits still gets
// four bytes per pixel, and every resize drops the alpha channel and the recorded texts.
bool Canvas_Size(HCanvas* canvas, int32_t w, int32_t h, int32_t bits) {
  CanvasBody& c = canvasOf(canvas);
  if (w < 0 || h < 0 || int64_t{w} * int64_t{h} > kMaxPixels) return false;
  if (bits != 32 && bits != 24) return false;
  c.image->width = w;
  c.image->height = h;
  c.image->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  c.image->hasAlphaChannel = false;
  c.image->alpha.clear();
  c.image->texts.clear();
  return true;
}

void Canvas_Lock(HCanvas* c) { ++canvasOf(c).lockDepth; }

void Canvas_Unlock(HCanvas* canvas) {
  CanvasBody& c = canvasOf(canvas);
  if (c.lockDepth == 0) fault("Canvas_Unlock without Canvas_Lock");
  --c.lockDepth;
}

int32_t Canvas_MeasureWidth(HCanvas* c, const HText* t) {
  return font::measure(t ? textOf(t).s : std::string(), canvasOf(c).fontSize);
}

// The font size is truncated, so a size of 12.7 gives 12.
int32_t Canvas_LineHeight(HCanvas* c) { return static_cast<int32_t>(canvasOf(c).fontSize); }

void Canvas_Call56(HCanvas* c) {
  (void)canvasOf(c);
  record("Canvas_Call56");
}

// Writes the standard size under key 0 and the font name under key 1 of the given container; a
// nonzero kind is only recorded.
bool Canvas_StandardFont(HSettings* f, int32_t kind) {
  if (f == nullptr) return false;
  Container& c = settingsOf(f).c;
  c.set(0, font::kStandardSize);
  c.set(1, std::string("builtin 6x8"));
  if (kind != 0) record("Canvas_StandardFont kind " + std::to_string(kind));
  return true;
}

// A stored value that does not convert to a finite number gives false and leaves *value unwritten.
bool Canvas_FontValue(const HSettings* f, int32_t key, double* value) {
  if (f == nullptr || value == nullptr) return false;
  const Value* v = settingsOf(f).c.find(key);
  if (v == nullptr) return false;
  const double d = valueToFloat(*v, NAN);
  if (!std::isfinite(d)) return false;
  *value = d;
  return true;
}

// The settings are only checked to be a container; only a size in (0, 1000] is taken.
bool Canvas_UseFont(HCanvas* canvas, const HSettings* f, double size) {
  CanvasBody& c = canvasOf(canvas);
  if (f != nullptr) (void)settingsOf(f);
  if (!(size > 0.0) || !std::isfinite(size) || size > 1000.0) return false;
  c.fontSize = size;
  return true;
}

void Canvas_PenColor(HCanvas* canvas, int32_t r, int32_t g, int32_t b, int32_t a) {
  CanvasBody& c = canvasOf(canvas);
  c.pen[0] = channel(r);
  c.pen[1] = channel(g);
  c.pen[2] = channel(b);
  c.pen[3] = channel(a);
}

// Each drawn string is also appended to the image's texts, so what was drawn can be read back
// without decoding pixels.
void Canvas_DrawText(HCanvas* canvas, int32_t x, int32_t y, const HText* t) {
  CanvasBody& c = canvasOf(canvas);
  if (c.lockDepth == 0) record("Canvas_DrawText outside Canvas_Lock");
  const std::string text = t ? textOf(t).s : std::string();
  font::draw(c.image->rgba, c.image->width, c.image->height, x, y, text, c.fontSize, c.pen);
  c.image->texts.push_back(text);
}

// Hands out the canvas's own image, which Canvas_Free releases with the canvas.
HBitmap* Canvas_Image(HCanvas* c) { return handleOf<HBitmap>(canvasOf(c).image); }

}  // namespace host::impl
