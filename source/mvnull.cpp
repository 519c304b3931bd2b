// The null tool: places a host null with one click on the work plane.
#include "mvnull.h"

#include <string>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "mvids.h"

namespace {

// The null tool has no click sequence: its reset only puts ClickState back
// to 0, and a running plane pick goes on. It keeps the plane mode when it is
// deactivated.
constexpr DragToolTraits kTraits = {
    .identity = {{PluginId_Null, StrNameNull, "MVnull.tif", {}}, "MVobjects"},
    .resetNotifiesHost = false,
    .hasHeightDialog = false,
    .keepsPlaneModeOnDeactivate = true,
    .linksClearedOnDeactivate = PlaneObjectLinkOnly,
};

constexpr size_t kBannerRuleLength = 56;

void PrintBanner() {
  const hostapi::Text rule(std::string(kBannerRuleLength, '-').c_str());
  hostapi::Text title;
  Res_Text(StrProductTitle, title.get());
  hostapi::Text version;
  Res_Text(StrVersion, version.get());
  Txt_Insert(title.get(), title.length(), version.get());
  Sys_PrintLine(rule.get());
  Sys_PrintLine(title.get());
  Sys_PrintLine(rule.get());
}

}  // namespace

MVnull::MVnull() : DragToolBase(kTraits) { PrintBanner(); }

bool MVnull::RegisterTool() {
  return RegisterToolPlugin(kTraits.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVnull(); });
}
