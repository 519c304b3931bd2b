// MV_HeightTag: allocation, registration, initial settings.
#include "mvheighttag.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "mvids.h"

namespace {

// Icon file loaded for the registration below and passed to the host together with the description
// name.
constexpr const char* kTagIconFile = "MVheightTAG.tif";
constexpr const char* kTagDescription = "MVheight_tag";

}  // namespace

bool MV_HeightTag::InitNode(HNode* tag) {
  // A null tag still answers true, with nothing set.
  if (tag == nullptr) return true;
  // Without a settings container the anchors and locks are skipped, but the priority step below
  // still runs.
  if (HSettings* settings = Node_GetSettings(tag)) {
    Cfg_SetInt(settings, AnchorSideY, AnchorSideYMinus);
    Cfg_SetInt(settings, AnchorSideX, AnchorSideXMinus);
    Cfg_SetInt(settings, AnchorSideZ, AnchorSideZMinus);
    Cfg_SetBool(settings, FaceLockY, true);
    Cfg_SetBool(settings, FaceLockX, true);
    Cfg_SetBool(settings, FaceLockZ, true);
  }

  const hostapi::DescId priorityId(hostapi::HostParam_TagPriority);
  hostapi::Variant priority;
  // Read, change, write back: the priority record lives inside the parameter's variant. If the
  // read fails, nothing is written.
  if (Node_ReadParam(tag, priorityId.get(), priority.get())) {
    // When the variant holds no priority record, the variant is still written back as it was read.
    if (HPriority* record = Var_GetCustomData(priority.get(), hostapi::HostData_Priority))
      Prio_Put(record, TagPriorityElement, TagPriorityValue);
    Node_WriteParam(tag, priorityId.get(), priority.get(), TagParamWriteFlags);
  }
  return true;
}

bool MV_HeightTag::NodeSlot11() { return true; }

// Handed to the host at registration as the factory for every new tag of this type.
NodeData* AllocHeightTag() { return HOSTAPI_NEW MV_HeightTag(); }

bool RegisterMV_HeightTag() {
  hostapi::Text name;
  Res_Text(StrNameHeightTag, name.get());
  // With an empty name the tag is not declared, yet the answer is true, so the plugin start goes
  // on without it.
  if (name.length() == 0) return true;
  HBitmap* icon = Bmp_LoadResourceImage(kTagIconFile, ResourceImageScale);
  const bool accepted = Plug_DeclareTag(PluginId_HeightTag, name.get(), hostapi::TagRegistrationFlags,
                                        AllocHeightTag, kTagDescription, icon);
  // The bitmap is freed right after the declaration, whether or not the host accepted the tag.
  if (icon != nullptr) Bmp_FreeAndClear(&icon);
  return accepted;
}

bool IsHeightTagPrimitive(HNode* object) {
  if (object == nullptr) return false;
  const int32_t type = Node_GetType(object);
  // Two inclusive ranges of host type numbers; any type number lying between plane and cylinder is
  // rejected.
  return (type >= hostapi::HostObj_Cube && type <= hostapi::HostObj_Plane) ||
         (type >= hostapi::HostObj_Cylinder && type <= hostapi::HostObj_SinglePolygon);
}
