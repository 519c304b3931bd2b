// The module's resources on the host side: icon maps turned into TIFFs by
// iconmaker and read back through Bmp_, the string table and descriptions
// with their includes, rejection of damaged resource files, Icon_ cells and
// the Desc_ operations that a tool's description build uses.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core.h"
#include "files/image.h"
#include "files/resources.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

namespace fs = std::filesystem;
using hostapi::PathValue;
using hostapi::Text;

// The installed resource folder of the built module; the icon TIFFs and the JSON resources read
// below come from here.
const std::string kPluginRes = std::string(MV_PLUGIN_DIR) + "/res";
// The icon maps in the source tree, which readMap parses independently of iconmaker so the two
// readings can be compared.
const std::string kIconMaps = std::string(MV_SOURCE_DIR) + "/res/icons";
// The iconmaker program is looked up beside the module folder, in the parent of MV_PLUGIN_DIR, not
// inside it.
const std::string kIconMaker = (fs::path(MV_PLUGIN_DIR).parent_path() / "iconmaker").string();

/// A fresh folder under the system temp folder, removed with the object.
class TempFolder {
 public:
  // mkdtemp replaces the trailing XXXXXX of the pattern in place and creates the folder; its
  // result is kept only when it is non-null, so after a failure path_ stays empty.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "mvres-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  // The error_code overload of remove_all reports failures through ec instead of throwing, so a
  // folder that cannot be removed does not throw out of the destructor.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Copies are deleted so that exactly one object owns the folder and removes it once.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Paths are joined with a plain slash, so rel may name subfolders such as descriptions/a.json.
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  // The parent folders are created first so nested relative paths can be written; binary mode
  // keeps the bytes exactly, and trunc lets a later write of the same file replace the earlier
  // content.
  void write(const std::string& rel, const std::string& content) const {
    fs::create_directories(fs::path(file(rel)).parent_path());
    std::ofstream(file(rel), std::ios::binary | std::ios::trunc) << content;
  }

 private:
  std::string path_;
};

// Returns true at the first call log line containing part as a substring, so a message can be
// found inside a longer logged line.
bool callLogHas(const host::Host& h, const std::string& part) {
  for (const std::string& line : h.callLog())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

/// An icon map read independently of iconmaker: the expected RGBA pixels
/// ('.' transparent, #RRGGBB opaque, #RRGGBBAA as given).
struct ExpectedIcon {
  int width = 0;
  int height = 0;
  std::vector<std::array<int, 4>> pixels;
};

// Parses a map in three stages: a size line "w h", palette lines up to a line that is exactly "=",
// then pixel rows. Pixels are appended row after row, so pixel (x, y) sits at index y * width + x,
// the order the comparison below uses.
ExpectedIcon readMap(const std::string& file) {
  std::ifstream in(file);
  ExpectedIcon icon;
  // '.' is preloaded as fully transparent, so maps can use it without declaring it.
  std::map<char, std::array<int, 4>> palette{{'.', {0, 0, 0, 0}}};
  std::string line;
  bool sized = false, rows = false;
  while (std::getline(in, line)) {
    // Blank and '#' lines are skipped only before the rows start; after "=" every non-empty line
    // is taken as a pixel row.
    if (!rows && (line.empty() || line[0] == '#')) continue;
    if (!sized) {
      std::istringstream(line) >> icon.width >> icon.height;
      sized = true;
    } else if (!rows && line == "=") {
      rows = true;
    } else if (!rows) {
      // Palette lines have the form "k #RRGGBB": the character, a space and '#' occupy the first
      // three characters, so the hex digits start at the fourth.
      std::string hex = line.substr(3);
      std::array<int, 4> c{0, 0, 0, 255};
      // Each pair of hex digits fills one channel in order; six digits fill red, green and blue
      // and leave alpha at 255, eight digits also set alpha. For "a #FF800080" this gives {255,
      // 128, 0, 128}.
      for (size_t i = 0; i * 2 < hex.size(); ++i) c[i] = std::stoi(hex.substr(i * 2, 2), nullptr, 16);
      // An unknown character in a row later makes palette.at throw, which fails the calling test.
      palette[line[0]] = c;
    } else if (!line.empty()) {
      for (char ch : line) icon.pixels.push_back(palette.at(ch));
    }
  }
  return icon;
}

/// The icon files the module's registrations load, with their sizes.
const std::vector<std::pair<std::string, int>> kIconFiles = {
    {"MVsolid", 32},       {"MVguide", 32},        {"MVnull", 32},
    {"MVheightTAG", 32},   {"MVcube", 32},         {"MVsphere", 32},
    {"MVcone", 32},        {"MVcylinder", 32},     {"MVsinglepoly", 32},
    {"MVplane", 32},       {"MVdisc", 32},         {"MVpyramid", 32},
    {"MVcapsule", 32},     {"MVoiltank", 32},      {"MVplatonic", 32},
    {"MVtorus", 32},       {"MVtube", 32},         {"MVfigure", 32},
    {"MVrelief", 32},      {"MVinstance", 32},     {"MVprifit", 32},
    {"MVcamlight", 32},    {"MV_FREE", 32},        {"MV_CENTER", 32},
    {"MV_3Click", 32},     {"MV_4Click", 32},      {"MV_PBTN", 16},
    {"MV_Plane2Click", 32}, {"MV_Plane3Click", 32},
    {"ZT_ArcClockwise_EndPoint_last", 32},        {"ZT_ArcClockwise_CenterPoint_last", 32},
    {"ZT_Arc3Point_EndPoint_last", 32},           {"ZT_Arc3Point_MidPoint_last", 32},
};

/// The resource symbols of the 21 tools and the tag.
const std::vector<std::string> kSymbols = {
    "MVcube",     "mvcone",     "MVcylinder", "mvsphere",       "MVtorus",      "MVtube",
    "MVcapsule",  "MVoiltank",  "MVpyramid",  "MVplatonic",     "mvfreepoly",   "MVobjects",
    "mvCL",       "PriFitting_Des", "MVheight_tag", "MVplane",  "MVsinglepoly", "MVdisc",
    "MVrelief",   "MVfigure",   "MVinstance", "MVguide",
};

// Linear search for the first parameter with the given ID; the pointer points into the vector and
// stays valid only while the vector is not changed.
const host::DescParam* paramOf(const std::vector<host::DescParam>& params, int32_t id) {
  for (const host::DescParam& p : params)
    if (p.id == id) return &p;
  return nullptr;
}

// Turns a body created directly in the registry into the handle type the Bmp_ and Icon_ calls
// take.
HBitmap* asHandle(host::BitmapBody* b) { return host::handleOf<HBitmap>(b); }

class ResourcesTest : public mvtest::HostFixture {
 protected:
  /// A host path (backslashes) for a POSIX path, as the module passes paths.
  static void setPath(PathValue& p, const std::string& fsPath) {
    // The path is converted to the host's backslash form before it is stored, so the calls under
    // test receive paths the way the module passes them.
    Text t(host::toHostPath(fsPath).c_str());
    Path_SetText(p.get(), t.get());
  }
};

// ===== Icons: iconmaker output read back ===================================

TEST_F(ResourcesTest, EveryRegisteredIconReadsBackWithTheMapsPixels) {
  // Each registered icon is checked against its own source map, with its expected square size.
  for (const auto& [name, size] : kIconFiles) {
    SCOPED_TRACE(name);
    const ExpectedIcon want = readMap(kIconMaps + "/" + name + ".txt");
    ASSERT_EQ(want.width, size);
    ASSERT_EQ(want.height, size);

    HBitmap* bmp = Bmp_New();
    PathValue path;
    setPath(path, kPluginRes + "/" + name + ".tif");
    // Bmp_ReadImageFile answers 1 for a successful read; the other answers are exercised in the
    // missing-or-unreadable test below.
    ASSERT_EQ(Bmp_ReadImageFile(bmp, path.get(), -1, 0), 1);
    int32_t w = 0, h = 0;
    Bmp_Size(bmp, &w, &h);
    ASSERT_EQ(w, size);
    ASSERT_EQ(h, size);

    // The bitmap body is reached directly to inspect the alpha plane, which Bmp_GetPixel does not
    // return.
    const auto& body = *host::as<host::BitmapBody>(bmp, host::Kind::Bitmap, "bitmap");
    ASSERT_TRUE(body.hasAlphaChannel);
    int mismatches = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Same row-major index as readMap uses, so each read pixel is compared with the map
        // character at the same place.
        const auto& px = want.pixels[static_cast<size_t>(y * w + x)];
        int32_t r = -1, g = -1, b = -1;
        Bmp_GetPixel(bmp, x, y, &r, &g, &b);
        const uint8_t a = body.alpha[static_cast<size_t>(y * w + x)];
        // Alpha must always match; colour is compared only where alpha is non-zero, so the colour
        // of a fully transparent pixel is never checked.
        if (a != px[3] || (a != 0 && (r != px[0] || g != px[1] || b != px[2]))) ++mismatches;
      }
    }
    // Counting mismatches instead of asserting per pixel gives one failure line per icon rather
    // than hundreds.
    EXPECT_EQ(mismatches, 0);
    // Bmp_FreeAndClear also sets the caller's pointer to null, as the next check shows.
    Bmp_FreeAndClear(&bmp);
    EXPECT_EQ(bmp, nullptr);
  }
}

TEST_F(ResourcesTest, SemiTransparentColoursSurviveTheRoundTrip) {
  TempFolder dir;
  // A 2 by 1 map with two eight-digit colours whose alphas, 0x80 and 0x40, are neither opaque nor
  // transparent.
  dir.write("half.txt", "2 1\na #FF800080\nb #10203040\n=\nab\n");
  // iconmaker is run as a separate program through the shell and must exit with 0.
  ASSERT_EQ(std::system((kIconMaker + " " + dir.file("half.txt") + " " + dir.file("half.tif")).c_str()), 0);
  host::BitmapBody body;
  ASSERT_EQ(host::readImageFile(dir.file("half.tif"), 0, body), host::ImageRead::Ok);
  // Straight colours come back within rounding of the premultiplied store.
  const int want[2][4] = {{0xFF, 0x80, 0x00, 0x80}, {0x10, 0x20, 0x30, 0x40}};
  // A tolerance of 2 per channel allows for the rounding the premultiplied store brings in.
  for (size_t i = 0; i < 2; ++i)
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(body.rgba[i * 4 + k], want[i][k], 2) << i << "/" << k;
}

TEST_F(ResourcesTest, IconMakerRejectsMalformedMaps) {
  struct Case {
    const char* what;
    const char* map;
    const char* message;
  };
  // Each case pairs a damaged map with a fragment of the message iconmaker must print; the size
  // cases show that zero, an oversized width and a non-number are all rejected at the size line.
  const Case cases[] = {
      {"row too short", "2 2\nk #000000\n=\nkk\nk\n", "has 1 characters, expected 2"},
      {"row too long", "2 1\nk #000000\n=\nkkk\n", "has 3 characters"},
      {"unknown character", "2 1\nk #000000\n=\nkx\n", "unknown character 'x'"},
      {"zero size", "0 2\n=\n", "expected the size"},
      {"size too large", "2000 2\n=\n", "expected the size"},
      {"size not a number", "abc\n", "expected the size"},
      {"bad colour", "1 1\nk #00GG00\n=\nk\n", "palette entry"},
      {"dot redefined", "1 1\n. #000000\n=\n.\n", "cannot be a palette character"},
      {"palette twice", "1 1\nk #000000\nk #FFFFFF\n=\nk\n", "defined twice"},
      {"rows missing", "1 2\nk #000000\n=\nk\n", "1 pixel rows, expected 2"},
      {"no palette end", "1 1\nk #000000\n", "no \"=\" line"},
      {"text after rows", "1 1\n=\n.\nextra\n", "text after the last pixel row"},
      {"empty file", "", "empty map"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("map.txt", c.map);
    // Standard error is redirected to a file so the message can be read back and searched.
    const std::string cmd =
        kIconMaker + " " + dir.file("map.txt") + " " + dir.file("out.tif") + " 2>" + dir.file("err.txt");
    // Any non-zero exit status counts as a rejection.
    EXPECT_NE(std::system(cmd.c_str()), 0);
    std::ifstream err(dir.file("err.txt"));
    std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // All cases share one folder and one output name, so this check also shows that no earlier
    // case left a file behind.
    EXPECT_FALSE(fs::exists(dir.file("out.tif"))) << "no output is left behind";
  }
}

// ===== Bitmaps ==============================================================

TEST_F(ResourcesTest, ImageReadsAnswerMissingOrUnreadable) {
  TempFolder dir;
  // The installed cube icon supplies real TIFF bytes from which the damaged variants below are
  // cut.
  std::ifstream good(kPluginRes + "/MVcube.tif", std::ios::binary);
  const std::string tiff((std::istreambuf_iterator<char>(good)), {});
  // The file must be large enough that a third of it and its first 8 bytes are both true
  // truncations.
  ASSERT_GT(tiff.size(), 200u);
  dir.write("garbage.tif", "this is not an image at all");
  dir.write("empty.tif", "");
  dir.write("truncated.tif", tiff.substr(0, tiff.size() / 3));
  // Eight bytes are the size of a TIFF header, so this file has a header and nothing after it.
  dir.write("header-only.tif", tiff.substr(0, 8));
  // A folder with an image name exists on disk but is not a file.
  fs::create_directories(dir.file("folder.tif"));

  struct Case {
    const char* file;
    int32_t answer;
  };
  // Only a path that does not exist answers -1; every file that exists but cannot be decoded, the
  // folder included, answers 0.
  const Case cases[] = {
      {"missing.tif", -1}, {"garbage.tif", 0},     {"empty.tif", 0},
      {"truncated.tif", 0}, {"header-only.tif", 0}, {"folder.tif", 0},
  };
  // One bitmap is reused for all cases; since no read succeeds, its width must still be 0 after
  // each failed read.
  HBitmap* bmp = Bmp_New();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PathValue path;
    setPath(path, dir.file(c.file));
    EXPECT_EQ(Bmp_ReadImageFile(bmp, path.get(), -1, 0), c.answer);
    int32_t w = -1, h = -1;
    Bmp_Size(bmp, &w, &h);
    EXPECT_EQ(w, 0) << "a failed read leaves the bitmap as it was";
  }
  // The failure reason is written to the host's call log instead of being returned.
  EXPECT_TRUE(callLogHas(host_, "not readable")) << "the reason goes to the call log";
  // The second free variant also nulls the pointer, and a later free of that null pointer must do
  // nothing.
  Bmp_FreeAndClear2(&bmp);
  EXPECT_EQ(bmp, nullptr);
  Bmp_FreeAndClear(&bmp);  // null: nothing happens
}

TEST_F(ResourcesTest, DecodedImagesAreKeptUntilTheFileChanges) {
  TempFolder dir;
  std::ifstream good(kPluginRes + "/MVcube.tif", std::ios::binary);
  const std::string tiff((std::istreambuf_iterator<char>(good)), {});
  // Files are given modification times an hour in the past, so the image cache treats them as
  // settled and is allowed to keep their decoded content.
  const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
  int edits = 0;
  auto write = [&](const std::string& text) {
    dir.write("icon.tif", text);
    // Each rewrite gets the next minute, so every edit has a distinct modification time the cache
    // can notice.
    fs::last_write_time(dir.file("icon.tif"), installed + std::chrono::minutes(edits++));
  };
  struct Read {
    int32_t answer = 0;
    int32_t width = 0;
    size_t parses = 0;
    size_t hits = 0;
  };
  // Each read uses a fresh bitmap and reports the cache's parse and hit counts as the difference
  // of the statistics taken before and after that one read.
  auto read = [&] {
    const host::FileCacheStats before = host::imageCacheStats();
    HBitmap* bmp = Bmp_New();
    PathValue path;
    setPath(path, dir.file("icon.tif"));
    Read r;
    r.answer = Bmp_ReadImageFile(bmp, path.get(), -1, 0);
    int32_t h = 0;
    Bmp_Size(bmp, &r.width, &h);
    Bmp_FreeAndClear(&bmp);
    const host::FileCacheStats after = host::imageCacheStats();
    r.parses = after.parses - before.parses;
    r.hits = after.hits - before.hits;
    return r;
  };

  write(tiff);
  // The first read must decode the file once.
  Read r = read();
  EXPECT_EQ(r.answer, 1);
  EXPECT_EQ(r.width, 32);
  EXPECT_EQ(r.parses, 1u);
  // Reading the unchanged file again must be served from the cache.
  r = read();
  EXPECT_EQ(r.width, 32);
  EXPECT_EQ(r.hits, 1u) << "an unchanged file is not decoded again";
  // Damaged in place: unreadable at every read, and never the cached image.
  write(tiff.substr(0, tiff.size() / 3));
  // A failed decode is not remembered in place of the image: each of the two reads decodes again,
  // fails, and leaves the width at 0.
  for (int i = 0; i < 2; ++i) {
    r = read();
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.parses, 1u);
  }
  // Restoring the good bytes under a new time makes the next read decode and succeed again.
  write(tiff);
  EXPECT_EQ(read().width, 32);
}

TEST_F(ResourcesTest, ResourceImagesComeFromTheModulesResFolder) {
  // Resource images are looked up relative to the module folder, so it is pointed at the built
  // module here.
  host::state().moduleFolder = MV_PLUGIN_DIR;
  HBitmap* icon = Bmp_LoadResourceImage("MVcube.tif", 1.0);
  ASSERT_NE(icon, nullptr);
  int32_t w = 0, h = 0;
  Bmp_Size(icon, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);

  // A clone is a separate handle whose pixels match the original at the same position.
  HBitmap* copy = Bmp_Clone(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon);
  int32_t r1, g1, b1, r2, g2, b2;
  Bmp_GetPixel(icon, 16, 20, &r1, &g1, &b1);
  Bmp_GetPixel(copy, 16, 20, &r2, &g2, &b2);
  EXPECT_EQ(std::tie(r1, g1, b1), std::tie(r2, g2, b2));
  // Coordinates outside the image, here past the right edge and above the top, read as black
  // instead of failing.
  Bmp_GetPixel(copy, 99, -1, &r2, &g2, &b2);
  EXPECT_EQ(std::tie(r2, g2, b2), std::make_tuple(0, 0, 0)) << "outside the image reads black";

  // An unknown resource name answers null.
  EXPECT_EQ(Bmp_LoadResourceImage("NoSuchIcon.tif", 1.0), nullptr);
  Bmp_FreeAndClear(&icon);
  Bmp_FreeAndClear(&copy);
}

class BitmapFaultTest : public mvtest::HostFixture {
 protected:
  BitmapFaultTest() : HostFixture(options()) {}
  static host::HostOptions options() {
    host::HostOptions o;
    // The counter 2 makes only the second call to Bmp_New fail; the third call in the test below
    // succeeds again.
    o.failCall["Bmp_New"] = 2;
    return o;
  }
};

TEST_F(BitmapFaultTest, InjectedFailureMakesBmpNewAnswerNull) {
  HBitmap* first = Bmp_New();
  HBitmap* second = Bmp_New();
  HBitmap* third = Bmp_New();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  Bmp_FreeAndClear(&first);
  Bmp_FreeAndClear(&third);
}

// stale keeps a copy of the handle, so the second free hits an already freed bitmap; it must be
// reported among the host's errors, which takeErrors hands over, with a message mentioning
// "freed".
TEST_F(ResourcesTest, FreeingABitmapTwiceIsAHostError) {
  HBitmap* bmp = Bmp_New();
  HBitmap* stale = bmp;
  Bmp_FreeAndClear(&bmp);
  Bmp_FreeAndClear(&stale);
  bool reported = false;
  for (const std::string& e : host_.takeErrors()) reported |= e.find("freed") != std::string::npos;
  EXPECT_TRUE(reported);
}

// ===== Icons ================================================================

TEST_F(ResourcesTest, IconDefineCopiesTheCell) {
  // A 4 by 3 bitmap made directly in the registry: pixel i holds i * 10 + k in channel k, so pixel
  // 10 is {100, 101, 102, 103}, making every source pixel recognisable in the copied cell.
  host::BitmapBody* body = host::state().registry.make<host::BitmapBody>();
  body->width = 4;
  body->height = 3;
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 4; ++k) body->rgba.push_back(static_cast<uint8_t>(i * 10 + k));
  HBitmap* bmp = asHandle(body);

  struct Case {
    const char* what;
    int32_t x, y, w, h;
    int32_t answer;
  };
  // A cell is accepted only when it is non-empty and lies wholly inside the image: 3 + 2 exceeds
  // the width 4, 2 + 2 exceeds the height 3, a negative origin and a zero width are refused.
  const Case cases[] = {
      {"whole image", 0, 0, 4, 3, 1},      {"inner cell", 1, 1, 2, 2, 1},
      {"past the right edge", 3, 0, 2, 1, 0}, {"past the bottom", 0, 2, 1, 2, 0},
      {"negative origin", -1, 0, 1, 1, 0}, {"empty cell", 0, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The icon table is cleared before each case so hasIcon reflects only this call.
    host::state().icons.clear();
    EXPECT_EQ(Icon_Define(77, bmp, c.x, c.y, c.w, c.h, 1), c.answer);
    EXPECT_EQ(host_.hasIcon(77), c.answer == 1);
  }

  ASSERT_EQ(Icon_Define(77, bmp, 1, 1, 2, 2, 1), 1);
  // The stored cell is a copy of the selected rectangle with its own width and height, not the
  // whole bitmap.
  const host::IconCell& cell = host::state().icons.at(77);
  ASSERT_EQ(cell.width, 2);
  ASSERT_EQ(cell.height, 2);
  // Cell pixel (1, 1) is image pixel (2, 2), index 10.
  EXPECT_EQ(cell.rgba[(1 * 2 + 1) * 4 + 0], 100);
  EXPECT_EQ(cell.rgba[(1 * 2 + 1) * 4 + 3], 103);
  // Cell pixel (0, 0) is image pixel (1, 1), index 5.
  EXPECT_EQ(cell.rgba[0], 50);

  // A later definition of the same ID replaces the cell.
  ASSERT_EQ(Icon_Define(77, bmp, 0, 0, 1, 1, 1), 1);
  // The replacing 1 by 1 cell at the origin holds image pixel 0, whose red channel is 0.
  EXPECT_EQ(host::state().icons.at(77).width, 1);
  EXPECT_EQ(host::state().icons.at(77).rgba[0], 0);
  // The body was created directly in the registry rather than through Bmp_New, so it is released
  // directly.
  host::state().registry.release(body);
}

// ===== Resources: the plug-in's own res/ ====================================

TEST_F(ResourcesTest, ThePluginsResourcesLoadCompletely) {
  host::Resources res;
  std::string error;
  // The third argument receives the reason for a failure, which is printed if the load fails.
  ASSERT_TRUE(host::loadResources(kPluginRes, res, &error)) << error;
  EXPECT_TRUE(res.loaded);
  // Every string ID from 10000 to 10032 must be present in the table.
  for (int32_t id = 10000; id <= 10032; ++id) EXPECT_TRUE(res.strings.count(id)) << id;
  EXPECT_FALSE(res.strings[10000].empty());
  EXPECT_FALSE(res.strings[10020].empty()) << "an empty tag name would skip the tag's registration";
  EXPECT_FALSE(res.strings[10032].empty()) << "an empty version text rewrites every defaults file";
  // The listed IDs are the tool names, each of which must have text.
  for (int32_t id : {10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012, 10013, 10014, 10015,
                     10016, 10017, 10018, 10019, 10028, 10029, 10030, 10031})
    EXPECT_FALSE(res.strings[id].empty()) << "tool name " << id;

  for (const std::string& symbol : kSymbols) {
    SCOPED_TRACE(symbol);
    ASSERT_TRUE(res.descriptions.count(symbol));
    const auto& params = res.descriptions.at(symbol);
    // The tag and the fitting tool (which uses two of them, 2048 and 2101)
    // go without the common tool settings.
    const bool isTag = symbol == "MVheight_tag";
    const bool sharesCommon = !isTag && symbol != "PriFitting_Des";
    // Parameter 2000 marks the shared tool settings, so its presence tells whether a description
    // includes them.
    EXPECT_EQ(paramOf(params, 2000) != nullptr, sharesCommon);
    if (isTag) {
      EXPECT_EQ(params.size(), 6u);
    }
    // Every parameter that names a group names one of the same description.
    for (const host::DescParam& p : params) {
      // A group value of 0 means the parameter belongs to no group; any other value must be the ID
      // of a parameter of type "group" in the same description.
      const int32_t group = p.settings.getInt(host::desckey::Group, 0);
      if (group == 0) continue;
      const host::DescParam* g = paramOf(params, group);
      ASSERT_NE(g, nullptr) << "parameter " << p.id << " in missing group " << group;
      EXPECT_EQ(g->settings.getText(host::desckey::Type), "group") << p.id;
    }
  }
}

TEST_F(ResourcesTest, CommonSettingsCarryTheirValueSetsAndFactoryDefaults) {
  host::Resources res;
  ASSERT_TRUE(host::loadResources(kPluginRes, res, nullptr));
  const auto& cube = res.descriptions.at("MVcube");

  struct IntCase {
    int32_t id;
    int32_t def;
    std::set<int32_t> values;
  };
  // Each row gives a cycle parameter's ID, its factory default and the full set of values its
  // cycle offers; the default is always one of them.
  const IntCase ints[] = {
      {2000, 2002, {2002, 2003, 2004, 2005}},
      {2007, 2009, {2008, 2009}},
      {2010, 2011, {2011, 2012, 2013, 2014, 2015, 2016}},
      {2034, 2035, {2035, 2036, 2037}},
      {2049, 2050, {2050, 2051}},
      {2061, 2063, {2062, 2063, 2064, 2065, 2066}},
      {2097, 2098, {2098, 2099, 2100}},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.id);
    const host::DescParam* p = paramOf(cube, c.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->settings.getText(host::desckey::Type), "int");
    EXPECT_EQ(p->settings.getInt(host::desckey::Default, -1), c.def);
    // The cycle is stored as a container under the Cycle key, mapping each value to its label
    // text.
    const host::Value* cycle = p->settings.find(host::desckey::Cycle);
    ASSERT_NE(cycle, nullptr);
    std::set<int32_t> values;
    // Every cycle entry must carry a non-empty label string.
    for (const auto& [v, label] : std::get<host::ContainerPtr>(*cycle)->entries) {
      values.insert(v);
      EXPECT_FALSE(std::get<std::string>(label).empty());
    }
    EXPECT_EQ(values, c.values);
  }
  EXPECT_EQ(paramOf(cube, 2034)->settings.find(host::desckey::Cycle) != nullptr, true);
  EXPECT_EQ(std::get<host::ContainerPtr>(*paramOf(cube, 2034)->settings.find(host::desckey::Cycle))->getText(2036),
            "Snap 2D");
  EXPECT_EQ(paramOf(cube, 2030)->settings.getText(host::desckey::Name), "Prependicular Snap");
  EXPECT_DOUBLE_EQ(paramOf(cube, 2091)->settings.getFloat(host::desckey::Default, 0), 0.17453292519943295);
  EXPECT_DOUBLE_EQ(paramOf(cube, 2057)->settings.getFloat(host::desckey::Default, 0), 100.0);
  EXPECT_TRUE(paramOf(cube, 2090)->settings.getBool(host::desckey::Hide, false));
  EXPECT_EQ(paramOf(cube, 2104)->settings.getText(host::desckey::Type), "bitmapbutton");
  EXPECT_EQ(paramOf(cube, 2006)->settings.getText(host::desckey::Type), "link");
  EXPECT_EQ(paramOf(cube, 2044)->settings.getText(host::desckey::Type), "group");
  EXPECT_EQ(paramOf(cube, 2045)->settings.getInt(host::desckey::Group, 0), 2044);

  // The cube's own settings follow the shared ones.
  const host::DescParam* width = paramOf(cube, 3101);
  ASSERT_NE(width, nullptr);
  // The cube's own width setting comes after the shared ones, with its own default and group.
  EXPECT_DOUBLE_EQ(width->settings.getFloat(host::desckey::Default, 0), 200.0);
  EXPECT_EQ(width->settings.getInt(host::desckey::Group, 0), 3118);
  EXPECT_TRUE(paramOf(cube, 3104)->settings.getBool(host::desckey::Default, false)) << "centre anchor";
}

TEST_F(ResourcesTest, DescriptionDefaultsFillANewToolContainer) {
  host::Resources res;
  ASSERT_TRUE(host::loadResources(kPluginRes, res, nullptr));
  host::Container c;
  // appendDescriptionDefaults writes each parameter's default into the container under the
  // parameter's own ID; parameters without a default, such as links and groups, add no entry.
  host::appendDescriptionDefaults(res.descriptions.at("mvfreepoly"), c);
  EXPECT_EQ(c.getInt(2000, 0), 2002);
  EXPECT_EQ(c.getInt(3102, 0), 3103);
  EXPECT_EQ(c.getInt(3111, 0), 3126);
  EXPECT_DOUBLE_EQ(c.getFloat(3114, 0), 100.0);
  EXPECT_EQ(c.getInt(3132, 0), 12);
  EXPECT_EQ(c.getInt(3149, 0), 3150);
  EXPECT_TRUE(c.find(3106) != nullptr) << "switches whose default the description gives";
  EXPECT_TRUE(c.find(3133) != nullptr);
  EXPECT_EQ(c.find(2006), nullptr) << "links have no default";
  EXPECT_EQ(c.find(2044), nullptr) << "groups have no default";

  host::Container fit;
  host::appendDescriptionDefaults(res.descriptions.at("PriFitting_Des"), fit);
  EXPECT_EQ(fit.getInt(2518, 0), 2505);
  EXPECT_DOUBLE_EQ(fit.getFloat(2568, 0), 6.283185307179586);
  EXPECT_DOUBLE_EQ(fit.getFloat(2591, 0), 3.141592653589793);
  EXPECT_EQ(fit.getInt(2664, 0), 2539);
  EXPECT_EQ(fit.getInt(2645, 0), 2663);
  // These switch parameters of the fitting description must all receive an entry from their
  // defaults.
  for (int32_t sw : {2525, 2559, 2560, 2566, 2569, 2606, 2609, 2621, 2624, 2636, 2640, 2643, 2655, 2658, 2665, 2666})
    EXPECT_NE(fit.find(sw), nullptr) << sw;
}

// ===== Resources: includes and damaged files ================================

const char* kStrings = R"({"10000": "Title", "10032": "V9"})";

TEST_F(ResourcesTest, IncludesResolveDepthFirstAndOverrideInPlace) {
  TempFolder dir;
  dir.write("strings.json", kStrings);
  // A small description set in which base is included both through Middle and directly by Top.
  dir.write("descriptions/base.json", R"({"symbol": "base", "params": [
      {"id": 1, "type": "int", "name": "One", "default": 1},
      {"id": 2, "type": "real", "name": "Two", "default": 2.5}]})");
  dir.write("descriptions/middle.json", R"({"symbol": "Middle", "include": ["base"], "params": [
      {"id": 3, "type": "bool", "default": true}]})");
  // Top redefines parameter 1 of base with a new name, default and cycle, and adds parameter 4.
  dir.write("descriptions/top.json", R"({"symbol": "Top", "include": ["Middle", "base"], "params": [
      {"id": 1, "type": "int", "name": "One again", "default": 7, "cycle": {"7": "seven", "8": "eight"}},
      {"id": 4, "type": "vector", "default": [1, 2, 3]}]})");
  host::Resources res;
  std::string error;
  ASSERT_TRUE(host::loadResources(dir.path(), res, &error)) << error;
  EXPECT_EQ(res.strings.at(10032), "V9");
  const auto& top = res.descriptions.at("Top");
  std::vector<int32_t> ids;
  for (const auto& p : top) ids.push_back(p.id);
  // Includes are expanded depth first, Middle bringing base's 1 and 2 before its own 3; base's
  // second inclusion adds nothing new, and the redefined 1 stays in its first position rather than
  // moving to the end.
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(top[0].settings.getInt(host::desckey::Default, 0), 7);
  EXPECT_EQ(top[0].settings.getText(host::desckey::Name), "One again");
  EXPECT_DOUBLE_EQ(top[1].settings.getFloat(host::desckey::Default, 0), 2.5);
  EXPECT_DOUBLE_EQ(top[3].settings.getVector(host::desckey::Default).z, 3.0);
  // Middle resolves on its own to base's two parameters plus its own.
  EXPECT_EQ(res.descriptions.at("Middle").size(), 3u);
}

TEST_F(ResourcesTest, DamagedResourcesFailWithAClearError) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* message;
  };
  const std::string okDesc = R"({"symbol": "A", "params": []})";
  // Each case gives the files of a resource folder and a fragment of the error it must produce;
  // they cover strings.json, the parameter fields and types, defaults and cycles, duplicates and
  // includes.
  const std::vector<Case> cases = {
      {"no strings.json", {{"descriptions/a.json", okDesc}}, "strings.json is missing"},
      {"truncated strings", {{"strings.json", R"({"10000": "Tit)"}}, "not valid JSON"},
      {"string ID not a number", {{"strings.json", R"({"10000": "a", "ten": "b"})"}}, "\"ten\" is not a string ID"},
      {"string ID with junk", {{"strings.json", R"({"100x": "a"})"}}, "not a string ID"},
      {"text not a string", {{"strings.json", R"({"10000": 5})"}}, "is not a string"},
      {"strings not an object", {{"strings.json", R"(["a"])"}}, "top level must be an object"},
      {"description without symbol",
       {{"strings.json", kStrings}, {"descriptions/a.json", R"({"params": []})"}}, "no \"symbol\""},
      {"truncated description",
       {{"strings.json", kStrings}, {"descriptions/a.json", R"({"symbol": "A", "params": [)"}}, "a.json: not valid JSON"},
      {"unknown parameter field",
       {{"strings.json", kStrings},
        {"descriptions/a.json", R"({"symbol": "A", "params": [{"id": 1, "type": "int", "defualt": 3}]})"}},
       "unknown field \"defualt\""},
      {"unknown type",
       {{"strings.json", kStrings}, {"descriptions/a.json", R"({"symbol": "A", "params": [{"id": 1, "type": "float"}]})"}},
       "unknown type"},
      {"default outside the cycle",
       {{"strings.json", kStrings},
        {"descriptions/a.json",
         R"({"symbol": "A", "params": [{"id": 1, "type": "int", "default": 3, "cycle": {"1": "a"}}]})"}},
       "not one of its cycle values"},
      {"default of the wrong kind",
       {{"strings.json", kStrings},
        {"descriptions/a.json", R"({"symbol": "A", "params": [{"id": 1, "type": "bool", "default": 1}]})"}},
       "bool default"},
      {"duplicate parameter",
       {{"strings.json", kStrings},
        {"descriptions/a.json", R"({"symbol": "A", "params": [{"id": 1, "type": "int"}, {"id": 1, "type": "bool"}]})"}},
       "appears twice"},
      {"duplicate symbol",
       {{"strings.json", kStrings}, {"descriptions/a.json", okDesc}, {"descriptions/b.json", okDesc}},
       "already defined"},
      {"unknown include",
       {{"strings.json", kStrings}, {"descriptions/a.json", R"({"symbol": "A", "include": ["nothing"]})"}},
       "includes \"nothing\""},
      {"include cycle",
       {{"strings.json", kStrings},
        {"descriptions/a.json", R"({"symbol": "A", "include": ["B"]})"},
        {"descriptions/b.json", R"({"symbol": "B", "include": ["A"]})"}},
       "include cycle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    for (const auto& [rel, content] : c.files) dir.write(rel, content);
    host::Resources res;
    // A stale entry is planted first, so the test can show that a failed load empties the output
    // instead of leaving old or partial content.
    res.strings[1] = "stale";
    std::string error;
    EXPECT_FALSE(host::loadResources(dir.path(), res, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(res.loaded);
    EXPECT_TRUE(res.strings.empty() && res.descriptions.empty()) << "nothing half-loaded is kept";
  }
}

TEST_F(ResourcesTest, ResInitPluginResourceLoadsTheFoldersRes) {
  TempFolder dir;
  dir.write("res/strings.json", kStrings);
  dir.write("res/descriptions/a.json", R"({"symbol": "A", "params": [{"id": 5, "type": "int", "default": 2}]})");
  PathValue folder;
  setPath(folder, dir.path());
  // Res_InitPluginResource takes the module folder and loads the res folder inside it into the
  // host's state.
  ASSERT_TRUE(Res_InitPluginResource(folder.get()));
  Text title, missing;
  Res_Text(10000, title.get());
  // An ID the table lacks gives an empty text.
  Res_Text(12345, missing.get());
  EXPECT_EQ(title.str(), "Title");
  EXPECT_EQ(missing.str(), "");
  EXPECT_NE(host::findDescription("A"), nullptr);
  EXPECT_EQ(host::findDescription("B"), nullptr);

  // A folder without res/, then one whose strings are damaged: false, and
  // the reason is readable in the call log.
  TempFolder empty;
  setPath(folder, empty.path());
  EXPECT_FALSE(Res_InitPluginResource(folder.get()));
  EXPECT_TRUE(callLogHas(host_, "is missing"));
  dir.write("res/strings.json", "{\"10000\": ");
  setPath(folder, dir.path());
  EXPECT_FALSE(Res_InitPluginResource(folder.get()));
  EXPECT_TRUE(callLogHas(host_, "not valid JSON"));
  Res_Text(10000, title.get());
  // After the failed load, the earlier successfully loaded strings are gone too.
  EXPECT_EQ(title.str(), "") << "a failed load leaves no strings behind";
}

TEST_F(ResourcesTest, ParsedFilesAreKeptAcrossLoadsUntilTheyChange) {
  TempFolder dir;
  // The '%' placeholder is replaced by a single digit, so every variant has the same size and
  // differs only in content and modification time.
  const std::string desc = R"({"symbol": "A", "params": [{"id": 5, "type": "int", "default": %}]})";
  auto withDefault = [&](char d) {
    std::string text = desc;
    text[text.find('%')] = d;
    return text;
  };
  // Installed resources are older than the cache's settling time; each
  // rewrite below gets its own time, as a real edit would.
  const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
  int edits = 0;
  auto write = [&](const std::string& rel, const std::string& text) {
    dir.write(rel, text);
    fs::last_write_time(dir.file(rel), installed + std::chrono::minutes(edits++));
  };
  write("strings.json", kStrings);
  write("descriptions/a.json", withDefault('2'));

  struct Load {
    bool ok = false;
    int32_t value = 0;
    std::string error;
    size_t parses = 0;
    size_t hits = 0;
  };
  // Each load starts from a result holding a stale entry and reports the cache's parse and hit
  // counts for that one load.
  auto load = [&] {
    const host::FileCacheStats before = host::resourceCacheStats();
    host::Resources res;
    res.strings[1] = "stale";
    Load l;
    l.ok = host::loadResources(dir.path(), res, &l.error);
    if (l.ok) l.value = res.descriptions.at("A").at(0).settings.getInt(host::desckey::Default, 0);
    else EXPECT_TRUE(res.strings.empty() && res.descriptions.empty());
    const host::FileCacheStats after = host::resourceCacheStats();
    l.parses = after.parses - before.parses;
    l.hits = after.hits - before.hits;
    return l;
  };

  Load l = load();
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(l.value, 2);
  l = load();
  EXPECT_EQ(l.value, 2);
  EXPECT_EQ(l.parses, 0u) << "unchanged files come from the cache";
  // Two hits, one for strings.json and one for the description file.
  EXPECT_EQ(l.hits, 2u);

  // The same size with other content: read again.
  write("descriptions/a.json", withDefault('7'));
  // Only the rewritten description is parsed again; strings.json still comes from the cache.
  l = load();
  EXPECT_EQ(l.value, 7);
  EXPECT_EQ(l.parses, 1u);

  // A damaged file fails at every load, not only at the first.
  write("descriptions/a.json", R"({"symbol": "A", "params": [)");
  // A parse failure is not cached: each load parses the damaged file again and reports the same
  // error.
  for (int i = 0; i < 2; ++i) {
    l = load();
    EXPECT_FALSE(l.ok);
    EXPECT_NE(l.error.find("a.json: not valid JSON"), std::string::npos) << l.error;
  }
  write("descriptions/a.json", withDefault('4'));
  l = load();
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(l.value, 4);

  // A file modified just now is not kept: a rewrite of the same size within
  // the file system's time granularity would look unchanged.
  dir.write("descriptions/a.json", withDefault('5'));
  for (int i = 0; i < 2; ++i) {
    l = load();
    EXPECT_EQ(l.value, 5);
    EXPECT_EQ(l.parses, 1u);
  }
  dir.write("descriptions/a.json", withDefault('6'));
  EXPECT_EQ(load().value, 6);
}

// ===== Descriptions being built ===============================================

class DescriptionTest : public ResourcesTest {
 protected:
  // Loads the installed resources into the host's shared state, where Desc_ReadResourceNamed looks
  // symbols up, and creates a description body directly in the registry.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host::loadResources(kPluginRes, host::state().resources, &error)) << error;
    body_ = host::state().registry.make<host::DescriptionBody>();
    desc_ = host::handleOf<HDescription>(body_);
  }
  void TearDown() override {
    // A test may already have released the body, so it is released only while the registry still
    // holds it live.
    if (host::state().registry.isLive(body_)) host::state().registry.release(body_);
    ResourcesTest::TearDown();
  }
  bool readNamed(const char* symbol) {
    Text t(symbol);
    return Desc_ReadResourceNamed(desc_, t.get());
  }

  host::DescriptionBody* body_ = nullptr;
  HDescription* desc_ = nullptr;
};

TEST_F(DescriptionTest, ReadResourceNamedCopiesTheResolvedDescription) {
  // An unknown symbol answers false and leaves the description's parameters empty.
  EXPECT_FALSE(readNamed("NoSuchSymbol"));
  EXPECT_TRUE(body_->params.empty());
  ASSERT_TRUE(readNamed("MVcube"));
  // The copy holds as many parameters as the resolved description, includes already expanded.
  EXPECT_EQ(body_->params.size(), host::findDescription("MVcube")->size());
  EXPECT_NE(paramOf(body_->params, 2090), nullptr);
  EXPECT_NE(paramOf(body_->params, 3118), nullptr);
}

TEST_F(DescriptionTest, ParamSettingsAreEditedInPlaceThroughAStableSlot) {
  ASSERT_TRUE(readNamed("MVcube"));
  // An ID the description lacks gives no slot.
  EXPECT_EQ(Desc_GetParamSettings(desc_, 424242, 0), nullptr) << "an ID the description lacks";

  HSettings* hide = Desc_GetParamSettings(desc_, 3118, 0);
  ASSERT_NE(hide, nullptr);
  // Repeated calls for one ID return the same slot, so a pointer kept by the caller stays valid
  // for further edits.
  EXPECT_EQ(Desc_GetParamSettings(desc_, 3118, 0), hide) << "the same slot each time";
  EXPECT_FALSE(Cfg_GetBool(hide, host::desckey::Hide, false));
  Cfg_SetBool(hide, host::desckey::Hide, true);

  // Edits made through a slot reach the parameter list only when the description is synchronised;
  // other settings of the parameter, such as its name, are kept.
  host::syncDescription(*body_);
  EXPECT_TRUE(paramOf(body_->params, 3118)->settings.getBool(host::desckey::Hide, false));
  EXPECT_EQ(paramOf(body_->params, 3118)->settings.getText(host::desckey::Name), "Preset");
}

TEST_F(DescriptionTest, SetParamSettingsReplacesOrAppends) {
  ASSERT_TRUE(readNamed("MVcube"));
  HSettings* slot = Desc_GetParamSettings(desc_, 2104, 0);
  ASSERT_NE(slot, nullptr);

  hostapi::Settings button;
  Cfg_SetInt(button.get(), host::desckey::CustomGui, 1000479);
  Text blank(" ");
  Cfg_SetText(button.get(), host::desckey::Name, blank.get());
  // For an ID the description already has, the given settings are merged into the parameter.
  ASSERT_TRUE(Desc_SetParamSettings(desc_, 2104, button.get(), 2104));

  const host::DescParam* p = paramOf(body_->params, 2104);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->settings.getInt(host::desckey::CustomGui, 0), 1000479);
  EXPECT_EQ(p->settings.getText(host::desckey::Name), " ");
  EXPECT_EQ(p->settings.getText(host::desckey::Type), "bitmapbutton") << "keeps its type";
  // Type and group of the existing parameter are kept; the group argument passed above does not
  // replace the existing group.
  EXPECT_EQ(p->settings.getInt(host::desckey::Group, 0), 2052) << "keeps its group";
  EXPECT_EQ(Cfg_GetInt(slot, host::desckey::CustomGui, 0), 1000479) << "the handed-out slot follows";

  const size_t before = body_->params.size();
  // An ID the description lacks is appended at the end, taking the group argument as its group.
  ASSERT_TRUE(Desc_SetParamSettings(desc_, 9999, button.get(), 3118));
  ASSERT_EQ(body_->params.size(), before + 1);
  EXPECT_EQ(body_->params.back().id, 9999);
  EXPECT_EQ(body_->params.back().settings.getInt(host::desckey::Group, 0), 3118);
}

TEST_F(DescriptionTest, SlotsOfAFreedDescriptionAreDropped) {
  ASSERT_TRUE(readNamed("MVcube"));
  HSettings* slot = Desc_GetParamSettings(desc_, 2000, 0);
  ASSERT_NE(slot, nullptr);
  host::SettingsBody* slotBody = &host::settingsOf(slot);
  // Releasing the description does not by itself release the slots it handed out.
  host::state().registry.release(body_);

  // The next description's calls release the old description's slots.
  host::DescriptionBody* next = host::state().registry.make<host::DescriptionBody>();
  HDescription* nextDesc = host::handleOf<HDescription>(next);
  Text symbol("mvcone");
  // The next description call releases the slots left by the freed description, as the following
  // liveness check shows.
  ASSERT_TRUE(Desc_ReadResourceNamed(nextDesc, symbol.get()));
  EXPECT_FALSE(host::state().registry.isLive(slotBody));
  HSettings* fresh = Desc_GetParamSettings(nextDesc, 2000, 0);
  ASSERT_NE(fresh, nullptr);
  // A fresh slot for the new description carries that description's own default.
  EXPECT_EQ(Cfg_GetInt(fresh, host::desckey::Default, 0), 2002);
  host::state().registry.release(next);
}

}  // namespace
