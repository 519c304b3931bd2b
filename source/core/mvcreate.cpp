// Creating the solid: the host primitive with its smoothing tag, the undo
// step, the insertion by the insert mode, the parameters, matrix and name,
// then the height tag and the layer.
//
// Insertion relative to the document's active object, by ToolInsertMode:
//
//  active | 2010                 | the new object goes
//  -------+----------------------+--------------------------------------------
//  none   | any                  | to the top level (first in the list)
//  yes    | 2011 top             | to the top level
//  yes    | 2012 before          | into the active object's list, before it
//  yes    | 2013 after           | into the active object's list, after it
//  yes    | 2014 as parent       | into the active object's place; the active
//         |                      | object becomes its child at its old world
//         |                      | place (with its own undo step)
//  yes    | 2015 as child        | under the active object (first child)
//  yes    | 2016 as sibling      | under the active object's parent
//  yes    | anything else        | to the top level: an object is never left
//         |                      | outside the document
#include <cmath>
#include <utility>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvsolid.h"

namespace {

constexpr int32_t kAddFlags = 0;
constexpr int32_t kLinkResolveFlags = 0;

void AddTopLevel(HDoc* doc, HNode* object) { Doc_AddObject(doc, object, nullptr, nullptr, kAddFlags); }

}  // namespace

void DragSolidBase::WritePrimitiveParams(HSettings* target, const HSettings* settings, const Vector3& size) const {
  WritePrimitiveParams(target, settings, size, solid_.params);
}

Vector3 DragSolidBase::WriteResultParams(HSettings* target, HSettings* settings, const Matrix4x3&,
                                         const Vector3& size, const Vector3& position) {
  WritePrimitiveParams(target, settings, size);
  return position;
}

void DragSolidBase::WritePrimitiveParams(HSettings* target, const HSettings* settings, const Vector3& size,
                                         std::span<const PrimitiveParam> params) const {
  for (const PrimitiveParam& param : params) {
    switch (param.source) {
      case ParamSource::SizeVector: Cfg_SetVector(target, param.hostParam, ToHost(size)); break;
      case ParamSource::SizeX: Cfg_SetFloat(target, param.hostParam, size.x); break;
      case ParamSource::SizeY: Cfg_SetFloat(target, param.hostParam, size.y); break;
      case ParamSource::SizeZ: Cfg_SetFloat(target, param.hostParam, size.z); break;
      case ParamSource::HalfSizeX: Cfg_SetFloat(target, param.hostParam, size.x / 2); break;
      case ParamSource::SettingInt:
        Cfg_SetInt(target, param.hostParam, Cfg_GetInt(settings, param.settingId, 0));
        break;
      case ParamSource::SettingFloat:
        Cfg_SetFloat(target, param.hostParam, Cfg_GetFloat(settings, param.settingId, 0.0));
        break;
      case ParamSource::SettingBool:
        Cfg_SetBool(target, param.hostParam, Cfg_GetBool(settings, param.settingId, false));
        break;
      case ParamSource::SettingIndex: {
        const int32_t value = Cfg_GetInt(settings, param.settingId, param.first - 1);
        if (value >= param.first && value <= param.last) Cfg_SetInt(target, param.hostParam, value - param.first);
        break;
      }
      case ParamSource::ConstantInt:
        Cfg_SetInt(target, param.hostParam, param.first);
        break;
      // --- disc and relief ---
      case ParamSource::SettingText: {
        hostapi::Text text;
        if (settings != nullptr) Cfg_GetText(settings, param.settingId, text.get());
        Cfg_SetText(target, param.hostParam, text.get());
        break;
      }
      // --- end disc and relief ---
    }
  }
}

double DragSolidBase::ShapeReach(const HSettings* params) const {
  double lengths = 0.0;
  for (const PrimitiveParam& param : solid_.params) {
    switch (param.source) {
      case ParamSource::SizeVector: {
        const HVec3 v = Cfg_GetVector(params, param.hostParam);
        lengths += std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
        break;
      }
      case ParamSource::SizeX:
      case ParamSource::SizeY:
      case ParamSource::SizeZ:
      case ParamSource::HalfSizeX:
      case ParamSource::SettingFloat: lengths += std::fabs(Cfg_GetFloat(params, param.hostParam, 0.0)); break;
      default: break;  // counts, flags, indices and texts set no length
    }
  }
  return 2 * lengths;
}

bool DragSolidBase::CreateResultObject(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size,
                                       const Vector3& position) {
  return CreateCore(doc, settings, frame, size, position, state_.CombineRequested != 0, true);
}

bool DragSolidBase::RestartsForSettings(HDoc* doc, HSettings* settings) {
  // The popup has no pointer of its own: the last one's.
  return FollowSettingsAtLastPointer(doc, settings, doc != nullptr ? Doc_CurrentView(doc) : nullptr);
}

bool DragSolidBase::CreateFromHeightDialog(HDoc* doc, HSettings* settings, const Matrix4x3& frame,
                                           const Vector3& size, const Vector3& position) {
  return CreateCore(doc, settings, frame, size, position, false, false);
}

bool DragSolidBase::CreateHeightClickShape(HDoc* doc, HSettings* settings) {
  Matrix4x3 frame = state_.ShapeFrame;
  if (ChooseSequence(settings) == ClickSequence::LongFree) {
    // After a four-click drag "Set" keeps the plane's axes: the frame the
    // shape was built in (the plane's turned to the edge's heading, or on a
    // plane whose axes differ in length or are sheared the edge's own,
    // LongDragFrame) is replaced by the plane's axes, never by a rotation
    // read back from the plane's angles (which would turn a mirrored plane's
    // shape over and tilt a sheared one's). Where the plane's axes differ in
    // length or are sheared, the box measured in the edge frame's units is
    // turned onto the plane's axes about its centre (DraggedBoxOnPlaneAxes),
    // keeping its world size, rather than laid along axes of other lengths.
    const Matrix4x3 r = solidgeo::Rotation(state_.ToolPlane);
    Matrix4x3 turnBack;
    if (const std::optional<Matrix4x3> onPlane = DraggedBoxOnPlaneAxes(settings)) {
      Matrix4x3 builtInverse;
      InvertMatrix(builtInverse,
                   solidgeo::Rotation(LongDragFrame(state_.ToolPlane, state_.BasePoint, state_.EdgePoint)));
      turnBack = solidgeo::Product(*onPlane, builtInverse);
    } else {
      Matrix4x3 rInverse;
      InvertMatrix(rInverse, r);
      turnBack = solidgeo::Product(r, solidgeo::Product(solidgeo::AxisYRotation(-EdgeHeading()), rInverse));
    }
    frame.off = {};
    frame = solidgeo::Product(turnBack, frame);
  }
  return CreateCore(doc, settings, frame, state_.ShapeSize, state_.ShapePosition, false, false);
}

void DragSolidBase::EndHeightStageFromDialog(HDoc* doc, HSettings* settings) {
  ResumeWorkPlaneSnapping(doc, settings);
  state_.ClickState = ClickIdle;
}

void AppendNameText(HNode* object, const char* suffix) {
  hostapi::Text name;
  Node_GetName(object, name.get());
  const hostapi::Text tail(suffix);
  Txt_Insert(name.get(), name.length(), tail.get());
  Node_SetName(object, name.get());
}

InsertedObject::InsertedObject(HDoc* doc, const HSettings* settings, HNode* object) : object_(object) {
  Doc_RecordUndo(doc, UndoKind_NewElement, object_);
  active_ = Doc_SelectedObject(doc);
  InsertByToolMode(doc, settings, object_, active_, keptActive_, keepActiveMatrix_);
}

void InsertedObject::Place(const Matrix4x3& global) const {
  const HMat host = ToHost(global);
  Obj_SetGlobalMatrix(object_, &host);
  if (keepActiveMatrix_) {
    // The active object stays where it was under its new parent.
    const HMat kept = ToHost(keptActive_);
    Obj_SetGlobalMatrix(active_, &kept);
  }
}

void SetGlobalKeepingChildren(HNode* object, const Matrix4x3& global) {
  std::vector<std::pair<HNode*, HMat>> children;
  for (HNode* c = Node_FirstChild(object); c != nullptr; c = Node_Next(c))
    children.emplace_back(c, Obj_GetGlobalMatrix(c));
  const HMat host = ToHost(global);
  Obj_SetGlobalMatrix(object, &host);
  for (const auto& [child, matrix] : children) Obj_SetGlobalMatrix(child, &matrix);
}

namespace {

/// Whether `element` is one of the layers from `first` on, nested ones included.
bool InLayerList(HNode* first, const HElement* element, int depth) {
  // Layers nest only a few levels; the bound keeps a damaged list from
  // recursing without end.
  constexpr int kMaxLayerDepth = 64;
  if (depth > kMaxLayerDepth) return false;
  for (HNode* l = first; l != nullptr; l = Node_Next(l)) {
    if (static_cast<const HElement*>(l) == element) return true;
    if (InLayerList(Node_FirstChild(l), element, depth + 1)) return true;
  }
  return false;
}

}  // namespace

void AssignToolLayer(HDoc* doc, const HSettings* settings, HNode* object) {
  if (doc == nullptr) return;
  if (const HLink* layerLink = settings ? Cfg_ReadLinkHandle(settings, ToolLayer) : nullptr) {
    HElement* layer = Link_Resolve(layerLink, doc, kLinkResolveFlags);
    // The field is meant for a layer; an object dropped into it (a panel
    // that does not filter what it takes) gives no layer rather than a
    // non-layer handed to the host as one.
    if (layer != nullptr && InLayerList(Node_ListFirst(Doc_LayerListHead(doc)), layer, 0))
      Node_AssignLayer(object, static_cast<HNode*>(layer));
  }
}

void InsertByToolMode(HDoc* doc, const HSettings* settings, HNode* object, HNode* active, Matrix4x3& keptActive,
                      bool& keepActiveMatrix) {
  keepActiveMatrix = false;
  if (active == nullptr) {
    AddTopLevel(doc, object);
    return;
  }
  switch (Cfg_GetInt(settings, ToolInsertMode, InsertModeTop)) {
    case InsertModeBefore:
      Node_InsertBefore(object, active);
      break;
    case InsertModeAfter:
      Node_InsertAfter(object, active);
      break;
    case InsertModeAsParent:
      Doc_RecordUndo(doc, UndoKind_Change, active);
      keptActive = FromHost(Obj_GetGlobalMatrix(active));
      keepActiveMatrix = true;
      Node_InsertBefore(object, active);
      Node_Remove(active);
      Doc_AddObject(doc, active, object, nullptr, kAddFlags);
      break;
    case InsertModeAsChild:
      Doc_AddObject(doc, object, active, nullptr, kAddFlags);
      break;
    case InsertModeAsSibling:
      Doc_AddObject(doc, object, Node_Parent(active), nullptr, kAddFlags);
      break;
    default:
      // InsertModeTop, and any value outside the set.
      AddTopLevel(doc, object);
      break;
  }
}

bool DragSolidBase::CreateCore(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size,
                               const Vector3& position, bool combine, bool resetOnFailure) {
  const auto fail = [&] {
    if (resetOnFailure) ResetToolState();
    return false;
  };
  if (doc == nullptr) return fail();
  // A frame, size or position that is not a finite number (products past
  // the largest double on a work plane with axes of 1e300, or a division
  // by a length lost below the smallest one) makes nothing: a failed click,
  // never an object with such a value.
  if (!mvgeo::Finite(frame.v1) || !mvgeo::Finite(frame.v2) || !mvgeo::Finite(frame.v3) ||
      !mvgeo::Finite(size) || !mvgeo::Finite(position))
    return fail();
  HNode* object = Obj_New(solid_.primitiveType);
  if (object == nullptr) return fail();
  // The parameters first, on the object still outside the document: its
  // mesh, carried to the world by the frame, must stay finite too. On a
  // far, turned plane whose axes are 1e100 long every number above is
  // finite, yet a size of 1e299 along an axis of 1e84 puts the mesh's
  // corners past the largest double; such an object makes nothing either,
  // before any undo step is recorded.
  frame.off = WriteResultParams(Node_GetSettings(object), settings, frame, size, position);
  if (!MeshStaysFinite(object, frame, ShapeReach(Node_GetSettings(object)))) {
    Node_FreeAndClear(&object);
    return fail();
  }
  if (solid_.addsSmoothingTag) {
    HNode* smoothing = Tag_New(hostapi::HostTag_Smoothing);
    if (smoothing == nullptr) {
      // Not in the document yet: ours to free.
      Node_FreeAndClear(&object);
      return fail();
    }
    HSettings* tagSettings = Node_GetSettings(smoothing);
    Cfg_SetBool(tagSettings, SmoothingTag_Enable, true);
    Cfg_SetBool(tagSettings, SmoothingTag_AngleLimit, false);
    Obj_AttachTag(object, smoothing, nullptr);
  }
  const InsertedObject inserted(doc, settings, object);
  HNode* active = inserted.active();
  inserted.Place(frame);

  AppendNameText(object, "#");
  Node_Message(object, NodeMsg_Update, nullptr);

  // Qualifier 1 with an active polygon object: merged into it by the
  // combine mode instead of getting the height tag and the layer. A failed
  // combine leaves the scene as it was, with the new object in it.
  // The guide is neither tagged nor merged.
  if (!solid_.tagsAndCombines) {
    AssignToolLayer(doc, settings, object);
    return true;
  }
  if (combine && active != nullptr && Node_GetType(active) == hostapi::HostObj_Polygon) {
    if (!MVTOOL().CombineWithTarget(doc, settings, object, active)) return fail();
    return true;
  }

  HNode* heightTag = Tag_New(PluginId_HeightTag);
  if (heightTag == nullptr) return fail();
  Obj_AttachTag(object, heightTag, nullptr);
  if (solid_.clearsFaceLockX) Cfg_SetBool(Node_GetSettings(heightTag), FaceLockX, false);

  AssignToolLayer(doc, settings, object);
  return true;
}
