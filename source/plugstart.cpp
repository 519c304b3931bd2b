// The module's entry point: start and end, the plugin start with the 22
// registrations in their fixed order, and the plugin message that loads the
// resources.
//
// Messages of c4d_main:
//   1 start       the first successful call keeps the host table and the
//                 module folder; API version below 17030 or no module path
//                 -> -3; later calls answer 1 at once
//   2 plugins     RegisterAllPlugins() -> 1 / 0
//   3 end         counts the starts down; at zero releases what start kept
//                 and puts the module-wide tool state back to its start -> 1
//   4 query       -> 5
//   6 message     InitPluginResources(a, b) -> 1 / -1
//   other         -> -1
#include <cstdint>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "solids/mvcapsule.h"
#include "placement/mvcl.h"
#include "solids/mvcone.h"
#include "solids/mvcube.h"
#include "solids/mvcylinder.h"
#include "flat/mvdisc.h"
#include "placement/mvfigure.h"
#include "freepoly/mvfreepoly.h"
#include "placement/mvguide.h"
#include "heighttag/mvheighttag.h"
#include "placement/mvinstance.h"
#include "placement/mvnull.h"
#include "solids/mvoiltank.h"
#include "flat/mvplane.h"
#include "solids/mvplatonic.h"
#include "fitting/mvprifitting.h"
#include "solids/mvpyramid.h"
#include "flat/mvrelief.h"
#include "flat/mvsinglepoly.h"
#include "solids/mvsphere.h"
#include "solids/mvtorus.h"
#include "solids/mvtube.h"

namespace {

constexpr int32_t kAnswerOk = 1;
constexpr int32_t kAnswerFailed = 0;
constexpr int32_t kAnswerRefused = -1;
constexpr int32_t kAnswerBadVersion = -3;
constexpr int32_t kAnswerQuery = 5;

/// Successful start calls not yet matched by an end call. A refused start
/// does not count, so a later start initialises for real instead of
/// answering 1 over an empty table.
int32_t g_startCount = 0;

using Registration = bool (*)();

/// The fixed registration order; the plugin start stops at the first false.
constexpr Registration kRegistrationOrder[] = {
    &MVfreeP::RegisterTool,    &MVguide::RegisterTool,      &MVnull::RegisterTool,
    &RegisterMV_HeightTag,     &MVcube::RegisterTool,       &MVsphere::RegisterTool,
    &MVcone::RegisterTool,     &MVcylinder::RegisterTool,   &MVsinglepoly::RegisterTool,
    &MVplane::RegisterTool,    &MVdisc::RegisterTool,       &MVpyramid::RegisterTool,
    &MVcapsule::RegisterTool,  &MVoiltank::RegisterTool,    &MVplatonic::RegisterTool,
    &MVtorus::RegisterTool,    &MVtube::RegisterTool,       &MVfigure::RegisterTool,
    &MVrelief::RegisterTool,   &MVinstance::RegisterTool,   &MVpri::RegisterTool,
    &MVcl::RegisterTool,
};
static_assert(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]) == 22);

int32_t HostApiVersion() {
  const HHostTable* table = hostapi::Table();
  return table ? table->apiVersion : 0;
}

/// The plugin start: every registration in order, stopping at the first
/// that fails (those before it stay registered).
bool RegisterAllPlugins() {
  // Without a started module there is no table to register through.
  if (hostapi::Table() == nullptr) return false;
  if (HostApiVersion() < hostapi::ApiVersionMinimumPlugins) return false;
  for (Registration registerPlugin : kRegistrationOrder)
    if (!registerPlugin()) return false;
  return true;
}

/// Plugin message 1 loads the string table and descriptions from the
/// module's folder; every other message is refused.
bool InitPluginResources(int32_t message, void*) {
  if (message != hostapi::PluginMessageLoadResources) return false;
  if (hostapi::Table() == nullptr) return false;
  hostapi::PathValue folder;
  Path_PluginFolder(folder.get());
  return Res_InitPluginResource(folder.get());
}

int32_t Start(void* table, void* moduleFolder) {
  if (g_startCount > 0) {
    ++g_startCount;
    return kAnswerOk;
  }
  const auto* host = static_cast<const HHostTable*>(table);
  // The API version is the first 32-bit integer of the table.
  if (host == nullptr || host->apiVersion < hostapi::ApiVersionMinimumStart ||
      moduleFolder == nullptr)
    return kAnswerBadVersion;
  hostapi::SetTable(host);
  hostapi::SetModuleFolder(static_cast<const char*>(moduleFolder));
  g_startCount = 1;
  return kAnswerOk;
}

int32_t End() {
  if (g_startCount > 0 && --g_startCount == 0) {
    hostapi::SetModuleFolder(nullptr);
    hostapi::ResetLibraries();
    MVfreeP::EndModule();
    hostapi::SetTable(nullptr);
  }
  return kAnswerOk;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t c4d_main(int32_t msg, void* a, void* b,
                                                                    void*) {
  switch (msg) {
    case hostapi::MainStart:
      return Start(a, b);
    case hostapi::MainPluginStart:
      return RegisterAllPlugins() ? kAnswerOk : kAnswerFailed;
    case hostapi::MainEnd:
      return End();
    case hostapi::MainQuery:
      return kAnswerQuery;
    case hostapi::MainPluginMessage:
      return InitPluginResources(static_cast<int32_t>(reinterpret_cast<intptr_t>(a)), b)
                 ? kAnswerOk
                 : kAnswerRefused;
    default:
      return kAnswerRefused;
  }
}
