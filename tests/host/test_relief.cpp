// The relief primitive built from its image: the brightness of a PNG or
// TIFF image, sampled over the relief's grid, raises each grid point within
// the size box; the image path is taken as a texture's (absolute, or under
// the document's folder). A missing or unreadable image gives a flat
// relief and one console warning. End to end: the relief tool through the
// runner, with an image beside the session, shows its heights in scene.obj.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "files/image.h"
#include "host/host.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/host_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSize = 1260, kSegsX = 1261, kSegsZ = 1262, kImage = 1263;

/// A grey image, rows from the top.
struct Grey {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> v;
};

bool WritePng(const fs::path& p, const Grey& g) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = g.width;
  image.height = g.height;
  image.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&image, p.c_str(), 0, g.v.data(), 0, nullptr) != 0;
}

bool WriteTiff(const fs::path& p, const Grey& g) {
  TIFF* t = TIFFOpen(p.c_str(), "w");
  if (t == nullptr) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, g.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, g.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  bool ok = true;
  for (uint32_t y = 0; y < g.height && ok; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < g.width; ++x) row.insert(row.end(), 3, g.v[y * g.width + x]);
    ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
  }
  TIFFClose(t);
  return ok;
}

/// Five columns from black to white, three rows alike.
Grey Ramp() {
  const uint8_t cols[] = {0, 64, 128, 192, 255};
  Grey g{5, 3, {}};
  for (int r = 0; r < 3; ++r) g.v.insert(g.v.end(), std::begin(cols), std::end(cols));
  return g;
}

/// Two columns, three rows: the top row white, the others black.
Grey TopRowWhite() { return {2, 3, {255, 255, 0, 0, 0, 0}}; }

host::HostOptions InFolder(const fs::path& folder) {
  host::HostOptions o;
  o.documentFolder = folder.string();
  return o;
}

class Relief : public mvtest::HostFixture {
 protected:
  Relief() : HostFixture(InFolder(Folder())) {}
  static fs::path Folder() { return fs::temp_directory_path() / ("mv-relief-" + std::to_string(::getpid())); }
  void SetUp() override {
    fs::remove_all(Folder());
    fs::create_directories(Folder());
  }
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    HostFixture::TearDown();
  }
  /// A relief 200 x 100 x 200 with nx by nz cells naming `image`.
  HNode* Make(const std::string& image, int32_t nx, int32_t nz) {
    HNode* o = Obj_New(hostapi::HostObj_Relief);
    HSettings* s = Node_GetSettings(o);
    Cfg_SetVector(s, kSize, HVec3{200, 100, 200});
    Cfg_SetInt(s, kSegsX, nx);
    Cfg_SetInt(s, kSegsZ, nz);
    hostapi::Text t(image.c_str());
    Cfg_SetText(s, kImage, t.get());
    owned_.push_back(o);
    return o;
  }
  static const std::vector<HVec3>& Points(HNode* relief) { return host::objectOf(Obj_GetCache(relief)).points; }
  /// The height of the grid point at (x, z).
  static double HeightAt(HNode* relief, double x, double z) {
    for (const HVec3& p : Points(relief))
      if (std::abs(p.x - x) < 1e-9 && std::abs(p.z - z) < 1e-9) return p.y;
    ADD_FAILURE() << "no grid point at " << x << ", " << z;
    return 0.0;
  }
  size_t Warnings() const {
    const auto& c = host_.console();
    return static_cast<size_t>(std::count_if(c.begin(), c.end(), [](const std::string& l) {
      return l.rfind("Relief: the image", 0) == 0;
    }));
  }
  std::vector<HNode*> owned_;
};

TEST_F(Relief, HeightsFollowTheBrightnessOfAPngOrTiffImage) {
  using Writer = bool (*)(const fs::path&, const Grey&);
  struct Format {
    const char* file;
    Writer write;
  };
  for (const Format f : {Format{"ramp.png", WritePng}, Format{"ramp.tif", WriteTiff}}) {
    SCOPED_TRACE(f.file);
    ASSERT_TRUE(f.write(Folder() / f.file, Ramp()));
    // Four cells across: one grid column per image column, left to right.
    HNode* r = Make(f.file, 4, 2);
    ASSERT_NE(Obj_GetCache(r), nullptr);
    EXPECT_EQ(Points(r).size(), 15u);
    EXPECT_EQ(Obj_ElementCount(Obj_GetCache(r), 5604), 8);
    const double expected[] = {0, 64, 128, 192, 255};
    for (int i = 0; i <= 4; ++i)
      for (double z : {-100.0, 0.0, 100.0})
        EXPECT_NEAR(HeightAt(r, -100 + 50 * i, z), -50 + 100 * expected[i] / 255, 1e-9) << "column " << i;
  }
  // Rows: the image's top lies at +z, as the top view shows it upright.
  ASSERT_TRUE(WritePng(Folder() / "top.png", TopRowWhite()));
  HNode* r = Make("top.png", 1, 2);
  EXPECT_NEAR(HeightAt(r, -100, 100), 50, 1e-9);
  EXPECT_NEAR(HeightAt(r, 100, 100), 50, 1e-9);
  EXPECT_NEAR(HeightAt(r, -100, 0), -50, 1e-9);
  EXPECT_NEAR(HeightAt(r, 100, -100), -50, 1e-9);
  EXPECT_EQ(Warnings(), 0u);
}

// Between pixels the image is sampled bilinearly: a black row above a white
// one gives a ramp along the depth, the image's top at +z. With three grid
// rows the middle one lies halfway between the pixels, at half the height.
TEST_F(Relief, GridRowsBetweenPixelsTakeTheBlendOfTheirNeighbours) {
  const Grey blackOverWhite{2, 2, {0, 0, 255, 255}};
  ASSERT_TRUE(WritePng(Folder() / "half.png", blackOverWhite));
  ASSERT_TRUE(WriteTiff(Folder() / "half.tif", blackOverWhite));
  for (const char* file : {"half.png", "half.tif"}) {
    for (const int32_t cells : {2, 4}) {
      SCOPED_TRACE(std::string(file) + ", cells along the depth: " + std::to_string(cells));
      HNode* r = Make(file, 1, cells);
      ASSERT_NE(Obj_GetCache(r), nullptr);
      for (int32_t j = 0; j <= cells; ++j) {
        const double z = -100.0 + 200.0 * j / cells;
        // The relief is 100 high, from -50 to 50; white (the image's bottom)
        // at -z is its top.
        const double expected = -50.0 + 100.0 * (1.0 - static_cast<double>(j) / cells);
        for (const double x : {-100.0, 100.0}) EXPECT_NEAR(HeightAt(r, x, z), expected, 1e-9) << "z " << z;
      }
    }
  }
  const Grey blackOverWhiteNarrow{1, 2, {0, 255}};
  ASSERT_TRUE(WritePng(Folder() / "narrow.png", blackOverWhiteNarrow));
  HNode* r = Make("narrow.png", 1, 2);
  EXPECT_NEAR(HeightAt(r, -100.0, 0), 0.0, 1e-9) << "the middle row of a one-pixel-wide image";
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(Relief, PathsAreTakenAsTextures) {
  ASSERT_TRUE(fs::create_directories(Folder() / "tex"));
  ASSERT_TRUE(WritePng(Folder() / "tex" / "ramp.png", Ramp()));
  const std::string absolute = (Folder() / "tex" / "ramp.png").string();
  for (const std::string& path : {std::string("tex/ramp.png"), std::string("tex\\ramp.png"), absolute}) {
    SCOPED_TRACE(path);
    HNode* r = Make(path, 4, 1);
    EXPECT_NEAR(HeightAt(r, 100, 100), 50, 1e-9);
  }
  EXPECT_EQ(Warnings(), 0u);
  // A bitmap read takes PNG files too.
  host::BitmapBody bmp;
  EXPECT_EQ(host::readImageFile(absolute, 0, bmp), host::ImageRead::Ok);
  EXPECT_EQ(bmp.width, 5);
  EXPECT_EQ(bmp.height, 3);
}

TEST_F(Relief, AMissingOrUnreadableImageGivesAFlatReliefAndOneWarning) {
  std::ofstream(Folder() / "broken.png") << "not an image at all";
  struct Case {
    const char* image;
    const char* says;
  };
  for (const Case c : {Case{"nowhere.png", "was not found"}, Case{"broken.png", "is not a readable image"}}) {
    SCOPED_TRACE(c.image);
    const size_t before = Warnings();
    HNode* r = Make(c.image, 4, 4);
    ASSERT_NE(Obj_GetCache(r), nullptr);
    EXPECT_EQ(Points(r).size(), 25u);
    for (const HVec3& p : Points(r)) EXPECT_EQ(p.y, -50) << "flat, on the bottom of the box";
    // Rebuilding (a new size) and a second relief naming it warn no more.
    Cfg_SetVector(Node_GetSettings(r), kSize, HVec3{100, 100, 100});
    Node_Message(r, 5, nullptr);
    ASSERT_NE(Obj_GetCache(r), nullptr);
    EXPECT_EQ(Points(r).front().y, -50);
    Make(c.image, 2, 2);
    (void)Obj_GetCache(owned_.back());
    ASSERT_EQ(Warnings(), before + 1);
    EXPECT_NE(host_.console().back().find(c.says), std::string::npos) << host_.console().back();
  }
  // No image named: flat, and nothing is missing.
  const size_t before = Warnings();
  HNode* none = Make("", 2, 2);
  ASSERT_NE(Obj_GetCache(none), nullptr);
  EXPECT_EQ(Points(none).front().y, -50);
  EXPECT_EQ(Warnings(), before);
}

TEST(ReliefWithoutFolder, ARelativePathOfAnUnsavedDocumentFindsNothing) {
  host::Host h;
  hostapi::SetTable(h.table());
  HNode* o = Obj_New(hostapi::HostObj_Relief);
  hostapi::Text t("ramp.png");
  Cfg_SetText(Node_GetSettings(o), kImage, t.get());
  ASSERT_NE(Obj_GetCache(o), nullptr);
  for (const HVec3& p : host::objectOf(Obj_GetCache(o)).points) EXPECT_EQ(p.y, -50);
  ASSERT_EQ(h.console().size(), 1u);
  EXPECT_NE(h.console()[0].find("the document has no folder"), std::string::npos) << h.console()[0];
  Node_FreeAndClear(&o);
  hostapi::SetTable(nullptr);
  EXPECT_TRUE(h.errors().empty());
}

// ===== End to end through the runner ==========================================

/// The vertices of the object `name` in an OBJ text.
std::vector<HVec3> ObjVertices(const std::string& obj, const std::string& name) {
  std::istringstream in(obj);
  std::string line;
  bool inside = false;
  std::vector<HVec3> out;
  while (std::getline(in, line)) {
    if (line.rfind("o ", 0) == 0) inside = line.substr(2) == name;
    if (!inside || line.rfind("v ", 0) != 0) continue;
    std::istringstream v(line.substr(2));
    HVec3 p{};
    v >> p.x >> p.y >> p.z;
    out.push_back(p);
  }
  return out;
}

TEST(ReliefSession, TheReliefToolsReliefShowsTheImagesHeightsInSceneObj) {
  const mvtest::TempFolder dir("mv-relief-session");
  // Black on the left, white on the right: the heights rise along x.
  ASSERT_TRUE(WritePng(dir.path() / "slope.png", Grey{2, 2, {0, 255, 0, 255}}));
  const fs::path session = dir.path() / "relief.session";
  std::ofstream(session) << "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
                            "tool MVrelief\n"
                            "set 2021 false\n"
                            "set 3231 slope.png\n"
                            "click @-100,0,-100\n"
                            "click @100,0,100\n"
                            "hover @100,100,100\n"
                            "click @100,100,100\n";
  std::ostringstream printed, errors;
  const int code = mvrun::runSessionFile(session.string(), (dir.path() / "out").string(), host::builtModulePath(),
                                         (dir.path() / "prefs").string(), printed, errors);
  ASSERT_EQ(code, 0) << errors.str();
  std::ifstream f(dir.path() / "out" / "scene.obj");
  std::stringstream obj;
  obj << f.rdbuf();
  const std::vector<HVec3> v = ObjVertices(obj.str(), "Relief#");
  ASSERT_EQ(v.size(), 33u * 33u) << obj.str().substr(0, 300);
  double lo = 1e9, hi = -1e9;
  for (const HVec3& p : v) {
    // The box from (-100, 0, -100) to (100, 100, 100); height = (x + 100) / 2.
    EXPECT_NEAR(p.y, (p.x + 100) / 2, 1e-6) << p.x << " " << p.z;
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  EXPECT_NEAR(lo, 0, 1e-6);
  EXPECT_NEAR(hi, 100, 1e-6);
}

}  // namespace
