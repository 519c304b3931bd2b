// The solid-engine rows of the tools that lay a shape flat on the work
// plane without a height stage: the plane, the single polygon and the
// plane guide (the guide adds its line sequence to the same row).
//
// The engine (DragSolidBase) runs them as a ClickModeFirst cycle whose
// footprint or depth click creates (`flatOnPlane`):
//
//  sequence        | click 1                  | click 2                     | click 3
//  ----------------+--------------------------+-----------------------------+----------------
//  ShortFree       | first corner             | release creates (corner)    | -
//  LongFree        | first corner             | end of the first edge       | release creates
//  Centre          | centre                   | release creates (half side) | -
//  Preset          | release creates          | -                           | -
//  Line (guide)    | position                 | release creates (direction) | -
//
// Any click mode but short runs LongFree, whatever the drag mode.
#pragma once

#include "core/mvsolid.h"

/// The one-click preset of a flat shape: the rectangle of two size
/// settings (width along the frame's x, depth along its z), on the plane.
template <int32_t WidthId, int32_t DepthId>
PresetShape FlatPreset(const HSettings* s) {
  const double w = Cfg_GetFloat(s, WidthId, 0.0);
  const double d = Cfg_GetFloat(s, DepthId, 0.0);
  return {.size = {w, 0.0, d}, .pickStart = {w, 0.0, d}, .footprintW = w, .footprintD = d, .lift = 0.0};
}

/// What differs between the flat rows: identity, object, settings.
struct FlatShapeRow {
  ToolIdentity identity;
  int32_t primitiveType;
  std::span<const PrimitiveParam> params;
  std::array<int32_t, 9> anchorIds;
  int32_t presetAngleId;
  int32_t mirrorId;
  PresetShape (*presetShape)(const HSettings* settings);
  /// See-through flags of the dragged shape's preview.
  int32_t previewSeeThroughFlags;
  bool addsSmoothingTag;
};

/// The flat tools' contract flags: the reset sends no host notice and
/// there is no height dialog.
constexpr DragToolTraits FlatDragTraits(const ToolIdentity& identity) {
  return DragToolTraits{
      .identity = identity,
      .resetNotifiesHost = false,
  };
}

/// The engine row of a flat tool.
constexpr SolidTraits FlatShapeTraits(const FlatShapeRow& row) {
  return SolidTraits{
      .drag = FlatDragTraits(row.identity),
      .primitiveType = row.primitiveType,
      .family = SolidCycleFamily::ClickModeFirst,
      .params = row.params,
      .anchorIds = row.anchorIds,
      .presetAngleId = row.presetAngleId,
      .mirrorId = row.mirrorId,
      .presetShape = row.presetShape,
      // Left at the defaults: the dragged rectangle is the shape's own size
      // in an unscaled frame (Direct), and a centre drag makes a square of
      // twice the distance on the plane (Box), here in two clicks.
      .centreClicks = 2,
      .addsSmoothingTag = row.addsSmoothingTag,
      .setsHeightPointAtDepth = false,
      .flatOnPlane = true,
      .previewSolidFlags = DrawPolygon_SolidOutlined,
      .previewSeeThroughFlags = row.previewSeeThroughFlags,
      .presetPreviewInMadeFrame = true,
  };
}
