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
constexpr int32_t UndoKind_TakenOut = 45;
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
// Settings of the special solid tools that more than their own row names
// (each tool has its own container: the same number means something else
// in another tool).
constexpr int32_t CapsuleAnchorCentre = 3121;
constexpr int32_t OilTankAnchorCentre = 3161;
constexpr int32_t PyramidAnchorCentre = 3192;
constexpr int32_t PlatonicAnchorCentre = 3180;
/// The platonic kind: 3184..3189 are the host kinds 0..5 (3188 by default).
constexpr int32_t PlatonicKind = 3183;
constexpr int32_t PlatonicKindFirst = 3184;
constexpr int32_t PlatonicKindLast = 3189;
// --- end special solids ---

// --- flat shapes and guide: plane, single polygon, guide --------------------
/// Segment counts of the host plane (its width and depth are Plane_Width
/// 1230 and Plane_Depth 1231).
constexpr int32_t Plane_SegmentsX = 1232;
constexpr int32_t Plane_SegmentsZ = 1233;
/// Parameters of the host single polygon (5174).
constexpr int32_t SinglePolygon_Width = 1270;
constexpr int32_t SinglePolygon_Height = 1271;
constexpr int32_t SinglePolygon_Segments = 1272;
constexpr int32_t SinglePolygon_Flag = 1273;
/// Parameters of the host guide (1027657).
constexpr int32_t Guide_Kind = 1000;
constexpr int32_t Guide_LineKind = 1001;
constexpr int32_t Guide_Option = 1002;
constexpr int32_t Guide_Centered = 1003;
constexpr int32_t Guide_Width = 1004;
constexpr int32_t Guide_Length = 1005;

/// The plane tool's own settings.
constexpr int32_t PlaneWidth = 3161;
constexpr int32_t PlaneDepth = 3162;
constexpr int32_t PlaneAnchorCentre = 3171;
constexpr int32_t PlaneMirrorFlag = 3173;
constexpr int32_t PlaneWidthSegments = 3174;
constexpr int32_t PlaneDepthSegments = 3175;
constexpr int32_t PlanePresetGroup = 3176;
constexpr int32_t PlanePresetAngle = 3178;

/// The single polygon tool's own settings. The segment count has two
/// homes: 3205 feeds the polygon, 1272 is what the defaults file keeps.
constexpr int32_t SinglePolyWidth = 3191;
constexpr int32_t SinglePolyHeight = 3192;
constexpr int32_t SinglePolyAnchorCentre = 3201;
constexpr int32_t SinglePolyMirrorFlag = 3203;
constexpr int32_t SinglePolyFlag = 3204;
constexpr int32_t SinglePolySegments = 3205;
constexpr int32_t SinglePolyPresetGroup = 3206;
constexpr int32_t SinglePolyPresetAngle = 3207;
constexpr int32_t SinglePolyStoredSegments = 1272;

/// The guide tool's own settings.
constexpr int32_t GuideKind = 6241;
constexpr int32_t GuideKindLine = 6242;
constexpr int32_t GuideKindPlane = 6243;
constexpr int32_t GuideLineKind = 6244;
constexpr int32_t GuideLineKind0 = 6245;
constexpr int32_t GuideLineKind1 = 6246;
constexpr int32_t GuideLineKind2 = 6247;
constexpr int32_t GuideOption = 6248;
constexpr int32_t GuideWidth = 6249;
constexpr int32_t GuideLength = 6250;
constexpr int32_t GuideSpareFlag = 6251;
constexpr int32_t GuideAngle = 6252;
constexpr int32_t GuidePresetGroup = 6253;
constexpr int32_t GuideAnchorCentre = 6262;
constexpr int32_t GuideAngleSnap = 6263;
constexpr int32_t GuideMirrorFlag = 6264;
constexpr int32_t GuideSetAsDefaultButton = 6265;

/// The single polygon's see-through preview of a dragged shape.
constexpr int32_t DrawPolygon_SeeThroughOutlined = 0x6403;
// --- end flat shapes and guide ---

// --- disc and relief --------------------------------------------------------

/// Parameters of the host disc (5164) and relief (5173).
constexpr int32_t Disc_InnerRadius = 1160;
constexpr int32_t Disc_OuterRadius = 1161;
constexpr int32_t Disc_RotationSegments = 1162;
constexpr int32_t Disc_RadialSegments = 1163;
constexpr int32_t Relief_Size = 1260;
constexpr int32_t Relief_Text1263 = 1263;

/// Settings of the disc tool.
constexpr int32_t DiscInnerRadius = 3131;
constexpr int32_t DiscOuterRadius = 3132;
constexpr int32_t DiscAnchorCentre = 3141;
constexpr int32_t DiscMirrorFlag = 3143;
constexpr int32_t DiscRotationSegments = 3144;
constexpr int32_t DiscRadialSegments = 3145;
constexpr int32_t DiscPresetGroup = 3146;
constexpr int32_t DiscPresetAngle = 3148;

/// Settings of the relief tool.
constexpr int32_t ReliefImageFile = 3231;
constexpr int32_t ReliefAnchorCentre = 3240;
constexpr int32_t ReliefMirrorFlag = 3242;
constexpr int32_t ReliefPresetSize = 3243;
constexpr int32_t ReliefPresetGroup = 3244;
constexpr int32_t ReliefPresetAngle = 3245;

/// Cursor-info cursor of the disc's inner-radius stage.
constexpr int32_t CursorInfo_RadiusCursor = 16;
/// The disc's solid preview draw flags (its see-through flags are the
/// common DrawPolygon_SeeThrough).
constexpr int32_t DrawPolygon_SolidOutlined = 0x6A02;
// --- end disc and relief ---

// --- figure and instance ----------------------------------------------------

/// The figure tool's own settings.
constexpr int32_t FigurePresetHeight = 3141;
constexpr int32_t FigureMirrorFlag = 3152;
constexpr int32_t FigurePresetGroup = 3153;
constexpr int32_t FigureSegments = 3154;
constexpr int32_t FigurePresetAngle = 3155;
constexpr int32_t FigureAnchorCentre = 3150;

/// Parameters of the host figure.
constexpr int32_t Figure_Height = 1210;
constexpr int32_t Figure_Segments = 1211;

/// The instance tool's own settings (the reference link is
/// InstanceReferenceObject 3001).
constexpr int32_t InstanceMirrorFlag = 3013;
constexpr int32_t InstancePresetGroup = 3014;
constexpr int32_t InstanceSizeX = 3015;
constexpr int32_t InstanceSizeY = 3016;
constexpr int32_t InstanceSizeZ = 3017;
constexpr int32_t InstanceCopyShapeSizeButton = 3018;
constexpr int32_t InstancePresetAngle = 3019;
constexpr int32_t InstanceAnchorCentre = 3010;
/// The tenth anchor toggle: the preset keeps the reference's own axis at
/// the click.
constexpr int32_t InstanceReferenceAxisAnchor = 3011;

/// The instance object's link to its reference.
constexpr int32_t Instance_ReferenceLink = 1001;
/// Object commands of the reference snapshot: current state to object, and
/// join (with CmdParam_Join 2167 on).
constexpr int32_t Cmd_CurrentStateToObject = 245;
constexpr int32_t Cmd_JoinObjects = 246;
constexpr int32_t CmdParam_Join = 2167;
/// WriteToolParameter's flags of a change the user made in the panel.
constexpr int32_t ParamFlagsUserChange = 4;

// --- end figure and instance ---

// --- null, camera/light and fitting -----------------------------------------

/// The null tool's own settings.
constexpr int32_t NullDisplay = 2067;
constexpr int32_t NullDisplayFirst = 2068;   ///< writes Null_Display 0
constexpr int32_t NullDisplayPoint = 2069;   ///< the point display: no radius, ratio or orientation
constexpr int32_t NullDisplayCircle = 2070;  ///< factory value
constexpr int32_t NullDisplayLast = 2082;    ///< writes Null_Display 14
constexpr int32_t NullRadius = 2083;
constexpr int32_t NullAspectRatio = 2084;
constexpr int32_t NullOrientation = 2085;
constexpr int32_t NullOrientationFirst = 2086;
constexpr int32_t NullOrientationLast = 2089;
constexpr int32_t NullSetAsDefaultButton = 2106;
/// Parameters of the host null.
constexpr int32_t Null_Display = 1000;
constexpr int32_t Null_Radius = 1001;
constexpr int32_t Null_AspectRatio = 1002;
constexpr int32_t Null_Orientation = 1003;

/// The camera/light tool's own settings.
constexpr int32_t CamLightPanel = 2600;
constexpr int32_t CamLightPanelA = 2601;
constexpr int32_t CamLightPanelB = 2602;
constexpr int32_t PlaceCameraButton = 2603;
constexpr int32_t PlaceCameraTargetButton = 2604;
constexpr int32_t PlaceLightButton = 2605;
constexpr int32_t PlaceLightTargetButton = 2606;
constexpr int32_t PlaceAreaLightButton = 2607;
constexpr int32_t CamLightGroupA = 2608;
constexpr int32_t CamLightGroupB = 2609;
constexpr int32_t AreaLightFlip = 2616;
constexpr int32_t PlacementCancelButton = 2617;
/// Parameters of the host camera, light and target tag.
constexpr int32_t Camera_Distance = 1010;
constexpr int32_t Light_Type = 90002;
constexpr int32_t Light_Shadow = 90003;
constexpr int32_t Light_Distance = 90025;
constexpr int32_t Light_AreaSizeX = 100010;
constexpr int32_t Light_AreaSizeZ = 100011;
constexpr int32_t LightType_Point = 1;
constexpr int32_t LightType_Area = 8;
constexpr int32_t LightShadow_On = 1;
constexpr int32_t TargetTag_Link = 1001;
constexpr int32_t TargetTag_Enable = 1003;
/// Plane primitive parameters of the area-light preview.
constexpr int32_t Plane_Width = 1230;
constexpr int32_t Plane_Depth = 1231;

/// The fitting tool's command buttons and switches.
constexpr int32_t FitPrimitiveKind = 2518;
constexpr int32_t FitGatherButton = 2520;
constexpr int32_t FitCreateButton = 2501;
constexpr int32_t FitClearButton = 2667;
constexpr int32_t FitStretch = 2665;
constexpr int32_t FitReplaceSource = 2666;
/// FitPrimitiveKind values (kind index = value - FitKindCube).
constexpr int32_t FitKindCube = 2505;
constexpr int32_t FitKindSphere = 2506;
constexpr int32_t FitKindCone = 2507;
constexpr int32_t FitKindCylinder = 2508;
constexpr int32_t FitKindPyramid = 2512;
constexpr int32_t FitKindCapsule = 2513;
constexpr int32_t FitKindOilTank = 2514;
constexpr int32_t FitKindTube = 2516;
constexpr int32_t FitKindTorus = 2517;
/// FitSizeAxis values.
constexpr int32_t FitAxisX = 2538;
constexpr int32_t FitAxisY = 2539;
constexpr int32_t FitAxisZ = 2540;
/// FitOrientation values.
constexpr int32_t FitOrientY1 = 2547;
constexpr int32_t FitOrientY2 = 2548;
constexpr int32_t FitOrientX1 = 2549;
constexpr int32_t FitOrientX2 = 2550;
constexpr int32_t FitOrientZ1 = 2551;
constexpr int32_t FitOrientZ2 = 2552;
/// FitRadiusMode values.
constexpr int32_t FitRadiusInside = 2661;
constexpr int32_t FitRadiusCentre = 2662;
constexpr int32_t FitRadiusOutside = 2663;
/// Host values of the fitted primitives.
constexpr int32_t Primitive_Orientation = 1300;
constexpr int32_t UndoKind_Replace = 45;
/// Document edit modes (document parameter 1019) in which the fitting
/// tool takes the selected elements instead of the whole object.
constexpr int32_t EditMode_Points = 5;
constexpr int32_t EditMode_Edges = 6;
constexpr int32_t EditMode_Polygons = 7;
/// Element kinds of the convert-selection command (points, edges,
/// polygons) and the point array of a polygon object.
constexpr int32_t SelectionKind_Points = 0;
constexpr int32_t SelectionKind_Edges = 1;
constexpr int32_t SelectionKind_Polygons = 2;
constexpr int32_t ElementKind_Points = 5600;
// --- end null, camera/light and fitting ---

// --- free polygon -----------------------------------------------------------

/// The free polygon tool's own settings.
constexpr int32_t PolygonMode = 3102;
constexpr int32_t PolygonModePlane = 3103;
constexpr int32_t PolygonModeOutline = 3104;
constexpr int32_t DistanceEnable = 3106;
constexpr int32_t DistanceValue = 3107;
constexpr int32_t AngleEnable = 3108;
constexpr int32_t AngleValue = 3109;
constexpr int32_t OutlineGroup = 3110;
constexpr int32_t WidthAlign = 3111;
constexpr int32_t WidthAlignRight = 3112;
constexpr int32_t WidthAlignLeft = 3113;
constexpr int32_t StripWidth = 3114;
constexpr int32_t OffsetEnable = 3115;
constexpr int32_t OffsetXEnable = 3117;
constexpr int32_t OffsetX = 3118;
constexpr int32_t OffsetYEnable = 3119;
constexpr int32_t OffsetY = 3120;
constexpr int32_t OffsetZEnable = 3121;
constexpr int32_t OffsetZ = 3122;
constexpr int32_t AngleReference = 3123;
constexpr int32_t AngleReferenceGlobal = 3124;
constexpr int32_t AngleReferenceLocal = 3125;
constexpr int32_t WidthAlignCenter = 3126;
/// The values of WidthAlign.
inline constexpr int32_t WidthAlignValues[] = {WidthAlignCenter, WidthAlignRight, WidthAlignLeft};
constexpr int32_t ShapeType = 3127;
constexpr int32_t ShapeTypeSolid = 3128;
constexpr int32_t ShapeTypePlane = 3129;
constexpr int32_t ArcDialogButton = 3131;
constexpr int32_t ArcSubdivision = 3132;
constexpr int32_t ArcReverse = 3133;
constexpr int32_t ArcButtonClockwiseEnd = 3134;
constexpr int32_t ArcButtonClockwiseCenter = 3135;
constexpr int32_t ArcButton3PointEnd = 3136;
constexpr int32_t ArcButton3PointMid = 3137;
constexpr int32_t ArcChoice = 3138;
constexpr int32_t PolySetAsDefaultButton = 3148;
constexpr int32_t SolidCapMode = 3149;
constexpr int32_t SolidCapKeep = 3150;
constexpr int32_t SolidCapWithClosingFace = 3152;

/// Options of the extrude command 1011183 and the convert-selection
/// command 247 as the free polygon tool runs them.
constexpr int32_t HostCmd_Extrude = 1011183;
constexpr int32_t HostCmd_ConvertSelection = 247;
constexpr int32_t ExtrudeKeepBottomKey = 2032;
constexpr int32_t ExtrudeOffsetKey = 2033;
constexpr int32_t ExtrudeOption2136 = 2136;
constexpr int32_t ExtrudeOption2161 = 2161;
constexpr int32_t ExtrudeOption2168 = 2168;
constexpr int32_t ExtrudeOption2171 = 2171;
constexpr int32_t ExtrudeCommandMode = 2;
constexpr int32_t ConvertSelFromKey = 2126;
constexpr int32_t ConvertSelToKey = 2127;
constexpr int32_t ConvertSelPolygons = 2;

/// Host values of the drawing colour record and the host colours.
constexpr int32_t HostColor_Drawing = 15;
constexpr int32_t HostColor_ArcLine = 47;
constexpr int32_t HostColor_ArcHandle = 12;
/// Drag button code of a double click.
constexpr int32_t DoubleClickDragButton = 100;
/// Smoothing angle of the free polygon object: 45 degrees in radians.
constexpr int32_t SmoothingTag_Angle = 1002;
constexpr double FreePolySmoothingAngle = 0.7853981633974483;
// --- end free polygon ---
