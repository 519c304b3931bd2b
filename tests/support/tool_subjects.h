// What the tool tables give a tool before their rows start: the session
// lines that ready a drag tool for its first click, and the camera/light's
// kinds with the lines that choose each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mvids.h"

namespace mvtest {

/// The lines a drag tool needs before a click can make something: the
/// instance's reference object, the relief's image. None for the others.
inline std::string DragToolSetup(int32_t tool) {
  if (tool == PluginId_Instance) return "set 3001 Ref\n";
  if (tool == PluginId_Relief) return std::string("set 3231 ") + MV_SOURCE_DIR + "/examples/hills.png\n";
  return "";
}

/// One kind of the camera/light tool and the lines that choose it.
struct CameraLightKind {
  const char* name;
  std::string setup;
};

/// The camera/light's five kinds. The area light's button shows on its own
/// panel page, which its lines open first.
inline std::vector<CameraLightKind> CameraLightKinds() {
  const struct {
    const char* name;
    int32_t button;
  } kinds[] = {{"camera", PlaceCameraButton},
               {"camera with target", PlaceCameraTargetButton},
               {"light", PlaceLightButton},
               {"light with target", PlaceLightTargetButton},
               {"area light", PlaceAreaLightButton}};
  std::vector<CameraLightKind> out;
  for (const auto& k : kinds) {
    const std::string page = k.button == PlaceAreaLightButton ? "set 2600 2601\n" : "";
    out.push_back({k.name, page + "command " + std::to_string(k.button) + "\n"});
  }
  return out;
}

}  // namespace mvtest
