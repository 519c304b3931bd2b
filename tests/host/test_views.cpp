// Views: default frames, projection round trips for every kind, the draw
// list, the canvas and labels, and a rendered picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/views.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/temp_folder.h"
#include "hostapi/values.h"

namespace {

using host::views::DrawEntry;

// Fixture whose view(i) turns the document's i-th view entry into the HView handle that the View_
// functions take, so each test can address the four views of a new document by position.
class Views : public mvtest::HostFixture {
 protected:
  HDoc* doc() { return host_.document(); }
  HView* view(size_t i) { return host::handleOf<HView>(host::docOf(doc()).views.at(i)); }
};

// Checks each component separately within tol and attaches `what` to every failure; a tol of 0
// demands exact equality, which the side-view table relies on.
void expectVec(HVec3 a, HVec3 b, double tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(Views, NewDocumentHasFourViewsWithTheirFrames) {
  ASSERT_EQ(host::docOf(doc()).views.size(), 4u);
  EXPECT_EQ(host_.activeView(), view(0));
  // Expected projection kinds of views 0 to 3, in order; every view frames 800 by 600 pixels, so
  // right and bottom are the inclusive 799 and 599.
  const int32_t kinds[] = {0, 6, 2, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(View_Projection(view(i)), kinds[i]);
    int32_t l = -1, t = -1, r = -1, b = -1;
    View_PixelFrame(view(i), &l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 799);
    EXPECT_EQ(b, 599);
  }
  // Perspective: eye (0, 600, -1200) aimed at the origin, focal length 800.
  const HMat c = View_CameraMatrix(view(0));
  expectVec(c.off, {0, 600, -1200}, 1e-9, "eye");
  // Length of the eye-to-origin vector (0, -600, 1200), about 1341.64; dividing by it gives the
  // unit view direction checked next.
  const double l = std::sqrt(600.0 * 600 + 1200.0 * 1200);
  expectVec(c.v3, {0, -600 / l, 1200 / l}, 1e-12, "view direction");
  expectVec(c.v1, {1, 0, 0}, 1e-12, "right");
  // Only the sign of the up axis's y is pinned: it must point upward, while its exact value
  // follows from the camera's downward tilt.
  EXPECT_GT(c.v2.y, 0.0);
  const HProjection p = View_ProjectionParams(view(0));
  // A negative sy makes screen y run opposite to the camera's up axis.
  EXPECT_DOUBLE_EQ(p.sx, 800.0);
  EXPECT_DOUBLE_EQ(p.sy, -800.0);
  // The origin lies on the view axis, so it lands on the frame's centre (400, 300) at any focal
  // length.
  const HVec3 origin = View_WorldToScreen(view(0), {0, 0, 0});
  EXPECT_NEAR(origin.x, 400.0, 1e-9);
  EXPECT_NEAR(origin.y, 300.0, 1e-9);
  // The flat views draw 0.5 pixels per unit.
  const HVec3 a = View_WorldToScreen(view(1), {0, 0, 0}), b = View_WorldToScreen(view(1), {100, 0, 0});
  EXPECT_NEAR(b.x - a.x, 50.0, 1e-9);
}

TEST_F(Views, SideViewFramesFollowTheTable) {
  struct Row {
    int32_t kind;
    HVec3 x, y, z;
  };
  // Each row gives a kind and the exact right, up and view axes its camera must get; compared with
  // tolerance 0, the axes must come out exact rather than merely close.
  const Row rows[] = {{4, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {5, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                      {2, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {3, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                      {6, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {7, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
  for (const Row& r : rows) {
    host::views::setKind(view(3), r.kind);
    const HMat c = View_CameraMatrix(view(3));
    const std::string k = "kind " + std::to_string(r.kind);
    expectVec(c.v1, r.x, 0, k + " x");
    expectVec(c.v2, r.y, 0, k + " y");
    expectVec(c.v3, r.z, 0, k + " z");
  }
}

TEST_F(Views, ScreenToWorldIsTheExactInverseInEveryKind) {
  const HVec3 points[] = {{0, 0, 0}, {123.5, -40, 77}, {-300, 250, 400}, {10, 20, -30}};
  // All twelve kinds are tried. The second check starts from an arbitrary screen point, shifted
  // 13, -7 and 50 in depth, so screen depth must invert as exactly as the pixel does.
  for (int32_t kind = 0; kind <= 11; ++kind) {
    host::views::setKind(view(0), kind);
    for (const HVec3& p : points) {
      const HVec3 s = View_WorldToScreen(view(0), p);
      const std::string what = "kind " + std::to_string(kind);
      expectVec(View_ScreenToWorld(view(0), s), p, 1e-8, what + " world round trip");
      const HVec3 screen{s.x + 13, s.y - 7, s.z + 50};
      expectVec(View_WorldToScreen(view(0), View_ScreenToWorld(view(0), screen)), screen, 1e-8,
                what + " screen round trip");
    }
  }
}

TEST_F(Views, PerspectiveScreenToWorldKeepsTheNearOffset) {
  // At depth 0 the pixel offsets scale by 0.05, not by 0.
  const HProjection p = View_ProjectionParams(view(0));
  const HMat c = View_CameraMatrix(view(0));
  // Pixel (ox + sx, oy) is one focal length right of the centre, an offset of 1 after dividing by
  // sx; at depth 0 it scales by 0.05, so the answer is eye + 0.05 × right axis.
  const HVec3 w = View_ScreenToWorld(view(0), {p.ox + p.sx, p.oy, 0});
  expectVec(w, {c.off.x + 0.05 * c.v1.x, c.off.y + 0.05 * c.v1.y, c.off.z + 0.05 * c.v1.z}, 1e-12, "near");
}

TEST_F(Views, PointInRangeIsTwoPixelsChebyshevAndInFront) {
  const HVec3 p{30, 0, 20};
  const HVec3 s = View_WorldToScreen(view(0), p);
  // Rounding moves the pixel by at most half a pixel, so an offset of 1 stays within 2 and an
  // offset of 3 exceeds 2 on that axis.
  const int32_t x = static_cast<int32_t>(std::lround(s.x)), y = static_cast<int32_t>(std::lround(s.y));
  // Rounding leaves at most half a pixel: one pixel off is in range, three are not.
  EXPECT_TRUE(View_PointInRange(view(0), p, x + 1, y - 1));
  EXPECT_FALSE(View_PointInRange(view(0), p, x + 3, y));
  EXPECT_FALSE(View_PointInRange(view(0), p, x, y + 3));
  // Exactly two pixels off along both axes is still in range.
  const HVec3 q = View_ScreenToWorld(view(0), {402.0, 298.0, 500.0});
  EXPECT_TRUE(View_PointInRange(view(0), q, 400, 300));
  EXPECT_TRUE(View_PointInRange(view(0), q, 404, 296));
  EXPECT_FALSE(View_PointInRange(view(0), q, 399, 300));
  // Behind the eye: never in range, whatever its pixel.
  const HVec3 behind{0, 600, -1500};
  const HVec3 sb = View_WorldToScreen(view(0), behind);
  EXPECT_FALSE(View_PointInRange(view(0), behind, static_cast<int32_t>(sb.x), static_cast<int32_t>(sb.y)));
}

// A point at or behind the perspective eye has no pixel of its own: the
// formula would put it where a point in front lies (at the eye and within
// the 0.05 offset behind it, the pixel of a point in front; farther back,
// that pixel mirrored through the centre). The depth View_WorldToScreen
// answers tells the module the same.
TEST_F(Views, ScreenPointRefusesWhatLiesAtOrBehindThePerspectiveEye) {
  const HMat c = View_CameraMatrix(view(0));
  // The point at depth d along the view direction, moved 100 to the right.
  auto at = [&](double d) {
    return HVec3{c.off.x + d * c.v3.x + 100 * c.v1.x, c.off.y + d * c.v3.y + 100 * c.v1.y,
                 c.off.z + d * c.v3.z + 100 * c.v1.z};
  };
  // Each row says whether screenPoint accepts the point. For perspective kind 0 only a depth above
  // zero is accepted, down to 1e-6, and depth 0 itself is refused.
  const struct {
    int32_t kind;
    double depth;
    bool projects;
  } rows[] = {
      {0, 1000, true},  {0, 1e-6, true},  {0, 0, false},     {0, -0.01, false},
      {0, -0.05, false}, {0, -1, false}, {0, -1e6, false},   {0, -1e300, false},
      // The parallel views have no eye: every depth has its pixel.
      {4, -1e6, true},  {6, 0, true},     {8, -1000, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind) + " depth " + std::to_string(r.depth));
    host::views::setKind(view(0), r.kind);
    // setKind replaces the camera axes, as the side-view table shows, so the captured camera is
    // put back to keep each at(d) at the depth its row names.
    host::views::setCamera(view(0), c);
    const HVec3 p = at(r.depth);
    HVec3 s{};
    // screenPoint fills s even when it refuses, and with exactly the numbers View_WorldToScreen
    // answers, compared with exact equality below.
    EXPECT_EQ(host::views::screenPoint(view(0), p, s), r.projects);
    const HVec3 w = View_WorldToScreen(view(0), p);
    EXPECT_EQ(s.x, w.x);
    EXPECT_EQ(s.y, w.y);
    EXPECT_EQ(s.z, w.z);
    // In perspective, a positive screen depth from View_WorldToScreen is exactly the accepted
    // case.
    if (r.kind == 0) {
      EXPECT_EQ(w.z > 0, r.projects) << "the depth answered to the module";
    }
  }
  // In front, but so far to the side that its pixel overflows.
  host::views::setKind(view(0), 0);
  // At depth 1e-6, a side offset of 1e307 divides to 1e313 and then scales by 800. That exceeds
  // the largest double, so the pixel is infinite and refused even though the point is in front.
  const HVec3 wide{c.off.x + 1e-6 * c.v3.x + 1e307 * c.v1.x, c.off.y + 1e-6 * c.v3.y + 1e307 * c.v1.y,
                   c.off.z + 1e-6 * c.v3.z + 1e307 * c.v1.z};
  HVec3 s{};
  EXPECT_FALSE(host::views::screenPoint(view(0), wide, s)) << "a pixel that is not finite";
}

TEST_F(Views, DrawCallsAreRecordedWithTheDrawState) {
  HView* v = view(0);
  HMat helper = host::identityMatrix();
  helper.off = {5, 6, 7};
  // The helper matrix given here is what View_HelperMatrix answers, and View_Call104 answers the
  // document the context was made for.
  HDrawCtx* ctx = host::views::newDrawContext(doc(), helper);
  host::views::beginRedraw(v);
  const HMat m = View_HelperMatrix(ctx);
  EXPECT_EQ(m.off.y, 6.0);
  EXPECT_EQ(View_Call104(ctx), doc());
  // Setting the helper matrix as the transform is why the first entry records off.z = 7.
  View_SetTransform(v, nullptr, &m);
  View_SetPen(v, {1, 0, 0}, 0);
  hostapi::Variant two;
  Var_SetInt(two.get(), 2);
  // The integer parameter 2 is recorded under key 2 as the double 2.0.
  View_SetDrawParam(v, 2, two.get());
  // Pen, transform and parameters are captured per entry when the call is made: the handle keeps
  // the red pen although the pen turns green next.
  View_DrawHandle(v, {1, 2, 3}, 3, 1);
  View_SetPen(v, {0, 1, 0}, 0);
  View_DrawLine(v, {0, 0, 0}, {10, 0, 0}, 1);
  View_DrawCircle2D(v, 100, 120, 10.0);
  View_DrawHandle2D(v, {100, 120, 0}, 3);
  View_Call192(v, 32);
  HMat marker = host::identityMatrix();
  marker.off = {9, 9, 9};
  View_Call352(v, &marker);
  View_Call208(v);
  View_Call280(v, -1);
  View_Call24(v, 0);

  const auto& list = host::views::drawList(v);
  // Nine entries, one per draw call in call order. The transform, pen and parameter setters add
  // none, and View_Call352 is recorded as "surfaceMarker" with its matrix.
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[0].op, "handle");
  EXPECT_EQ(list[0].args, (std::vector<double>{1, 2, 3, 3, 1}));
  EXPECT_EQ(list[0].pen.x, 1.0);
  EXPECT_EQ(list[0].transform.off.z, 7.0);
  EXPECT_EQ(list[0].params.at(2), 2.0);
  EXPECT_EQ(list[1].op, "line");
  EXPECT_EQ(list[1].pen.y, 1.0);
  EXPECT_EQ(list[2].op, "circle2d");
  EXPECT_EQ(list[2].args, (std::vector<double>{100, 120, 10}));
  EXPECT_EQ(list[3].op, "handle2d");
  EXPECT_EQ(list[4].op, "call192");
  EXPECT_EQ(list[5].op, "surfaceMarker");
  EXPECT_EQ(list[5].matrix.off.x, 9.0);
  // entries() picks the entries of one op name from the draw list, here the single call280 with
  // its argument -1.
  EXPECT_EQ(host::views::entries(v, "call280").at(0).args.at(0), -1.0);

  // A redraw starts a new list with a fresh draw state.
  host::views::beginRedraw(v);
  EXPECT_TRUE(host::views::drawList(v).empty());
  View_DrawLine(v, {0, 0, 0}, {1, 0, 0}, 0);
  EXPECT_TRUE(host::views::drawList(v).at(0).params.empty());
  host::views::freeDrawContext(ctx);
}

TEST_F(Views, DrawPolygonObjectRecordsMeshFacts) {
  HView* v = view(0);
  host::views::beginRedraw(v);
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HMat at = host::identityMatrix();
  at.off = {1000, 0, 0};
  Obj_SetGlobalMatrix(cube, &at);
  // The cube sits at x = 1000, and its bounds come back as 900 to 1100, so bounds are recorded in
  // world coordinates after the global matrix. The flags are recorded exactly as passed.
  EXPECT_TRUE(View_DrawPolygonObject(v, nullptr, cube, 0x6003, 0, nullptr, {0.5, 1, 1}));
  const DrawEntry e = host::views::entries(v, "polygonObject").at(0);
  EXPECT_EQ(e.objectType, hostapi::HostObj_Cube);
  EXPECT_EQ(e.flags, 0x6003);
  EXPECT_EQ(e.pointCount, 8);
  EXPECT_EQ(e.polygonCount, 6);
  expectVec(e.boundsMin, {900, -100, -100}, 1e-9, "bounds min");
  expectVec(e.boundsMax, {1100, 100, 100}, 1e-9, "bounds max");
  EXPECT_EQ(e.colour.x, 0.5);
  Node_FreeAndClear(&cube);
}

class RefusedDraws : public mvtest::HostFixture {
 protected:
  // failCall maps a host function name to a count of refusals; here View_DrawPolygonObject is
  // refused once.
  RefusedDraws() : HostFixture(options()) {}
  static host::HostOptions options() {
    host::HostOptions o;
    o.failCall["View_DrawPolygonObject"] = 1;
    return o;
  }
};

TEST_F(RefusedDraws, AnInjectedRefusalAnswersFalseOnce) {
  HView* v = host_.activeView();
  HNode* plane = Obj_New(hostapi::HostObj_Plane);
  EXPECT_FALSE(View_DrawPolygonObject(v, nullptr, plane, 0, 0, nullptr, {0, 1, 0}));
  // The single injected refusal is used up, so the same call now succeeds.
  EXPECT_TRUE(View_DrawPolygonObject(v, nullptr, plane, 0, 0, nullptr, {0, 1, 0}));
  Node_FreeAndClear(&plane);
}

TEST_F(Views, CanvasMeasuresWithTheBuiltInFontAndDrawsALabel) {
  HCanvas* c = Canvas_New();
  ASSERT_NE(c, nullptr);
  // A 0 by 0 canvas is accepted and still measures text.
  ASSERT_TRUE(Canvas_Size(c, 0, 0, 32));
  hostapi::Text text("12.5");
  Canvas_Lock(c);
  EXPECT_EQ(Canvas_MeasureWidth(c, text.get()), 24);  // 6 * 4 * 12 / 12
  EXPECT_EQ(Canvas_LineHeight(c), 12);
  Canvas_Call56(c);
  Canvas_Unlock(c);

  // 36 by 25 is the text width at size 18 plus room for a line; the same size drives the label
  // quad below.
  ASSERT_TRUE(Canvas_Size(c, 36, 25, 32));
  Canvas_Lock(c);
  hostapi::Settings font;
  ASSERT_TRUE(Canvas_StandardFont(font.get(), 0));
  double size = 0;
  ASSERT_TRUE(Canvas_FontValue(font.get(), 0, &size));
  EXPECT_EQ(size, 12.0);
  ASSERT_TRUE(Canvas_UseFont(c, font.get(), size * 1.5));
  // At 18 the width scales to 6 × 4 × 18 / 12 = 36, and the line height to 18.
  EXPECT_EQ(Canvas_MeasureWidth(c, text.get()), 36);
  EXPECT_EQ(Canvas_LineHeight(c), 18);
  Canvas_PenColor(c, 255, 250, 255, 255);
  Canvas_DrawText(c, 5, 3, text.get());
  Canvas_Unlock(c);

  HBitmap* copy = Bmp_Clone(Canvas_Image(c));
  ASSERT_NE(copy, nullptr);
  // A cloned bitmap starts without alpha; Bmp_AddAlphaChannel attaches one, which Bmp_AlphaChannel
  // then answers.
  EXPECT_EQ(Bmp_AlphaChannel(copy), nullptr);
  HAlphaChannel* alpha = Bmp_AddAlphaChannel(copy, 1, 0);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(Bmp_AlphaChannel(copy), alpha);
  int painted = 0, clear = 0;
  for (int32_t y = 0; y < 25; ++y)
    for (int32_t x = 0; x < 36; ++x) {
      int32_t r = 0, g = 0, b = 0;
      Bmp_GetPixel(copy, x, y, &r, &g, &b);
      (r < 11 ? clear : painted)++;
      Bmp_SetPixelAlpha(alpha, x, y, r < 11 ? 125 : 255);
    }
  EXPECT_GT(painted, 20);
  // The text covers fewer pixels than the background around it.
  EXPECT_GT(clear, painted);
  // The label quad keeps a copy of the bitmap and its alpha.
  const HVec3 corners[4] = {{10, 10, 0}, {46, 10, 0}, {46, 35, 0}, {10, 35, 0}};
  const HVec3 ones[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  const HVec3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const HVec3 uvs[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  host::views::beginRedraw(host_.activeView());
  EXPECT_TRUE(View_DrawTexturedPolygon(host_.activeView(), copy, corners, ones, normals, uvs, 4, 12, 0));
  const DrawEntry e = host::views::entries(host_.activeView(), "texturedPolygon").at(0);
  EXPECT_EQ(e.imageWidth, 36);
  // The whole alpha plane is kept: 36 × 25 = 900 values.
  EXPECT_EQ(e.imageAlpha.size(), 36u * 25u);
  // 46 is the second corner's x, at index 3 when corners are laid out three numbers each.
  EXPECT_EQ(e.args.at(3), 46.0);
  Bmp_FreeAndClear2(&copy);
  Canvas_Free(&c);
  // Canvas_Free clears the caller's pointer as well.
  EXPECT_EQ(c, nullptr);
}

TEST_F(Views, CanvasMisuseIsAHostError) {
  HCanvas* c = Canvas_New();
  // Unlocking a canvas that was never locked is the one reported error. The refused sizes,
  // negative or 100000 by 100000, answer false without adding one.
  Canvas_Unlock(c);
  EXPECT_FALSE(Canvas_Size(c, -1, 5, 32));
  EXPECT_FALSE(Canvas_Size(c, 100000, 100000, 32));
  Canvas_Free(&c);
  const auto errors = host_.takeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Canvas_Unlock"), std::string::npos);
}

TEST_F(Views, RendersAPictureOfTheSceneAndTheDrawList) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Doc_AddObject(doc(), cube, nullptr, nullptr, 0);
  HView* v = view(0);
  host::views::beginRedraw(v);
  View_SetPen(v, {1, 0, 0}, 0);
  View_DrawLine(v, {-300, 0, 0}, {300, 0, 0}, 1);
  View_DrawCircle2D(v, 400, 300, 20);

  int32_t w = 0, h = 0;
  const std::vector<uint8_t> rgb = host::views::renderRgb(v, doc(), w, h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  ASSERT_EQ(rgb.size(), 800u * 600u * 3u);
  size_t red = 0, grey = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    if (rgb[i] == 255 && rgb[i + 1] == 0) ++red;
    // Pure red comes from the drawn line and circle; 185, 185, 190 is the colour the cube's
    // wireframe is drawn in.
    if (rgb[i] == 185 && rgb[i + 1] == 185 && rgb[i + 2] == 190) ++grey;
  }
  EXPECT_GT(red, 300u);   // the line and the circle
  EXPECT_GT(grey, 300u);  // the cube's wireframe

  // A folder of the test's own, removed after it: two runs in one tree
  // never write into each other's picture.
  const mvtest::TempFolder out("views-picture");
  const std::string file = (out.path() / "views-cube.png").string();
  std::string error;
  ASSERT_TRUE(host::views::renderPng(v, doc(), file, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_TRUE(in);
  // A PNG file starts with a signature whose bytes 1 to 3 spell PNG. The IHDR chunk follows, with
  // big-endian width at bytes 16 to 19 and height at 20 to 23.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 800);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 600);

  // A folder that does not exist makes renderPng answer false with an error message.
  EXPECT_FALSE(host::views::renderPng(v, doc(), "/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
