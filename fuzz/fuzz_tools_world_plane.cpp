// The tool target's world-plane comparison: an input that links a tool's
// work plane to a start object runs again on the world plane, and what the
// two runs make is compared (the section below says how).
#include "fuzz_tools.h"

namespace fuzztools {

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




/// How far X put at the world's frame may stand from it, carried by its
/// tool frame (mvfuzz::carriedOffWorld), for the second run to stand for
/// the first: well below the comparison's tolerance of 1e-8.
constexpr double kWorldFrameSlack = 1e-10;

/// The planes compared in one input, at most: each costs a run.
constexpr size_t kMaxComparedPlanes = 3;


int32_t g_instanceTool = 0;
int g_snapHits = 0;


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
  {
    StartedHost started(data, size);
    host::Host& h = started.h;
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
      FuzzedDataProvider& in = started.steps;
      Reader& reader = started.reader;
      Driver& driver = started.driver;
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
    // extent as 0.001 of the plane's units (ScaleMatrixFromSize, in the
    // tool frame that then carries it), a sliver about the footprint's
    // line, and a footprint a last digit wide in one run is 0 in the
    // other. Told by either object's frame seen in the tool frame: an axis
    // in the plane 0.001 long (the world-plane run's frame is in the tool
    // frame's coordinates already; on a plane of axes 1e155 the framed
    // one's is 1e152 world units long).
    auto thin = [](const HVec3& v) { return std::fabs(std::hypot(v.x, v.y, v.z) / 1e-3 - 1) <= 1e-9; };
    const std::optional<HMat> untool = host::geo::inverse(p.tool);
    auto inTool = [&](const HVec3& v) {
      if (!untool) return HVec3{};
      return HVec3{untool->v1.x * v.x + untool->v2.x * v.y + untool->v3.x * v.z,
                   untool->v1.y * v.x + untool->v2.y * v.y + untool->v3.y * v.z,
                   untool->v1.z * v.x + untool->v2.z * v.y + untool->v3.z * v.z};
    };
    if (thin(inTool(framed.frame.v1)) || thin(inTool(framed.frame.v3)) || thin(world.frame.v1) ||
        thin(world.frame.v3)) {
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

}  // namespace fuzztools
