// The document as tests and the runner see it: objects, names, parameters,
// matrices, tags, layers, the active object, undo and redo, and the dumps
// (scene.json, scene.obj).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

class SceneQuery {
 public:
  explicit SceneQuery(Host& h) : host_(h) {}

  /// Every object of the active document, depth first.
  std::vector<HNode*> objects() const;
  /// The top-level objects, in order.
  std::vector<HNode*> topLevel() const;
  /// The first object of that name (depth first), or null.
  HNode* find(const std::string& name) const;
  std::string name(HNode* n) const;
  int32_t type(HNode* n) const;
  HMat globalMatrix(HNode* o) const;
  HMat localMatrix(HNode* o) const;
  HNode* parent(HNode* o) const;
  std::vector<HNode*> children(HNode* o) const;
  std::vector<HNode*> tags(HNode* o) const;
  HNode* tag(HNode* o, int32_t type) const;
  /// The name of the object's layer, or "" when it has none (or it is gone).
  std::string layerName(HNode* n) const;
  /// Parameter reads with the host's conversions (missing: the default).
  double paramFloat(HNode* n, int32_t id, double def = 0) const;
  int32_t paramInt(HNode* n, int32_t id, int32_t def = 0) const;
  bool paramBool(HNode* n, int32_t id, bool def = false) const;
  HVec3 paramVector(HNode* n, int32_t id) const;
  bool hasParam(HNode* n, int32_t id) const;
  /// A polygon object's points and polygons (empty for other types).
  std::vector<HVec3> points(HNode* o) const;
  std::vector<HPolygon> polygons(HNode* o) const;

  /// The active object (bit value 2 with the highest activation), or null.
  HNode* active() const;
  /// Makes `o` the only active object; null clears every activation.
  void select(HNode* o);

  /// Layers, depth first; a layer found by name or made at the end of the list.
  std::vector<HNode*> layers() const;
  HNode* layer(const std::string& name, bool create);

  /// A free object of a host type, inserted at the top level (last).
  HNode* addObject(int32_t type, const std::string& name = "");

  /// Undoes / redoes the last step, then evaluates the document (the
  /// tags execute) and draws the views, as a host does; false, with
  /// nothing run, when there is no step. With `evaluate` false the update
  /// and the redraw are left posted, for the caller's own scheduling step
  /// to run (one evaluation and one draw either way).
  bool undo(bool evaluate = true);
  bool redo(bool evaluate = true);
  size_t undoDepth() const;
  /// How many times an element was put into a tree in this run: while it
  /// stands still, no object has appeared in any document.
  uint64_t insertionCount() const;
  /// How many times a generator's mesh was built for its cache in this run
  /// (a first build, or again after the generator changed).
  uint64_t generatorMeshBuilds() const;
  /// The objects put into the active document since the last call, each
  /// with everything below it (so also what was there before and only
  /// moved), in the depth-first order of objects(), each once; the cost
  /// follows what was put in, not what the document holds. False, with
  /// `out` empty, when more went in than the host keeps notes of: then only
  /// objects() tells. Insertions the first call sees go back to the host's
  /// start.
  bool takeInsertedObjects(std::vector<HNode*>& out);
  size_t redoDepth() const;

  /// The document as JSON: {"objects": [...], "active": NAME|null,
  /// "undo_depth": N, "undo": [...], "redo": [...], "layers": [...],
  /// "work_plane": {"matrix"}, "counts": {"update_requests",
  /// "redraw_requests", "executions", "redraws"}, "console": [lines],
  /// "message_boxes": [{"text", "style"}], "tool": {"id", "name",
  /// "settings"}}. Each object {"name", "type", "matrix" (global),
  /// "params", "tags", "layer", "children"}; a polygon object adds
  /// "points" and "polygons" (counts), "selections" {"points", "edges",
  /// "polygons"} and "ngons" (each n-gon's corner loop). Each undo or redo
  /// step (oldest first) is {"entries": [{"kind", "element": {"name",
  /// "type", "class", "in_document"}}]}.
  std::string sceneJson() const;
  /// The meshes of the objects in world coordinates as Wavefront OBJ.
  std::string sceneObj() const;
  /// Writes the whole file or leaves what was there (see writeWholeFile):
  /// false with `error` naming the file and why when it cannot.
  bool writeFile(const std::string& path, const std::string& content, std::string* error = nullptr) const;

 private:
  Host& host_;
};

}  // namespace host
