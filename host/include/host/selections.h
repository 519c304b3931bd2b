// The document's edit mode and the element selections of polygon objects,
// as a user sets them before running a tool: the mode (document parameter
// 1019: 1 objects, 5 points, 6 edges, 7 polygons, 11 objects) and the
// selected point, edge (4 * polygon + side) or polygon indices.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::selections {

enum class Elements { Points, Edges, Polygons };

/// Edit modes as the host numbers them.
constexpr int32_t ModeObjects = 1;
constexpr int32_t ModePoints = 5;
constexpr int32_t ModeEdges = 6;
constexpr int32_t ModePolygons = 7;

/// The edit mode of the host's document (1 when never set).
int32_t editMode(Host& h);
/// Sets the edit mode of the host's document; false without a document.
bool setEditMode(Host& h, int32_t mode);

/// The selected indices of a polygon object, ascending (empty for other types).
std::vector<int32_t> selected(HNode* object, Elements which);
/// Replaces a polygon object's selection; false for other object types or
/// a negative index.
bool select(HNode* object, Elements which, const std::vector<int32_t>& indices);

}  // namespace host::selections
