// The registered tools driven by arbitrary sequences of what a person can
// do in the host: hovers, clicks, drags, keys, qualifiers, panel writes,
// links and buttons, dialog input (shown dialogs and the scripts that modal
// dialogs follow), undo and redo, tool and object selection, view and snap
// changes, messages, and stretches without a document, in a small scene: a
// primitive cube carrying a height tag with a cube under it, a polygon box
// with a smoothing tag on a layer, an open mesh and an n-gon, and a relief
// image beside the document. The input may first give the start objects,
// an added flat square and the document's work-plane object frames:
// turned, scaled unevenly, mirrored, huge and tiny (readFrames).
//
// Each input runs in a fresh host with the module loaded (the module is
// loaded once per process and stays mapped, see dlclose below), so inputs
// never depend on each other. Checked after every step: no host error (a
// broken mesh is one), no dialog showing a confirming button disabled, and
// every number in the document (matrices, parameters of objects and tags,
// points, the tools' settings) finite; every number the active tool's panel
// shows within the panel's range, and no found value or link handle alive
// past its container (fuzz_oracles.h); the objects a step makes span the
// box of the last preview the tool drew before it (checkPreview), and the
// object a short free drag makes fills, in the work plane's frame, the box
// its height band drew (checkFill). Dialog steps act only on gadgets the
// dialog that is shown or running is built with (see knownDialogs), so a
// host complaint about a dialog gadget is the module's fault too. At the
// end: undo all the way back restores the objects exactly (scene JSON), the
// found values and link handles alive are still those of live containers,
// and unloading the module leaves no leak. Then the input runs again to
// hold two relations (checkRelations, fuzz_relations.h): each press alone
// makes what the hover at its pixel and the press make, and in the free
// polygon a corner click undone with only hovers between makes what the
// input without the click and its undo makes.
//
// The panel is used as the host uses it: a tool's description counts as
// built when the tool loaded it and set the flag bit that says so, whatever
// BuildToolDescription answers (the tools answer the host default, false).
//
// MVFUZZ_TRACE=1 prints the steps of each input as it runs.
//
// Input layout (FuzzedDataProvider): one number chooses the step, the ones
// after it its arguments; the steps run until the input is used up, at most
// kMaxSteps of them. What a step reads depends only on the input, never on
// the state of the host: a choice among the panel's parameters, the
// objects or the dialog gadgets is a number that names the ID when one
// matches and is taken modulo the number of candidates otherwise. That
// makes seeds writable: `MVFUZZ_GENERATE=DIR fuzz_tools SCRIPT...` turns
// step scripts (fuzz/seeds/tools/*.steps, the format is described there)
// into inputs in DIR.
#include "fuzz_tools.h"

// libFuzzer keeps pointers to the coverage counters of every instrumented
// library it has seen; a module that is really unloaded would leave them
// dangling. Unloading still runs (end message, object teardown, leak
// check); only the unmapping is skipped. The module is built to start
// again after an end message, as it must when a host reloads it.
extern "C" int dlclose(void*) { return 0; }

namespace fuzztools {

std::string g_trace;

/// Typed texts are the input's bytes as given: a NUL or another control
/// byte among them is written as \xNN, so that a trace or report printed
/// as a C string goes on past it to the step that failed.
std::string escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 || c == '\n' || c == '\t') {
      out += c;
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      out += esc;
    }
  }
  return out;
}

void note(const std::string& s) { g_trace += escaped(s) + "\n"; }

void fail(const char* what, const std::string& detail) {
  mvfuzz::violated(what, escaped(detail) + "\n--- steps:\n" + g_trace);
}

/// MVFUZZ_STRICT=1: the input is a seed replayed as written. A step that
/// acts on something other than what it names (a panel parameter, button,
/// link, dialog gadget, object or tool picked by the modulo rule because
/// none has the named ID) or on nothing at all (no panel shown, no dialog
/// with such a gadget, a modal script that no dialog takes) is a finding:
/// the seed no longer does what it says. Fuzzed inputs run without it, so
/// that every input still means some steps.
bool g_strict = false;

void strictMiss(const std::string& what) {
  if (g_strict) fail("a seed step that does not do what it names", what);
}


HMat lookAt(HVec3 eye, HVec3 target) {
  auto sub = [](HVec3 a, HVec3 b) { return HVec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](HVec3 a, HVec3 b) {
    return HVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [](HVec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return HVec3{v.x / l, v.y / l, v.z / l};
  };
  const HVec3 z = unit(sub(target, eye));
  const HVec3 x = unit(cross(HVec3{0, 1, 0}, z));
  return {eye, x, cross(z, x), z};
}

// --- Invariants ---------------------------------------------------------------

void checkDocument(host::Host& h) {
  if (const std::string errors = mvfuzz::hostErrors(h); !errors.empty()) fail("host errors", errors);
  if (const std::string bad = mvfuzz::nonFiniteValue(); !bad.empty()) fail("a value in the document is not finite", bad);
}

/// What the module promises beyond a sound document: the numbers its
/// panel shows within the panel's ranges (whoever wrote them: a panel step,
/// a dialog, the host's snap settings, a drag), and the handles containers
/// hand out no longer alive than their containers. The panel is checked as
/// the host shows it, so only when the active tool's panel is shown.
void checkPromises(host::Host& h, host::Panel& panel, bool panelShown) {
  if (panelShown)
    if (const std::string bad = mvfuzz::outsidePanelRange(panel); !bad.empty())
      fail("a setting the panel shows is outside the panel's range", "tool " + std::to_string(h.activeTool()) + ": " + bad);
  if (const std::string bad = mvfuzz::ownedHandlesPastTheirContainers(); !bad.empty())
    fail("found values kept past their containers", bad);
}

// --- The preview oracle ----------------------------------------------------------
//
// What the last preview drew is what the click made. The host's draw pass
// hook (which starts each pass's draw list) keeps the box of what the tool
// drew in each pass, by the objects the document held when the pass began.
// A step that makes objects (and removes none) is held to the last pass
// drawn while the document still held what it held when the step began:
// the preview the user saw when the step's creating event came. Left out:
// the relief, whose preview is the box its heights fill, the heights come
// from its image; the instance, whose preset at a footprint anchor stands
// shifted from its preview by design (tests/core/test_preview_matches_result
// holds the shift); steps that draw no shape (the guide's lines, the null,
// the camera and light), objects without a mesh, and undo and redo, which
// bring objects back without a preview.


std::vector<int32_t> g_previewExcluded;            ///< the tools left out (plug-in IDs)

// --- The fill oracle ----------------------------------------------------------------
//
// A short free drag fills the box it drew, in the work plane's units,
// however the plane is scaled: the object a mouse step makes is held to
// the height band of the last pass before it (mvfuzz::madeFillsDraggedBox),
// seen in the frame of the document's work-plane object, which the tool
// sets to its plane (turned by the view a quarter turn at most, which keeps
// a box a box). Only the solids whose shape fills its box, and only while
// the tool's settings choose the short free drag: the centre drag draws
// the same band about a centre. The torus's ring centre line fills the
// footprint (its pipe overhangs it by a quarter). Left out: the platonic
// (not every one of its solids reaches every face of its box), the figure
// (a body of parts inside its box), the flat tools and the guide (no
// height band), a cone whose top radius is wider than its base (it
// overhangs the footprint by design), steps that are not the mouse's (a
// typed height is not the band's), and anything but one new object of the
// shape's own type (a combine, a hierarchy insert that made more).

std::set<int32_t> g_fillTools;  ///< the solid tools of the fill oracle (plug-in IDs)

/// A press with no hover since the last press starts the next sequence
/// where a hover at its pixel would: on the host's snap, else on the work
/// plane. A double click's second press is such a press. Set by a double
/// click in a step in which nothing snapped; cleared by a step that snapped
/// or that was not a pointer's (settings, keys, views, undo change what a
/// hover would take).
bool g_idlePressUnsnapped = false;
/// The active view's projection kind as the last view step set it (0,
/// perspective, at the start of an input).
int32_t g_viewKind = 0;
/// What a double click's second press made. The second press has no hover
/// before it: it takes the stage the first press left (the next stage of
/// the sequence, or a new one after the first press's object) at its own
/// pixel, as a hover there would, and then presses. The last pass on
/// screen shows the stage before the first press, so no preview stood for
/// what the second press makes: at the height stage its pixel's snap may
/// find a point above the footprint that the footprint's band never
/// showed (`fuzz/regressions/tools/double-click-height-from-its-own-snap`).
/// That a press alone makes what a hover at its pixel and the press make
/// is the first relation's to hold.
std::set<uint64_t> g_secondPressMade;

/// The base of the band a free drag drew: after a double click with no
/// snap, the sequence it started (or any sequence a later pointer step
/// started without a snap) has its base on the work plane. Without the
/// rule the second press starts where the last stage left the point (a
/// height click's point above the plane), and the next shape stands in the
/// air, previewed and made alike. In the side views along X and Z a
/// pointer's point lands on the work-plane object's coordinate plane that
/// faces the viewer (about that plane's point nearest the origin), the
/// hover's and the press's alike: there the base lies on that plane.
void checkIdlePressBase(const HMat& plane, const HMat& frame, const mvfuzz::DraggedBox& band) {
  if (!g_idlePressUnsnapped) return;
  constexpr int32_t kRight = 2, kLeft = 3, kFront = 4, kBack = 5;
  const bool alongX = g_viewKind == kRight || g_viewKind == kLeft;
  const bool alongZ = g_viewKind == kFront || g_viewKind == kBack;
  if (alongX || alongZ) {
    HMat facing = plane;
    (alongX ? facing.v1 : facing.v3) = plane.v2;
    HMat about = plane;
    about.off = mvfuzz::nearestPointToOrigin(facing);
    HVec3 base{};
    if (!mvfuzz::inFrame(about, band.base, base)) return;
    const double across = alongX ? base.x : base.z;
    const double tol = 1e-6 * std::max({1.0, std::fabs(base.x), std::fabs(base.y), std::fabs(base.z)});
    char buf[256];
    std::snprintf(buf, sizeof buf, "the base (%.9g %.9g %.9g) about the facing plane's nearest point", base.x, base.y,
                  base.z);
    note(std::string("  a sequence started after a double click with no snap, in a side view: ") + buf);
    if (!(std::fabs(across) <= tol))
      fail("a press with no hover did not start where a hover would",
           std::string("after a double click with nothing snapped the sequence's base lies off the plane facing "
                        "the side view: ") +
               buf);
    return;
  }
  HVec3 base{}, extent{}, top{};
  if (!mvfuzz::inFrame(frame, band.base, base) || !mvfuzz::inFrame(frame, band.extent, extent) ||
      !mvfuzz::inFrame(frame, band.top, top))
    return;
  double largest = 1;
  for (const HVec3& q : {base, extent, top}) largest = std::max({largest, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
  const double tol = 1e-6 * largest;
  char buf[256];
  std::snprintf(buf, sizeof buf, "the base (%.9g %.9g %.9g) in the plane's frame, the band up to %.9g", base.x, base.y,
                base.z, top.y);
  note(std::string("  a sequence started after a double click with no snap: ") + buf);
  if (!(std::fabs(base.y) <= tol))
    fail("a press with no hover did not start where a hover would",
         std::string("after a double click with nothing snapped the sequence's base lies off the work plane: ") + buf);
}

void checkFill(const PreviewWatch& w, const mvfuzz::DraggedBox& band) {
  if (!band.found || !g_fillTools.count(w.tool)) return;
  host::DocBody* d = host::sessionDocument();
  if (!d || !d->workPlane) return;
  const auto settings = d->toolSettings.find(w.tool);
  if (settings == d->toolSettings.end() || !settings->second || !settings->second->body) return;
  const host::Container& c = settings->second->c();
  constexpr int32_t kDragMode = 2007, kFree = 2009, kClickMode = 2049, kShort = 2050;
  if (c.getInt(kDragMode, kFree) != kFree || c.getInt(kClickMode, kShort) != kShort) return;
  std::vector<host::NodeBody*> made;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls == host::NodeClass::Object && !w.uids.count(n->uid)) made.push_back(n);
  });
  if (made.size() != 1) return;
  // The plane's tool frame, about the plane's point nearest the origin.
  const HMat plane = host::globalMatrix(d->workPlane);
  HMat frame{};
  if (!mvfuzz::toolFrame(plane, frame)) frame = plane;
  checkIdlePressBase(plane, frame, band);
  host::NodeBody* o = made.front();
  static const std::set<int32_t> kFillingShapes = {
      hostapi::HostObj_Cube,    hostapi::HostObj_Cone,     hostapi::HostObj_Cylinder,
      hostapi::HostObj_Sphere,  hostapi::HostObj_Torus,    hostapi::HostObj_Tube,
      hostapi::HostObj_Capsule, hostapi::HostObj_OilTank, hostapi::HostObj_Pyramid};
  if (!kFillingShapes.count(o->type)) return;
  constexpr int32_t kConeTop = 1130, kConeBottom = 1131;
  if (o->type == hostapi::HostObj_Cone &&
      o->params.c().getFloat(kConeTop, 0.0) > o->params.c().getFloat(kConeBottom, 100.0))
    return;
  host::MeshRef ref;
  if (!host::objectMesh(o, ref)) return;
  std::vector<HVec3> points;
  for (const HVec3& p : *ref.points) points.push_back(applyMatrix(ref.world, p));
  // The free torus has ring 200 and pipe 50: its ring's centre line fills
  // the footprint, so its outside reaches 250 / 200 of it.
  const double overhang = o->type == hostapi::HostObj_Torus ? 1.25 : 1.0;
  // In the plane's tool frame: on a skewed plane (axis 2 leaning off the
  // normal of the plane axes 1 and 3 span) the tools stand a shape along
  // that normal, so that a height stands off the plane whatever the lean
  // of axis 2; the band's height runs along the
  // tool frame's axis 2 and not along the plane's own. Seen in the plane's
  // own axes the height also moves along axis 3, and on a plane whose axis
  // 3 is tiny it is taken for the footprint's depth.
  const mvfuzz::FillVerdict v = mvfuzz::madeFillsDraggedBox(frame, band, points, overhang);
  note("  the dragged box against what was made: " +
       std::string(v.kind == mvfuzz::FillVerdict::Fills         ? "filled; "
                   : v.kind == mvfuzz::FillVerdict::DoesNotFill ? ""
                                                                 : "not compared: ") +
       v.detail);
  if (v.kind == mvfuzz::FillVerdict::DoesNotFill)
    fail("the free drag does not fill its box", "tool " + std::to_string(w.tool) + ": " + v.detail);
}

// --- The long drag's box ----------------------------------------------------------
//
// The long (four-click) drag builds its shape in a frame of directions on a
// plane whose axes differ in length (LongDragFrame: along the dragged edge,
// along the plane's normal and across both), and carries the world plane's
// shape on a plane whose axes are of one length: on a work plane whose tool
// frame has its axes at right angles, either way the shape's axes stand at
// right angles in the world. Carried by a plane of unequal axes, the edge's
// turn (L Ry(heading)) would shear it, a cube made a parallelepiped that
// its preview shows alike; the fill oracle leaves the long drag out, and the
// world-plane comparison leaves it out on planes that do not keep angles.
// So each object a step makes while the tool runs the long sequence, and
// that stands in no parent (whose frame is the parent's business), must
// have its axes at right angles where the work plane's tool frame has its.

/// The largest |cos| between two of the frame's axes that have a length,
/// and which two (1-based); 0 for a frame at right angles.
double skewOf(const HMat& m, int& first, int& second) {
  const HVec3 a[3] = {m.v1, m.v2, m.v3};
  HVec3 u[3];
  bool has[3];
  for (int k = 0; k < 3; ++k) {
    const double l = std::hypot(a[k].x, a[k].y, a[k].z);
    has[k] = l > 0 && std::isfinite(l);
    u[k] = has[k] ? HVec3{a[k].x / l, a[k].y / l, a[k].z / l} : HVec3{};
  }
  double worst = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      if (!has[i] || !has[j]) continue;
      const double c = std::fabs(u[i].x * u[j].x + u[i].y * u[j].y + u[i].z * u[j].z);
      if (c > worst) {
        worst = c;
        first = i + 1;
        second = j + 1;
      }
    }
  return worst;
}

void checkLongDragSquare(host::Host& h, const PreviewWatch& w) {
  if (!mvfuzz::longSequence(h)) return;
  host::DocBody* d = host::sessionDocument();
  if (!d || !d->workPlane) return;
  HMat frame{};
  int i = 0, j = 0;
  constexpr double kRightAngle = 1e-6;  // |cos| of 0.00006 degrees off
  if (!mvfuzz::toolFrame(host::globalMatrix(d->workPlane), frame) || !(skewOf(frame, i, j) <= kRightAngle)) return;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object || w.uids.count(n->uid) || n->parent != nullptr) return;
    const HMat m = host::globalMatrix(n);
    if (!mvfuzz::finite(m)) return;
    const double c = skewOf(m, i, j);
    if (c <= kRightAngle) return;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "tool %d: '%s' (type %d): its axes %d and %d stand at %.6g degrees, where the work plane's tool "
                  "frame has right angles; its axes (%.9g %.9g %.9g), (%.9g %.9g %.9g), (%.9g %.9g %.9g)",
                  w.tool, n->name.c_str(), n->type, i, j, std::acos(std::min(1.0, c)) * 180 / 3.14159265358979323846,
                  m.v1.x, m.v1.y, m.v1.z, m.v2.x, m.v2.y, m.v2.z, m.v3.x, m.v3.y, m.v3.z);
    fail("the long drag made a sheared shape", buf);
  });
}

// --- The ray structure ---------------------------------------------------------------
//
// The host meets the cursor's ray with a mesh (the surface snap, the
// work-plane pick on a face, the snapping to polygons) through a bounding
// volume hierarchy over its polygons (geom/raymesh.h), whose answer is the
// one the test of every polygon in index order gives, to the last bit. A
// leaf left out of it, or a box too tight, loses the faces under it only
// where a ray passes: the tool then falls back on the work plane, and its
// preview and object agree. So each mesh the document holds is shot at,
// once per revision, along a slanted direction through a point of each of
// its polygons, from both sides, in two ways:
//
//  - every polygon: the ray aimed at the middle of its first triangle must
//    hit no farther than that triangle. A polygon the hierarchy loses is
//    then seen wherever nothing else lies in front of it, and this costs
//    what the hierarchy costs, a few boxes and polygons a ray;
//  - a sample of the polygons: the hierarchy's answer must be the test of
//    every polygon's, the polygon and the distance to the last bit. That
//    test costs the whole mesh a ray, so the sample is as large as a fixed
//    number of polygon tests allows (every polygon of a mesh of up to 128
//    polygons), spread evenly over the indices and started
//    elsewhere at each revision, so that a mesh the steps change is
//    sampled anew each time.
//
// The first way leaves out a triangle the ray would cross at a graze, or
// one of no area, whose own test may miss; the comparison of the second
// way leaves out nothing. Meshes of one leaf hold nothing to compare.

std::set<std::pair<uint64_t, uint64_t>> g_raysChecked;  ///< (holder uid, revision) shot at

/// The polygon tests the exact comparison may spend on one mesh revision:
/// two rays of the whole mesh per sampled polygon, every polygon of a mesh
/// of up to 128 polygons.
constexpr size_t kEveryPolygonTests = size_t{1} << 15;

namespace rays {

HVec3 sub(const HVec3& a, const HVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
HVec3 cross(const HVec3& a, const HVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const HVec3& a) { return std::hypot(a.x, a.y, a.z); }
/// `v` brought to about unit size by a power of two: its direction only.
HVec3 toOne(const HVec3& v) {
  const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (!(m > 0) || !std::isfinite(m)) return v;
  const int e = -std::ilogb(m);
  return {std::ldexp(v.x, e), std::ldexp(v.y, e), std::ldexp(v.z, e)};
}
/// How squarely the ray along `d` crosses the triangle of edges e1 and e2:
/// the triple product over the product of the lengths (1 for a ray along
/// the normal of a right triangle, 0 for a graze or a triangle of no
/// area), each vector first brought to unit size.
double squareness(const HVec3& e1, const HVec3& e2, const HVec3& d) {
  const HVec3 a = toOne(e1), b = toOne(e2), c = toOne(d);
  const double r = std::fabs(dot(a, cross(c, b))) / (norm(a) * norm(b) * norm(c));
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace rays

void checkRayStructure() {
  host::DocBody* d = host::sessionDocument();
  if (!d) return;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object) return;
    host::MeshRef ref;
    if (!host::objectMesh(n, ref) || !ref.holder || !ref.points || !ref.polys) return;
    const uint64_t revision = ref.holder->revision;
    if (!g_raysChecked.insert({ref.holder->uid, revision}).second) return;
    const std::shared_ptr<const host::geo::RayMesh> mesh = host::geo::rayMeshOf(*ref.holder);
    if (!mesh || mesh->nodeCount() <= 1 || ref.polys->empty()) return;
    const std::vector<HVec3>& pts = *ref.points;
    HVec3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const HVec3& q : pts) {
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
      hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // A slanted direction scaled to the mesh's own extents, so that a mesh
    // of 1e-300 or 1e300 along an axis is crossed along all three.
    const HVec3 span{std::max(hi.x - lo.x, 1e-300), std::max(hi.y - lo.y, 1e-300), std::max(hi.z - lo.z, 1e-300)};
    if (!std::isfinite(span.x) || !std::isfinite(span.y) || !std::isfinite(span.z)) return;
    const HVec3 dir{0.31 * span.x, -span.y, 0.17 * span.z};
    const double dirLength = rays::norm(dir);
    const std::vector<HPolygon>& polys = *ref.polys;
    auto sound = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < pts.size(); };
    // A point in the mesh's extents: each coordinate taken to 0..1 along
    // its axis, where a mesh of 1e300 by 1e-300 is a shape like any other.
    auto unit = [&](const HVec3& q) {
      return HVec3{(q.x - lo.x) / span.x, (q.y - lo.y) / span.y, (q.z - lo.z) / span.z};
    };
    const HVec3 unitDir{0.31, -1.0, 0.17};
    auto report = [&](const char* what, size_t i, const HVec3& start, const HVec3& along, bool hitA,
                      const host::geo::RayMeshHit& a, const char* other, bool hitB, int32_t bPolygon,
                      double bDistance) {
      char buf[600];
      std::snprintf(buf, sizeof buf,
                    "'%s' (type %d, %zu polygons, %zu nodes): the ray from (%.9g %.9g %.9g) along (%.9g %.9g %.9g) "
                    "toward polygon %zu: the hierarchy %s polygon %d at %.17g, %s %s polygon %d at %.17g",
                    n->name.c_str(), n->type, polys.size(), mesh->nodeCount(), start.x, start.y, start.z, along.x,
                    along.y, along.z, i, hitA ? "hits" : "misses", hitA ? a.polygon : -1, hitA ? a.distance : 0.0,
                    other, hitB ? "hits" : "misses", bPolygon, bDistance);
      fail(what, buf);
    };
    // Every polygon: no farther than the middle of its first triangle.
    for (size_t i = 0; i < polys.size(); ++i) {
      const HPolygon& f = polys[i];
      if (!sound(f.a) || !sound(f.b) || !sound(f.c) || !sound(f.d)) continue;
      const HVec3 &pa = pts[f.a], &pb = pts[f.b], &pc = pts[f.c];
      constexpr double kSquare = 1e-6;
      if (rays::squareness(rays::sub(pb, pa), rays::sub(pc, pa), dir) < kSquare ||
          rays::squareness(rays::sub(unit(pb), unit(pa)), rays::sub(unit(pc), unit(pa)), unitDir) < kSquare)
        continue;
      const HVec3 c{pa.x / 3 + pb.x / 3 + pc.x / 3, pa.y / 3 + pb.y / 3 + pc.y / 3, pa.z / 3 + pb.z / 3 + pc.z / 3};
      for (double side : {1.0, -1.0}) {
        const HVec3 along{side * dir.x, side * dir.y, side * dir.z};
        const HVec3 start{c.x - 2 * along.x, c.y - 2 * along.y, c.z - 2 * along.z};
        const double reach = 2 * dirLength;
        if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(start.z) || !std::isfinite(reach))
          continue;
        host::geo::RayMeshHit a;
        const bool hitA = mesh->shoot(start, along, HUGE_VAL, a);
        if (hitA && a.distance <= reach * (1 + 1e-6)) continue;
        report("the ray structure loses a polygon that lies across the ray", i, start, along, hitA, a,
               "while its own first triangle lies across the ray: the ray", true, static_cast<int32_t>(i), reach);
      }
    }
    // A sample: the test of every polygon's very answer.
    const size_t sampled = std::clamp<size_t>(kEveryPolygonTests / (2 * polys.size()), 1, polys.size());
    const size_t stride = polys.size() / sampled;
    const size_t first = static_cast<size_t>((revision * 2654435761u) % stride);
    for (size_t i = first; i < polys.size(); i += stride) {
      const HPolygon& f = polys[i];
      const int32_t corners[4] = {f.a, f.b, f.c, f.d};
      HVec3 c{0, 0, 0};
      int k = 0;
      for (int32_t v : corners) {
        if (!sound(v) || (k == 3 && v == f.c)) continue;
        c = {c.x + pts[v].x, c.y + pts[v].y, c.z + pts[v].z};
        ++k;
      }
      if (k < 3) continue;
      c = {c.x / k, c.y / k, c.z / k};
      for (double side : {1.0, -1.0}) {
        const HVec3 along{side * dir.x, side * dir.y, side * dir.z};
        const HVec3 start{c.x - 2 * along.x, c.y - 2 * along.y, c.z - 2 * along.z};
        if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(start.z)) continue;
        host::geo::RayMeshHit a, b;
        const bool hitA = mesh->shoot(start, along, HUGE_VAL, a);
        const bool hitB = mesh->shootEveryPolygon(start, along, HUGE_VAL, b);
        if (hitA == hitB && (!hitA || (a.polygon == b.polygon && a.distance == b.distance))) continue;
        report("the ray structure answers otherwise than the test of every polygon", i, start, along, hitA, a,
               "every polygon", hitB, hitB ? b.polygon : -1, hitB ? b.distance : 0.0);
      }
    }
  });
}


/// `keptSet`: the step was the height popup's "Set" in the long (four-click)
/// sequence. A typed height there keeps the dragged box, its turn along the
/// dragged edge included, for the preview and for the click that follows;
/// only "Set" makes the shape in the plane's own axes, without that turn
/// (kept as the product defines it). Its box is then not the preview's, and
/// that step alone is not compared.
void checkPreview(host::Host& h, const PreviewWatch& w, bool mouse, bool keptSet) {
  if (std::find(g_previewExcluded.begin(), g_previewExcluded.end(), w.tool) != g_previewExcluded.end()) return;
  if (keptSet) {
    note("  preview against what was made: not compared (the long sequence's Set, made without the edge turn)");
    return;
  }
  const mvfuzz::MadeAgainstPreview m = mvfuzz::madeSince(h, w, g_secondPressMade);
  if (!m.seen) return;
  if (mouse) checkFill(w, m.seen->band);
  if (m.seen->preview.empty) return;
  const std::string bad = mvfuzz::previewDiffersFromMade(m.seen->preview, m.made);
  note("  preview against what was made: " +
       (bad.empty() ? "the same, up to " + std::to_string(m.made.hi.y - m.made.lo.y) + " high" : bad));
  if (!bad.empty())
    fail("the preview is not what the click made", "tool " + std::to_string(w.tool) + ": " + bad);
}

/// The part of the scene JSON that undo restores: the objects (the tool's
/// settings, the undo depth and the selection are not document edits).
std::string objectsJson(host::SceneQuery& scene) {
  return nlohmann::json::parse(scene.sceneJson())["objects"].dump(1);
}

HNode* polygonObject(host::Host& h, const std::string& name, std::vector<HVec3> points,
                     std::vector<HPolygon> polygons, HVec3 at) {
  host::SceneQuery scene(h);
  HNode* o = scene.addObject(hostapi::HostObj_Polygon, name);
  host::views::setPolygonObject(o, std::move(points), std::move(polygons));
  HMat m = scene.globalMatrix(o);
  m.off = at;
  h.table()->obj->Obj_SetGlobalMatrix(o, &m);
  return o;
}

/// The start scene. Objects, depth first: 0 "Box" (a primitive cube with a
/// height tag), 1 "Pillar" (a cube under it), 2 "Block" (a closed polygon
/// box on the layer "Walls", with a smoothing tag), 3 "Sheet" (an open
/// mesh of two quads), 4 "Pentagon" (one n-gon of three triangles).
void setUpScene(host::Host& h, const std::filesystem::path& folder) {
  HView* v = h.activeView();
  host::views::setKind(v, 0);
  host::views::setSize(v, kViewW, kViewH);
  host::views::setCamera(v, lookAt({0, 600, -1200}, {0, 0, 0}));

  host::SceneQuery scene(h);
  const HHostTable* t = h.table();
  HNode* cube = scene.addObject(hostapi::HostObj_Cube, "Box");
  t->cfg->Cfg_SetVector(t->node->Node_GetSettings(cube), 1100, HVec3{100, 100, 100});
  HMat m = scene.globalMatrix(cube);
  m.off = {200, 50, 200};
  t->obj->Obj_SetGlobalMatrix(cube, &m);

  HNode* pillar = scene.addObject(hostapi::HostObj_Cube, "Pillar");
  t->cfg->Cfg_SetVector(t->node->Node_GetSettings(pillar), 1100, HVec3{40, 80, 40});
  m = scene.globalMatrix(pillar);
  m.off = {200, 140, 200};
  t->obj->Obj_SetGlobalMatrix(pillar, &m);
  host::edits::reparent(h, pillar, cube);

  const double s = 50;
  HNode* block = polygonObject(
      h, "Block",
      {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}, {-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}},
      {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}}, {-200, 50, 100});
  host::edits::putOnLayer(h, block, "Walls");
  host::edits::attachTag(h, block, hostapi::HostTag_Smoothing);
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tag) host::edits::attachTag(h, cube, r.pluginId);

  polygonObject(h, "Sheet", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {0, 0, 100}, {100, 0, 100}, {200, 0, 100}},
                {{0, 3, 4, 1}, {1, 4, 5, 2}}, {-350, 0, -300});
  HNode* pentagon = polygonObject(h, "Pentagon",
                                  {{0, 0, 0}, {100, 0, 0}, {130, 0, 90}, {50, 0, 150}, {-30, 0, 90}},
                                  {{0, 1, 2, 2}, {0, 2, 3, 3}, {0, 3, 4, 4}}, {250, 0, -300});
  host::objectOf(pentagon).ngons.push_back({{0, 1, 2, 3, 4}, {0, 1, 2}});
  host::touch(&host::objectOf(pentagon));  // a write of its mesh: checked again

  if (std::string error; !mvfuzz::writeReliefImage(h, folder / kReliefImage, error)) fail("the relief image", error);
  host::Events(h).cycle();
  // The scene as it was opened: nothing to undo yet.
  host::DocBody* d = host::sessionDocument();
  d->undoSteps.clear();
  d->redoSteps.clear();
}

/// The input's frames, applied as the scene was opened: no undo step.
/// "Ground" (a flat 200 x 200 square of one quad, at the origin until its
/// frame moves it) is added the first time a frame names it.
void applyFrames(host::Host& h, const std::vector<Frame>& frames) {
  host::SceneQuery scene(h);
  const HHostTable* t = h.table();
  HNode* ground = nullptr;
  for (const Frame& f : frames) {
    note(frameText(f));
    HNode* o = nullptr;
    if (f.target == kWorkPlaneTarget) {
      host::DocBody* d = host::sessionDocument();
      o = d && d->workPlane ? host::handleOf<HNode>(d->workPlane) : nullptr;
    } else if (f.target == kGroundTarget) {
      if (!ground)
        ground = polygonObject(h, "Ground", {{-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}},
                               {{0, 1, 2, 3}}, {0, 0, 0});
      o = ground;
    } else {
      const std::vector<HNode*> objects = scene.objects();
      o = objects[static_cast<size_t>(f.target) % objects.size()];
    }
    if (!o) continue;
    const HMat now = scene.globalMatrix(o);
    const HMat m = frameMatrix(f, f.offset == 0 ? now.off : kOffsets[f.offset]);
    const HMat before = t->obj->Obj_GetLocalMatrix(o);
    t->obj->Obj_SetGlobalMatrix(o, &m);
    // A frame that the object cannot hold under its parent (a child made
    // huge under a parent made tiny: its own matrix past the doubles), or
    // that takes something below it past them, is one no document can
    // hold: it is left out, as a hand edit to it is refused.
    const auto holds = [&](auto&& self, HNode* n) -> bool {
      if (!mvfuzz::finite(t->obj->Obj_GetLocalMatrix(n)) || !mvfuzz::finite(scene.globalMatrix(n))) return false;
      for (HNode* c : scene.children(n))
        if (!self(self, c)) return false;
      return true;
    };
    if (!holds(holds, o)) {
      t->obj->Obj_SetLocalMatrix(o, &before);
      note("  left out: the object or one below it would have a matrix that is not finite");
    }
  }
  host::Events(h).cycle();
  host::DocBody* d = host::sessionDocument();
  d->undoSteps.clear();
  d->redoSteps.clear();
}


/// The prefs folder's parent holds the tools' defaults files
/// (plugins/Morvane); it goes at the end of each input, so that no input
/// sees what another saved ("Set As Default").
std::filesystem::path hostFolder() { return mvfuzz::scratch() / "host"; }

Options folders() {
  Options o{hostFolder() / "prefs", mvfuzz::scratch() / "document"};
  std::filesystem::create_directories(o.prefs);
  std::filesystem::create_directories(o.document);
  return o;
}

namespace {
host::HostOptions optionsOf(const Options& dirs) {
  host::HostOptions options;
  options.prefsFolder = dirs.prefs.string();
  options.documentFolder = dirs.document.string();
  return options;
}
size_t framesSizeOf(const uint8_t* data, size_t size) {
  std::vector<Frame> frames;
  return readFrames(data, size, frames);
}
}  // namespace

StartedHost::StartedHost(const uint8_t* data, size_t size) : StartedHost(data, size, folders()) {}

StartedHost::StartedHost(const uint8_t* data, size_t size, const Options& dirs)
    : h(optionsOf(dirs)), steps(data + framesSizeOf(data, size), size - framesSizeOf(data, size)) {
  if (!h.load(host::builtModulePath())) fail("the module did not load", "");
  setUpScene(h, dirs.document);
  std::vector<Frame> frames;
  readFrames(data, size, frames);
  applyFrames(h, frames);
  driver.tools = toolsOf(h);
}

StartedHost::~StartedHost() {
  // A run that unloaded the module itself (to check what unloading left)
  // has ended already.
  if (!h.loaded()) return;
  h.setDocumentless(false);
  h.deselectTool();
  host::Events(h).cycle();
  std::error_code ec;
  std::filesystem::remove_all(hostFolder(), ec);
  h.unload();
}

std::vector<int32_t> StartedHost::toolsOf(host::Host& h) {
  std::vector<int32_t> tools;
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool) tools.push_back(r.pluginId);
  return tools;
}

// --- Seed generation ----------------------------------------------------------------

[[noreturn]] void scriptError(const std::string& file, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
  std::exit(2);
}

/// The step script format, one step a line ('#' starts a comment):
///   hover P | click P [right|middle] | dclick P | drag P P [steps N] [abort]
///     P: `g X Y Z` (grid: world X*50, Y*25, Z*50), `ground X Z`, or `px X Y`
///   key CODE|cancel | qualifier BITS
///   set ID VALUE      VALUE: true|false, a whole number, a number with a
///                     '.', or "text" (to the end of the line)
///   press ID | link ID INDEX   (of the objects, or of the layers for 2101; 255 empties)
///   refused set ID VALUE | refused press ID   the panel is meant to refuse
///                     it (a strict replay fails when it takes it instead)
///   undo | redo | tool SYMBOL | select OBJECT-INDEX | deselect
///   dialog ID VALUE | dialog press ID | dialog close ID
///   view KIND | snap on|off [radius R] | execute | message INDEX | showpanel
///   modal close | modal [set ID VALUE] [press ID] ...  (up to three)
///   nodoc | doc
///   frame OBJECT HEADING PITCH BANK SX SY SZ [at OFFSET]   before any step:
///     OBJECT 0-4, ground or workplane; angles in degrees of kAngles; each
///     scale one of kScales, negated for a mirror; OFFSET an index of kOffsets
Value parseValue(const std::string& text) {
  Value v;
  v.form = 1;
  if (text == "true" || text == "false") {
    v.raw = text == "true";
  } else if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    v.text = text.substr(1, text.size() - 2);
  } else if (text.find('.') != std::string::npos) {
    v.raw = static_cast<int32_t>(std::lround(std::stod(text) * 4));
  } else {
    v.raw = std::stoi(text);
  }
  return v;
}

std::vector<uint8_t> encodeScript(const std::string& file, const std::vector<int32_t>& tools,
                                  const std::vector<std::string>& toolSymbols) {
  std::ifstream f(file);
  if (!f) scriptError(file, 0, "cannot read");
  Writer w;
  std::vector<Frame> frames;
  std::string raw;
  int line = 0, steps = 0;
  while (std::getline(f, raw)) {
    ++line;
    if (const size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string name;
    if (!(words >> name)) continue;
    const bool refused = name == "refused";
    if (refused && !(words >> name)) scriptError(file, line, "refused what?");
    if (refused && name != "set" && name != "press") scriptError(file, line, "only set and press are refused");
    Step s;
    auto point = [&](Point& p) {
      std::string kind;
      words >> kind;
      if (kind == "g") {
        p.mode = 1;
        words >> p.gx >> p.gy >> p.gz;
      } else if (kind == "ground") {
        p.mode = 3;
        words >> p.gx >> p.gz;
      } else if (kind == "px") {
        p.mode = 0;
        words >> p.px >> p.py;
      } else {
        scriptError(file, line, "a point is g X Y Z, ground X Z or px X Y");
      }
    };
    auto rest = [&] {
      std::string r;
      std::getline(words, r);
      const size_t a = r.find_first_not_of(' ');
      const size_t b = r.find_last_not_of(' ');
      return a == std::string::npos ? std::string() : r.substr(a, b - a + 1);
    };
    std::string word;
    if (name == "frame") {
      if (steps > 0) scriptError(file, line, "frames come before the first step");
      if (frames.size() >= static_cast<size_t>(kMaxFrames)) scriptError(file, line, "more than four frames");
      Frame fr;
      words >> word;
      fr.target = word == "ground" ? kGroundTarget : word == "workplane" ? kWorkPlaneTarget : std::atoi(word.c_str());
      if (fr.target < 0 || fr.target >= kFrameTargets) scriptError(file, line, "no frame target '" + word + "'");
      for (int& a : fr.angle) {
        double deg = 0;
        if (!(words >> deg)) scriptError(file, line, "a frame takes three angles and three scales");
        a = static_cast<int>(std::find_if(std::begin(kAngles), std::end(kAngles),
                                          [deg](double k) { return std::fabs(k - deg) < 1e-9; }) -
                             std::begin(kAngles));
        if (a == 16) scriptError(file, line, "angle " + std::to_string(deg) + " is none of the frame angles");
      }
      for (int& c : fr.scale) {
        double v = 0;
        if (!(words >> v)) scriptError(file, line, "a frame takes three angles and three scales");
        c = -1;
        for (int k = 0; k < 32; ++k)
          if (frameScale(k) == v) c = k;
        if (c < 0) scriptError(file, line, "scale " + std::to_string(v) + " is none of the frame scales");
      }
      if (words >> word) {
        if (word != "at" || !(words >> fr.offset) || fr.offset < 0 || fr.offset > 7)
          scriptError(file, line, "a frame ends in `at OFFSET` (0-7)");
      }
      frames.push_back(fr);
      continue;
    }
    try {
      if (name == "hover" || name == "dclick") {
        s.op = name == "hover" ? OpHover : OpDoubleClick;
        point(s.p0);
      } else if (name == "click") {
        s.op = OpClick;
        point(s.p0);
        if (words >> word) s.choice = word == "right" ? 4 : word == "middle" ? 5 : 0;
      } else if (name == "drag") {
        s.op = OpDrag;
        point(s.p0);
        point(s.p1);
        while (words >> word) {
          if (word == "steps") words >> s.steps;
          if (word == "abort") s.flag = true;
        }
      } else if (name == "key") {
        s.op = OpKey;
        words >> word;
        s.choice = static_cast<int>(keyCodes().size());
        s.code = word == "cancel" ? kCancelKey : std::stoi(word);
      } else if (name == "qualifier") {
        s.op = OpQualifier;
        words >> s.choice;
      } else if (name == "set") {
        s.op = OpPanelSet;
        words >> s.sel;
        s.value = parseValue(rest());
      } else if (name == "press") {
        s.op = OpPanelPress;
        words >> s.sel;
      } else if (name == "link") {
        s.op = OpPanelLink;
        words >> s.sel >> s.sel2;
      } else if (name == "undo" || name == "redo") {
        s.op = name == "undo" ? OpUndo : OpRedo;
      } else if (name == "tool") {
        s.op = OpTool;
        words >> word;
        s.sel = -1;
        for (size_t i = 0; i < tools.size(); ++i)
          if (toolSymbols[i] == word || std::to_string(tools[i]) == word) s.sel = static_cast<int>(i);
        if (s.sel < 0) {
          std::string known;
          for (const std::string& t : toolSymbols) known += " " + t;
          scriptError(file, line, "no tool '" + word + "'; the tools:" + known);
        }
      } else if (name == "select") {
        s.op = OpSelect;
        words >> s.sel;
      } else if (name == "deselect") {
        s.op = OpDeselectTool;
      } else if (name == "dialog") {
        words >> word;
        if (word == "press" || word == "close") {
          s.op = OpDialogPress;
          s.flag = word == "close";
          words >> s.sel;
        } else {
          s.op = OpDialogSet;
          s.sel = std::stoi(word);
          s.value = parseValue(rest());
        }
      } else if (name == "view") {
        s.op = OpViewKind;
        words >> s.choice;
      } else if (name == "snap") {
        s.op = OpHostSnap;
        words >> word;
        s.flag = word == "on";
        if (words >> word && word == "radius") {
          s.snapRadius = true;
          words >> s.radius;
        }
      } else if (name == "showpanel") {
        s.op = OpShowPanel;
      } else if (name == "execute") {
        s.op = OpExecute;
      } else if (name == "message") {
        s.op = OpMessage;
        words >> s.choice;
      } else if (name == "modal") {
        s.op = OpModalScript;
        while (words >> word) {
          ModalItem m;
          if (word == "close") break;
          m.press = word == "press";
          words >> m.gadget;
          if (!m.press) {
            std::string value;
            words >> value;
            if (!value.empty() && value.front() == '"')
              while (value.back() != '"' || value.size() == 1) {
                std::string more;
                if (!(words >> more)) break;
                value += " " + more;
              }
            m.value = parseValue(value);
          }
          s.script.push_back(m);
        }
      } else if (name == "nodoc" || name == "doc") {
        s.op = OpDocumentless;
        s.flag = name == "nodoc";
      } else {
        scriptError(file, line, "unknown step '" + name + "'");
      }
    } catch (const std::exception& e) {
      scriptError(file, line, std::string("malformed: ") + e.what());
    }
    if ((s.op == OpPanelSet || s.op == OpPanelPress) && (s.sel < 0 || s.sel >= kRefusalExpected))
      scriptError(file, line, "a panel ID is below " + std::to_string(kRefusalExpected));
    if (refused) s.sel |= kRefusalExpected;
    if (++steps > kMaxSteps) scriptError(file, line, "more than " + std::to_string(kMaxSteps) + " steps");
    stepSchema(w, s);
  }
  std::vector<uint8_t> out = writeFrames(frames);
  const std::vector<uint8_t> stepBytes = w.bytes();
  out.insert(out.end(), stepBytes.begin(), stepBytes.end());
  return out;
}

/// MVFUZZ_GENERATE=DIR: each script named on the command line becomes an
/// input file in DIR, named after the script.
void generateSeeds(const std::string& dir, int argc, char** argv) {
  std::vector<int32_t> tools;
  std::vector<std::string> symbols;
  {
    // Ended before std::exit below, which runs no destructor of this frame.
    host::Host h;
    if (!h.load(host::builtModulePath())) fail("the module did not load", "");
    for (const host::Registration& r : h.registrations())
      if (r.type == host::Registration::Type::Tool) {
        tools.push_back(r.pluginId);
        symbols.push_back(r.symbol);
      }
    h.unload();
  }
  std::filesystem::create_directories(dir);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty() || arg[0] == '-') continue;
    const std::vector<uint8_t> bytes = encodeScript(arg, tools, symbols);
    const std::filesystem::path out = std::filesystem::path(dir) / std::filesystem::path(arg).stem();
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", out.c_str(), bytes.size());
  }
  std::exit(0);
}

}  // namespace fuzztools

using namespace fuzztools;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  host::setDrawPassHook(mvfuzz::onDrawPass);
  host::snap::setHitHook([](const HSnapHit& hit) {
    ++g_snapHits;
    note("  snapped: mode " + std::to_string(hit.mode) + (hit.target ? " onto an object" : ""));
  });
  if (const char* dir = std::getenv("MVFUZZ_GENERATE")) generateSeeds(dir, *argc, *argv);
  if (const char* strict = std::getenv("MVFUZZ_STRICT")) g_strict = std::string(strict) == "1";
  if (const char* relations = std::getenv("MVFUZZ_RELATIONS")) {
    const std::string r = relations;
    g_relationPress = r.find('a') != std::string::npos && r != "none";
    g_relationUndone = r.find('b') != std::string::npos;
    g_relationHoverAgain = r.find('c') != std::string::npos;
  }
  return 0;
}

namespace fuzztools {

/// The input as the user gives it, with every check after every step;
/// records what the world-plane comparison needs.
void framedRun(const uint8_t* data, size_t size, WorldPlaneReplay& replay) {
  StartedHost started(data, size);
  host::Host& h = started.h;
  checkDocument(h);
  mvfuzz::resetPreviews();
  g_raysChecked.clear();
  g_previewExcluded.clear();
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool && (r.symbol == "MVrelief" || r.symbol == "MVinstance")) {
      g_previewExcluded.push_back(r.pluginId);
      if (r.symbol == "MVinstance") g_instanceTool = r.pluginId;
    }
  g_fillTools.clear();
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool &&
        std::set<std::string>{"MVcube", "mvcone", "MVcylinder", "mvsphere", "MVtorus", "MVtube", "MVcapsule",
                              "MVoiltank", "MVpyramid"}
            .count(r.symbol))
      g_fillTools.insert(r.pluginId);

  host::SceneQuery scene(h);
  const std::string start = objectsJson(scene);

  FuzzedDataProvider& in = started.steps;
  Reader& reader = started.reader;
  Driver& driver = started.driver;
  // Most inputs are about the cube tool: it is active from the start.
  driver.recordPixels = &replay.pixels;
  ShapesOnPlanes kept;
  std::vector<uint64_t> startObjects;
  std::vector<HMat> startFrames;
  for (HNode* o : scene.objects()) {
    startObjects.push_back(host::objectOf(o).uid);
    startFrames.push_back(scene.globalMatrix(o));
  }
  h.selectTool(kCubeTool);
  host::Events(h).cycle();
  g_idlePressUnsnapped = false;
  g_viewKind = 0;
  for (int i = 0; i < kMaxSteps && in.remaining_bytes() > 0; ++i) {
    Step s;
    stepSchema(reader, s);
    const PreviewWatch watch = mvfuzz::watchPreview(h);
    const uint64_t plane = planeAtStart(h, startObjects, startFrames);
    g_snapHits = 0;
    driver.rayUp = false;
    driver.linkDone = false;
    driver.dialogPressed = 0;
    driver.heldFromBeforeLink = false;
    driver.run(s);
    checkDocument(h);
    checkPromises(h, driver.panel, driver.panelShown());
    checkRayStructure();
    constexpr int32_t kHeightSet = 2093;
    const bool keptSet = s.op == OpDialogPress && driver.dialogPressed == kHeightSet && longSequence(h);
    if (s.op != OpUndo && s.op != OpRedo) {
      checkPreview(h, watch, s.op == OpClick || s.op == OpDoubleClick || s.op == OpDrag, keptSet);
      checkLongDragSquare(h, watch);
    }
    const bool pointer = s.op == OpHover || s.op == OpClick || s.op == OpDoubleClick || s.op == OpDrag;
    if (g_snapHits > 0 || !pointer) g_idlePressUnsnapped = false;
    else if (s.op == OpDoubleClick) g_idlePressUnsnapped = true;
    replay.framed.push_back(seeStep(h, s, driver, watch.uids, plane, kept));
    if (s.op == OpViewKind) replay.viewChanged = true;
    recordFramed(h, replay, driver, startObjects, startFrames, static_cast<size_t>(i));
  }

  if (const size_t untaken = host::Dialogs(h).pendingModalScripts(); untaken > 0)
    strictMiss(std::to_string(untaken) + " modal script(s) that no dialog took");

  // MVFUZZ_TRACE=1 shows what an input does (run the target on the file).
  if (std::getenv("MVFUZZ_TRACE"))
    std::fprintf(stderr, "%s-- %zu objects, undo depth %zu\n", g_trace.c_str(), scene.objects().size(),
                 scene.undoDepth());

  // Back to the start: the document again, the tool lets go of what it
  // holds, then undo all.
  note("-- end: document back, deselect, undo all");
  h.setDocumentless(false);
  h.deselectTool();
  host::Events(h).cycle();
  for (size_t guard = 0; scene.undoDepth() > 0 && guard < 10000; ++guard)
    if (!scene.undo()) break;
  host::Events(h).cycle();
  checkDocument(h);
  checkPromises(h, driver.panel, false);
  const std::string end = objectsJson(scene);
  if (end != start) fail("undo back to the start does not restore the document", "start:\n" + start + "\nend:\n" + end);

  std::error_code ec;
  std::filesystem::remove_all(hostFolder(), ec);

  h.unload();
  if (!h.leaks().empty() || !h.errors().empty()) {
    std::string all;
    for (const std::string& e : h.leaks()) all += "  leak " + e + "\n";
    for (const std::string& e : h.errors()) all += "  " + e + "\n";
    if (!all.empty()) fail("unloading the module", all);
  }
}

}  // namespace fuzztools

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_trace.clear();
  WorldPlaneReplay replay;
  framedRun(data, size, replay);
  const size_t traced = g_trace.size();
  for (LinkedPlane& p : replay.planes)
    if (worthReplaying(replay, p)) {
      worldPlaneRun(data, size, replay, p);
      compareWithWorldPlane(replay, p);
    }
  checkRelations(data, size);
  if (std::getenv("MVFUZZ_TRACE")) std::fprintf(stderr, "%s", g_trace.substr(traced).c_str());
  return 0;
}
