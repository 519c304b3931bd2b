// The one registration shape of every tool (see mvregister.h).
#include "core/mvregister.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"

namespace {

/// The module's "res" folder joined with a file name.
void ResourcePath(hostapi::PathValue& path, const char* file) {
  Path_PluginFolder(path.get());
  Path_Join(path.get(), "res");
  Path_Join(path.get(), file);
}

/// Frees a bitmap the module made, if any.
void FreeBitmap(HBitmap*& bitmap) {
  if (bitmap != nullptr) Bmp_FreeAndClear(&bitmap);
}

}  // namespace

bool RegisterExtraIcons(std::span<const ExtraIcon> icons) {
  if (icons.empty()) return true;
  HBitmap* bitmap = Bmp_New();
  if (bitmap == nullptr) return false;
  bool allRead = true;
  for (const ExtraIcon& icon : icons) {
    hostapi::PathValue path;
    ResourcePath(path, icon.file);
    // Only a clean read counts; a damaged file stops the registration like
    // a missing one.
    if (Bmp_ReadImageFile(bitmap, path.get(), ImageDefaultFrame, ImageReadFlagsNone) !=
        hostapi::ImageReadOk) {
      allRead = false;
      break;
    }
    // Without the icon library the definition answers -1; the tool still
    // registers and shows no icon there.
    Icon_Define(icon.iconId, bitmap, 0, 0, icon.cellSize, icon.cellSize, IconDefineFlags);
  }
  FreeBitmap(bitmap);
  return allRead;
}

bool RegisterToolPlugin(const ToolRegistration& row, ToolFactory makeTool) {
  if (!RegisterExtraIcons(row.extraIcons)) return false;

  hostapi::Text name;
  Res_Text(row.nameStringId, name.get());
  DescriptionToolData* tool = makeTool();
  HBitmap* icon = Bmp_LoadResourceImage(row.iconFile, ResourceImageScale);
  hostapi::Text help;
  Res_Text(StrToolHelp, help.get());
  // From here on the object is the host's, refused or not.
  const bool accepted = Plug_DeclareTool(row.pluginId, name.get(), hostapi::ToolRegistrationFlags,
                                         icon, help.get(), tool);
  FreeBitmap(icon);
  return accepted;
}
