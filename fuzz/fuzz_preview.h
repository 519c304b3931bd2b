// What the last preview drew is what the click made, for both targets
// that drive the module: the host's draw pass hook (onDrawPass) keeps, for
// every pass, the box of the polygon objects the active tool drew in it and
// its height band, under the objects the document held when the pass
// began. A step that makes objects and takes none away is held to the last
// pass drawn while the document still held what it held when the step
// began: the preview on screen when the creating event came, whether that
// pass ran in the step (the hover of a click, a drag's polls) or before it
// (a dialog's "Set", a key, a press with no hover since the last draw).
// Which steps and tools are compared is the caller's (fuzz/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_oracles.h"
#include "geom/mesh.h"
#include "host/host.h"
#include "host/views.h"
#include "scene/scene.h"

namespace mvfuzz {

/// What the tool drew in a pass: its preview's box and its height band.
struct PassSeen {
  WorldBox preview;
  DraggedBox band;
};

inline PassSeen passSeen(const std::vector<host::views::DrawEntry>& list) {
  return {toolPreviewBox(list), draggedBox(list)};
}

namespace detail {
inline std::map<uint64_t, PassSeen> g_previews;  ///< by the document's objects at the pass
inline uint64_t g_passObjects = 0;               ///< the objects when the last pass began
inline bool g_passSeen = false;
}  // namespace detail

inline HVec3 applyMatrix(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

/// The objects of the session document, as a number (their uids hashed).
inline uint64_t documentObjects() {
  uint64_t sig = 1469598103934665603ull;
  if (host::DocBody* d = host::sessionDocument())
    host::forEachNode(d, [&](host::NodeBody* n) {
      if (n->cls == host::NodeClass::Object) sig = (sig ^ n->uid) * 1099511628211ull;
    });
  return sig;
}

inline std::set<uint64_t> objectUids() {
  std::set<uint64_t> out;
  if (host::DocBody* d = host::sessionDocument())
    host::forEachNode(d, [&](host::NodeBody* n) {
      if (n->cls == host::NodeClass::Object) out.insert(n->uid);
    });
  return out;
}

/// The host's draw pass hook (host::setDrawPassHook): keeps the pass that
/// ends, and begins the next one's draw list.
inline void onDrawPass(host::ViewBody* v) {
  if (v == nullptr) return;
  HView* view = host::handleOf<HView>(v);
  if (detail::g_passSeen) detail::g_previews[detail::g_passObjects] = passSeen(host::views::drawList(view));
  host::views::beginRedraw(view);
  detail::g_passObjects = documentObjects();
  detail::g_passSeen = true;
}

/// Forgets every pass: a new host, whose first pass begins a new list.
inline void resetPreviews() {
  detail::g_previews.clear();
  detail::g_passSeen = false;
}

/// The pass on screen (the last one drawn) kept by the objects it began with.
inline void keepPassOnScreen(host::Host& h) {
  if (detail::g_passSeen && h.activeView())
    detail::g_previews[detail::g_passObjects] = passSeen(host::views::drawList(h.activeView()));
}

/// What the step starts from: the pass on screen, the tool and objects.
struct PreviewWatch {
  int32_t tool = 0;
  uint64_t objects = 0;
  std::set<uint64_t> uids;
};

inline PreviewWatch watchPreview(host::Host& h) {
  detail::g_previews.clear();
  keepPassOnScreen(h);
  return {h.activeTool(), documentObjects(), objectUids()};
}

/// Whether the active tool runs the long (four-click) sequence. The
/// height popup's "Set" (2093) in that sequence makes the shape in the
/// plane's frame without the turn along the dragged edge that its preview
/// shows, by design: neither target compares it with the preview.
inline bool longSequence(host::Host& h) {
  constexpr int32_t kClickMode = 2049, kShort = 2050, kLong = 2051;
  host::DocBody* d = host::sessionDocument();
  if (!d) return false;
  const auto it = d->toolSettings.find(h.activeTool());
  return it != d->toolSettings.end() && it->second && it->second->body &&
         it->second->c().getInt(kClickMode, kShort) == kLong;
}

/// What the step made against the preview it was made from.
struct MadeAgainstPreview {
  WorldBox made;                   ///< the new objects' meshes in the world
  const PassSeen* seen = nullptr;  ///< the last pass before the step; null when none or nothing was made
};

/// The objects the step made since `w`, and the pass they are held to.
/// Nothing when the step took an object away (a combine) or made none.
/// `unseen`: objects made in the step that no preview stood for (they are
/// left out of what was made).
inline MadeAgainstPreview madeSince(host::Host& h, const PreviewWatch& w, const std::set<uint64_t>& unseen = {}) {
  // A creating event after which nothing was drawn leaves its preview on
  // screen.
  keepPassOnScreen(h);
  MadeAgainstPreview out;
  const std::set<uint64_t> now = objectUids();
  for (uint64_t uid : w.uids)
    if (!now.count(uid)) return out;
  host::DocBody* d = host::sessionDocument();
  if (!d || now.size() == w.uids.size()) return out;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object || w.uids.count(n->uid) || unseen.count(n->uid)) return;
    host::MeshRef ref;
    if (host::objectMesh(n, ref))
      for (const HVec3& p : *ref.points) out.made.add(applyMatrix(ref.world, p));
  });
  const auto seen = detail::g_previews.find(w.objects);
  if (!out.made.empty && seen != detail::g_previews.end()) out.seen = &seen->second;
  return out;
}

}  // namespace mvfuzz
