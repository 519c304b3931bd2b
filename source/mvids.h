// The module's own numbers: plug-in IDs, resource strings, icon IDs, the
// common tool settings and their value sets, the height tag's settings and
// the values of the tool contract. Host constants live in hostapi/ids.h.
//
// Index
//   1. Plug-in IDs
//   2. Resource strings
//   3. Icons
//   4. Common tool settings (2000-2111) and their value sets
//   5. Tool-specific IDs the contract touches
//   6. Tool contract and registration values
//   7. Height tag settings
//   8. SnapFlagTable
//   9. Host values that hostapi/ids.h does not name yet
#pragma once

#include <cstdint>

#include "hostapi/ids.h"

// ===== 1. Plug-in IDs =======================================================

constexpr int32_t PluginId_FreePolygon = 1027757;
constexpr int32_t PluginId_Guide = 1029157;
constexpr int32_t PluginId_Null = 1023780;
constexpr int32_t PluginId_HeightTag = 1023823;
constexpr int32_t PluginId_Cube = 1023672;
constexpr int32_t PluginId_Sphere = 1023752;
constexpr int32_t PluginId_Cone = 1023754;
constexpr int32_t PluginId_Cylinder = 1023755;
constexpr int32_t PluginId_SinglePolygon = 1023766;
constexpr int32_t PluginId_Plane = 1023767;
constexpr int32_t PluginId_Disc = 1023769;
constexpr int32_t PluginId_Pyramid = 1023771;
constexpr int32_t PluginId_Capsule = 1023772;
constexpr int32_t PluginId_OilTank = 1023773;
constexpr int32_t PluginId_Platonic = 1023774;
constexpr int32_t PluginId_Torus = 1023775;
constexpr int32_t PluginId_Tube = 1023776;
constexpr int32_t PluginId_Figure = 1023777;
constexpr int32_t PluginId_Relief = 1023778;
constexpr int32_t PluginId_Instance = 1023779;
constexpr int32_t PluginId_PrimitiveFit = 1025216;
constexpr int32_t PluginId_CameraLight = 1025258;

// ===== 2. Resource strings ==================================================

constexpr int32_t StrProductTitle = 10000;
constexpr int32_t StrToolHelp = 10001;
constexpr int32_t StrToolStatus = 10002;
constexpr int32_t StrNameCube = 10003;
constexpr int32_t StrNameSphere = 10004;
constexpr int32_t StrNameCone = 10005;
constexpr int32_t StrNameCylinder = 10006;
constexpr int32_t StrNameSinglePoly = 10007;
constexpr int32_t StrNamePlane = 10008;
constexpr int32_t StrNameDisc = 10009;
constexpr int32_t StrNamePyramid = 10010;
constexpr int32_t StrNameCapsule = 10011;
constexpr int32_t StrNameOilTank = 10012;
constexpr int32_t StrNamePlatonic = 10013;
constexpr int32_t StrNameTorus = 10014;
constexpr int32_t StrNameTube = 10015;
constexpr int32_t StrNameFigure = 10016;
constexpr int32_t StrNameRelief = 10017;
constexpr int32_t StrNameInstance = 10018;
constexpr int32_t StrNameNull = 10019;
constexpr int32_t StrNameHeightTag = 10020;
constexpr int32_t StrNamePrimitiveFit = 10028;
constexpr int32_t StrNameCameraLight = 10029;
constexpr int32_t StrNameFreePolygon = 10030;
constexpr int32_t StrNameGuide = 10031;
constexpr int32_t StrVersion = 10032;

// ===== 3. Icons =============================================================

constexpr int32_t IconArcClockwiseEnd = 2000000;
constexpr int32_t IconArcClockwiseCenter = 2000001;
constexpr int32_t IconArc3PointEnd = 2000002;
constexpr int32_t IconArc3PointMid = 2000003;
constexpr int32_t IconModeFree = 2000004;
constexpr int32_t IconModeCenter = 2000005;
constexpr int32_t IconClickShort = 2000006;
constexpr int32_t IconClickLong = 2000007;
constexpr int32_t IconSetDefault = 2000008;
constexpr int32_t IconPlaneClickShort = 2000009;
constexpr int32_t IconPlaneClickLong = 2000010;

/// Edge of an icon cell in pixels: the toggle icons are 32 x 32, the
/// "Set As Default" icon 16 x 16.
constexpr int32_t IconCellLarge = 32;
constexpr int32_t IconCellSmall = 16;

// ===== 4. Common tool settings ==============================================

constexpr int32_t ToolPlaneMode = 2000;
constexpr int32_t PlaneModeXZ = 2002;
constexpr int32_t PlaneModeXY = 2003;
constexpr int32_t PlaneModeYZ = 2004;
constexpr int32_t PlaneModeSurface = 2005;
constexpr int32_t ToolPlaneObject = 2006;
constexpr int32_t ToolDragMode = 2007;
constexpr int32_t DragModeCenter = 2008;
constexpr int32_t DragModeFree = 2009;
constexpr int32_t ToolInsertMode = 2010;
constexpr int32_t ToolPresetSize = 2017;
constexpr int32_t ToolPickPlaneButton = 2018;
constexpr int32_t ToolResetPlaneButton = 2019;
constexpr int32_t ToolSnapEnable = 2021;
constexpr int32_t ToolSnapVertex = 2022;
constexpr int32_t ToolSnapEdge = 2023;
constexpr int32_t ToolSnapPolygon = 2024;
constexpr int32_t ToolSnapGridPoint = 2025;
constexpr int32_t ToolSnapGridLine = 2026;
constexpr int32_t ToolSnapSpline = 2027;
constexpr int32_t ToolSnapAxis = 2029;
constexpr int32_t ToolSnapPerpendicular = 2030;
constexpr int32_t ToolSnapMidpoint = 2031;
constexpr int32_t ToolSnapRadius = 2033;
constexpr int32_t ToolSnapType = 2034;
constexpr int32_t SnapTypeAuto = 2035;
constexpr int32_t SnapType2D = 2036;
constexpr int32_t SnapType3D = 2037;
constexpr int32_t ToolSnapIntersection = 2039;
constexpr int32_t ToolSnapWorkplane = 2040;
constexpr int32_t ToolSnapGuide = 2041;
constexpr int32_t ToolSnapDynamicGuide = 2042;
constexpr int32_t ToolQuantizeEnable = 2043;
constexpr int32_t ToolClickMode = 2049;
constexpr int32_t ClickModeShort = 2050;
constexpr int32_t ClickModeLong = 2051;
constexpr int32_t ToolNamePlaneButton = 2108;

// ===== 5. Tool-specific IDs the contract touches ============================

/// The instance tool's reference object link, emptied on deactivation.
constexpr int32_t InstanceReferenceObject = 3001;

// ===== 6. Tool contract and registration values =============================

/// Key code that resets a tool.
constexpr int32_t CancelKeyCode = 61723;
/// What every tool answers in slot 15 (`ToolStateFlags`), whatever the document.
constexpr int32_t ToolStateFlagsAnswer = 0x40000000;
/// Flags of every view redraw request.
constexpr int32_t ToolRedrawFlags = 1282;
/// Argument of the host notice (`Sys_Call88`) that a reset sends.
constexpr int32_t ResetNoticeCode = 2;
/// Flags of the host update event (`Sys_PostUpdate`).
constexpr int32_t UpdateEventFlags = 0;

/// Flag value of every icon cell definition.
constexpr int32_t IconDefineFlags = 1;
/// Frame argument of an image read: the file's default frame.
constexpr int32_t ImageDefaultFrame = -1;
constexpr int32_t ImageReadFlagsNone = 0;
/// Scale of the icon bitmaps loaded from the resource folder.
constexpr double ResourceImageScale = 1.0;

// ===== 7. Height tag settings ===============================================

constexpr int32_t FaceLockX = 4241;
constexpr int32_t FaceLockY = 4242;
constexpr int32_t FaceLockZ = 4240;
constexpr int32_t AnchorSideX = 4237;
constexpr int32_t AnchorSideY = 4238;
constexpr int32_t AnchorSideZ = 4239;
constexpr int32_t AnchorSideXPlus = 4230;
constexpr int32_t AnchorSideXMinus = 4231;
constexpr int32_t AnchorSideYPlus = 4232;
constexpr int32_t AnchorSideYMinus = 4233;
constexpr int32_t AnchorSideZPlus = 4234;
constexpr int32_t AnchorSideZMinus = 4235;

/// Element of the tag's priority record that the tag sets, and its value.
constexpr int32_t TagPriorityElement = 2;
constexpr int32_t TagPriorityValue = 1;
/// Write flags of the tag's own parameter writes.
constexpr int32_t TagParamWriteFlags = 0;

// ===== 8. SnapFlagTable =====================================================

/// One tool snap flag and the host snap mode it mirrors.
struct SnapFlagRow {
  int32_t toolFlag;
  int32_t hostMode;
};

/// The thirteen tool flags in the order in which every transfer walks them.
inline constexpr SnapFlagRow SnapFlagTable[] = {
    {ToolSnapVertex, hostapi::SnapMode_Vertex},
    {ToolSnapSpline, hostapi::SnapMode_Spline},
    {ToolSnapMidpoint, hostapi::SnapMode_Midpoint},
    {ToolSnapEdge, hostapi::SnapMode_Edge},
    {ToolSnapAxis, hostapi::SnapMode_Axis},
    {ToolSnapPolygon, hostapi::SnapMode_Polygon},
    {ToolSnapIntersection, hostapi::SnapMode_Intersection},
    {ToolSnapWorkplane, hostapi::SnapMode_Workplane},
    {ToolSnapGridPoint, hostapi::SnapMode_GridPoint},
    {ToolSnapGridLine, hostapi::SnapMode_GridLine},
    {ToolSnapGuide, hostapi::SnapMode_Guide},
    {ToolSnapDynamicGuide, hostapi::SnapMode_DynamicGuide},
    {ToolSnapPerpendicular, hostapi::SnapMode_Perpendicular},
};

// ===== 9. Host values that hostapi/ids.h does not name yet ==================

/// Snap-type numbers of the host snap settings (read under 1003, written
/// under 431000020).
constexpr int32_t HostSnapTypeAuto = 0;
constexpr int32_t HostSnapType2D = 1;
constexpr int32_t HostSnapType3D = 2;
/// Which snap settings `Snap_CopySettings` copies: the document's own.
constexpr int32_t SnapSettingsOfDocument = -1;
