// Documents, scene elements and views of the stand-in host.
//
// Index
//   1. Elements: NodeBody (objects, tags, layers), its tree and parameters
//   2. Views and drawing contexts
//   3. Documents: trees, layers, views, tool settings, snap state, undo
//   4. Conversions between handles and bodies
//   5. Trees: insertion, removal, cloning, the active object, layers
//   6. Undo
//   7. Calls into plug-in elements, tag passes, deferred frees
//   8. Meshes (the geometry side of the host fills these in)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core.h"

namespace host {

namespace geo {
class RayMesh;
}

HMat identityMatrix();

// ===== 1. Elements ===========================================================

struct DocBody;
struct NodeBody;

enum class NodeClass { Object, Tag, Layer, LayerHead };

/// The order in which a walk of a document's object tree meets its tags
/// (an object, then its tags in their list's order, then the objects below
/// it), for tags that hang in the same tree. It reads only the tags'
/// objects, their parents and the elements' order keys, so it costs the
/// depth of the tree, not its size.
struct TreeOrder {
  bool operator()(const NodeBody* a, const NodeBody* b) const;
};
/// A document's plug-in tags in tree order.
using PluginTagSet = std::set<NodeBody*, TreeOrder>;

/// A settings container owned by a host element (not free-standing).
/// `slot` is the host's own; `handOut` answers the slot the module gets,
/// which outlives the element (see Registry::stableSettingsSlot), so a use
/// of it after the element is freed is reported and never reaches the
/// element made next at that address.
struct OwnedSettings {
  OwnedSettings();
  ~OwnedSettings();
  OwnedSettings(const OwnedSettings&) = delete;
  OwnedSettings& operator=(const OwnedSettings&) = delete;
  /// Frees the container now (its element is being freed).
  void release();
  /// The slot to hand to the module, made on first use.
  HSettings* handOut();
  Container& c() { return body->c; }
  const Container& c() const { return body->c; }
  HSettings slot{};
  SettingsBody* body = nullptr;
  HSettings* handedOut = nullptr;
};

struct NodeBody : HostObj {
  NodeBody() : HostObj(Kind::Node) {}
  ~NodeBody() override;

  NodeClass cls = NodeClass::Object;
  int32_t type = 0;
  uint64_t uid = 0;
  std::string name;
  int32_t bits = 0;
  OwnedSettings params;
  HMat local = identityMatrix();

  NodeBody* parent = nullptr;         ///< parent element in the tree
  DocBody* doc = nullptr;             ///< document whose tree holds it, or null
  bool inTree = false;
  std::vector<NodeBody*> children;
  std::vector<NodeBody*> tags;        ///< objects only
  NodeBody* tagOwner = nullptr;       ///< tags only: the carrying object
  /// Rises along the list that holds the element (a document's top level,
  /// a parent's children, an object's tags): the element's place in it,
  /// read without a search of the list.
  uint64_t orderKey = 0;
  /// A plug-in tag in a document's tree: that document, whose list of
  /// plug-in tags holds it at `keptAt`; else null.
  DocBody* keptBy = nullptr;
  PluginTagSet::iterator keptAt{};

  NodeData* plugin = nullptr;         ///< plug-in data of a plug-in tag
  /// Plug-in data replaced while a call on it ran; deleted when the call returns.
  std::vector<NodeData*> retiredPlugins;

  /// Stamp of the last time bit value 2 (active) was set; the active object
  /// of a document is the active one with the highest stamp.
  uint64_t activation = 0;
  /// The element's layer (a layer node's ID), or empty.
  LinkValue layer;
  /// Module calls running on this element; while above zero a free is deferred.
  int inCall = 0;
  /// A free was asked for while in call; done when the call returns.
  bool freePending = false;
  /// Tag only: asked to be taken off its object once the execution pass is over.
  bool removeAfterPass = false;
  /// Raised by every change that invalidates caches and bounds (touch).
  uint64_t revision = 1;
  /// The revision of the last change that may have changed more than the
  /// element's own matrix (every touch but touchPlacement): what is made
  /// in the mesh's own coordinates lasts while it stays.
  uint64_t shapeRevision = 1;
  /// The revision at which the mesh check last found this mesh whole (0:
  /// never), and the check's epoch in which it was last touched.
  uint64_t checkedRevision = 0;
  uint64_t touchedEpoch = 0;
  /// The storage of the points and of the polygons when a writable pointer
  /// to it was last handed out (null: never). While the storage is still
  /// that one the pointer is valid, and data written through it changes no
  /// revision: what is made from the mesh checks it against the data before
  /// it is reused (writableStillOut), until the writes count as done.
  const void* writablePoints = nullptr;
  const void* writablePolygons = nullptr;
  /// HostState::eventsEnded when the last writable pointer was handed out.
  /// Its writes count as done once an event has ended since: the event
  /// that handed it out is over.
  uint64_t writableEvent = 0;
  /// The ray collider's view of this mesh and the shape revision it was
  /// made at (geom/raymesh.h), and HostState::eventsEnded when it was made
  /// or last found to fit the data.
  std::shared_ptr<const geo::RayMesh> rayMesh;
  uint64_t rayMeshRevision = 0;
  uint64_t rayMeshCheckedEvent = 0;

  // Polygon data (type 5100; caches of generators too).
  std::vector<HVec3> points;
  std::vector<HPolygon> polygons;
  struct Ngon {
    std::vector<int32_t> loop;      ///< corner points in order
    std::vector<int32_t> polygons;  ///< the polygons that tile it
  };
  std::vector<Ngon> ngons;
  std::set<int32_t> pointSelection, edgeSelection, polygonSelection;
  /// Display-colour override record, when one was stored.
  std::vector<int32_t> colorRecord;
  /// Byte block of a variable-data tag (5616).
  std::vector<uint8_t> tagData;

  /// A generator's polygon object, rebuilt when `cacheRevision` is behind
  /// the generator's shape revision.
  NodeBody* cache = nullptr;
  uint64_t cacheRevision = 0;
  /// A cache's generator (a cache lives no longer than its generator).
  NodeBody* generator = nullptr;
};

/// Makes a free-standing object of a host type with its defaults; null for
/// an unknown type.
NodeBody* newObject(int32_t type);
/// The name and parameters newObject gives an object of the type, without
/// making one; false for an unknown type.
bool objectDefaults(int32_t type, std::string& name, Container& params);
/// Makes a tag; plug-in tags run their allocator and InitNode.
NodeBody* newTag(int32_t type);
/// Whether newTag knows the type: a registered plug-in tag or one of the
/// host's own.
bool knownTagType(int32_t type);
/// Frees a node outside any tree, with its children and tags.
void freeNode(NodeBody* n);
HMat globalMatrix(const NodeBody* n);
/// Sets the object's local matrix so that its world matrix is `m`. False,
/// with nothing changed, when the parent's world matrix has no inverse
/// (see geo::inverse): no local matrix puts the object there.
bool setGlobalMatrix(NodeBody* n, const HMat& m);

// ===== 2. Views ==============================================================

struct ViewBody : HostObj {
  ViewBody() : HostObj(Kind::View) {}
  int32_t projection = 0;
  OwnedSettings params;
};

/// The drawing context handed to a tool draw or a tag draw: its view, its
/// document and the helper matrix (identity for tool draws, the object's
/// global matrix for tag draws).
struct DrawCtxBody : HostObj {
  DrawCtxBody() : HostObj(Kind::DrawContext) {}
  DocBody* doc = nullptr;
  ViewBody* view = nullptr;
  NodeBody* object = nullptr;  ///< the tagged object of a tag draw, else null
  HMat helper = identityMatrix();
};

// ===== 3. Documents ==========================================================

/// The host's per-document snap state: settings and one flag per mode.
struct SnapState {
  bool enabled = true;
  double radius = 10.0;
  bool quantize = false;
  int32_t snapType = 0;
  std::map<int32_t, bool> modes;
};

struct UndoEntry;
struct UndoStep {
  std::vector<std::shared_ptr<UndoEntry>> entries;
};

struct DocBody : HostObj {
  DocBody() : HostObj(Kind::Document) {}
  ~DocBody() override;

  std::vector<NodeBody*> objects;  ///< top level
  /// Every plug-in tag in the object tree, in tree order, kept as tags and
  /// the elements that carry them come into the tree and leave it, so an
  /// evaluation or a draw pass finds them without a walk of every element.
  PluginTagSet pluginTags;
  NodeBody* layerHead = nullptr;   ///< its children are the layers (they nest)
  NodeBody* workPlane = nullptr;   ///< not in the tree
  std::vector<ViewBody*> views;
  ViewBody* activeView = nullptr;
  std::map<int32_t, std::unique_ptr<OwnedSettings>> toolSettings;
  SnapState snap;
  OwnedSettings params;

  // undo
  std::vector<UndoStep> undoSteps;
  std::vector<UndoStep> redoSteps;
  int undoGroupDepth = 0;
  UndoStep openGroup;

  // scheduling (Sys_PostUpdate / Sys_RedrawViews only set these)
  bool updatePending = false;
  bool redrawPending = false;
  int32_t redrawFlags = 0;
  int executions = 0;  ///< execution passes run
  int redraws = 0;     ///< draw passes run
};

DocBody* newDocument();
/// The active document's handle, or null.
HDoc* currentDocument();
void freeDocument(DocBody* d);
/// Every element in the document's object tree (objects and their tags),
/// depth first, over a snapshot of the lists.
void forEachNode(DocBody* d, const std::function<void(NodeBody*)>& f);
/// Every layer, depth first.
void forEachLayer(DocBody* d, const std::function<void(NodeBody*)>& f);
/// The element with that ID in the document's trees (objects, tags,
/// layers), or null.
NodeBody* findInDocument(DocBody* d, uint64_t uid);
/// The plug-in tags of the document's object tree as the document keeps
/// them (DocBody::pluginTags), and as a walk of every element finds them,
/// each in tree order. The two are equal after every change; the walk is
/// the check of that (debug builds make it at every evaluation and draw
/// pass, tests after every kind of edit).
std::vector<NodeBody*> keptPluginTags(DocBody* d);
std::vector<NodeBody*> walkedPluginTags(DocBody* d);
/// Whether the passes make that check: in debug builds (where a difference
/// is a host error), not in release builds.
bool checksKeptPluginTags();

// ===== 4. Handles ============================================================

NodeBody& nodeOf(const HElement* n, const char* what = "node");
NodeBody& objectOf(const HNode* n);
NodeBody& tagOf(const HNode* n);
DocBody& docOf(const HDoc* d);
ViewBody& viewOf(const HView* v);
/// The parameter container of any element kind (node, view, document).
Container& paramsOf(const HElement* e);
/// Object or layer handle (layer operations take both).
NodeBody& elementOf(const HNode* n, const char* what);

// ===== 5. Trees ==============================================================

/// True while the element hangs anywhere: in a list of a document, under a
/// parent, or on an object as a tag.
bool isAttached(const NodeBody* n);
/// What the element is to the host when the host owns it outside any tree
/// (a generator's cache, a document's layer list or work plane), or null
/// when the module may free it or put it into a tree. The module may read
/// and write such an element, but freeing or inserting it is a fault.
const char* hostOwnedRole(const NodeBody* n);
/// The list that holds `n` (top level, a parent's children, an object's
/// tags), or null when it hangs nowhere.
std::vector<NodeBody*>* holdingList(NodeBody* n);
/// Inserts the free element `n` into the list of `ref`, before or after it.
void insertBeside(NodeBody* n, NodeBody* ref, bool after);
/// Inserts the free element `n` under `parent` after `pred` (first when
/// `pred` is null; last when `last` is set).
void insertUnder(NodeBody* n, NodeBody* parent, NodeBody* pred, bool last);
/// Inserts the free object `n` at the top level of `d` after `pred` (first
/// when `pred` is null).
void insertTopLevel(DocBody* d, NodeBody* n, NodeBody* pred);
/// Attaches the free tag `t` to `o` after `pred` (first when null; last when `last`).
void attachTag(NodeBody* o, NodeBody* t, NodeBody* pred, bool last);
/// Takes `n` out of wherever it hangs; the caller owns it afterwards.
void detach(NodeBody* n);
/// Deep copy with new IDs; `map` (old ID -> new ID) collects the pairs and
/// remaps links inside the copy. Plug-in tags get fresh plug-in data from
/// their allocator with the settings copied.
NodeBody* cloneNode(const NodeBody* n, std::map<uint64_t, uint64_t>* map);
/// As cloneNode, without the children: the element and its tags alone.
NodeBody* cloneAlone(const NodeBody* n);
/// Sets or clears bit value 2; setting stamps the activation counter.
void setBits(NodeBody* n, int32_t bits);
/// The active object of the document: the active one with the highest
/// activation stamp, or null.
NodeBody* activeObject(DocBody* d);
/// Active objects in tree order; `topmostOnly` leaves out those under an
/// active ancestor.
std::vector<NodeBody*> activeObjects(DocBody* d, bool topmostOnly);
/// The first object in depth-first order with that name.
NodeBody* objectNamed(DocBody* d, const std::string& name);
/// The first layer of that name in the layer tree (depth first).
NodeBody* layerNamed(DocBody* d, const std::string& name);
/// Finds a layer by name or makes it (at the end of the top layer list).
NodeBody* ensureLayer(DocBody* d, const std::string& name);
/// A free-standing layer node named "Layer".
NodeBody* newLayer();
/// Marks the element changed: caches and bounds are rebuilt.
void touch(NodeBody* n);
/// The same for a change of the element's own matrix alone: its revision
/// changes, its shape revision does not.
void touchPlacement(NodeBody* n);
/// Whether a writable pointer to the element's points or polygons may still
/// be written through: one was handed out and the storage it points into is
/// still the element's (a structural change gives new storage). Data
/// written through it changes no revision.
bool writableStillOut(const NodeBody& n);

// ===== 6. Undo ===============================================================

constexpr int32_t UndoKindChange = 40;
constexpr int32_t UndoKindNew = 44;
constexpr int32_t UndoKindTakenOut = 45;

/// Records one entry: a step of its own, or part of the open group.
void recordUndo(DocBody* d, int32_t kind, NodeBody* n);
void openUndoGroup(DocBody* d);
void closeUndoGroup(DocBody* d);
/// Undoes / redoes the last step; false when there is none. Either marks
/// an update pending: the document is evaluated and the views are drawn
/// again at the next scheduling step, as after any change.
bool undo(DocBody* d);
bool redo(DocBody* d);

/// One entry of an undo or redo step as the dumps show it: its kind and
/// the element it names, as the document holds it now or, when it is not
/// in the document, as the step keeps it.
struct UndoEntryInfo {
  int32_t kind = 0;
  bool known = false;  ///< the element could be named
  bool live = false;   ///< it is in the document now
  std::string name;
  int32_t type = 0;
  NodeClass cls = NodeClass::Object;
};
/// The steps of the undo stack (or the redo stack), oldest first, each with
/// its entries in the order they were recorded.
std::vector<std::vector<UndoEntryInfo>> undoStack(DocBody* d, bool redo);

// ===== 7. Plug-in calls, passes, deferred frees ===============================

/// Marks the element "in call" for the scope: a free asked for meanwhile
/// is done when the outermost call on it returns.
class InCall {
 public:
  explicit InCall(NodeBody* n);
  ~InCall();
  InCall(const InCall&) = delete;
  InCall& operator=(const InCall&) = delete;

 private:
  uint64_t uid_;
  NodeBody* n_;
};
/// Frees a free-standing element now, or later when it is in call.
void freeOrDefer(NodeBody* n);
/// Runs the pending frees whose calls have all returned.
void flushDeferredFrees();

/// The execution pass: every plug-in tag in tree order, stably sorted by
/// priority element 2; tags that asked to go are removed when it is over.
void executeTags(DocBody* d);
/// The draw pass of a view: the active tool's draw (flags given), then the
/// tag draws. Calls the draw-list hook first.
void drawPass(DocBody* d, ViewBody* v, int32_t toolFlags);
/// The view side of the host may hook the start of every draw pass (to
/// begin a fresh draw list).
void setDrawPassHook(std::function<void(ViewBody*)> hook);
/// The scheduling step: a pending update executes the tags and then draws
/// the active view; a pending redraw alone draws it.
void runPendingCycle(DocBody* d);

// ===== 8. Meshes ==============================================================

/// Fills `out` (a polygon object) with the mesh of a primitive type for
/// `params`; false for a type without a generator. Set by the geometry side
/// of the host; until then generators answer false.
using PrimitiveMesher = bool (*)(int32_t type, const Container& params, NodeBody& out);
void setPrimitiveMesher(PrimitiveMesher m);
PrimitiveMesher primitiveMesher();
/// A polygon object with the mesh of `type` for `params` (defaults of the
/// type under the given values), or null.
NodeBody* buildPrimitive(int32_t type, const Container& params);
/// The cache of a generator, or null: rebuilt when the object's shape
/// changed, kept (its matrix following the object's) when only the object
/// or one of its parents moved.
NodeBody* cacheOf(NodeBody* o);
/// Bounding box of the object in its own space: centre and half size.
bool boundsOf(NodeBody* o, HVec3& centre, HVec3& radius);

}  // namespace host
