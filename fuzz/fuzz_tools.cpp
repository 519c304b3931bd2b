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
#include <dlfcn.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "fuzz_common.h"
#include "fuzz_document.h"
#include "fuzz_oracles.h"
#include "fuzz_preview.h"
#include "fuzz_relations.h"
#include "host/dialogs.h"
#include "host/edits.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "geom/raymesh.h"
#include "hostapi/ids.h"
#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "session.h"
#include "snap/snapengine.h"

// libFuzzer keeps pointers to the coverage counters of every instrumented
// library it has seen; a module that is really unloaded would leave them
// dangling. Unloading still runs (end message, object teardown, leak
// check); only the unmapping is skipped. The module is built to start
// again after an end message, as it must when a host reloads it.
extern "C" int dlclose(void*) { return 0; }

namespace {

constexpr int kMaxSteps = 64;
constexpr int32_t kViewW = 800, kViewH = 600;
constexpr int32_t kCancelKey = 61723;
constexpr int32_t kCubeTool = 1023672;
/// Flag bit by which a tool says that it loaded its description.
constexpr int32_t kDescriptionLoaded = 2;
/// The relief image beside the document (a render of the start scene).
constexpr const char* kReliefImage = "relief.png";
/// The tools' layer link, and the link choice that empties a link.
constexpr int32_t kLayerLink = 2101;
constexpr int kEmptyLink = 255;

std::string g_trace;  // the steps of the current input, for reports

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

/// Added to the parameter ID of a panel write or press: the panel is meant
/// to refuse the step (a seed that holds an enabling rule). A strict replay
/// then counts a step the panel takes as the miss, and one it refuses
/// without the mark. Panel IDs stay below it, and the step acts on the ID
/// without the mark either way, so that a seed means the same fuzzed.
constexpr int kRefusalExpected = 0x8000;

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

using mvfuzz::applyMatrix;
using mvfuzz::objectUids;
using mvfuzz::PreviewWatch;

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

using mvfuzz::longSequence;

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

// --- Steps -------------------------------------------------------------------------

enum Op : int {
  OpHover,
  OpClick,
  OpDoubleClick,
  OpDrag,
  OpKey,
  OpQualifier,
  OpPanelSet,
  OpPanelPress,
  OpPanelLink,
  OpUndo,
  OpRedo,
  OpTool,
  OpDialogSet,
  OpDialogPress,
  OpSelect,
  OpDeselectTool,
  OpViewKind,
  OpHostSnap,
  OpModalScript,
  OpExecute,
  OpDocumentless,
  OpMessage,
  OpShowPanel,
  OpCount
};

/// A pixel: mode 0 a raw pixel, else a point of the ground grid (mode 3) or
/// of the space above it (1, 2) projected into the view, where the tools act.
struct Point {
  int mode = 1;
  int px = 0, py = 0;
  int gx = 0, gy = 0, gz = 0;
};

/// A value for a panel parameter or a dialog gadget, whatever its kind: bit
/// 0 of `form` set takes `raw` (or `text`) as it stands, clear picks one of
/// the interesting values by `raw`.
struct Value {
  int form = 1;
  int32_t raw = 0;
  std::string text;
};

/// The frame the input gives an object before the first step: turned by a
/// heading, pitch and bank (about y, x and z, each one of kAngles), its
/// axes scaled by one of kScales each (negated where the sign bit is set:
/// mirrored), and moved to one of kOffsets (0 keeps where it stands). The
/// targets are the start objects (0-4), a flat square "Ground" that the
/// frame adds to the scene (5, after the others in the object choices) and
/// the document's work-plane object (6), which the tools set from their
/// plane and the null tool and the free polygon's HUD read.
struct Frame {
  int target = 0;
  int angle[3] = {0, 0, 0};
  int scale[3] = {0, 0, 0};
  int offset = 0;
};
constexpr int kFrameTargets = 7, kGroundTarget = 5, kWorkPlaneTarget = 6;
constexpr double kAngles[16] = {0, 90, 180, 270, 30, 45, 60, -30, 120, 135, 15, 57.29577951308232, 10, -90, 150, 1e-7};
constexpr double kScales[16] = {1, 2, 0.5, 3, 0.25, 10, 1e-3, 1e3, 1e154, 1e155, 1e200, 1e300, 1e-160, 1e-300, 1e-100, 1e100};
constexpr int kScaleNegated = 16;
constexpr HVec3 kOffsets[8] = {{0, 0, 0}, {0, 0, 0}, {0, -500, 0}, {100, 50, -200}, {1e6, 0, 0}, {0, 0, -1e9}, {250, 0, 250}, {-1e300, 0, 0}};
/// The frames come first, as an optional prefix that inputs without it do
/// not have: kFramesMark, their count (at most kMaxFrames), then each frame
/// as eight bytes. The steps follow, read as before, so that inputs written
/// before frames existed mean what they meant.
constexpr uint8_t kFramesMark[2] = {0xF7, 'F'};
constexpr int kMaxFrames = 4;
constexpr size_t kFrameBytes = 8;

double frameScale(int code) { return kScales[code & 15] * ((code & kScaleNegated) ? -1.0 : 1.0); }

/// The frames of the prefix, and how many bytes it takes (0 without one).
size_t readFrames(const uint8_t* data, size_t size, std::vector<Frame>& frames) {
  if (size < 3 || data[0] != kFramesMark[0] || data[1] != kFramesMark[1]) return 0;
  const size_t n = std::min<size_t>(data[2] % (kMaxFrames + 1), (size - 3) / kFrameBytes);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* b = data + 3 + i * kFrameBytes;
    Frame f;
    f.target = b[0] % kFrameTargets;
    for (int k = 0; k < 3; ++k) {
      f.angle[k] = b[1 + k] % 16;
      f.scale[k] = b[4 + k] % 32;
    }
    f.offset = b[7] % 8;
    frames.push_back(f);
  }
  return 3 + n * kFrameBytes;
}

std::vector<uint8_t> writeFrames(const std::vector<Frame>& frames) {
  if (frames.empty()) return {};
  std::vector<uint8_t> out = {kFramesMark[0], kFramesMark[1], static_cast<uint8_t>(frames.size())};
  for (const Frame& f : frames) {
    out.push_back(static_cast<uint8_t>(f.target));
    for (int a : f.angle) out.push_back(static_cast<uint8_t>(a));
    for (int c : f.scale) out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(f.offset));
  }
  return out;
}

/// The frame's axes: the turn heading * pitch * bank, each column scaled.
HMat frameMatrix(const Frame& f, HVec3 at) {
  const double d = 3.14159265358979323846 / 180;
  const double h = kAngles[f.angle[0]] * d, p = kAngles[f.angle[1]] * d, b = kAngles[f.angle[2]] * d;
  auto mul = [](const double a[3][3], const double c[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * c[0][j] + a[i][1] * c[1][j] + a[i][2] * c[2][j];
  };
  const double ry[3][3] = {{std::cos(h), 0, std::sin(h)}, {0, 1, 0}, {-std::sin(h), 0, std::cos(h)}};
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(p), -std::sin(p)}, {0, std::sin(p), std::cos(p)}};
  const double rz[3][3] = {{std::cos(b), -std::sin(b), 0}, {std::sin(b), std::cos(b), 0}, {0, 0, 1}};
  double t[3][3], r[3][3];
  mul(ry, rx, t);
  mul(t, rz, r);
  const double sx = frameScale(f.scale[0]), sy = frameScale(f.scale[1]), sz = frameScale(f.scale[2]);
  return {at, {r[0][0] * sx, r[1][0] * sx, r[2][0] * sx}, {r[0][1] * sy, r[1][1] * sy, r[2][1] * sy},
          {r[0][2] * sz, r[1][2] * sz, r[2][2] * sz}};
}

std::string frameText(const Frame& f) {
  std::ostringstream o;
  o << "frame " << f.target << " turn " << kAngles[f.angle[0]] << " " << kAngles[f.angle[1]] << " "
    << kAngles[f.angle[2]] << " scale " << frameScale(f.scale[0]) << " " << frameScale(f.scale[1]) << " "
    << frameScale(f.scale[2]) << " at " << f.offset;
  return o.str();
}

/// One item of a modal script: set a gadget, or press it.
struct ModalItem {
  bool press = true;
  int gadget = 0;  ///< an ID of kModalGadgets, or an index into it
  Value value;
};

const std::vector<int32_t>& keyCodes() {
  static const std::vector<int32_t> k = {kCancelKey, 13, 27, 8, 127, 32, 'A', 0};
  return k;
}
const std::vector<int32_t>& toolMessages() {
  static const std::vector<int32_t> m = {hostapi::MsgRefresh, hostapi::MsgSnapSettingsChanged};
  return m;
}
struct Step {
  int op = OpHover;
  Point p0, p1;
  int steps = 1;       ///< drag
  bool flag = false;   ///< drag: aborted; dialog press: close instead; documentless; host snap
  int choice = 0;      ///< click: button; key: index (8: `code`); qualifier bits; view kind; message
  int32_t code = 0;    ///< key
  int sel = 0;         ///< parameter, button, gadget, tool or object
  int sel2 = 0;        ///< link: the object
  Value value;
  std::vector<ModalItem> script;
  bool snapRadius = false, snapQuantizeSet = false, snapQuantize = false;
  int radius = 0;
};

/// Reading a step from the input and writing one into a seed share this
/// schema, so that they cannot drift apart. IO::num(lo, hi, v) reads v or
/// writes it; IO::text(s) likewise.
template <class IO>
void pointSchema(IO& io, Point& p) {
  io.num(0, 3, p.mode);
  if (p.mode == 0) {
    io.num(-20, kViewW + 20, p.px);
    io.num(-20, kViewH + 20, p.py);
  } else {
    io.num(-8, 8, p.gx);
    io.num(0, 8, p.gy);
    io.num(-8, 8, p.gz);
  }
}

template <class IO>
void valueSchema(IO& io, Value& v) {
  io.num(0, 255, v.form);
  io.num(INT32_MIN, INT32_MAX, v.raw);
  if (v.form & 1) io.text(v.text);
}

template <class IO>
void stepSchema(IO& io, Step& s) {
  io.num(0, OpCount - 1, s.op);
  switch (s.op) {
    case OpHover:
    case OpDoubleClick:
      pointSchema(io, s.p0);
      break;
    case OpClick:
      pointSchema(io, s.p0);
      io.num(0, 5, s.choice);  // 0-3 left, 4 right, 5 middle
      break;
    case OpDrag:
      pointSchema(io, s.p0);
      pointSchema(io, s.p1);
      io.num(1, 6, s.steps);
      io.flag(s.flag);
      break;
    case OpKey:
      io.num(0, static_cast<int>(keyCodes().size()), s.choice);
      if (s.choice == static_cast<int>(keyCodes().size())) io.num(INT32_MIN, INT32_MAX, s.code);
      break;
    case OpQualifier:
      io.num(0, 7, s.choice);
      break;
    case OpPanelSet:
    case OpDialogSet:
      io.num(0, 65535, s.sel);
      valueSchema(io, s.value);
      break;
    case OpPanelPress:
      io.num(0, 65535, s.sel);
      break;
    case OpPanelLink:
      io.num(0, 65535, s.sel);
      io.num(0, 255, s.sel2);
      break;
    case OpTool:
    case OpSelect:
      io.num(0, 255, s.sel);
      break;
    case OpDialogPress:
      io.flag(s.flag);
      io.num(0, 65535, s.sel);
      break;
    case OpViewKind:
      io.num(0, 11, s.choice);
      break;
    case OpHostSnap:
      io.flag(s.flag);
      io.flag(s.snapRadius);
      if (s.snapRadius) io.num(0, 40, s.radius);
      io.flag(s.snapQuantizeSet);
      if (s.snapQuantizeSet) io.flag(s.snapQuantize);
      break;
    case OpModalScript: {
      // No items: the user closes the window.
      int n = static_cast<int>(s.script.size());
      io.num(0, 3, n);
      s.script.resize(static_cast<size_t>(n));
      for (ModalItem& m : s.script) {
        io.flag(m.press);
        io.num(0, 65535, m.gadget);
        if (!m.press) valueSchema(io, m.value);
      }
      break;
    }
    case OpDocumentless:
      io.flag(s.flag);
      break;
    case OpMessage:
      io.num(0, static_cast<int>(toolMessages().size()) - 1, s.choice);
      break;
    default:
      break;
  }
}

/// Reads a schema from the fuzz input.
struct Reader {
  FuzzedDataProvider& in;
  template <class T>
  void num(int64_t lo, int64_t hi, T& v) {
    v = static_cast<T>(in.ConsumeIntegralInRange<int64_t>(lo, hi));
  }
  void flag(bool& b) { b = in.ConsumeBool(); }
  void text(std::string& s) { s = in.ConsumeRandomLengthString(24); }
};

/// Writes a schema as FuzzedDataProvider reads it back: numbers from the
/// end of the input (the most significant byte read first), texts from the
/// front, each ended by a backslash and one other byte.
struct Writer {
  std::vector<uint8_t> back;  ///< in the order they are read
  std::string front;
  template <class T>
  void num(int64_t lo, int64_t hi, const T& value) {
    const uint64_t range = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    const uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value)) - static_cast<uint64_t>(lo);
    int bytes = 0;
    for (int offset = 0; offset < 64 && (range >> offset) > 0; offset += 8) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) back.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void flag(const bool& b) { back.push_back(b ? 1 : 0); }
  void text(const std::string& s) {
    for (char c : s.substr(0, 24)) {
      front += c;
      if (c == '\\') front += '\\';
    }
    if (s.size() < 24) front += "\\e";
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(front.begin(), front.end());
    out.insert(out.end(), back.rbegin(), back.rend());
    return out;
  }
};

// --- The driver ------------------------------------------------------------------

/// The candidate whose ID is `sel`, else the one at `sel` modulo their
/// count (a miss in a strict replay: `what` says what was asked for).
template <class T, class Id>
const T& choose(const std::vector<T>& v, int sel, Id id, const char* what) {
  for (const T& c : v)
    if (id(c) == sel) return c;
  if (g_strict) {
    std::string have;
    for (const T& c : v) have += " " + std::to_string(id(c));
    strictMiss(std::string(what) + " " + std::to_string(sel) + ": not among the candidates:" + have);
  }
  return v[static_cast<size_t>(sel) % v.size()];
}

double interestingNumber(uint32_t i) {
  static const double n[] = {0, 1, -1, 0.5, 10, 100, -100, 1e-9, 1e6, -1e6, 1e300, -1e300, 360, 3.14159, 25, 2};
  return n[i % std::size(n)];
}

std::string interestingText(uint32_t i) {
  static const char* t[] = {kReliefImage, "", "Roof", "missing.png", "relief.tif", "../relief.png"};
  return t[i % std::size(t)];
}

struct Driver {
  Driver(host::Host& host) : h(host) {}
  host::Host& h;
  host::Events events{h};
  host::Dialogs dialogs{h};
  host::SceneQuery scene{h};
  host::Panel panel{h};
  std::vector<int32_t> tools;

  /// The world-plane run replays the framed run's pixels (its camera is
  /// carried into the plane's coordinates, so a grid point of the world
  /// would land elsewhere); the framed run records them.
  std::vector<std::pair<double, double>>* recordPixels = nullptr;
  const std::vector<std::pair<double, double>>* replayPixels = nullptr;
  size_t nextPixel = 0;
  /// A pointer of the step ran along a ray that points up: the tools take
  /// another branch there (the host's snapping answers above the horizon).
  bool rayUp = false;
  /// The link the step set: parameter, object, and whether the panel took it.
  int32_t linkedId = 0;
  HNode* linkedTo = nullptr;
  bool linkDone = false;
  /// The dialog button the step pressed (0 for none).
  int32_t dialogPressed = 0;
  /// The qualifier keys held (the last qualifier step).
  int32_t qualifier = 0;
  /// A pointer step ran without a qualifier that holds the free polygon's
  /// hover (2, its axis HUD; 4, its height popup) since the work plane was
  /// last linked (2006), so the tool's cursor point and plane are the
  /// hover's since then.
  bool freeHoverSinceLink = true;
  /// The step's pointer ran with the free polygon's hover held and no free
  /// hover since the link: its press places the point, and makes the object
  /// on the plane, that a hover took before the link.
  bool heldFromBeforeLink = false;
  /// Left clicks, double clicks and drags press with no hover at their
  /// pixel first (a relation run: the press alone must make what the hover
  /// and the press make). A right or middle click is no press of the tool's
  /// sequence: it comes after its hover in every run.
  bool barePresses = false;
  /// Only a press that follows an undo or a redo with no pointer step
  /// between does so: the undo key pressed and the mouse not moved since.
  bool barePressesAfterUndo = false;
  bool undoneSincePointer = false;
  /// A hover while the active tool's plane mode is Surface, a press's
  /// hover too, comes twice at its pixel (a relation run: the second must
  /// change nothing).
  bool hoverTwiceOnSurface = false;

  /// Whether the active tool's plane mode (2000) is Surface (2005).
  bool onSurface() const {
    constexpr int32_t kPlaneMode = 2000, kSurface = 2005;
    host::DocBody* d = host::sessionDocument();
    if (!d || !h.activeTool()) return false;
    const auto it = d->toolSettings.find(h.activeTool());
    return it != d->toolSettings.end() && it->second && it->second->body &&
           it->second->c().getInt(kPlaneMode, 0) == kSurface;
  }

  /// The hover a real mouse makes at a press's pixel before it presses
  /// (`left`: a press of the left button).
  void hoverBeforePress(double x, double y, bool left = true) {
    const bool bare = left && (barePresses || (barePressesAfterUndo && undoneSincePointer));
    undoneSincePointer = false;
    if (bare) return note("  (no hover before the press)");
    events.hover(x, y);
    notePointer();
    if (hoverTwiceOnSurface && onSurface()) {
      note("  the same hover again (plane mode Surface)");
      events.hover(x, y);
    }
  }

  void notePointer() {
    constexpr int32_t kHudQualifier = 2, kHeightQualifier = 4;
    const bool held = qualifier == kHudQualifier || qualifier == kHeightQualifier;
    heldFromBeforeLink = held && !freeHoverSinceLink;
    if (!held) freeHoverSinceLink = true;
  }

  void pixel(const Point& p, double& x, double& y) {
    if (replayPixels != nullptr && nextPixel < replayPixels->size()) {
      std::tie(x, y) = (*replayPixels)[nextPixel++];
    } else if (p.mode == 0) {
      x = p.px;
      y = p.py;
    } else {
      HVec3 w{p.gx * 50.0, p.gy * 25.0, p.gz * 50.0};
      if (p.mode == 3) w.y = 0;
      HVec3 s = h.activeView() ? host::views::worldToScreen(h.activeView(), w) : HVec3{};
      if (!std::isfinite(s.x) || !std::isfinite(s.y)) s = {kViewW / 2.0, kViewH / 2.0, 0};
      x = s.x;
      y = s.y;
    }
    if (recordPixels != nullptr) recordPixels->emplace_back(x, y);
    if (HView* v = h.activeView()) {
      const HVec3 a = host::views::screenToWorld(v, {x, y, 0}), b = host::views::screenToWorld(v, {x, y, 1000});
      if (!(b.y - a.y <= 0)) rayUp = true;
    }
  }

  /// The description as the host takes it: built for the active tool, and
  /// the tool said it loaded it. False without an active tool.
  bool panelShown() {
    if (!h.activeTool()) return false;
    panel.build();
    return panel.built() && (panel.buildFlags() & kDescriptionLoaded) != 0;
  }

  void run(const Step& s) {
    double x = 0, y = 0;
    g_secondPressMade.clear();
    switch (s.op) {
      case OpHover:
        pixel(s.p0, x, y);
        note("hover " + std::to_string(x) + " " + std::to_string(y));
        events.hover(x, y);
        notePointer();
        undoneSincePointer = false;
        if (hoverTwiceOnSurface && onSurface()) {
          note("  the same hover again (plane mode Surface)");
          events.hover(x, y);
        }
        break;
      case OpClick: {
        pixel(s.p0, x, y);
        const int32_t button = s.choice < 4 ? host::MouseLeft : s.choice == 4 ? host::MouseRight : host::MouseMiddle;
        note("click " + std::to_string(x) + " " + std::to_string(y) + " button " + std::to_string(button));
        hoverBeforePress(x, y, button == host::MouseLeft);
        events.pressButton(x, y, button);
        break;
      }
      case OpDoubleClick:
        pixel(s.p0, x, y);
        note("double-click " + std::to_string(x) + " " + std::to_string(y));
        hoverBeforePress(x, y);
        {
          // The host's double click, its two presses taken apart.
          events.press(x, y);
          const std::set<uint64_t> afterFirst = objectUids();
          events.press(x, y, {}, true);
          for (uint64_t uid : objectUids())
            if (!afterFirst.count(uid)) g_secondPressMade.insert(uid);
        }
        break;
      case OpDrag: {
        double x1 = 0, y1 = 0;
        pixel(s.p0, x, y);
        pixel(s.p1, x1, y1);
        host::Gesture g = host::Gesture::line(x, y, x1, y1, s.steps);
        g.abort = s.flag;
        note("drag " + std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(x1) + " " +
             std::to_string(y1) + (g.abort ? " aborted" : ""));
        hoverBeforePress(x, y);
        events.press(x, y, g);
        break;
      }
      case OpKey: {
        const size_t i = static_cast<size_t>(s.choice);
        const int32_t code = i < keyCodes().size() ? keyCodes()[i] : s.code;
        note("key " + std::to_string(code));
        events.key(code);
        break;
      }
      case OpQualifier:
        note("qualifier " + std::to_string(s.choice));
        events.qualifiers(s.choice);
        qualifier = s.choice;
        break;
      case OpPanelSet:
        panelSet(s);
        break;
      case OpPanelPress:
        panelPress(s);
        break;
      case OpPanelLink:
        panelLink(s);
        break;
      case OpUndo:
        note("undo");
        scene.undo();
        events.cycle();
        undoneSincePointer = true;
        break;
      case OpRedo:
        note("redo");
        scene.redo();
        events.cycle();
        undoneSincePointer = true;
        break;
      case OpTool: {
        const int32_t id = tools[static_cast<size_t>(s.sel) % tools.size()];
        note("tool " + std::to_string(id));
        h.selectTool(id);
        events.cycle();
        break;
      }
      case OpDialogSet:
        dialogSet(s);
        break;
      case OpDialogPress:
        dialogPress(s);
        break;
      case OpSelect: {
        std::vector<HNode*> objects = scene.objects();
        objects.push_back(nullptr);
        if (static_cast<size_t>(s.sel) >= objects.size())
          strictMiss("select " + std::to_string(s.sel) + ": there are " + std::to_string(objects.size() - 1) +
                     " objects (and none)");
        HNode* o = objects[static_cast<size_t>(s.sel) % objects.size()];
        note("select " + (o ? scene.name(o) : std::string("none")));
        scene.select(o);
        events.cycle();
        break;
      }
      case OpDeselectTool:
        note("deselect tool");
        h.deselectTool();
        events.cycle();
        break;
      case OpViewKind:
        note("view kind " + std::to_string(s.choice));
        if (!h.activeView()) break;
        host::views::setKind(h.activeView(), s.choice);
        g_viewKind = s.choice;
        host::views::setSize(h.activeView(), kViewW, kViewH);
        if (s.choice == 0) host::views::setCamera(h.activeView(), lookAt({0, 600, -1200}, {0, 0, 0}));
        events.redraw();
        break;
      case OpHostSnap: {
        host::HostSnapChange c;
        c.enabled = s.flag;
        if (s.snapRadius) c.radius = s.radius;
        if (s.snapQuantizeSet) c.quantize = s.snapQuantize;
        note("host snap " + std::to_string(*c.enabled));
        panel.changeHostSnap(c);
        events.cycle();
        break;
      }
      case OpModalScript:
        modalScript(s);
        break;
      case OpDocumentless:
        // The host without an open document: the tools' activation, panel,
        // messages and mouse see a null document.
        note(std::string("documentless ") + (s.flag ? "on" : "off"));
        h.setDocumentless(s.flag);
        if (!s.flag) events.cycle();
        break;
      case OpShowPanel:
        // The panel on screen: built, each value read back from the tool.
        note("show panel");
        if (h.activeTool()) panel.dumpJson();
        break;
      case OpMessage: {
        const int32_t type = toolMessages()[static_cast<size_t>(s.choice)];
        note("message " + std::to_string(type));
        panel.message(type);
        events.cycle();
        break;
      }
      default:
        note("execute + redraw");
        events.execute();
        events.redraw();
        break;
    }
  }

  /// A typed value of the parameter's kind from the step's value.
  static host::PanelValue typed(const std::string& type, const Value& v, std::string& shown) {
    const bool direct = (v.form & 1) != 0;
    const uint32_t u = static_cast<uint32_t>(v.raw);
    if (type == "bool") {
      shown = (v.raw & 1) ? "true" : "false";
      return (v.raw & 1) != 0;
    }
    if (type == "int") {
      const int32_t i = direct ? v.raw : static_cast<int32_t>(u % 11) - 2;
      shown = std::to_string(i);
      return i;
    }
    if (type == "real") {
      const double d = direct ? v.raw / 4.0 : interestingNumber(u);
      shown = std::to_string(d);
      return d;
    }
    if (type == "vector") {
      const HVec3 p = direct ? HVec3{v.raw / 4.0, v.raw / 4.0, v.raw / 4.0}
                             : HVec3{interestingNumber(u), interestingNumber(u >> 8), interestingNumber(u >> 16)};
      shown = std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
      return p;
    }
    shown = direct ? v.text : interestingText(u);
    return shown;
  }

  /// A refused panel step (out of range, disabled) is the panel doing its
  /// job when fuzzed. A seed says whether it means the refusal
  /// (kRefusalExpected); a strict replay holds it to that, so that a step
  /// the panel refuses does not pass for the one the seed describes.
  static void checkRefusal(const std::string& step, bool expected, bool done, const std::string& why) {
    if (!done && !expected) strictMiss(step + ": the panel refused it (" + why + ")");
    if (done && expected) strictMiss(step + ": marked as refused, but the panel took it");
  }

  void panelSet(const Step& s) {
    const bool expectRefusal = (s.sel & kRefusalExpected) != 0;
    const int sel = s.sel & ~kRefusalExpected;
    if (!panelShown()) return strictMiss("set " + std::to_string(sel) + ": no panel is shown");
    std::vector<host::PanelParam> params;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "bool" || p.type == "int" || p.type == "real" || p.type == "text" ||
                        p.type == "vector"))
        params.push_back(p);
    if (params.empty()) return strictMiss("set " + std::to_string(sel) + ": the panel shows no value");
    const host::PanelParam& p = choose(params, sel, [](const host::PanelParam& c) { return c.id; }, "set");
    std::string shown;
    const host::PanelValue v = typed(p.type, s.value, shown);
    const bool done = panel.set(p.id, v);
    note("set " + std::to_string(p.id) + " " + shown + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    checkRefusal("set " + std::to_string(p.id) + " " + shown, expectRefusal, done, panel.lastRefusal());
    events.cycle();
  }

  void panelPress(const Step& s) {
    const bool expectRefusal = (s.sel & kRefusalExpected) != 0;
    const int sel = s.sel & ~kRefusalExpected;
    if (!panelShown()) return strictMiss("press " + std::to_string(sel) + ": no panel is shown");
    std::vector<int32_t> buttons;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "button" || p.type == "bitmapbutton" || p.customGui == 1000479))
        buttons.push_back(p.id);
    if (buttons.empty()) return strictMiss("press " + std::to_string(sel) + ": the panel shows no button");
    const int32_t id = choose(buttons, sel, [](int32_t c) { return c; }, "press");
    const bool done = panel.press(id);
    note("press " + std::to_string(id) + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    checkRefusal("press " + std::to_string(id), expectRefusal, done, panel.lastRefusal());
    events.cycle();
  }

  /// A link parameter given what its field takes, or emptied (255): the
  /// layer link 2101 a layer, the others (the work-plane object 2006, the
  /// instance's reference 3001) an object. The panel of a real host takes
  /// only elements of the kind the field accepts; the stand-in panel takes
  /// any, so the kind is kept here.
  void panelLink(const Step& s) {
    if (!panelShown()) return strictMiss("link " + std::to_string(s.sel) + ": no panel is shown");
    std::vector<int32_t> links;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && p.type == "link") links.push_back(p.id);
    if (links.empty()) return strictMiss("link " + std::to_string(s.sel) + ": the panel shows no link");
    const int32_t id = choose(links, s.sel, [](int32_t c) { return c; }, "link");
    std::vector<HNode*> targets = id == kLayerLink ? scene.layers() : scene.objects();
    if (s.sel2 != kEmptyLink && static_cast<size_t>(s.sel2) >= targets.size())
      strictMiss("link " + std::to_string(id) + " " + std::to_string(s.sel2) + ": there are " +
                 std::to_string(targets.size()) + " candidates");
    HNode* o = s.sel2 == kEmptyLink || targets.empty() ? nullptr : targets[static_cast<size_t>(s.sel2) % targets.size()];
    const bool done = panel.setLink(id, o);
    linkedId = id;
    linkedTo = o;
    linkDone = done;
    constexpr int32_t kWorkPlaneLink = 2006;
    if (done && id == kWorkPlaneLink) freeHoverSinceLink = false;
    note("link " + std::to_string(id) + " " + (o ? scene.name(o) : std::string("none")) +
         (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    events.cycle();
  }

  /// The gadgets a step may act on in a dialog as it stands: those the
  /// module dialog it is (told apart by its gadgets) is built with, fields
  /// or the rest, less those it has disabled. A gadget the dialog is meant
  /// to have but lacks stays a candidate: the host's complaint about it is
  /// a finding. A dialog the driver does not know is one too.
  static std::vector<mvfuzz::KnownGadget> candidates(const host::DialogInfo& d, bool fields) {
    const mvfuzz::KnownDialog* known = mvfuzz::knownDialog(d);
    if (!known) {
      std::string list;
      for (const host::GadgetInfo& g : d.gadgets) list += " " + std::to_string(g.id) + " (" + g.kind + ")";
      fail("a module dialog that is none of the known ones",
           std::string(d.modal ? "modal" : "non-modal") + " dialog '" + d.title + "' of plug-in " +
               std::to_string(d.pluginId) + ", gadgets:" + list);
    }
    // A modal dialog is seen here while it runs.
    if (const std::string bad = mvfuzz::disabledConfirmations(d); !bad.empty()) fail("dialog rule", bad);
    std::vector<mvfuzz::KnownGadget> out;
    for (const mvfuzz::KnownGadget& k : known->gadgets) {
      if (k.field() != fields) continue;
      bool disabled = false;
      for (const host::GadgetInfo& g : d.gadgets)
        if (g.id == k.id && !g.enabled) disabled = true;
      if (!disabled) out.push_back(k);
    }
    return out;
  }

  /// The candidates of every shown non-modal dialog.
  std::vector<mvfuzz::KnownGadget> shownCandidates(bool fields) {
    std::vector<mvfuzz::KnownGadget> out;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown && !d.modal)
        for (const mvfuzz::KnownGadget& k : candidates(d, fields)) out.push_back(k);
    return out;
  }

  /// The gadget as the dialog has it, or one of the kind it is meant to be
  /// when the dialog lacks it.
  static host::GadgetInfo gadgetOf(const std::vector<host::DialogInfo>& ds, const mvfuzz::KnownGadget& k) {
    for (const host::DialogInfo& d : ds)
      for (const host::GadgetInfo& g : d.gadgets)
        if (g.id == k.id) return g;
    host::GadgetInfo g;
    g.id = k.id;
    g.kind = k.kind;
    g.min = -1e6;
    g.max = 1e6;
    return g;
  }

  static host::DialogValue dialogValue(const host::GadgetInfo& g, const Value& v, std::string& shown) {
    const uint32_t u = static_cast<uint32_t>(v.raw);
    if (g.kind == "number") {
      double d = v.raw / 4.0;
      if ((v.form & 1) == 0) d = (v.form & 2) ? ((v.form & 4) ? g.min : g.max) : interestingNumber(u);
      shown = std::to_string(d);
      return d;
    }
    if (g.kind == "check") {
      shown = (v.raw & 1) ? "true" : "false";
      return (v.raw & 1) != 0;
    }
    if (g.kind == "popup") {
      // Direct: the entry's ID as typed, where it is one (a popup offers
      // only its entries, and the host refuses any other value); else one
      // of the entries, or a small number when the popup lists none.
      int32_t i = v.raw;
      const bool isEntry = std::any_of(g.entries.begin(), g.entries.end(),
                                       [i](const auto& e) { return e.first == i; });
      if ((v.form & 1) == 0 || (!isEntry && !g.entries.empty()))
        i = g.entries.empty() ? static_cast<int32_t>(u % 10) - 1 : g.entries[u % g.entries.size()].first;
      shown = std::to_string(i);
      return i;
    }
    // Typed text: the bytes as given (a keyboard gives any UTF-8, a pasted
    // name anything).
    shown = (v.form & 1) ? v.text : interestingText(u);
    return shown;
  }

  void dialogSet(const Step& s) {
    const std::vector<mvfuzz::KnownGadget> fields = shownCandidates(true);
    if (fields.empty()) return strictMiss("dialog " + std::to_string(s.sel) + ": no shown dialog has a field");
    const mvfuzz::KnownGadget& k = choose(fields, s.sel, [](const mvfuzz::KnownGadget& c) { return c.id; }, "dialog");
    std::string shown;
    const host::DialogValue v = dialogValue(gadgetOf(dialogs.list(), k), s.value, shown);
    note("dialog " + std::to_string(k.id) + " " + shown);
    dialogs.set(k.id, v);
  }

  void dialogPress(const Step& s) {
    std::vector<int32_t> closable;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown && !d.modal) closable.push_back(d.pluginId);
    if (!closable.empty() && s.flag) {
      // A dialog's plug-in ID may not fit the step's number: the index into
      // the shown dialogs names one too.
      const bool byIndex = static_cast<size_t>(s.sel) < closable.size() &&
                           std::find(closable.begin(), closable.end(), s.sel) == closable.end();
      const int32_t id = byIndex ? closable[static_cast<size_t>(s.sel)]
                                 : choose(closable, s.sel, [](int32_t c) { return c; }, "dialog close");
      note("dialog close " + std::to_string(id));
      dialogs.close(id);
      return;
    }
    const std::vector<mvfuzz::KnownGadget> buttons = shownCandidates(false);
    if (buttons.empty())
      return strictMiss("dialog press " + std::to_string(s.sel) + ": no shown dialog has a button");
    const mvfuzz::KnownGadget& k = choose(buttons, s.sel, [](const mvfuzz::KnownGadget& c) { return c.id; }, "dialog press");
    note("dialog press " + std::to_string(k.id));
    dialogPressed = k.id;
    dialogs.press(k.id);
  }

  /// What the next modal dialog does: typed values and presses on the
  /// gadgets of that dialog, decided as it runs (which dialog opens next is
  /// the module's business), or closing the window. An item that sets a
  /// value in a dialog without fields is left out.
  void modalScript(const Step& s) {
    note("modal script of " + std::to_string(s.script.size()) + (s.script.empty() ? " (close)" : " items"));
    if (s.script.empty()) {
      dialogs.queueModal({host::ModalAction::close()});
      return;
    }
    dialogs.queueModalResponder(
        [items = s.script, next = size_t{0}](const host::DialogInfo& d) mutable -> std::optional<host::ModalAction> {
          for (; next < items.size(); ++next) {
            const ModalItem& m = items[next];
            const std::vector<mvfuzz::KnownGadget> c = candidates(d, !m.press);
            if (c.empty()) {
              strictMiss("modal script item on gadget " + std::to_string(m.gadget) + ": the dialog has no " +
                         (m.press ? "button" : "field") + " to take it");
              continue;
            }
            const mvfuzz::KnownGadget& k =
                choose(c, m.gadget, [](const mvfuzz::KnownGadget& g) { return g.id; }, "modal script item");
            ++next;
            if (m.press) {
              note("  modal press " + std::to_string(k.id));
              return host::ModalAction::press(k.id);
            }
            std::string value;
            const host::DialogValue v = dialogValue(gadgetOf({d}, k), m.value, value);
            note("  modal set " + std::to_string(k.id) + " " + value);
            return host::ModalAction::set(k.id, v);
          }
          return std::nullopt;
        });
  }
};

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

struct Options {
  std::filesystem::path prefs, document;
};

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

// --- The world-plane oracle -----------------------------------------------------------
//
// A work plane is carried as a frame: on any plane a tool makes what the
// same clicks in the plane's own coordinates make on the world plane,
// carried by the plane's tool frame (mvfuzz::toolFrame: the plane's axes
// with axis 2 replaced by its part along the normal of the plane axes 1
// and 3 span). Where an input links a tool's work plane (2006) to one of
// the start objects, X (up to three of them, each on its own), it runs a
// second time in a fresh host: the same
// start scene and frames, X put on the world's axes before the first
// step, its origin where the tool frame sees X's (so that the same link
// gives the world plane, and X's planes across it where the tool frame
// carries them), and the view's
// camera carried into the coordinates of X's tool frame, so that every
// pixel casts the ray the framed run cast, seen in those coordinates; the
// pixels are the framed run's. Each object a step makes while the active
// tool's plane is X, its mesh points taken into the tool frame, must be
// the object the same step makes in the second run (mvfuzz::shapesDiffer),
// and stay so after every later step that changes it (the free polygon
// adds its corners, arcs and extrusion to the object its first click made).
// The preview and fill oracles compare boxes, and a cone standing on its
// apex fills the box of one standing on its base.
//
// Compared only while the two runs take the same clicks: the comparison
// ends at the first step in which either run snapped (onto an object, a
// guide, the work plane or its grid: objects other than X are not
// carried, and the host measures its grid in world units along the
// plane's unit axes), a pointer's ray pointed up (the tools branch on the
// world's up there), the view changed, or the free polygon's pointer ran
// held (its HUD or height qualifier) with no free hover since the link
// (its point and plane are then a hover's from before the link), and
// where the framed run made nothing and the other something (a click that
// fails because a value of the frame could not be finite). Not compared: what a long sequence makes
// on a plane whose frame does not keep angles (such a drag measures along
// its edge in the world, and a plane of unequal or skewed axes shears the
// box it measures), a step that took an object
// away (a combine), and a shape whose world coordinates hold it to less
// than 1e-4 of its size (a plane far from the origin with short axes), a
// sliver about a footprint of no width or depth (its zero extent stands
// in as 0.001 world units, another width in each plane's units), an X
// that its parent's frame lets stand at the world's frame only so nearly
// that its tool frame carries the difference into another plane
// (mvfuzz::carriedOffWorld), the
// null tool's nulls (its plane follows its link only at a refresh),
// what a panel command makes (a construction plane and its group), and a
// shape from the step in which the instance tool's reference link names it
// (measuring a reference turns it upright, which a shape made on the world
// plane needs not). The tool frame lies about the plane's point nearest the
// world's origin, as the tools measure (mvfuzz::toolFrame).

/// A shape made on a compared plane that a later step changed: the free
/// polygon makes its object at the first click and adds every further
/// point, arc and extrusion to it. `ordinal` counts the shapes made on
/// that plane in the run, from 0, so that the two runs' shapes pair up.
struct ChangedShape {
  uint64_t plane = 0;
  size_t ordinal = 0;
  mvfuzz::MadeShape shape;  ///< points in the world
};

/// What one step of either run did, for the comparison.
struct StepSeen {
  std::vector<mvfuzz::MadeShape> made;  ///< points in the world
  size_t firstOrdinal = 0;              ///< made[k] is the plane's shape firstOrdinal + k
  std::vector<ChangedShape> changed;    ///< shapes made on a compared plane earlier, changed by this step
  /// The start object the active tool's plane was, standing at its start
  /// frame (the framed run; 0 for none); in the world-plane run, X's uid
  /// when the plane was X at the world's frame.
  uint64_t plane = 0;
  std::string ends;           ///< why the comparison ends at this step ("" if it goes on)
  bool longSequence = false;  ///< the tool ran the long sequence
  bool removed = false;       ///< an object was taken away
};

/// A start object a tool's work plane was linked to, in the start's view.
struct LinkedPlane {
  size_t index = 0;  ///< among the start scene's objects
  std::string name;
  uint64_t uid = 0;
  size_t firstStep = 0;
  HMat plane{}, tool{};
  std::vector<StepSeen> world;  ///< the world-plane run's steps
};

/// How far X put at the world's frame may stand from it, carried by its
/// tool frame (mvfuzz::carriedOffWorld), for the second run to stand for
/// the first: well below the comparison's tolerance of 1e-8.
constexpr double kWorldFrameSlack = 1e-10;

/// The planes compared in one input, at most: each costs a run.
constexpr size_t kMaxComparedPlanes = 3;

struct WorldPlaneReplay {
  bool viewChanged = false;  ///< a view step: the camera carried would no longer be the view's
  std::vector<LinkedPlane> planes;
  std::vector<std::pair<double, double>> pixels;
  std::vector<StepSeen> framed;
};

int32_t g_instanceTool = 0;  ///< the instance tool's plugin ID
int g_snapHits = 0;  ///< hits the host's snapping answered in the step (host::snap::setHitHook)

/// The shapes one run made on compared planes, by uid, with what a change
/// is told by: the host raises an object's revision at every write of its
/// mesh or matrix, and its world matrix moves with its parents.
struct ShapesOnPlanes {
  struct Kept {
    uint64_t plane = 0;
    size_t ordinal = 0;
    uint64_t revision = 0;
    HMat world{};
  };
  std::map<uint64_t, Kept> byUid;
  std::map<uint64_t, size_t> madeOnPlane;  ///< by the plane's uid
};

bool sameMatrix(const HMat& a, const HMat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// The object a link of the active tool's settings names: its uid, 0 for
/// none.
uint64_t linkedUid(host::Host& h, int32_t link) {
  host::DocBody* d = host::sessionDocument();
  if (!d || !h.activeTool()) return 0;
  const auto it = d->toolSettings.find(h.activeTool());
  if (it == d->toolSettings.end() || !it->second || !it->second->body) return 0;
  for (const auto& [key, v] : it->second->c().entries)
    if (key == link)
      if (const host::LinkValue* l = std::get_if<host::LinkValue>(&v)) return l->elementId;
  return 0;
}

/// The object the active tool's work-plane link (2006) names: its uid, 0
/// for none.
uint64_t linkedPlaneUid(host::Host& h) {
  constexpr int32_t kWorkPlaneLink = 2006;
  return linkedUid(h, kWorkPlaneLink);
}

/// The world frame of the object with that uid, if it is still in the
/// document (a combine or the fitting tool may have taken it away).
std::optional<HMat> frameOf(uint64_t uid) {
  host::DocBody* d = host::sessionDocument();
  host::NodeBody* n = d ? host::findInDocument(d, uid) : nullptr;
  if (!n || n->cls != host::NodeClass::Object) return std::nullopt;
  return host::globalMatrix(n);
}

/// The start object the active tool's plane is, while it stands at its
/// start frame (bit for bit: a step that moved it, the instance measuring
/// it as its reference, leaves the comparison); 0 otherwise.
uint64_t planeAtStart(host::Host& h, const std::vector<uint64_t>& start, const std::vector<HMat>& frames) {
  const uint64_t uid = linkedPlaneUid(h);
  if (uid == 0) return 0;
  for (size_t i = 0; i < start.size(); ++i)
    if (start[i] == uid) {
      const std::optional<HMat> m = frameOf(uid);
      return m && sameMatrix(*m, frames[i]) ? uid : 0;
    }
  return 0;
}

/// What the step did: why it ends the comparison, and the objects it made
/// while the tool's plane was a compared one, their points in the world.
/// An object without a mesh (a null, a guide, a camera) is its origin.
/// The shape as the comparison reads it: its type, name, world frame and
/// its mesh points in the world; an object without a mesh is its origin.
mvfuzz::MadeShape shapeOf(host::NodeBody* n) {
  mvfuzz::MadeShape m;
  m.type = n->type;
  m.name = n->name;
  m.frame = host::globalMatrix(n);
  host::MeshRef ref;
  if (host::objectMesh(n, ref)) {
    for (const HVec3& p : *ref.points) m.points.push_back(applyMatrix(ref.world, p));
  } else {
    m.points.push_back(m.frame.off);
  }
  for (const HVec3& w : m.points) m.worldMax = std::max({m.worldMax, std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)});
  return m;
}

StepSeen seeStep(host::Host& h, const Step& s, const Driver& driver, const std::set<uint64_t>& before, uint64_t plane,
                 ShapesOnPlanes& kept) {
  StepSeen out;
  out.plane = plane;
  host::DocBody* d = host::sessionDocument();
  // The instance tool measures its reference (3001) by turning it upright:
  // its rotation dropped, its mirroring kept. A reference made on the plane
  // loses the plane's turn there, one made on the world plane has none to
  // lose; that is the instance's measuring, not what a tool makes on the
  // plane. Such a shape leaves the comparison, in both runs alike.
  constexpr int32_t kInstanceReference = 3001;
  if (h.activeTool() == g_instanceTool)
    if (const uint64_t reference = linkedUid(h, kInstanceReference); kept.byUid.erase(reference) > 0)
      note("  world plane: the instance's reference measured (turned upright): no longer compared");
  // The shapes made on a compared plane before, as this step left them,
  // where it changed them (undo and redo included: the comparison pairs
  // the last state of each).
  if (d)
    for (auto& [uid, k] : kept.byUid) {
      host::NodeBody* n = host::findInDocument(d, uid);
      if (!n || n->cls != host::NodeClass::Object) continue;
      const HMat world = host::globalMatrix(n);
      if (n->revision == k.revision && sameMatrix(world, k.world)) continue;
      k.revision = n->revision;
      k.world = world;
      out.changed.push_back({k.plane, k.ordinal, shapeOf(n)});
    }
  if (s.op == OpViewKind) out.ends = "the view changed";
  else if (g_snapHits > 0) out.ends = "a pointer snapped";
  else if (driver.rayUp) out.ends = "a pointer's ray pointed up";
  // The free polygon's hover snaps nothing and keeps its plane while its
  // HUD or height qualifier is held, and its plane follows a link only at
  // a hover or refresh while idle: a press with no free hover since the
  // link places the point, on the plane, that a hover took before it (in
  // the framed run on the world plane, in the other on X).
  constexpr int32_t kFreePolygonTool = 1027757;
  if (out.ends.empty() && driver.heldFromBeforeLink && h.activeTool() == kFreePolygonTool)
    out.ends = "the free polygon's hover held a point from before the link";
  const std::set<uint64_t> now = objectUids();
  for (uint64_t uid : before)
    if (!now.count(uid)) out.removed = true;
  // Undo and redo bring objects back (made before the link, too): nothing
  // is made.
  if (plane == 0 || !d || s.op == OpUndo || s.op == OpRedo) return out;
  // A panel command makes what is not drawn on the plane by clicks: a
  // construction plane (2108) and its group, at the world's origin.
  if (s.op == OpPanelPress || s.op == OpPanelSet || s.op == OpPanelLink || s.op == OpModalScript) return out;
  // The null tool's plane follows its link only at a refresh (message
  // 19): its null stands on the plane it had.
  constexpr int32_t kNullTool = 1023780;
  if (h.activeTool() == kNullTool) {
    out.plane = 0;
    return out;
  }
  out.longSequence = longSequence(h);
  size_t& count = kept.madeOnPlane[plane];
  out.firstOrdinal = count;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object || before.count(n->uid)) return;
    out.made.push_back(shapeOf(n));
    kept.byUid[n->uid] = {plane, count++, n->revision, host::globalMatrix(n)};
  });
  return out;
}

/// The framed run's record after its step `i`: a link of a tool's work
/// plane (2006) to a start object standing at its start frame, in the
/// start's view, adds that object to the planes compared.
void recordFramed(host::Host& h, WorldPlaneReplay& r, const Driver& driver, const std::vector<uint64_t>& start,
                  const std::vector<HMat>& startFrames, size_t i) {
  constexpr int32_t kWorkPlaneLink = 2006;
  if (r.viewChanged || r.planes.size() >= kMaxComparedPlanes || !driver.linkDone ||
      driver.linkedId != kWorkPlaneLink || !driver.linkedTo)
    return;
  // The object just linked is alive: the link step found it among the objects.
  const uint64_t uid = host::objectOf(driver.linkedTo).uid;
  const auto at = std::find(start.begin(), start.end(), uid);
  if (at == start.end()) return;
  for (const LinkedPlane& p : r.planes)
    if (p.uid == uid) return;
  LinkedPlane p;
  p.index = static_cast<size_t>(at - start.begin());
  host::SceneQuery scene(h);
  p.plane = scene.globalMatrix(driver.linkedTo);
  if (!sameMatrix(p.plane, startFrames[p.index]) || !mvfuzz::toolFrame(p.plane, p.tool)) return;
  p.name = scene.name(driver.linkedTo);
  p.uid = uid;
  p.firstStep = i;
  r.planes.push_back(p);
}

/// Whether the framed run made something on the plane before the
/// comparison would end; the trace says why not.
bool worthReplaying(const WorldPlaneReplay& r, const LinkedPlane& p) {
  for (size_t i = p.firstStep + 1; i < r.framed.size(); ++i) {
    if (r.framed[i].plane == p.uid && !r.framed[i].made.empty()) return true;
    if (!r.framed[i].ends.empty()) {
      note("-- world plane: no comparison on '" + p.name + "' (at step " + std::to_string(i + 1) + " " +
           r.framed[i].ends + " before anything was made on it)");
      return false;
    }
  }
  note("-- world plane: nothing made on '" + p.name + "'");
  return false;
}

/// The second run: the same steps on the world plane, in the coordinates
/// of the tool frame of the plane `p`. Nothing is checked here but what it
/// makes.
void worldPlaneRun(const uint8_t* data, size_t size, const WorldPlaneReplay& r, LinkedPlane& p) {
  note("-- the same steps on the world plane, in the coordinates of the tool frame of '" + p.name + "'");
  const bool strict = g_strict;
  g_strict = false;
  const Options dirs = folders();
  host::HostOptions options;
  options.prefsFolder = dirs.prefs.string();
  options.documentFolder = dirs.document.string();
  {
    host::Host h(options);
    if (!h.load(host::builtModulePath())) fail("the module did not load", "");
    setUpScene(h, dirs.document);
    std::vector<Frame> frames;
    const size_t framesSize = readFrames(data, size, frames);
    applyFrames(h, frames);
    host::SceneQuery scene(h);
    const std::vector<HNode*> objects = scene.objects();
    HNode* x = p.index < objects.size() ? objects[p.index] : nullptr;
    const std::optional<HMat> inv = host::geo::inverse(p.tool);
    HMat camera{};
    bool ok = x && scene.name(x) == p.name && inv && h.activeView();
    if (ok) {
      camera = host::geo::multiply(*inv, host::views::camera(h.activeView()));
      ok = mvfuzz::finite(camera) && host::geo::inverse(camera).has_value();
    }
    std::string why = "the view's camera or the object cannot be carried into the tool frame";
    if (ok) {
      // The carried camera casts the framed run's rays only if the tool
      // frame carries it back to the view's camera. A plane whose nearest
      // point lies 1e284 from the camera (a plane through a point 1e300
      // away, turned by a heading of 180 degrees, whose sine is 1.2e-16 in
      // doubles) leaves no digit of the camera's own place in the tool
      // frame's coordinates, and the two runs' pointers no longer meet the
      // plane at one place.
      const HMat view = host::views::camera(h.activeView());
      const HMat back = host::geo::multiply(p.tool, camera);
      double scale = 1, off = 0;
      const HVec3 a[4] = {view.off, view.v1, view.v2, view.v3}, b[4] = {back.off, back.v1, back.v2, back.v3};
      for (int k = 0; k < 4; ++k) {
        scale = std::max({scale, std::fabs(a[k].x), std::fabs(a[k].y), std::fabs(a[k].z)});
        off = std::max({off, std::fabs(a[k].x - b[k].x), std::fabs(a[k].y - b[k].y), std::fabs(a[k].z - b[k].z)});
      }
      if (!(off <= 1e-9 * scale)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "the view's camera, carried into the tool frame and back, is off by %.3g", off);
        why = buf;
        ok = false;
      }
    }
    if (ok) {
      // X on the world's axes, its origin where the tool frame sees the
      // framed X's origin. That origin lies in X's plane, so the plane is
      // the world's and a tool measuring about its point nearest the origin
      // measures about the world's origin, as the framed tool measures
      // about o. The planes through X's origin across it (plane modes XY
      // and YZ on a linked plane) stand where the tool frame carries the
      // framed ones: at the world's origin they would stand off them by X's
      // distance from o.
      HMat world = host::geo::identity();
      HVec3 origin{};
      ok = mvfuzz::inFrame(p.tool, p.plane.off, origin) && mvfuzz::finite(origin);
      world.off = {origin.x, 0.0, origin.z};
      if (ok) h.table()->obj->Obj_SetGlobalMatrix(x, &world);
      ok = ok && mvfuzz::finite(h.table()->obj->Obj_GetLocalMatrix(x));
      // X under a parent stands at its parent's frame times its own, which
      // is the world's only to the last bits of its axes. Carried by a tool
      // frame of very unequal axes, that is another plane: a lean of 1e-17
      // of an axis of 1e-160 toward one of 10 turns it right over, and the
      // same clicks then measure across that plane where the framed run
      // measures along its normal.
      const double off = mvfuzz::carriedOffWorld(p.tool, scene.globalMatrix(x));
      if (ok && !(off <= kWorldFrameSlack)) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "'%s' at the world's frame is off it by %.3g of an axis once the tool frame carries it",
                      p.name.c_str(), off);
        why = buf;
        ok = false;
      }
      // The document's work-plane object (the free polygon's HUD reads it,
      // and the tools set it from their plane) carried as the camera is.
      if (host::DocBody* d = host::sessionDocument(); d && d->workPlane) {
        const HMat carried = host::geo::multiply(*inv, host::globalMatrix(d->workPlane));
        ok = ok && mvfuzz::finite(carried);
        if (ok) h.table()->obj->Obj_SetGlobalMatrix(host::handleOf<HNode>(d->workPlane), &carried);
      }
    }
    if (!ok) {
      note("  not compared: " + why);
    } else {
      host::views::setCamera(h.activeView(), camera);
      host::Events(h).cycle();
      host::DocBody* d = host::sessionDocument();
      d->undoSteps.clear();
      d->redoSteps.clear();
      const HMat atWorld = scene.globalMatrix(x);
      const uint64_t xUid = host::objectOf(x).uid;
      FuzzedDataProvider in(data + framesSize, size - framesSize);
      Reader reader{in};
      Driver driver(h);
      for (const host::Registration& reg : h.registrations())
        if (reg.type == host::Registration::Type::Tool) driver.tools.push_back(reg.pluginId);
      driver.replayPixels = &r.pixels;
      ShapesOnPlanes kept;
      h.selectTool(kCubeTool);
      host::Events(h).cycle();
      for (size_t i = 0; i < r.framed.size() && in.remaining_bytes() > 0; ++i) {
        Step s;
        stepSchema(reader, s);
        const std::set<uint64_t> before = objectUids();
        const std::optional<HMat> xNow = frameOf(xUid);
        const bool onX = linkedPlaneUid(h) == xUid && xNow && sameMatrix(*xNow, atWorld);
        g_snapHits = 0;
        driver.rayUp = false;
        driver.heldFromBeforeLink = false;
        driver.run(s);
        p.world.push_back(seeStep(h, s, driver, before, onX ? p.uid : 0, kept));
        h.takeErrors();
      }
    }
    h.setDocumentless(false);
    h.deselectTool();
    host::Events(h).cycle();
    std::error_code ec;
    std::filesystem::remove_all(hostFolder(), ec);
    h.unload();
  }
  g_strict = strict;
}

/// Each object made on the plane `p` against the one the same step made
/// on the world plane, up to the first step after which the two runs no
/// longer take the same clicks.
void compareWithWorldPlane(const WorldPlaneReplay& r, const LinkedPlane& p) {
  double shortest = HUGE_VAL;
  for (const HVec3& a : {p.tool.v1, p.tool.v2, p.tool.v3}) shortest = std::min(shortest, std::hypot(a.x, a.y, a.z));
  const bool keepsAngles = mvfuzz::keepsAngles(p.tool);
  // The shape of the framed run against the world plane's, or why it is
  // not compared (a note); false when it is not.
  auto compare = [&](const std::string& step, const mvfuzz::MadeShape& framed, const mvfuzz::MadeShape& world) {
    // The framed run's points, seen in the tool frame.
    mvfuzz::MadeShape seen = framed;
    bool finite = true;
    for (HVec3& q : seen.points) finite = finite && mvfuzz::inFrame(p.tool, HVec3(q), q);
    double local = 1;
    for (const std::vector<HVec3>* v : {static_cast<const std::vector<HVec3>*>(&seen.points), &world.points})
      for (const HVec3& q : *v) local = std::max({local, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    const double held = seen.worldMax / shortest;
    if (!finite || !(held <= 1e4 * local)) {
      note("  world plane: " + step + " '" + seen.name + "' not compared: its world coordinates hold it to less than 1e-4 of its size");
      return false;
    }
    // A shape holds its points only to its own origin's precision: each is
    // that origin plus its part along the axes. The free polygon keeps the
    // plane object's origin as its own, however far along the plane that
    // lies (1.9e18 away, its points are a few hundred units apart from the
    // clicks'): a few units in the last place of that origin's distance,
    // in the tool frame's units.
    const double origin = std::max({std::fabs(framed.frame.off.x), std::fabs(framed.frame.off.y),
                                    std::fabs(framed.frame.off.z)});
    const double tol = std::max(1e-8 * std::max(local, held), 4 * DBL_EPSILON * origin / shortest);
    // A footprint of no width or depth: the shape's frame takes the zero
    // extent as 0.001 world units (ScaleMatrixFromSize), a sliver whose
    // width in plane units differs from plane to plane, and a footprint
    // a last digit wide in one run is 0 in the other. Told by either
    // object's frame: an axis in the plane 0.001 long.
    auto thin = [](const HVec3& v) { return std::fabs(std::hypot(v.x, v.y, v.z) / 1e-3 - 1) <= 1e-9; };
    if (thin(framed.frame.v1) || thin(framed.frame.v3) || thin(world.frame.v1) || thin(world.frame.v3)) {
      note("  world plane: " + step + " '" + seen.name + "' not compared: a sliver about a footprint of no width");
      return false;
    }
    const std::string bad = mvfuzz::shapesDiffer(seen, world, tol);
    note("  world plane: " + step + " '" + seen.name + "': " + (bad.empty() ? "the same" : bad));
    if (!bad.empty()) fail("a work plane not carried as a frame", step + ", on '" + p.name + "': " + bad);
    return true;
  };
  // Each run's shapes made on the plane as they last stood, by ordinal, and
  // those compared when they were made: a later change of one of them (the
  // free polygon's next point, arc or extrusion) is compared again.
  std::map<size_t, mvfuzz::MadeShape> lastFramed, lastWorld;
  std::set<size_t> compared;
  for (size_t i = 0; i < r.framed.size() && i < p.world.size(); ++i) {
    const StepSeen& a = r.framed[i];
    const StepSeen& b = p.world[i];
    std::set<size_t> changed;
    for (const auto& [seen, last] : {std::pair{&a, &lastFramed}, std::pair{&b, &lastWorld}}) {
      if (seen->plane == p.uid)
        for (size_t k = 0; k < seen->made.size(); ++k) (*last)[seen->firstOrdinal + k] = seen->made[k];
      for (const ChangedShape& c : seen->changed)
        if (c.plane == p.uid) {
          (*last)[c.ordinal] = c.shape;
          changed.insert(c.ordinal);
        }
    }
    if (i <= p.firstStep) continue;
    const std::string step = "step " + std::to_string(i + 1);
    if (!a.ends.empty() || !b.ends.empty()) {
      note("  world plane: compared up to " + step + ", where " + (a.ends.empty() ? b.ends : a.ends));
      return;
    }
    const bool onA = a.plane == p.uid, onB = b.plane == p.uid;
    if (onA != onB) {
      note("  world plane: compared up to " + step + ", where the tools' planes part");
      return;
    }
    if (a.removed || b.removed) continue;
    for (size_t o : changed) {
      const auto fa = lastFramed.find(o), wb = lastWorld.find(o);
      if (!compared.count(o) || fa == lastFramed.end() || wb == lastWorld.end()) continue;
      if (!compare(step + " (a shape made at an earlier step, changed)", fa->second, wb->second)) compared.erase(o);
    }
    if (!onA || (a.made.empty() && b.made.empty())) continue;
    if (a.made.empty()) {
      note("  world plane: " + step + " made nothing on the plane and " + std::to_string(b.made.size()) +
           " objects on the world plane; compared up to here");
      return;
    }
    if (a.longSequence && !keepsAngles) {
      note("  world plane: " + step + " not compared: a long sequence on a plane whose frame does not keep angles");
      continue;
    }
    if (a.made.size() != b.made.size())
      fail("a work plane not carried as a frame",
           step + " made " + std::to_string(a.made.size()) + " objects on '" + p.name + "' and " +
               std::to_string(b.made.size()) + " by the same clicks on the world plane");
    for (size_t k = 0; k < a.made.size(); ++k)
      if (compare(step, a.made[k], b.made[k]) && a.firstOrdinal == b.firstOrdinal) compared.insert(a.firstOrdinal + k);
  }
}


// --- Relations: a press acts at its own pixel, on the document as it is -----------
//
// Relations between runs of one input (fuzz_relations.h), each run in
// a fresh host with the same start scene and frames, every step followed
// by a pass drawn at once, and what the run shows recorded after it: the
// objects and that pass.
//
//  - A press alone makes what the hover at its pixel and the press make.
//    The steps' clicks, double clicks and drags come with the hover a real
//    mouse makes at their pixel before it presses; the run as given is
//    compared with the run in which each press of the left button does so
//    with no hover before it (a double click's second press has none in
//    either; a right or middle click is no press of the tool's sequence
//    and keeps its hover), after every step. The first difference is a
//    finding.
//  - In the free polygon, a corner click undone later, with only hovers
//    and draws between them, makes what the input without that click and
//    its undo makes. The click is the first left click of the input that
//    adds a step to the undo list while the free polygon is active with no
//    arc chosen (a click while an arc is chosen is one of the arc's), the
//    undo the one that takes it away, and between them only hovers, draws
//    (OpExecute) and the free polygon's own panel writes, buttons and
//    clicks, none of which adds a step to the undo list: what they took
//    from the last corner (an arc chosen, and its first click, start at the
//    line's end) follows the undo as the hovers' points do. Both runs press with no hover a press
//    that comes right after an undo or a redo (no pointer step between), as
//    a person who undoes by the key and clicks without moving the mouse
//    does; the other presses come with their hover, so that the corners
//    are placed as the input means them. The run as given is compared with
//    the one without the two steps (whose press after them comes with its
//    hover, as no undo comes before it), from the undo on: the objects
//    after the undo and after every later step, the draw after every later
//    step, up to a redo (which brings the click back in one run only).
//
//  - A hover again at its pixel in plane mode Surface changes nothing: a
//    hover there takes the plane of the face it snaps to in the same event,
//    so the second has nothing left to take. Where the input hovers while
//    the active tool's plane mode is Surface, the run as given is compared
//    with the one that makes each such hover twice (the hover a click, a
//    double click or a drag makes before it presses too), after every
//    step. (A
//    plane taken one event late, from the face the hover before snapped
//    to, is previewed and made alike, and a press alone takes it as the
//    hover and the press do.)
//
// MVFUZZ_RELATIONS picks them by letter: "a", "b", "c", any of them ("abc",
// the default) or "none", so that each can be shown alone on a module that
// breaks several.

constexpr int32_t kFreePolygon = 1027757;
bool g_relationPress = true;       ///< the first relation
bool g_relationUndone = true;      ///< the second
bool g_relationHoverAgain = true;  ///< the third

/// A step as a relation run took it.
struct RelationStep {
  int op = 0;
  bool leftClick = false;
  bool cornerClick = false;  ///< a left click of the free polygon with no arc chosen that placed a corner
  int32_t tool = 0;  ///< the active tool when it came
  bool surfaceHover = false;  ///< a hover (a press's too) while the active tool's plane mode was Surface
  size_t undoBefore = 0, undoAfter = 0;
  std::string what;     ///< the step as the trace writes it
  mvfuzz::Shown shown;  ///< what the run shows after it
};

/// A press of the left button: a left click, a double click, a drag.
bool leftPress(const RelationStep& r) { return r.leftClick || r.op == OpDoubleClick || r.op == OpDrag; }

/// Which presses of a relation run come with no hover at their pixel.
enum class Bare { None, All, AfterUndo, HoverTwiceOnSurface };

/// The input run again: `bare` says which presses come with no hover
/// before them; `skipped`, steps read and left out (what is shown after
/// one is what the step before it left, drawn again).
std::vector<RelationStep> relationRun(const uint8_t* data, size_t size, Bare bare, const std::set<size_t>& skipped,
                                      const std::string& title) {
  note("-- " + title);
  const bool strict = g_strict;
  g_strict = false;
  std::vector<RelationStep> out;
  const Options dirs = folders();
  host::HostOptions options;
  options.prefsFolder = dirs.prefs.string();
  options.documentFolder = dirs.document.string();
  {
    host::Host h(options);
    if (!h.load(host::builtModulePath())) fail("the module did not load", "");
    setUpScene(h, dirs.document);
    std::vector<Frame> frames;
    const size_t framesSize = readFrames(data, size, frames);
    applyFrames(h, frames);
    FuzzedDataProvider in(data + framesSize, size - framesSize);
    Reader reader{in};
    Driver driver(h);
    for (const host::Registration& reg : h.registrations())
      if (reg.type == host::Registration::Type::Tool) driver.tools.push_back(reg.pluginId);
    driver.barePresses = bare == Bare::All;
    driver.barePressesAfterUndo = bare == Bare::AfterUndo;
    driver.hoverTwiceOnSurface = bare == Bare::HoverTwiceOnSurface;
    host::SceneQuery scene(h);
    h.selectTool(kCubeTool);
    host::Events(h).cycle();
    for (size_t i = 0; i < static_cast<size_t>(kMaxSteps) && in.remaining_bytes() > 0; ++i) {
      Step s;
      stepSchema(reader, s);
      RelationStep r;
      r.op = s.op;
      r.leftClick = s.op == OpClick && s.choice < 4;
      r.tool = h.activeTool();
      r.cornerClick = r.leftClick && r.tool == kFreePolygon && mvfuzz::freePolygonPlacesCorners(h);
      r.surfaceHover =
          (s.op == OpHover || s.op == OpClick || s.op == OpDoubleClick || s.op == OpDrag) && driver.onSurface();
      r.undoBefore = scene.undoDepth();
      if (skipped.count(i)) {
        r.what = "left out";
        note("  step " + std::to_string(i + 1) + " left out");
      } else {
        const size_t from = g_trace.size();
        const size_t pointsBefore = r.cornerClick ? mvfuzz::polygonObjectPoints() : 0;
        driver.run(s);
        r.what = g_trace.substr(from, g_trace.find('\n', from) - from);
        // Only a click that placed a corner: one of the extrusion stage
        // ends the sequence when undone, where without it the stage runs on.
        if (r.cornerClick) r.cornerClick = mvfuzz::polygonObjectPoints() > pointsBefore;
      }
      h.takeErrors();
      r.undoAfter = scene.undoDepth();
      r.shown = mvfuzz::shownNow(h);
      h.takeErrors();
      out.push_back(std::move(r));
    }
    h.setDocumentless(false);
    h.deselectTool();
    host::Events(h).cycle();
    std::error_code ec;
    std::filesystem::remove_all(hostFolder(), ec);
    h.unload();
  }
  g_strict = strict;
  return out;
}

/// The first difference between two runs' records at step i, "" for none:
/// the objects, then (with `draw`) the pass after the step.
std::string shownDiffers(const RelationStep& a, const RelationStep& b, bool draw, const std::string& other) {
  if (std::string bad = mvfuzz::shownDiffers(a.shown.objects, b.shown.objects, "object", other); !bad.empty())
    return "the objects differ: " + bad;
  if (!draw) return "";
  if (std::string bad = mvfuzz::shownDiffers(a.shown.draw, b.shown.draw, "draw entry", other); !bad.empty())
    return "the draw after it differs: " + bad;
  return "";
}

void checkPressAlone(const std::vector<RelationStep>& hovered, const std::vector<RelationStep>& bare) {
  std::string presses;
  for (size_t i = 0; i < hovered.size() && i < bare.size(); ++i) {
    if (leftPress(hovered[i])) presses += " " + std::to_string(i + 1);
    const std::string bad = shownDiffers(hovered[i], bare[i], true, "without the hovers");
    if (bad.empty()) continue;
    fail("a press alone makes otherwise than the hover at its pixel and the press",
         "after step " + std::to_string(i + 1) + " (" + hovered[i].what + "), the presses of steps" + presses +
             " taken with and without the hover at their pixel before them: " + bad);
  }
  note("  the same with and without the hovers before the presses, over " + std::to_string(hovered.size()) + " steps");
}

void checkHoverAgain(const std::vector<RelationStep>& once, const std::vector<RelationStep>& twice) {
  for (size_t i = 0; i < once.size() && i < twice.size(); ++i) {
    const std::string bad = shownDiffers(once[i], twice[i], true, "with each such hover twice");
    if (bad.empty()) continue;
    fail("a hover again at its pixel in plane mode Surface changes what the first one showed",
         "after step " + std::to_string(i + 1) + " (" + once[i].what +
             "), each hover in plane mode Surface once and twice: " + bad);
  }
}

/// The free polygon's first corner click that a later undo takes away with
/// only hovers, draws and the free polygon's own panel steps and clicks
/// between them (none of which adds a step to the undo list): the steps of
/// the click and the undo, or none.
std::optional<std::pair<size_t, size_t>> undoneCorner(const std::vector<RelationStep>& run) {
  for (size_t c = 0; c < run.size(); ++c) {
    const RelationStep& k = run[c];
    if (!k.cornerClick || k.undoAfter != k.undoBefore + 1) continue;
    size_t u = c + 1;
    const auto between = [&](const RelationStep& r) {
      const bool own = (r.op == OpPanelSet || r.op == OpPanelPress || r.op == OpClick) && r.tool == kFreePolygon;
      return (r.op == OpHover || r.op == OpExecute || own) && r.undoAfter == r.undoBefore;
    };
    while (u < run.size() && between(run[u])) ++u;
    if (u < run.size() && run[u].op == OpUndo && run[u].undoAfter == k.undoBefore) return std::pair{c, u};
  }
  return std::nullopt;
}

void checkUndoneCorner(const std::vector<RelationStep>& with, const std::vector<RelationStep>& without, size_t click,
                       size_t undo) {
  for (size_t i = undo; i < with.size() && i < without.size(); ++i) {
    if (i > undo && with[i].op == OpRedo) {
      note("  compared up to step " + std::to_string(i + 1) + ", a redo");
      return;
    }
    const std::string bad = shownDiffers(with[i], without[i], i > undo, "without the click and its undo");
    if (bad.empty()) continue;
    fail("a free polygon corner undone makes otherwise than the same input without it",
         "after step " + std::to_string(i + 1) + " (" + with[i].what + "), the corner click of step " +
             std::to_string(click + 1) + " undone at step " + std::to_string(undo + 1) +
             " (a press right after an undo with no hover before it): " + bad);
  }
  note("  the same from the undo on as without the click and its undo");
}

void checkRelations(const uint8_t* data, size_t size) {
  if (!g_relationPress && !g_relationUndone && !g_relationHoverAgain) return;
  const std::vector<RelationStep> hovered =
      relationRun(data, size, Bare::None, {}, "relations: each press after the hover at its pixel");
  if (std::none_of(hovered.begin(), hovered.end(), leftPress)) {
    note("  no press: nothing to compare");
    return;
  }
  if (g_relationPress)
    checkPressAlone(hovered, relationRun(data, size, Bare::All, {}, "relations: each press with no hover before it"));
  const auto surfaceHover = [](const RelationStep& r) { return r.surfaceHover; };
  if (g_relationHoverAgain && std::any_of(hovered.begin(), hovered.end(), surfaceHover))
    checkHoverAgain(hovered, relationRun(data, size, Bare::HoverTwiceOnSurface, {},
                                         "relations: each hover in plane mode Surface twice"));
  if (!g_relationUndone) return;
  const std::optional<std::pair<size_t, size_t>> undone = undoneCorner(hovered);
  if (!undone) return;
  const std::vector<RelationStep> with =
      relationRun(data, size, Bare::AfterUndo, {}, "relations: a press right after an undo with no hover before it");
  const std::vector<RelationStep> without =
      relationRun(data, size, Bare::AfterUndo, {undone->first, undone->second},
                  "relations: the same without the corner click of step " + std::to_string(undone->first + 1) +
                      " and its undo at step " + std::to_string(undone->second + 1));
  checkUndoneCorner(with, without, undone->first, undone->second);
}
}  // namespace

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

namespace {

/// The input as the user gives it, with every check after every step;
/// records what the world-plane comparison needs.
void framedRun(const uint8_t* data, size_t size, WorldPlaneReplay& replay) {
  const Options dirs = folders();
  host::HostOptions options;
  options.prefsFolder = dirs.prefs.string();
  options.documentFolder = dirs.document.string();
  host::Host h(options);
  if (!h.load(host::builtModulePath())) fail("the module did not load", "");
  setUpScene(h, dirs.document);
  std::vector<Frame> frames;
  const size_t framesSize = readFrames(data, size, frames);
  applyFrames(h, frames);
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

  FuzzedDataProvider in(data + framesSize, size - framesSize);
  Reader reader{in};
  Driver driver(h);
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool) driver.tools.push_back(r.pluginId);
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

}  // namespace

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
