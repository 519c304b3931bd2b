// MV_HeightTag: the tag that keeps one face of a primitive fixed per axis
// when the primitive's size parameters change.
//
// This file holds the tag object, its allocator, its registration, its
// initial settings and the test for the primitives it knows. Capturing the
// kept faces at draw time, keeping them at execution, the markers, the
// enabling rules and message 31 grow here later; until then those slots
// keep the host defaults.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "mvtool.h"

class MV_HeightTag : public TagData {
 public:
  MV_HeightTag() = default;
  MV_HeightTag(const MV_HeightTag&) = delete;
  MV_HeightTag& operator=(const MV_HeightTag&) = delete;

  /// Slot 1 (`SetHeightTagDefaults`): both sides of every axis on the minus
  /// face, all three locks on, and the tag's priority record element 2 set
  /// to 1. Answers true.
  bool InitNode(HNode* tag) override;
  /// Slot 11 answers true where the host default answers false.
  bool NodeSlot11() override;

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

/// The tag allocator the host calls for every new tag of this type.
NodeData* AllocHeightTag();

/// Registers the tag; an empty name string counts as success without
/// registering. False stops the plugin start.
bool RegisterMV_HeightTag();

/// True for the host primitives the tag knows: cube through plane and
/// cylinder through single polygon (5169 is not among them); false for none.
bool IsHeightTagPrimitive(HNode* object);
