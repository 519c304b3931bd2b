// Viewport feedback of the tool core, read back from the host's draw list:
// the snap handle, the radius circle, the surface marker, the work-plane
// axes, the text labels, and the module's screen-to-world conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/host_fixture.h"

namespace {

using host::views::DrawEntry;

// Tolerance for positions the tool hands to the host unchanged, such as the snapped point and the
// marker's offset; kViewTol is for lengths that go through the view's projection and back.
constexpr double kTol = 1e-9;
/// Lengths measured through the view's projection and back.
constexpr double kViewTol = 1e-6;

// Pens are compared with EXPECT_EQ, so each drawn colour must match these components exactly.
const Vector3 kRed{1, 0, 0}, kOrange{1, 0.5, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1};

// Checks each component on its own with a message naming the axis, so a failure says which of x, y
// or z is off.
void ExpectNear(const Vector3& a, const Vector3& e, const std::string& what, double tol = kViewTol) {
  EXPECT_NEAR(a.x, e.x, tol) << what << " x";
  EXPECT_NEAR(a.y, e.y, tol) << what << " y";
  EXPECT_NEAR(a.z, e.z, tol) << what << " z";
}

// The offset is the last argument but the first field of Matrix4x3; it defaults to the origin.
Matrix4x3 Axes(Vector3 a1, Vector3 a2, Vector3 a3, Vector3 off = {}) { return Matrix4x3{off, a1, a2, a3}; }
double Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
Vector3 Pen(const DrawEntry& e) { return FromHost(e.pen); }
// Reads three consecutive draw arguments: handles and lines keep their first point at 0 and a line
// keeps its end at 3.
Vector3 Arg3(const DrawEntry& e, size_t first) { return {e.args[first], e.args[first + 1], e.args[first + 2]}; }

class FeedbackTest : public mvtest::HostFixture {
 protected:
  // Every test starts from a perspective view, an identity draw context, snap radius 10 and XZ
  // plane mode. The radius of 10 is why the marker tests compute L as 10 * length * 0.1.
  FeedbackTest() {
    host::views::setKind(view(), hostids::Projection_Perspective);
    ctx_ = host::views::newDrawContext(doc(), ToHost(Matrix4x3::Identity()));
    Cfg_SetInt(settings_.get(), ToolSnapRadius, 10);
    Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXZ);
  }
  // A test that swaps ctx_ frees the old context itself, so only the last one is freed here.
  ~FeedbackTest() override { host::views::freeDrawContext(ctx_); }

  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  std::vector<DrawEntry> entries(const std::string& op) { return host::views::entries(view(), op); }
  // Only op names, in draw order, so comparing with a vector checks both which entries were drawn
  // and their order.
  std::vector<std::string> ops() {
    std::vector<std::string> out;
    for (const DrawEntry& e : host::views::drawList(view())) out.push_back(e.op);
    return out;
  }

  /// The world length that `pixels` cover at the depth of p.
  double worldLengthOf(double pixels, const Vector3& p) {
    // Projects p to the screen, then unprojects that point and one `pixels` further along x at the
    // same depth. In perspective the result grows with p's distance from the eye, which is why
    // each test measures at the point it draws at.
    const HVec3 s = host::views::worldToScreen(view(), ToHost(p));
    const Vector3 a = FromHost(host::views::screenToWorld(view(), s));
    const Vector3 b = FromHost(host::views::screenToWorld(view(), HVec3{s.x + pixels, s.y, s.z}));
    return Length(b - a);
  }

  /// One DrawSnapFeedback into a fresh draw list.
  bool draw(const Vector3& S, int32_t lastSnapMode, const Matrix4x3& toolPlane = Matrix4x3::Identity(),
            const Matrix4x3& snapPlane = Matrix4x3::Identity(), int32_t picked = 0, int32_t pickActive = 0,
            double mouseX = 321.7, double mouseY = 234.2) {
    // Starts a new draw list so each call's entries are read alone, even inside loops.
    host::views::beginRedraw(view());
    // The default mouse position has fractions so the circle test can see them truncated while the
    // cursor handle keeps them.
    return tool_.DrawSnapFeedback(doc(), view(), ctx_, settings_.get(), toolPlane, S, picked, lastSnapMode,
                                  pickActive, snapPlane, mouseX, mouseY);
  }

  /// D of the marker for an 800 x 600 view: a tenth of a quarter of 600.
  static constexpr double kMarkerPixels = 15.0;

  // The tool under test; settings_ is passed to each draw, so Cfg_Set calls between draws change
  // what it draws.
  MVTOOL tool_;
  hostapi::Settings settings_;
  HDrawCtx* ctx_ = nullptr;
};

// ===== DrawSnapFeedback =====================================================

TEST_F(FeedbackTest, SnapHandleComesFirstInRed) {
  const Vector3 S{10, 20, 30};
  ASSERT_TRUE(draw(S, hostapi::SnapMode_Vertex));
  // A vertex hit in XZ mode with no plane pick draws the snap handle and nothing else.
  ASSERT_EQ(ops(), std::vector<std::string>{"handle"});
  const DrawEntry handle = entries("handle")[0];
  ExpectNear(Arg3(handle, 0), S, "at the snapped point", kTol);
  EXPECT_EQ(handle.args[3], hostids::HandleKind_Snap);
  EXPECT_EQ(handle.args[4], hostids::HandleFlags_Snap);
  EXPECT_EQ(Pen(handle), kRed);
  EXPECT_EQ(handle.params.at(hostids::DrawParam_LineMode), 2.0);
}

// Which entries appear depends on the view kind, the last snap mode, the plane mode and
// pickActive. Kinds 4, 2, 6 and 8 give the 2D circle and cursor, kinds 0 and 9 the surface marker.
// A polygon hit needs surface mode or the second polygon mode with a pick, and in kind 4 it draws
// only the handle.
TEST_F(FeedbackTest, WhatIsDrawnByHitAndView) {
  const struct {
    const char* name;
    int32_t kind;
    int32_t lastSnapMode;
    int32_t planeMode;
    int32_t pickActive;
    std::vector<std::string> ops;
  } cases[] = {
      {"no hit, front view", 4, 0, PlaneModeXZ, 0, {"handle", "circle2d", "handle2d"}},
      {"no hit, right view", 2, 0, PlaneModeXZ, 0, {"handle", "circle2d", "handle2d"}},
      {"no hit, top view", 6, 0, PlaneModeXZ, 0, {"handle", "circle2d", "handle2d"}},
      {"no hit, isometric view", 8, 0, PlaneModeXZ, 0, {"handle", "circle2d", "handle2d"}},
      {"no hit, perspective", 0, 0, PlaneModeXZ, 0, {"handle", "call192", "surfaceMarker", "line"}},
      {"no hit, dimetric", 9, 0, PlaneModeXZ, 0, {"handle", "call192", "surfaceMarker", "line"}},
      {"vertex hit", 0, hostapi::SnapMode_Vertex, PlaneModeSurface, 1, {"handle"}},
      {"polygon hit, XZ mode, no pick", 0, hostapi::SnapMode_Polygon, PlaneModeXZ, 0, {"handle"}},
      {"polygon hit, surface mode", 0, hostapi::SnapMode_Polygon, PlaneModeSurface, 0,
       {"handle", "call192", "surfaceMarker", "line"}},
      {"second polygon mode, plane pick", 0, hostids::SnapMode_Polygon2, PlaneModeXZ, 1,
       {"handle", "call192", "surfaceMarker", "line"}},
      {"polygon hit, surface mode, front view", 4, hostapi::SnapMode_Polygon, PlaneModeSurface, 0, {"handle"}},
  };
  // Kind and plane mode are set again for each case because they carry over from the case before.
  for (const auto& c : cases) {
    host::views::setKind(view(), c.kind);
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.planeMode);
    EXPECT_TRUE(draw({10, 0, 10}, c.lastSnapMode, Matrix4x3::Identity(), Matrix4x3::Identity(), 0, c.pickActive))
        << c.name;
    EXPECT_EQ(ops(), c.ops) << c.name;
  }
}

TEST_F(FeedbackTest, RadiusCircleAroundTheCursorInTheFlatViews) {
  host::views::setKind(view(), hostids::Projection_Front);
  for (const int32_t radius : {10, 0}) {
    Cfg_SetInt(settings_.get(), ToolSnapRadius, radius);
    ASSERT_TRUE(draw({10, 20, 0}, 0, Matrix4x3::Identity(), Matrix4x3::Identity(), 0, 0, 321.7, 234.2));
    const DrawEntry circle = entries("circle2d").at(0);
    // The circle's centre is the mouse position truncated (321.7 and 234.2 give 321 and 234), and
    // its radius is the setting as it stands; a radius of 0 still draws a circle.
    EXPECT_EQ(circle.args, (std::vector<double>{321, 234, static_cast<double>(radius)}));
    EXPECT_EQ(Pen(circle), kOrange);
    EXPECT_EQ(circle.params.at(hostids::DrawParam_LineWidth), 1.0);
    const DrawEntry cursor = entries("handle2d").at(0);
    // The cursor keeps the mouse position unrounded, with 0 and the snap handle kind after it.
    EXPECT_EQ(cursor.args, (std::vector<double>{321.7, 234.2, 0, hostids::HandleKind_Snap}));
    EXPECT_EQ(Pen(cursor), kRed);
  }
}

// The plane's axes are x, z and -y at height z = 40, so S lies in it.
TEST_F(FeedbackTest, SurfaceMarkerOnTheToolPlane) {
  // An XY work plane: the marker ring lies in it and the line stands on it.
  const Matrix4x3 plane = Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 40});
  const Vector3 S{30, 50, 40};
  ASSERT_TRUE(draw(S, 0, plane));
  // The marker's size is the snap radius over 10 times the world length of 15 pixels at S: radius
  // 10 gives exactly that length.
  const double L = 10 * worldLengthOf(kMarkerPixels, S) * 0.1;
  ASSERT_GT(L, 0.0);

  const DrawEntry state = entries("call192").at(0);
  EXPECT_EQ(state.args, std::vector<double>{hostids::DrawState_SurfaceMarker});
  const DrawEntry marker = entries("surfaceMarker").at(0);
  const Matrix4x3 M = FromHost(marker.matrix);
  ExpectNear(M.off, S, "marker at S", kTol);
  // The marker keeps the plane's first axis, takes the negated third axis as its second and the
  // plane's second axis as its normal, each scaled by L. Here that is (L,0,0), (0,L,0) and
  // (0,0,L), a ring in XY facing +z.
  ExpectNear(M.v1, plane.v1 * L, "ring axis 1");
  ExpectNear(M.v2, -plane.v3 * L, "ring axis 2");
  ExpectNear(M.v3, plane.v2 * L, "normal");
  EXPECT_EQ(Pen(marker), kOrange);
  const DrawEntry line = entries("line").at(0);
  ExpectNear(Arg3(line, 0), S, "normal line start", kTol);
  // The normal line runs from S along the plane's second axis for L, to (30, 50, 40 + L).
  ExpectNear(Arg3(line, 3), S + plane.v2 * L, "normal line end");
}

TEST_F(FeedbackTest, SurfaceMarkerFollowsTheSnapPlaneAndScalesWithTheRadius) {
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeSurface);
  const double c = std::sqrt(0.5);
  // In surface mode with a polygon hit, the marker takes its axes from the snap plane and not from
  // the tool plane.
  const Matrix4x3 face = Axes({c, -c, 0}, {c, c, 0}, {0, 0, 1}, {99, 99, 99});  // offset is not used
  const Vector3 S{-40, 10, 60};
  // Radius 25 makes the marker 2.5 times the 15-pixel length; radius 0 collapses every axis to
  // zero while the offset stays at S.
  for (const int32_t radius : {10, 25, 0}) {
    Cfg_SetInt(settings_.get(), ToolSnapRadius, radius);
    ASSERT_TRUE(draw(S, hostapi::SnapMode_Polygon, Matrix4x3::Identity(), face));
    const double L = radius * worldLengthOf(kMarkerPixels, S) * 0.1;
    const Matrix4x3 M = FromHost(entries("surfaceMarker").at(0).matrix);
    const std::string what = "radius " + std::to_string(radius);
    ExpectNear(M.off, S, what + " offset", kTol);
    ExpectNear(M.v1, face.v1 * L, what + " axis 1");
    ExpectNear(M.v2, -face.v3 * L, what + " axis 2");
    ExpectNear(M.v3, face.v2 * L, what + " normal");
  }
}

TEST_F(FeedbackTest, DimetricViewShortensTheMarkersY) {
  host::views::setKind(view(), hostids::Projection_Dimetric);
  const Vector3 S{0, 0, 0};
  ASSERT_TRUE(draw(S, 0));
  const double L = 10 * worldLengthOf(kMarkerPixels, S) * 0.1;
  const Matrix4x3 M = FromHost(entries("surfaceMarker").at(0).matrix);
  ExpectNear(M.v1, {L, 0, 0}, "x");
  ExpectNear(M.v2, {0, 0, -L}, "-z");
  // In the dimetric kind only the normal, the plane's y, is scaled, by 0.333; the ring axes keep
  // their full length.
  ExpectNear(M.v3, {0, 0.333 * L, 0}, "shortened y");
}

// ===== Work-plane axes ======================================================

class PlaneAxesTest : public FeedbackTest {
 protected:
  // The work plane has axes of length 2 at (50,0,-50); the linked null sits at kLinkedAt with unit
  // axes, so a test can tell which origin the axes start from.
  PlaneAxesTest() {
    const HMat w = ToHost(kWorkPlane);
    Obj_SetGlobalMatrix(host_.workPlane(), &w);
    linked_ = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc(), linked_, nullptr, nullptr, 0);
    const HMat at = ToHost(Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kLinkedAt));
    Obj_SetGlobalMatrix(linked_, &at);
  }
  /// Three lines after the handle: (start, end, pen, width).
  std::vector<DrawEntry> axisLines() {
    std::vector<DrawEntry> lines = entries("line");
    // Only the first three line entries are checked as the axes.
    if (lines.size() > 3) lines.resize(3);
    return lines;
  }

  const Matrix4x3 kWorkPlane = Axes({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {50, 0, -50});
  const Vector3 kLinkedAt{60, 5, -40};
  HNode* linked_ = nullptr;
};

TEST_F(PlaneAxesTest, AxesByPlaneModeFromLinkOrPick) {
  const struct {
    const char* name;
    int32_t planeMode;
    bool link;
    int32_t picked;
    Vector3 x, y, z;  ///< unit directions of the drawn axes
    Vector3 start;
  } cases[] = {
      {"XZ, linked", PlaneModeXZ, true, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {60, 5, -40}},
      {"XY, linked: turned +90 about X", PlaneModeXY, true, 0, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {60, 5, -40}},
      {"YZ, linked: turned -90 about Z", PlaneModeYZ, true, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {60, 5, -40}},
      {"XZ, picked: from the work plane's origin", PlaneModeXZ, false, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
       {50, 0, -50}},
      {"picked and linked: the work plane's origin", PlaneModeXZ, true, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
       {50, 0, -50}},
  };
  for (const auto& c : cases) {
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.planeMode);
    Cfg_SetLink(settings_.get(), ToolPlaneObject, c.link ? linked_ : nullptr);
    ASSERT_TRUE(draw({0, 0, 0}, hostapi::SnapMode_Vertex, Matrix4x3::Identity(), Matrix4x3::Identity(), c.picked));
    // N is measured at the work plane's origin, not at the axes' start. Each axis ends at that
    // origin plus its unit direction times 1.5 N, whichever origin it starts from.
    const double N = 2 * worldLengthOf(kMarkerPixels, kWorkPlane.off);
    const std::vector<DrawEntry> lines = axisLines();
    ASSERT_EQ(lines.size(), 3u) << c.name;
    const Vector3 dirs[] = {c.x, c.y, c.z};
    const Vector3 pens[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      const std::string what = std::string(c.name) + " axis " + std::to_string(i);
      // A link with no pick starts the axes at the linked object; a pick starts them at the work
      // plane's origin even when an object is linked.
      ExpectNear(Arg3(lines[i], 0), c.start, what + " start", kTol);
      ExpectNear(Arg3(lines[i], 3), kWorkPlane.off + dirs[i] * (1.5 * N), what + " end");
      // The axes are drawn in red, green and blue, in that order, each with line width 2.
      EXPECT_EQ(Pen(lines[i]), pens[i]) << what;
      EXPECT_EQ(lines[i].params.at(hostids::DrawParam_LineWidth), 2.0) << what;
    }
  }
}

TEST_F(PlaneAxesTest, NoAxesWithoutLinkOrPick) {
  Cfg_SetLink(settings_.get(), ToolPlaneObject, nullptr);
  ASSERT_TRUE(draw({0, 0, 0}, hostapi::SnapMode_Vertex));
  // With no linked object and picked 0, no line is drawn at all.
  EXPECT_TRUE(entries("line").empty());
}

TEST_F(PlaneAxesTest, DrawnInTheDrawingContextsFrame) {
  // The old context is freed before it is replaced, since the destructor frees only the one left
  // in ctx_.
  host::views::freeDrawContext(ctx_);
  const Matrix4x3 helper = Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 8, 9});
  ctx_ = host::views::newDrawContext(doc(), ToHost(helper));
  Cfg_SetLink(settings_.get(), ToolPlaneObject, linked_);
  ASSERT_TRUE(draw({0, 0, 0}, hostapi::SnapMode_Vertex));
  // Each entry, the handle included, carries the context's transform with its offset (7,8,9).
  for (const DrawEntry& e : host::views::drawList(view()))
    EXPECT_EQ(FromHost(e.transform), helper) << e.op;
}

TEST_F(PlaneAxesTest, DimetricViewShortensTheSecondAxis) {
  host::views::setKind(view(), hostids::Projection_Dimetric);
  Cfg_SetLink(settings_.get(), ToolPlaneObject, linked_);
  ASSERT_TRUE(draw({0, 0, 0}, hostapi::SnapMode_Vertex));
  const double N = 2 * worldLengthOf(kMarkerPixels, kWorkPlane.off);
  const std::vector<DrawEntry> lines = axisLines();
  ASSERT_EQ(lines.size(), 3u);
  // Only the second axis's length is scaled, by 0.333; the first keeps its 1.5 N.
  ExpectNear(Arg3(lines[1], 3), kWorkPlane.off + Vector3{0, 1.5 * 0.333 * N, 0}, "shortened");
  ExpectNear(Arg3(lines[0], 3), kWorkPlane.off + Vector3{1.5 * N, 0, 0}, "x unchanged");
}

TEST_F(FeedbackTest, WithoutViewNothingIsDrawn) {
  // With no view nothing is drawn and the call answers false; no redraw was begun for this call.
  EXPECT_FALSE(tool_.DrawSnapFeedback(doc(), nullptr, ctx_, settings_.get(), Matrix4x3::Identity(), {}, 0, 0, 0,
                                      Matrix4x3::Identity(), 0, 0));
  // Without a document the handle and marker still draw; no axes.
  host::views::beginRedraw(view());
  EXPECT_TRUE(tool_.DrawSnapFeedback(nullptr, view(), ctx_, settings_.get(), Matrix4x3::Identity(), {}, 1, 0, 0,
                                     Matrix4x3::Identity(), 0, 0));
  // With a null document and picked 1, the handle and the marker, with its normal line, are drawn
  // but no axes.
  EXPECT_EQ(ops(), (std::vector<std::string>{"handle", "call192", "surfaceMarker", "line"}));
}

// ===== ScreenToWorld ========================================================

TEST_F(FeedbackTest, ScreenToWorldAgreesWithTheView) {
  // The points cover the centre, corners and fractional positions at zero, positive and negative
  // depth, checked against the host's own conversion for every kind from 0 to 11.
  const Vector3 screens[] = {{400, 300, 0}, {10, 590, 0}, {123.25, 45.5, 700}, {799, 0, 2000}, {400, 300, -50}};
  for (int32_t kind = 0; kind <= 11; ++kind) {
    host::views::setKind(view(), kind);
    for (const Vector3& s : screens) {
      const Vector3 mine = tool_.ScreenToWorld(s, view(), kind);
      const Vector3 host = FromHost(View_ScreenToWorld(view(), ToHost(s)));
      ExpectNear(mine, host, "kind " + std::to_string(kind));
    }
  }
  // With no view the conversion answers the zero vector.
  EXPECT_EQ(tool_.ScreenToWorld({1, 2, 3}, nullptr, 0), Vector3{});
}

TEST_F(FeedbackTest, PerspectiveDepthZeroStillSpreads) {
  // Both points are at depth 0: 80 / 800 * 0.05 = 0.005 world units apart, not one point.
  const Vector3 a = tool_.ScreenToWorld({400, 300, 0}, view(), 0);
  const Vector3 b = tool_.ScreenToWorld({480, 300, 0}, view(), 0);
  // 80 pixels at focal length 800 and depth 0.05.
  EXPECT_NEAR(Length(b - a), 80.0 / 800.0 * 0.05, kTol);
}

// ===== Labels ===============================================================

class LabelTest : public FeedbackTest {
 protected:
  /// Runs one label and answers its quad.
  DrawEntry label(bool coloured, int32_t state, const char* text, const Vector3& at, double up) {
    // Starts a new draw list and expects exactly one textured quad. An empty entry is returned
    // when there is none, so the checks that follow fail instead of indexing past the end.
    host::views::beginRedraw(view());
    const bool ok = coloured ? tool_.DrawColoredLabel(hostapi::Text(text), at, up, view(), state)
                             : tool_.DrawViewportLabel(hostapi::Text(text), at, up, view());
    EXPECT_TRUE(ok);
    const std::vector<DrawEntry> quads = entries("texturedPolygon");
    EXPECT_EQ(quads.size(), 1u);
    return quads.empty() ? DrawEntry{} : quads[0];
  }
  /// The label canvas for a text of n characters in the host's 6 x 8 font
  /// at its standard size 12: (6 n) x 12 measured, times 1.5, plus 5 lines.
  static int32_t Width(size_t n) { return static_cast<int32_t>(6.0 * static_cast<double>(n) * 1.5); }
  static constexpr int32_t kHeight = 25;  // (12 + 5) * 1.5 = 25.5
};

TEST_F(LabelTest, QuadAboveThePointWithHalfTransparentBackground) {
  const Vector3 at{20, 30, 40};
  const double up = 12;
  const char* text = "R=45";
  const DrawEntry quad = label(false, 0, text, at, up);
  const Vector3 sp = FromHost(View_WorldToScreen(view(), ToHost(at)));
  const int32_t w = Width(4);
  // The quad's four corners with z 0: for w 36 and up 12, x runs from sp.x to sp.x + 36, y from
  // sp.y - 12 to sp.y + 13.
  const std::vector<double> corners = {sp.x,     sp.y - up,           0, sp.x + w, sp.y - up, 0,
                                       sp.x + w, sp.y - up + kHeight, 0, sp.x,     sp.y - up + kHeight, 0};
  // Twelve corner values and one more argument that this test does not check.
  ASSERT_EQ(quad.args.size(), 13u);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(quad.args[i], corners[i], kTol) << "corner value " << i;
  EXPECT_EQ(quad.flags, hostids::TexturedPolygon_Flags);

  // The draw state calls come first.
  EXPECT_EQ(ops(), (std::vector<std::string>{"call208", "call280", "texturedPolygon"}));
  EXPECT_EQ(entries("call280")[0].args, std::vector<double>{-1});

  ASSERT_EQ(quad.imageWidth, w);
  ASSERT_EQ(quad.imageHeight, kHeight);
  ASSERT_EQ(quad.imageAlpha.size(), static_cast<size_t>(w * kHeight));
  int text_pixels = 0;
  for (int32_t i = 0; i < w * kHeight; ++i) {
    const uint8_t red = quad.imageRgba[4 * i];
    const uint8_t alpha = quad.imageAlpha[i];
    // A pixel whose red is below 11 counts as background at alpha 125; any other pixel is text at
    // 255.
    EXPECT_EQ(alpha, red < 11 ? 125 : 255) << "pixel " << i;
    if (alpha == 255) {
      ++text_pixels;
      // Text on a plain label has green 250 and blue 255.
      EXPECT_EQ(quad.imageRgba[4 * i + 1], 250) << "text green";
      EXPECT_EQ(quad.imageRgba[4 * i + 2], 255) << "text blue";
    }
  }
  EXPECT_GT(text_pixels, 0);
  // The first pixel of the canvas must be background.
  EXPECT_EQ(quad.imageAlpha[0], 125) << "the corner is background";
}

TEST_F(LabelTest, ColouredLabelStates) {
  const struct {
    int32_t state;
    int r, g, b;
  } cases[] = {{1, 255, 255, 0}, {999, 255, 255, 255}, {0, 255, 250, 0}, {7, 255, 250, 0}};
  const Vector3 at{0, 0, 0};
  for (const auto& c : cases) {
    const DrawEntry quad = label(true, c.state, "12.5", at, 0);
    const Vector3 sp = FromHost(View_WorldToScreen(view(), ToHost(at)));
    ASSERT_EQ(quad.args.size(), 13u);
    // A coloured label starts 10 pixels left of the point, and its width is the same as a plain
    // label's.
    EXPECT_NEAR(quad.args[0], sp.x - 10, kTol) << "state " << c.state << ": shifted left";
    EXPECT_NEAR(quad.args[3], sp.x - 10 + Width(4), kTol) << "state " << c.state;
    int textPixels = 0;
    for (int32_t i = 0; i < quad.imageWidth * quad.imageHeight; ++i) {
      if (quad.imageAlpha[i] != 255) continue;
      ++textPixels;
      EXPECT_EQ(quad.imageRgba[4 * i], c.r) << "state " << c.state;
      EXPECT_EQ(quad.imageRgba[4 * i + 1], c.g) << "state " << c.state;
      EXPECT_EQ(quad.imageRgba[4 * i + 2], c.b) << "state " << c.state;
    }
    EXPECT_GT(textPixels, 0) << "state " << c.state;
  }
}

TEST_F(LabelTest, EmptyTextAndMissingPieces) {
  // Empty text still answers true and draws one quad, with width 0 and the full height.
  const DrawEntry quad = label(false, 0, "", {0, 0, 0}, 3);
  EXPECT_EQ(quad.imageWidth, 0);
  EXPECT_EQ(quad.imageHeight, kHeight);
  // Without a view the label is refused.
  EXPECT_FALSE(tool_.DrawViewportLabel(hostapi::Text("x"), {}, 0, nullptr));
}

class NoCanvasTest : public mvtest::HostFixture {
 protected:
  static host::HostOptions Options() {
    host::HostOptions o;
    // Only the canvas library's option is set here; the other libraries keep the host's defaults.
    o.libraries[HOSTAPI_LIB_CANVAS] = host::LibraryOption{false, 1};
    return o;
  }
  NoCanvasTest() : HostFixture(Options()) {}
};

TEST_F(NoCanvasTest, LabelRefusedWithoutTheCanvasLibrary) {
  host::views::beginRedraw(host_.activeView());
  // With the canvas library off, the label answers false and draws no quad.
  EXPECT_FALSE(MVTOOL().DrawViewportLabel(hostapi::Text("R=10"), {0, 0, 0}, 5, host_.activeView()));
  EXPECT_TRUE(host::views::entries(host_.activeView(), "texturedPolygon").empty());
}

}  // namespace
