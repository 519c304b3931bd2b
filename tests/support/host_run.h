// A host with the built module loaded, driven by runner session lines, for
// end-to-end tests that play what a user does and compare what it leaves:
// the document's objects, their meshes, the active view's draw and the
// tool's settings. One host may play many rows: reset() starts the next
// row as a fresh host would (PressAtItsPixelHostReset holds it to that).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "core.h"
#include "session.h"
#include "support/settings_support.h"
#include "support/session_text.h"

namespace mvtest {

class HostRun {
 public:
  HostRun() : h_(OptionsFor(prefs_)) {
    loaded_ = h_.load(host::builtModulePath());
    if (loaded_) scope_.emplace(h_.table());
  }
  ~HostRun() {
    if (!loaded_) return;
    h_.deselectTool();
    scope_.reset();
    ExpectCleanUnload(h_);
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  bool loaded() const { return loaded_; }
  host::Host& host() { return h_; }

  /// Plays the lines; false (with a failure naming the line) when one was
  /// refused.
  bool play(const std::string& lines) {
    if (const std::optional<std::string> error = Replay(h_, lines)) {
      ADD_FAILURE() << *error << "\n" << lines;
      return false;
    }
    return true;
  }

  /// Plays the lines and answers the runner's refusal, if any (a line that
  /// does not parse included), adding no failure: for tests that expect one.
  std::optional<std::string> refusal(const std::string& lines) { return Replay(h_, lines); }

  /// The next row starts here as on a host just loaded: the active tool
  /// deactivated (the module lets go of what it held in the document), the
  /// document replaced by a new one (its objects, undo steps, views and
  /// every tool's settings, which the next use makes from the factory
  /// defaults again), no qualifier held, the host's counts of redraw and
  /// update requests back to none. The module stays loaded: its
  /// registrations, resources and preferences are what a fresh load makes.
  void reset() {
    h_.deselectTool();
    host::Events(h_).qualifiers(0);
    host::resetSessionDocument();
    host::state().redrawRequests = 0;
    host::state().updateRequests = 0;
  }

  HSettings* settings(int32_t tool) { return h_.toolSettings(tool); }
  /// The document's objects (types, parameters, world matrices), as
  /// scene.json writes them.
  nlohmann::json objects() { return document()["objects"]; }
  /// The whole document as scene.json writes it.
  nlohmann::json document() { return nlohmann::json::parse(host::SceneQuery(h_).sceneJson()); }
  /// The document's work-plane object, which the tools set to their plane.
  HMat workPlane() { return host::SceneQuery(h_).globalMatrix(h_.workPlane()); }
  /// The meshes of the document's objects in world coordinates.
  std::string meshes() { return host::SceneQuery(h_).sceneObj(); }
  /// The active view drawn now, as the host draws it after any event.
  std::string drawn() {
    host::Events(h_).redraw(2);
    return host::views::drawListJson(h_.activeView());
  }
  void redraw() { host::Events(h_).redraw(); }
  /// The tool's preview meshes of the last draw pass.
  std::vector<host::views::DrawEntry> previews() {
    std::vector<host::views::DrawEntry> out;
    for (const host::views::DrawEntry& e : host::views::entries(h_.activeView(), "polygonObject"))
      if (!e.byTag) out.push_back(e);
    return out;
  }

 private:
  TempPrefs prefs_;
  host::Host h_;
  bool loaded_ = false;
  std::optional<TableScope> scope_;
};

}  // namespace mvtest
