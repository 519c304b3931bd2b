// Bitmaps (`Bmp_`): RGBA8 images made, read from files and freed by the
// module. Every bitmap the module makes is free-standing: one it does not
// free is a leak at unload. A canvas's image is the canvas's.
#include <algorithm>
#include <filesystem>

#include "files/image.h"
#include "hostapi/ids.h"
#include "table/impl.h"

namespace host::impl {

namespace {

BitmapBody& bitmapOf(const HBitmap* b) { return *as<BitmapBody>(b, Kind::Bitmap, "bitmap"); }

HBitmap* newBitmap() {
  BitmapBody* body = state().registry.make<BitmapBody>();
  body->freeStanding = true;
  return handleOf<HBitmap>(body);
}

void freeBitmap(HBitmap** b) {
  if (b == nullptr) return;
  checkSlot(b, "bitmap");
  if (*b == nullptr) return;
  BitmapBody& body = bitmapOf(*b);
  // The only bitmap the module reaches but did not make is a canvas's
  // image: the canvas keeps drawing into it, so it stays.
  if (!body.freeStanding) fault("freeing a canvas's image, which the host owns");
  *b = nullptr;
  state().registry.release(&body);
}

}  // namespace

HBitmap* Bmp_New() {
  if (injectFailure("Bmp_New")) return nullptr;
  return newBitmap();
}

HBitmap* Bmp_Clone(const HBitmap* b) {
  const BitmapBody& src = bitmapOf(b);
  HBitmap* copy = newBitmap();
  BitmapBody& dst = bitmapOf(copy);
  dst.width = src.width;
  dst.height = src.height;
  dst.rgba = src.rgba;
  dst.hasAlphaChannel = src.hasAlphaChannel;
  dst.alpha = src.alpha;
  dst.texts = src.texts;
  return copy;
}

int32_t Bmp_ReadImageFile(HBitmap* b, const HPath* path, int32_t frame, int32_t flags) {
  BitmapBody& body = bitmapOf(b);
  const std::string hostPath = pathOf(path).s;
  if (flags != 0) record("Bmp_ReadImageFile flags " + std::to_string(flags) + " ignored");
  return static_cast<int32_t>(readImageFile(toFsPath(hostPath), frame, body));
}

HBitmap* Bmp_LoadResourceImage(const char* name, double scale) {
  if (name == nullptr) fault("Bmp_LoadResourceImage: null file name");
  if (scale != 1.0) record("Bmp_LoadResourceImage " + std::string(name) + " scale " + std::to_string(scale));
  const std::filesystem::path file =
      std::filesystem::path(state().moduleFolder) / "res" / toFsPath(name);
  HBitmap* b = newBitmap();
  if (readImageFile(file.string(), 0, bitmapOf(b)) != ImageRead::Ok) {
    freeBitmap(&b);
    return nullptr;
  }
  return b;
}

void Bmp_GetPixel(const HBitmap* b, int32_t x, int32_t y, int32_t* r, int32_t* g, int32_t* bl) {
  const BitmapBody& body = bitmapOf(b);
  int32_t rgb[3] = {0, 0, 0};
  // Outside the image reads black, as an empty bitmap does.
  if (x >= 0 && y >= 0 && x < body.width && y < body.height) {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(body.width) + static_cast<size_t>(x)) * 4;
    for (int k = 0; k < 3; ++k) rgb[k] = body.rgba[i + static_cast<size_t>(k)];
  }
  if (r) *r = rgb[0];
  if (g) *g = rgb[1];
  if (bl) *bl = rgb[2];
}

void Bmp_Size(const HBitmap* b, int32_t* w, int32_t* h) {
  const BitmapBody& body = bitmapOf(b);
  if (w) *w = body.width;
  if (h) *h = body.height;
}

void Bmp_FreeAndClear(HBitmap** b) { freeBitmap(b); }

void Bmp_FreeAndClear2(HBitmap** b) { freeBitmap(b); }

// The separate alpha channel of a bitmap is handed out as the bitmap's own
// address, so that it is checked like the bitmap and dies with it.
HAlphaChannel* Bmp_AlphaChannel(HBitmap* b) {
  BitmapBody& body = bitmapOf(b);
  return body.hasAlphaChannel ? handleOf<HAlphaChannel>(&body) : nullptr;
}

HAlphaChannel* Bmp_AddAlphaChannel(HBitmap* b, int32_t bits, int32_t flags) {
  BitmapBody& body = bitmapOf(b);
  if (bits != 1 || flags != 0) record("Bmp_AddAlphaChannel " + std::to_string(bits) + " " + std::to_string(flags));
  if (!body.hasAlphaChannel) {
    body.hasAlphaChannel = true;
    body.alpha.assign(static_cast<size_t>(body.width) * static_cast<size_t>(body.height), 255);
  }
  return handleOf<HAlphaChannel>(&body);
}

void Bmp_SetPixelAlpha(HAlphaChannel* alpha, int32_t x, int32_t y, int32_t v) {
  BitmapBody& body = *as<BitmapBody>(alpha, Kind::Bitmap, "alpha channel");
  if (!body.hasAlphaChannel) fault("Bmp_SetPixelAlpha on a bitmap without an alpha channel");
  if (x < 0 || y < 0 || x >= body.width || y >= body.height) return;  // outside: nothing to write
  body.alpha[static_cast<size_t>(y) * static_cast<size_t>(body.width) + static_cast<size_t>(x)] =
      static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace host::impl
