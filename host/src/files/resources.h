// The module's resources as the host keeps them: the string table and the
// parameter descriptions read from the module's res/ folder.
//
// Layout of res/ (all JSON, UTF-8):
//   strings.json                 {"10000": "text", ...}: decimal ID -> text
//   descriptions/<symbol>.json   {"symbol": "MVcube", "include": ["common_tool"],
//                                 "params": [{"id": 2000, "type": "int", ...}]}
//
// A description is stored as a list of DescParam in file order, the
// included descriptions' parameters first (depth first, in include order),
// then the description's own. A parameter whose ID is already present
// replaces the earlier entry in place, so a tool can override a shared
// parameter. An include names another description by its symbol or its
// file stem.
//
// Keys of a parameter's settings container. 1, 15 and 21 are the host's own
// keys that the module reads and writes; the others are this host's choice
// (four-character codes, first character in the highest byte) and only the
// host reads them: the panel, the defaults of a new tool container, dumps.
#pragma once

#include <string>
#include <vector>

#include "core.h"
#include "files/filecache.h"

namespace host {

namespace desckey {

constexpr int32_t fourCC(const char (&s)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(s[3])));
}

constexpr int32_t Name = 1;        ///< text: label in the panel
constexpr int32_t Hide = 15;       ///< bool: true hides the parameter
constexpr int32_t CustomGui = 21;  ///< int: custom interface (1000479 bitmap button)
/// text: bool, int, real, vector, text, link, group, button, bitmapbutton, separator
constexpr int32_t Type = fourCC("type");
/// the default, of the parameter's own value kind (bool, int32, real, vector,
/// text); absent for groups, buttons, links and parameters without one
constexpr int32_t Default = fourCC("dflt");
constexpr int32_t Min = fourCC("min ");    ///< real (int parameters too)
constexpr int32_t Max = fourCC("max ");    ///< real
constexpr int32_t Step = fourCC("step");   ///< real
/// text: "length" (host units), "degree" (the value is held in radians and
/// shown in degrees), "pixel"
constexpr int32_t Unit = fourCC("unit");
constexpr int32_t Group = fourCC("grp ");  ///< int: ID of the enclosing group
/// nested container: value -> label (text), in the resource's order; the
/// nested container's own ID is 0
constexpr int32_t Cycle = fourCC("cycl");

}  // namespace desckey

/// Reads `<resFolderFs>/strings.json` and every `<resFolderFs>/descriptions/*.json`
/// (files unchanged since an earlier load in this process are not parsed again).
/// On any failure answers false, leaves `out` empty and, when `error` is
/// given, says what was wrong and in which file.
bool loadResources(const std::string& resFolderFs, Resources& out, std::string* error);

/// Resource files parsed and files taken from the process-wide cache of
/// parsed files (loadResources keeps what it parsed, keyed by path, size
/// and modification time), since the process started.
FileCacheStats resourceCacheStats();

/// The loaded description of a resource symbol, or null.
const std::vector<DescParam>* findDescription(const std::string& symbol);

/// Writes the default of every parameter that has one into `out` (in
/// description order; keys already present are overwritten).
void appendDescriptionDefaults(const std::vector<DescParam>& params, Container& out);

/// Settings handed out by Desc_GetParamSettings are edited by the module
/// in place; this copies those edits back into `d.params`. Call it before
/// reading a description that the module has built.
void syncDescription(DescriptionBody& d);

}  // namespace host
