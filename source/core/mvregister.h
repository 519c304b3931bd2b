// Tool registration: one shape for all 21 tools, driven by a row of data.
//
// Every tool's RegisterTool does the same steps; only the row differs:
//   1. extra icons, read one after the other into one bitmap and defined
//      from the cell at (0, 0); the first file that does not read stops the
//      registration with false (icons defined before stay defined);
//   2. the name from the string table;
//   3. a new tool object from the tool's factory (the host's tracked heap,
//      recording the tool's own source file); a null object goes to the host,
//      which refuses it;
//   4. the tool icon from the resource folder; a missing file only leaves
//      the tool without an icon;
//   5. Plug_DeclareTool(ID, name, 296, icon, help 10001, tool).
#pragma once

#include <cstdint>
#include <span>

#include "hostapi/plugin.h"
#include "core/mvids.h"

/// One icon registered from a file of the "res" folder.
struct ExtraIcon {
  int32_t iconId;
  const char* file;
  int32_t cellSize;  ///< width and height of the cell at (0, 0)
};

/// What differs between the registrations of two tools.
struct ToolRegistration {
  int32_t pluginId;
  int32_t nameStringId;
  const char* iconFile;
  std::span<const ExtraIcon> extraIcons;
};

/// Makes a new tool object with HOSTAPI_NEW; null when the allocation fails.
using ToolFactory = DescriptionToolData* (*)();

/// The registration steps above; true when the host accepted the tool.
bool RegisterToolPlugin(const ToolRegistration& row, ToolFactory makeTool);

/// Reads and defines icons in order; false at the first file that does not
/// read (those before it stay defined).
bool RegisterExtraIcons(std::span<const ExtraIcon> icons);

/// The five mode icons that the cube and cone registrations both define.
inline constexpr ExtraIcon ModeIcons[] = {
    {IconModeFree, "MV_FREE.tif", IconCellLarge},
    {IconModeCenter, "MV_CENTER.tif", IconCellLarge},
    {IconClickShort, "MV_3Click.tif", IconCellLarge},
    {IconClickLong, "MV_4Click.tif", IconCellLarge},
    {IconSetDefault, "MV_PBTN.tif", IconCellSmall},
};
