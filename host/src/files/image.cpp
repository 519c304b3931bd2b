// TIFF reading with libtiff.
//
// libtiff reports problems through handlers; by default they print to
// stderr. Every open here installs per-file handlers that collect the
// messages, which then go to the host's call log, so a broken icon shows up
// in the run's log and never as stray output. The process-wide handlers are
// replaced as well (once), for the few messages libtiff emits without a file.
#include "files/image.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/filecache.h"

namespace host {

namespace {

std::string formatMessage(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string out = module ? std::string(module) + ": " : std::string();
  return out + buf;
}

struct TiffMessages {
  std::vector<std::string> lines;
};

int collectError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffMessages*>(user)->lines.push_back("libtiff error: " + formatMessage(module, fmt, ap));
  return 1;  // handled: the global handler is not called
}

int collectWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffMessages*>(user)->lines.push_back("libtiff warning: " + formatMessage(module, fmt, ap));
  return 1;
}

void globalHandler(const char* module, const char* fmt, va_list ap) {
  if (hasState()) record("libtiff: " + formatMessage(module, fmt, ap));
}

void installGlobalHandlers() {
  static const bool installed = [] {
    TIFFSetErrorHandler(globalHandler);
    TIFFSetWarningHandler(globalHandler);
    return true;
  }();
  (void)installed;
}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

uint8_t unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0 || a == 255) return static_cast<uint8_t>(c);
  uint32_t v = (c * 255 + a / 2) / a;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

/// A decoded image as the cache keeps it, with libtiff's warnings of the
/// read (replayed into the call log at every read).
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  bool hasAlpha = false;
  std::vector<uint8_t> alpha;
  std::vector<std::string> warnings;
};

/// Reads and decodes; null (the reason in the call log) for a file that is
/// not a readable image.
std::shared_ptr<const DecodedImage> decode(const std::string& fsPath, int32_t frame) {
  TiffMessages msgs;
  auto bad = [&](const std::string& why) -> std::shared_ptr<const DecodedImage> {
    for (const std::string& l : msgs.lines) record(l);
    record("image " + fsPath + " not readable: " + why);
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fsPath, ec)) return bad("not a file");

  std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
  if (!opts) return bad("out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), collectError, &msgs);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), collectWarning, &msgs);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));

  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(fsPath.c_str(), "r", opts.get()));
  if (!tif) return bad("not a TIFF file");
  if (frame > 0 && !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(frame)))
    return bad("no frame " + std::to_string(frame));

  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
    return bad("no image size");
  if (w == 0 || h == 0 || int64_t{w} * h > kMaxImagePixels)
    return bad("image size " + std::to_string(w) + "x" + std::to_string(h) + " refused");

  char why[1024] = {0};
  if (!TIFFRGBAImageOK(tif.get(), why)) return bad(why);

  uint16_t extra = 0;
  uint16_t* extraKinds = nullptr;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
  const bool hasAlpha = extra > 0;

  std::vector<uint32_t> raster(size_t{w} * h);
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
    return bad("pixel data damaged");

  // libtiff hands out premultiplied colours for unassociated alpha; the
  // host keeps straight colours, as a bitmap's pixels are read back.
  auto out = std::make_shared<DecodedImage>();
  out->warnings = std::move(msgs.lines);
  out->width = w;
  out->height = h;
  out->rgba.assign(size_t{w} * h * 4, 0);
  out->hasAlpha = hasAlpha;
  if (hasAlpha) out->alpha.assign(size_t{w} * h, 0);
  for (size_t i = 0; i < raster.size(); ++i) {
    uint32_t px = raster[i];
    uint32_t a = TIFFGetA(px);
    out->rgba[i * 4 + 0] = unpremultiply(TIFFGetR(px), a);
    out->rgba[i * 4 + 1] = unpremultiply(TIFFGetG(px), a);
    out->rgba[i * 4 + 2] = unpremultiply(TIFFGetB(px), a);
    out->rgba[i * 4 + 3] = static_cast<uint8_t>(a);
    if (hasAlpha) out->alpha[i] = static_cast<uint8_t>(a);
  }
  return out;
}

FileCacheStats g_imageCacheStats;

}  // namespace

ImageRead readImageFile(const std::string& fsPath, int32_t frame, BitmapBody& out) {
  installGlobalHandlers();
  std::error_code ec;
  if (!std::filesystem::exists(fsPath, ec)) {
    record("image " + fsPath + " is missing");
    return ImageRead::Missing;
  }
  // Decoded images are kept across reads (files/filecache.h): the module
  // reads its icons at every start.
  static FileCache<DecodedImage> cache(g_imageCacheStats);
  const std::shared_ptr<const DecodedImage> image =
      cache.get(fsPath, std::to_string(frame > 0 ? frame : 0), [&] { return decode(fsPath, frame); });
  if (!image) return ImageRead::Bad;
  for (const std::string& l : image->warnings) record(l);  // warnings of a good read
  out.width = static_cast<int32_t>(image->width);
  out.height = static_cast<int32_t>(image->height);
  out.rgba = image->rgba;
  out.hasAlphaChannel = image->hasAlpha;
  out.alpha = image->alpha;
  return ImageRead::Ok;
}

FileCacheStats imageCacheStats() { return g_imageCacheStats; }

}  // namespace host
