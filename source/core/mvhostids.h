// Host constants the work-plane, snapping and feedback services use that
// hostapi/ids.h does not name yet. They are the host's numbers; this header
// only gives them names until the shared header takes them over.
#pragma once

#include <cstdint>

namespace hostids {

// --- View projection kinds (View_Projection) ---
constexpr int32_t Projection_Perspective = 0;
constexpr int32_t Projection_Parallel = 1;
constexpr int32_t Projection_Right = 2;   ///< views along the X axis: 2 and 3
constexpr int32_t Projection_Left = 3;
constexpr int32_t Projection_Front = 4;   ///< views along the Z axis: 4 and 5
constexpr int32_t Projection_Back = 5;
constexpr int32_t Projection_Top = 6;     ///< views along the Y axis: 6 and 7
constexpr int32_t Projection_Bottom = 7;
constexpr int32_t Projection_Isometric = 8;
constexpr int32_t Projection_Dimetric = 9;  ///< Y axis shortened
constexpr int32_t Projection_LastAxonometric = 11;

// --- Snap modes ---
/// The second polygon snap mode; a hit of it aligns like a polygon hit.
constexpr int32_t SnapMode_Polygon2 = 440000126;
/// The value of view parameter 1003 under which vertex and edge hits are
/// taken without the visibility pick.
constexpr int32_t ViewSnapType_TakeHitsUnchecked = 6;
/// Work-plane mode that AlignWorkPlaneToPoints switches the view to.
constexpr int32_t WorkPlaneMode_Aligned = 1;

// --- Element data ---
/// The polygon tag whose element count tells whether an object has polygons.
constexpr int32_t HostTag_Polygons = 5604;

// --- View pick buffer ---
/// ViewBuf_Render arguments of the visibility check.
constexpr int32_t ViewBufRender_Flags = 15;
constexpr int32_t ViewBufRender_Mode = 1;
constexpr int32_t ViewBufRender_Extra = 0;
/// ViewBuf_SetLine values after a point and an edge query.
constexpr int32_t ViewBufLine_Point = 1;
constexpr int32_t ViewBufLine_Edge = 4;

// --- Ray collider ---
constexpr int32_t RayInit_Flags = 1;

// --- Drawing ---
constexpr int32_t DrawParam_LineMode = 2;      ///< integer drawing parameter 2
constexpr int32_t DrawParam_LineWidth = 1000;  ///< real drawing parameter 1000
constexpr int32_t HandleKind_Snap = 3;
constexpr int32_t HandleFlags_Snap = 1;
constexpr int32_t LineFlags_Feedback = 1;
constexpr int32_t DrawState_SurfaceMarker = 32;  ///< View_Call192 before the surface marker
constexpr int32_t DrawState_LabelQuad = -1;      ///< View_Call280 before a label quad
constexpr int32_t TexturedPolygon_Flags = 12;

// --- 2D canvas ---
constexpr int32_t Canvas_Depth = 32;
constexpr int32_t Font_Standard = 0;
constexpr int32_t FontValue_Size = 0;
/// Bitmap alpha channel added when the label copy has none.
constexpr int32_t AlphaChannel_Bits = 1;
constexpr int32_t AlphaChannel_Flags = 0;

}  // namespace hostids
