// Host constants by kind. Numbers fixed by the host; named once, here.
#pragma once

#include <cstdint>

namespace hostapi {

// Packs four characters into one int32_t, first character in the top byte; for example
// FourCC("abcd") gives 0x61626364. The array parameter of size 5 accepts only a four-letter
// literal plus its terminator, and the terminator is never read.
constexpr int32_t FourCC(const char (&s)[5]) {
  // The shifts put s[0] in bits 24 to 31 and s[3] in bits 0 to 7, so the value reads in the same
  // order as the string.
  return (static_cast<int32_t>(s[0]) << 24) | (static_cast<int32_t>(s[1]) << 16) |
         (static_cast<int32_t>(s[2]) << 8) | static_cast<int32_t>(s[3]);
}

// --- c4d_main messages ---
constexpr int32_t MainStart = 1;
// Messages that c4d_main receives as its first argument; the value 1 goes with the host table, as
// abi.h describes for HHostTable.
constexpr int32_t MainPluginStart = 2;
constexpr int32_t MainEnd = 3;
constexpr int32_t MainQuery = 4;
constexpr int32_t MainPluginMessage = 6;
constexpr int32_t PluginMessageLoadResources = 1;

// --- API versions ---
constexpr int32_t ApiVersionMinimumStart = 17030;   ///< below: the module refuses to start
// This minimum lies below ApiVersionMinimumStart (14000 < 17030), and ApiVersionHost (17100) lies
// above both, so the host's own version meets each minimum.
constexpr int32_t ApiVersionMinimumPlugins = 14000; ///< below: nothing is registered
constexpr int32_t ApiVersionHost = 17100;           ///< what the stand-in host sends

// --- Object types ---
constexpr int32_t HostObj_Polygon = 5100;
// Host type numbers for built-in objects; most lie between 5100 and 5174, while HostObj_Boolean
// and HostObj_Guide come from a separate, much larger range.
constexpr int32_t HostObj_Spline = 5101;
constexpr int32_t HostObj_Light = 5102;
constexpr int32_t HostObj_Camera = 5103;
constexpr int32_t HostObj_Instance = 5126;
constexpr int32_t HostObj_Null = 5140;
constexpr int32_t HostObj_Cube = 5159;
constexpr int32_t HostObj_Sphere = 5160;
constexpr int32_t HostObj_Platonic = 5161;
constexpr int32_t HostObj_Cone = 5162;
constexpr int32_t HostObj_Torus = 5163;
constexpr int32_t HostObj_Disc = 5164;
constexpr int32_t HostObj_Tube = 5165;
constexpr int32_t HostObj_Figure = 5166;
constexpr int32_t HostObj_Pyramid = 5167;
constexpr int32_t HostObj_Plane = 5168;
constexpr int32_t HostObj_Cylinder = 5170;
constexpr int32_t HostObj_Capsule = 5171;
constexpr int32_t HostObj_OilTank = 5172;
constexpr int32_t HostObj_Relief = 5173;
constexpr int32_t HostObj_SinglePolygon = 5174;
constexpr int32_t HostObj_Boolean = 1010865;
constexpr int32_t HostObj_Guide = 1027657;

// --- Tag types and tag parameters ---
constexpr int32_t HostTag_Smoothing = 5612;
constexpr int32_t HostTag_VariableData = 5616;
constexpr int32_t HostTag_Target = 5676;
constexpr int32_t HostParam_TagPriority = 1000998;
// The same number that abi.h gives as the custom data type of the HPriority record.
constexpr int32_t HostData_Priority = 1009369;

// --- Tag registration flags, tool registration flags ---
constexpr int32_t ToolRegistrationFlags = 296;
constexpr int32_t TagRegistrationFlags = 9;

// --- View parameters ---
constexpr int32_t ViewParam_SnapType = 1003;
// View parameter IDs that are read or written through the parameter operations, with
// ParamWriteFlags passed as the write flags.
constexpr int32_t ViewParam_GridSpacing = 1052;
constexpr int32_t ViewParam_GridValueA = 1053;
constexpr int32_t ViewParam_GridValueB = 1054;
constexpr int32_t ViewParam_GridMode = 1056;
constexpr int32_t ViewParam_GridOverride = 1081;
constexpr int32_t ParamWriteFlags = 4;

// --- Snap modes and snap-settings keys ---
constexpr int32_t SnapMode_Master = -1;
constexpr int32_t SnapMode_Guide = 440000113;
constexpr int32_t SnapMode_Intersection = 440000114;
constexpr int32_t SnapMode_Vertex = 440000115;
constexpr int32_t SnapMode_Spline = 440000116;
constexpr int32_t SnapMode_DynamicGuide = 440000117;
constexpr int32_t SnapMode_Edge = 440000123;
constexpr int32_t SnapMode_Polygon = 440000125;
constexpr int32_t SnapMode_Workplane = 440000127;
constexpr int32_t SnapMode_Axis = 440000128;
constexpr int32_t SnapMode_Perpendicular = 440000129;
// The grid and midpoint modes use a 431000000 range beside the 440000000 range above, so code must
// not rely on snap modes being contiguous or in one range.
constexpr int32_t SnapMode_GridPoint = 431000000;
constexpr int32_t SnapMode_GridLine = 431000001;
constexpr int32_t SnapMode_Midpoint = 431000013;
constexpr int32_t SnapSetting_Radius = 440000120;
constexpr int32_t SnapSetting_Enable = 440000121;
constexpr int32_t SnapSetting_QuantizeEnable = 431000005;
constexpr int32_t SnapSetting_SnapType = 431000020;
// Has the same number as ViewParam_SnapType (1003).
constexpr int32_t SnapSetting_SnapTypeMirror = 1003;

// --- Host folders ---
constexpr int32_t HostFolder_Preferences = 1;

// --- Serialised files ---
constexpr int32_t SerModeRead = 1;
constexpr int32_t SerModeWrite = 2;

// --- Input ---
constexpr int32_t InputChannelKey = FourCC("ipca");
// These keys are built by FourCC at compile time, so they are plain int32_t values and can be used
// in switch cases or compared directly with IDs from the host.
constexpr int32_t InputXKey = FourCC("ipvx");
constexpr int32_t InputYKey = FourCC("ipvy");
constexpr int32_t InputDoubleClickKey = FourCC("ipdb");
constexpr int32_t KeyboardDevice = FourCC("keyb");
constexpr int32_t MouseDevice = FourCC("mous");
constexpr int32_t InputQualifierKey = FourCC("ipqa");
constexpr int32_t CursorInfoSkipId = FourCC("cirm");
constexpr int32_t CursorInfoTextKey = 2;
constexpr int32_t CursorInfoCursorKey = 1;

// --- Messages ---
constexpr int32_t MsgValidateSettings = 17;
constexpr int32_t MsgCommand = 18;
constexpr int32_t MsgRefresh = 19;
constexpr int32_t MsgPointEdit = 20;
constexpr int32_t MsgDataChanged = 31;
constexpr int32_t MsgSnapSettingsChanged = 1001090;

// --- Tool-settings keys the host itself uses ---
constexpr int32_t ToolSettingInteractive = 705;

// --- Image reads ---
constexpr int32_t ImageReadOk = 1;
// A missing image (-1) is non-zero, so a caller that tests the result as a boolean would treat it
// as success; compare against ImageReadOk instead.
constexpr int32_t ImageReadMissing = -1;
constexpr int32_t ImageReadBad = 0;

}  // namespace hostapi
