// MV_HeightTag: the tag that keeps one face of a primitive fixed per axis
// when the primitive's size parameters change.
//
// The tag works as a capture and apply pair. Every draw of the tagged
// object captures, per axis, the distance from the centre to the kept face
// and arms the tag; the next execution on the same object shifts the object
// along its own axes so that the kept faces stay where they were with the
// current sizes, and disarms. A size change made between a draw and the
// next execution therefore moves the object once, and an execution without
// a draw before it moves nothing.
//
// Index
//   1. MV_HeightTag (virtual slots and the capture / keep pair)
//   2. Allocation, registration, the primitive tests and the axis map
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "core/mvtool.h"

// ===== 1. MV_HeightTag =======================================================

class MV_HeightTag : public TagData {
 public:
  MV_HeightTag() = default;
  MV_HeightTag(const MV_HeightTag&) = delete;
  MV_HeightTag& operator=(const MV_HeightTag&) = delete;

  /// Slot 1 (`SetHeightTagDefaults`): both sides of every axis on the minus
  /// face, all three locks on, and the tag's priority record element 2 set
  /// to 1. Answers true.
  bool InitNode(HNode* tag) override;
  /// Slot 6 (`OnHeightTagMessage`): message 31 disarms and recaptures from
  /// the carrying object; true when that capture succeeded, false when the
  /// tag carries no object. Every other message answers true.
  bool NodeMessage(HNode* tag, int32_t type, void* data) override;
  /// Slot 11 answers true where the host default answers false.
  bool NodeSlot11() override;
  /// Slot 14 (`HeightTagParamEnabled`): a face lock is enabled while its
  /// axis is tracked (axis code not 0), a side while its lock is on as well;
  /// any other parameter is always enabled.
  bool IsNodeParamEnabled(HNode* tag, const HDescId* id, const HVariant* data,
                          const HSettings* itemDesc) override;
  /// Slot 17 (`DrawHeightTagMarkers`): captures and arms; while the object
  /// carries element bit value 2, draws one coloured plane beside the box
  /// on each locked and tracked axis, on the side of the face that moves.
  bool DrawTag(HNode* tag, HNode* object, HView* view, HDrawCtx* ctx) override;
  /// Slot 18 (`RunHeightTag`): keeps the faces when armed on the same
  /// object, then records the object and disarms. On an object the tag does
  /// not know it asks the host to take it off after the execution pass; it
  /// never frees itself inside this call. Answers 0.
  int32_t ExecuteTag(HNode* tag, HDoc* doc, HNode* object, void* thread, int32_t priority,
                     int32_t flags) override;

  /// The size of the object along its own axes as the tag tracks it (0 on
  /// an untracked axis); rewrites the axis codes unless there is no object.
  Vector3 PrimitiveExtent(HNode* object);
  /// Captures the signed centre-to-kept-face distances from the current
  /// extent by the side settings alone. False without an object.
  bool CaptureAnchorOffsets(HNode* object, HNode* tag);
  /// Shifts the object along its own axes so that each locked face stays
  /// where the last capture saw it. False without an object, and false
  /// without moving when the shift would not be a finite position.
  bool KeepAnchoredFaces(HNode* object, HNode* tag);

  // Read-only views of the state, for the host-side checks.
  const Vector3& CapturedOffset() const { return CapturedOffset_; }
  bool CaptureArmed() const { return CaptureArmed_ != 0; }
  const Vector3& AxisCodes() const { return AxisCodes_; }
  const HNode* LastObject() const { return LastObject_; }

 private:
  /// Per axis, the distance from the centre to the kept face at the last capture.
  Vector3 CapturedOffset_;
  /// 1 after a draw captured the offsets; consumed by the next execution.
  int32_t CaptureArmed_ = 0;
  /// Axis codes of the last extent computation: 0 untracked, 1 height,
  /// 2 radial or width, 3 depth.
  Vector3 AxisCodes_;
  /// The object the tag last executed on; compared, never followed.
  const HNode* LastObject_ = nullptr;
};

// ===== 2. Allocation, registration, primitives ===============================

/// The tag allocator the host calls for every new tag of this type.
NodeData* AllocHeightTag();

/// Registers the tag; an empty name string counts as success without
/// registering. False stops the plugin start.
bool RegisterMV_HeightTag();

/// True for the host primitives the tag knows: cube through plane and
/// cylinder through single polygon (5169 is not among them); false for none.
bool IsHeightTagPrimitive(HNode* object);

/// The axis codes (x, y, z) of an object by its type and, for the types
/// whose row depends on it, its orientation parameter: 0 untracked, 1 the
/// height axis, 2 the radial or width axis, 3 the depth axis. Types the tag
/// does not tell apart give (1, 1, 1); no object gives (0, 0, 0).
Vector3 PrimitiveAxisMap(HNode* object);
