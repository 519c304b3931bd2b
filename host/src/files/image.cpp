// Image reading: TIFF with libtiff, PNG with libpng's simplified API.
//
// libtiff reports problems through handlers; by default they print to
// stderr. Every open here installs per-file handlers that collect the
// messages, which then go to the host's call log, so a broken icon shows up
// in the run's log and never as stray output. The process-wide handlers are
// replaced as well (once), for the few messages libtiff emits without a file.
#include "files/image.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/filecache.h"

namespace host {

namespace {

// libtiff hands its handlers a printf format and its arguments.
[[gnu::format(printf, 2, 0)]] std::string formatMessage(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string out = module ? std::string(module) + ": " : std::string();
  return out + buf;
}

struct TiffMessages {
  std::vector<std::string> lines;
};

[[gnu::format(printf, 4, 0)]] int collectError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffMessages*>(user)->lines.push_back("libtiff error: " + formatMessage(module, fmt, ap));
  return 1;  // handled: the global handler is not called
}

[[gnu::format(printf, 4, 0)]] int collectWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffMessages*>(user)->lines.push_back("libtiff warning: " + formatMessage(module, fmt, ap));
  return 1;
}

[[gnu::format(printf, 2, 0)]] void globalHandler(const char* module, const char* fmt, va_list ap) {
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

bool isPng(const std::string& fsPath) {
  unsigned char head[8] = {0};
  std::FILE* f = std::fopen(fsPath.c_str(), "rb");
  if (f == nullptr) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && png_sig_cmp(head, 0, sizeof head) == 0;
}

/// Decodes a PNG file to straight (not premultiplied) RGBA8; `bad` makes
/// the failure answer.
template <class Bad>
std::shared_ptr<const DecodedImage> decodePng(const std::string& fsPath, Bad& bad) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, fsPath.c_str()))
    return bad(std::string("not a PNG image: ") + image.message);
  struct Release {
    png_image* i;
    ~Release() { png_image_free(i); }
  } release{&image};
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (image.width == 0 || image.height == 0 || int64_t{image.width} * image.height > kMaxImagePixels)
    return bad("image size " + std::to_string(image.width) + "x" + std::to_string(image.height) + " refused");
  image.format = PNG_FORMAT_RGBA;
  auto out = std::make_shared<DecodedImage>();
  out->width = image.width;
  out->height = image.height;
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr))
    return bad(std::string("pixel data damaged: ") + image.message);
  out->hasAlpha = hasAlpha;
  if (hasAlpha) {
    out->alpha.resize(size_t{out->width} * out->height);
    for (size_t i = 0; i < out->alpha.size(); ++i) out->alpha[i] = out->rgba[i * 4 + 3];
  }
  return out;
}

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
  if (isPng(fsPath)) {
    if (frame > 0) return bad("no frame " + std::to_string(frame) + " in a PNG file");
    return decodePng(fsPath, bad);
  }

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

std::string documentFilePath(const std::string& hostPath) {
  const std::filesystem::path p(toFsPath(hostPath));
  if (p.empty()) return "";
  if (p.is_absolute()) return p.string();
  const std::string& folder = state().options.documentFolder;
  if (folder.empty()) return "";
  return (std::filesystem::path(folder) / p).lexically_normal().string();
}

double GreyImage::sample(double u, double v) const {
  if (width <= 0 || height <= 0 || grey.size() < size_t(width) * size_t(height)) return 0.0;
  const double x = std::clamp(u, 0.0, 1.0) * (width - 1);
  const double y = std::clamp(v, 0.0, 1.0) * (height - 1);
  const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
  const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int32_t i, int32_t j) { return grey[size_t(j) * size_t(width) + size_t(i)]; };
  const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

bool readDocumentImage(const std::string& hostPath, const std::string& user, GreyImage& out) {
  out = GreyImage{};
  if (hostPath.empty()) return false;
  const std::string fsPath = documentFilePath(hostPath);
  BitmapBody bmp;
  const ImageRead read = fsPath.empty() ? ImageRead::Missing : readImageFile(fsPath, 0, bmp);
  if (read != ImageRead::Ok) {
    const std::string warning = user + ": the image \"" + hostPath + "\" " +
                                (read == ImageRead::Missing ? "was not found" : "is not a readable image") + " (" +
                                (fsPath.empty() ? std::string("the document has no folder") : fsPath) + ")";
    std::vector<std::string>& console = state().console;
    if (std::find(console.begin(), console.end(), warning) == console.end()) console.push_back(warning);
    record(warning);
    return false;
  }
  out.width = bmp.width;
  out.height = bmp.height;
  out.grey.resize(size_t(bmp.width) * size_t(bmp.height));
  for (size_t i = 0; i < out.grey.size(); ++i) {
    const uint8_t* px = &bmp.rgba[i * 4];
    out.grey[i] = (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) / 255.0;
  }
  return true;
}

}  // namespace host
