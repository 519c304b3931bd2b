// The smoothing tag each solid tool gives what it makes, through the runner:
// every example session replayed, then each solid of the tool's type in
// scene.json inspected. The round solids and the box are smoothed without
// the angle limit; the pyramid and the platonic keep their hard edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/example_support.h"

namespace {

using json = nlohmann::json;

constexpr int32_t kSmoothingTag = 5612;

/// Every object of the type, at any depth of the scene.
void Collect(const json& list, int32_t type, std::vector<const json*>& out) {
  for (const json& o : list) {
    if (o.value("type", 0) == type) out.push_back(&o);
    if (o.contains("children")) Collect(o["children"], type, out);
  }
}

/// A tag parameter written as a switch: true, false, or absent.
std::string Switch(const json& params, int32_t id) {
  const std::string key = std::to_string(id);
  if (!params.contains(key)) return "absent";
  const json& v = params[key];
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return v.get<double>() != 0 ? "true" : "false";
  return "not a switch: " + v.dump();
}

TEST(SolidSmoothingTag, EachSolidToolSmoothsWhatItMakesAsItsPartSays) {
  const struct {
    const char* session;
    int32_t type;
    bool smoothed;
  } tools[] = {
      {"cube.session", 5159, true},    {"cone.session", 5162, true},     {"cylinder.session", 5170, true},
      {"sphere.session", 5160, true},  {"torus.session", 5163, true},    {"tube.session", 5165, true},
      {"capsule.session", 5171, true}, {"oiltank.session", 5172, true},  {"pyramid.session", 5167, false},
      {"platonic.session", 5161, false},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.session);
    std::string printed;
    std::string errors;
    const json scene = mvtest::SceneOfExample(t.session, &printed, &errors);
    ASSERT_TRUE(scene.is_object()) << printed << errors;
    std::vector<const json*> made;
    Collect(scene["objects"], t.type, made);
    ASSERT_FALSE(made.empty()) << printed;
    for (const json* o : made) {
      SCOPED_TRACE((*o)["name"].dump());
      std::vector<const json*> smoothing;
      for (const json& tag : (*o)["tags"])
        if (tag.value("type", 0) == kSmoothingTag) smoothing.push_back(&tag);
      if (!t.smoothed) {
        EXPECT_TRUE(smoothing.empty());
        continue;
      }
      ASSERT_EQ(smoothing.size(), 1u);
      const json& params = (*smoothing[0])["params"];
      EXPECT_EQ(Switch(params, 1001), "true") << "smoothing on";
      EXPECT_EQ(Switch(params, 1003), "false") << "no angle limit";
    }
  }
}

}  // namespace
