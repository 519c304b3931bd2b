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

// --- geomodule: settings the snapping and measuring services read ----------
// (common tool settings not named above yet; move them into section 4 when
// that section grows to cover 2044-2111)

/// Vertex and edge snaps must lie visibly under the cursor.
constexpr int32_t ToolSnapVisibleOnly = 2103;
/// Grid spacing, read as an integer: the step of the height quantising.
constexpr int32_t ToolGridSpacing = 2057;
// --- end geomodule ---

// --- click cycle, hover, draw, creation ------------------------------------
// (common settings and host values of the drag-tool interaction; move them
// into sections 4 and 9 when those sections take them over)

constexpr int32_t InsertModeTop = 2011;
constexpr int32_t InsertModeBefore = 2012;
constexpr int32_t InsertModeAfter = 2013;
constexpr int32_t InsertModeAsParent = 2014;
constexpr int32_t InsertModeAsChild = 2015;
constexpr int32_t InsertModeAsSibling = 2016;
constexpr int32_t ToolLiveSizeX = 2045;
constexpr int32_t ToolLiveSizeY = 2046;
constexpr int32_t ToolLiveSizeZ = 2047;
constexpr int32_t ToolPreviewSeeThrough = 2048;
constexpr int32_t ToolAngleStep = 2091;
constexpr int32_t ToolLayer = 2101;

/// Qualifier values of the keyboard's 'ipqa' channel, compared by equality.
constexpr int32_t QualifierCombine = 1;
constexpr int32_t QualifierAngleSnap = 2;
constexpr int32_t QualifierHeightDialog = 4;

/// The height dialog's gadgets.
constexpr int32_t HeightDialogGroup = 0;
constexpr int32_t HeightValueField = 2092;
constexpr int32_t HeightSetButton = 2093;

/// The cube tool's own settings.
constexpr int32_t CubePresetWidth = 3101;
constexpr int32_t CubePresetHeight = 3102;
constexpr int32_t CubePresetDepth = 3103;
constexpr int32_t CubeAnchorCentre = 3104;
constexpr int32_t CubeMirrorFlag = 3114;
constexpr int32_t CubeSegmentsX = 3115;
constexpr int32_t CubeSegmentsY = 3116;
constexpr int32_t CubeSegmentsZ = 3117;
constexpr int32_t CubePresetGroup = 3118;
constexpr int32_t CubePresetAngle = 3120;
constexpr int32_t CubePickHeightFlag = 3121;

/// Host mouse-drag loop values.
constexpr int32_t DragButtonCode = 61440;
constexpr int32_t DragLoopFlags = 3;
constexpr int32_t DragPollContinues = 3;
constexpr int32_t DragEndReleased = 2;

/// Host values of creation and drawing.
constexpr int32_t UndoKind_Change = 40;
constexpr int32_t UndoKind_NewElement = 44;
constexpr int32_t NodeMsg_Update = 5;
constexpr int32_t SmoothingTag_Enable = 1001;
constexpr int32_t SmoothingTag_AngleLimit = 1003;
constexpr int32_t DialogKind_NonModal = 22;
constexpr int32_t RealFormat = hostapi::FourCC("frea");
constexpr int32_t CursorInfo_CrossCursor = 17;
constexpr int32_t DrawPolygon_SeeThrough = 0x6003;
constexpr int32_t DrawPolygon_Solid = 0x6800;
constexpr int32_t HandleKind_Point = 3;

/// Parameters of the host primitives the solid tools create.
constexpr int32_t Cube_Size = 1100;
constexpr int32_t Cube_SegmentsX = 1102;
constexpr int32_t Cube_SegmentsY = 1103;
constexpr int32_t Cube_SegmentsZ = 1104;
constexpr int32_t Sphere_Radius = 1110;
constexpr int32_t Sphere_Segments = 1111;
constexpr int32_t Sphere_Type = 1112;
constexpr int32_t Platonic_Radius = 1120;
constexpr int32_t Platonic_Segments = 1121;
constexpr int32_t Platonic_Type = 1122;
constexpr int32_t Cone_TopRadius = 1130;
constexpr int32_t Cone_BottomRadius = 1131;
constexpr int32_t Cone_Height = 1132;
constexpr int32_t Cone_HeightSegments = 1133;
constexpr int32_t Cone_RotationSegments = 1135;
constexpr int32_t Cone_Caps = 1144;
constexpr int32_t Torus_RingRadius = 1150;
constexpr int32_t Torus_PipeRadius = 1151;
constexpr int32_t Torus_SegmentsB = 1152;
constexpr int32_t Torus_SegmentsA = 1153;
constexpr int32_t Tube_Radius1 = 1170;
constexpr int32_t Tube_Radius2 = 1171;
constexpr int32_t Tube_Height = 1172;
constexpr int32_t Tube_Segments1 = 1174;
constexpr int32_t Tube_Segments2 = 1175;
constexpr int32_t Tube_Segments3 = 1176;
constexpr int32_t Pyramid_Size = 1220;
constexpr int32_t Pyramid_Segments = 1221;
constexpr int32_t Cylinder_Radius = 5000;
constexpr int32_t Cylinder_Caps = 5001;
constexpr int32_t Cylinder_Height = 5005;
constexpr int32_t Cylinder_HeightSegments = 5006;
constexpr int32_t Cylinder_RotationSegments = 5008;
constexpr int32_t OilTank_Radius = 5100;
constexpr int32_t OilTank_CapHeight = 5101;
constexpr int32_t OilTank_Height = 5102;
constexpr int32_t OilTank_Segments1 = 5103;
constexpr int32_t OilTank_Segments2 = 5104;
constexpr int32_t OilTank_Segments3 = 5105;
constexpr int32_t Capsule_Radius = 5200;
constexpr int32_t Capsule_Height = 5201;
constexpr int32_t Capsule_Segments1 = 5202;
constexpr int32_t Capsule_Segments2 = 5203;
constexpr int32_t Capsule_Segments3 = 5204;
// --- end click cycle, hover, draw, creation ---

// --- settings: the rest of the common settings, description keys, files ----
// (the common settings that no section above names yet; move them into
// section 4 when that section takes them over)

constexpr int32_t ToolLiveSizeGroup = 2044;
constexpr int32_t ToolShapeGroupA = 2052;
constexpr int32_t ToolShapeGroupB = 2053;
constexpr int32_t ToolAutoWeld = 2054;
constexpr int32_t ToolViewGridOverride = 2058;
constexpr int32_t ToolViewGridValueA = 2059;
constexpr int32_t ToolViewGridValueB = 2060;
constexpr int32_t ToolViewGridMode = 2061;
constexpr int32_t ViewGridMode0 = 2062;
constexpr int32_t ViewGridMode1 = 2063;
constexpr int32_t ViewGridMode2 = 2064;
constexpr int32_t ViewGridMode3 = 2065;
constexpr int32_t ViewGridMode4 = 2066;
constexpr int32_t ToolHiddenGroup = 2090;
constexpr int32_t ToolSetAsDefaultButton = 2094;
constexpr int32_t ToolCombineMode = 2097;
constexpr int32_t CombineModeConnect = 2098;
constexpr int32_t CombineModeBoolType0 = 2099;
constexpr int32_t CombineModeBoolType1 = 2100;
constexpr int32_t ToolModeButton = 2104;
constexpr int32_t ToolClickModeButton = 2105;
constexpr int32_t ToolSpareFlag = 2107;

/// Last key of every defaults file: the version text (resource 10032).
constexpr int32_t DefaultsVersionKey = 999;
/// Identification of a defaults file.
constexpr int32_t DefaultsFileIdent = hostapi::FourCC("temp");
/// Style of the "Set As Default" message box.
constexpr int32_t SetDefaultMessageStyle = 48;

/// Keys of one parameter's description settings.
constexpr int32_t DescNameKey = 1;
constexpr int32_t DescHideKey = 15;
constexpr int32_t DescCustomGuiKey = 21;
constexpr int32_t ButtonIntKey25 = 25;
constexpr int32_t ButtonModeKey = hostapi::FourCC("butt");
constexpr int32_t ToggleKey = hostapi::FourCC("togg");
constexpr int32_t TooltipKey = hostapi::FourCC("ttip");
constexpr int32_t IconFirstKey = hostapi::FourCC("ico1");
constexpr int32_t IconSecondKey = hostapi::FourCC("ico2");
/// Custom interface of a bitmap button.
constexpr int32_t HostGui_BitmapButton = 1000479;
/// Flag bits of the description operation's flags word: the description
/// was loaded (2) and adjusted (4); in the parameter operations bit 2
/// means "handled by the tool".
constexpr int32_t DescFlagsLoaded = 2;
constexpr int32_t DescFlagsAdjusted = 4;
constexpr int32_t ParamFlagHandled = 2;
// --- end settings ---

// --- special solids: capsule, oil tank, pyramid, platonic ------------------
// --- end special solids ---

// --- flat shapes and guide: plane, single polygon, guide --------------------
// --- end flat shapes and guide ---

// --- disc and relief --------------------------------------------------------
// --- end disc and relief ---

// --- figure and instance ----------------------------------------------------
// --- end figure and instance ---

// --- null, camera/light and fitting -----------------------------------------
// --- end null, camera/light and fitting ---

// --- free polygon -----------------------------------------------------------
// --- end free polygon ---
