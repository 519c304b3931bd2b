// Documents, scene elements and views of the stand-in host.
//
// Index
//   1. Elements: NodeBody (objects, tags, layers), its tree and parameters
//   2. Views
//   3. Documents: trees, views, tool settings, snap state
//   4. Conversions between handles and bodies
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core.h"

namespace host {

HMat identityMatrix();

// ===== 1. Elements ===========================================================

struct DocBody;

enum class NodeClass { Object, Tag, Layer, LayerHead };

/// A settings container owned by a host element (not free-standing): the
/// slot has a stable address so that `Node_GetSettings` can hand it out.
struct OwnedSettings {
  OwnedSettings();
  ~OwnedSettings();
  OwnedSettings(const OwnedSettings&) = delete;
  OwnedSettings& operator=(const OwnedSettings&) = delete;
  /// Frees the container now (its element is being freed).
  void release();
  Container& c() { return body->c; }
  const Container& c() const { return body->c; }
  HSettings slot{};
  SettingsBody* body = nullptr;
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

  NodeData* plugin = nullptr;         ///< plug-in data of a plug-in tag
};

/// Makes a free-standing object of a host type with its defaults; null for
/// an unknown type.
NodeBody* newObject(int32_t type);
/// Makes a tag; plug-in tags run their allocator and InitNode.
NodeBody* newTag(int32_t type);
/// Frees a node outside any tree, with its children and tags.
void freeNode(NodeBody* n);
HMat globalMatrix(const NodeBody* n);
void setGlobalMatrix(NodeBody* n, const HMat& m);

// ===== 2. Views ==============================================================

struct ViewBody : HostObj {
  ViewBody() : HostObj(Kind::View) {}
  int32_t projection = 0;
  OwnedSettings params;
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

struct DocBody : HostObj {
  DocBody() : HostObj(Kind::Document) {}
  ~DocBody() override;

  std::vector<NodeBody*> objects;  ///< top level
  NodeBody* workPlane = nullptr;   ///< not in the tree
  std::vector<ViewBody*> views;
  ViewBody* activeView = nullptr;
  std::map<int32_t, std::unique_ptr<OwnedSettings>> toolSettings;
  SnapState snap;
  OwnedSettings params;
};

DocBody* newDocument();
/// The active document's handle, or null.
HDoc* currentDocument();
void freeDocument(DocBody* d);
/// Every element in the document's trees, depth first.
void forEachNode(DocBody* d, const std::function<void(NodeBody*)>& f);

// ===== 4. Handles ============================================================

template <class H>
H* handleOf(HostObj* o) {
  return reinterpret_cast<H*>(o);
}
NodeBody& nodeOf(const HElement* n, const char* what = "node");
NodeBody& objectOf(const HNode* n);
NodeBody& tagOf(const HNode* n);
DocBody& docOf(const HDoc* d);
ViewBody& viewOf(const HView* v);
/// The parameter container of any element kind (node, view, document).
Container& paramsOf(const HElement* e);

}  // namespace host
