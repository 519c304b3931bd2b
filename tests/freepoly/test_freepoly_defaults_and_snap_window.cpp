// The free polygon tool's "Set As Default" and its defaults file as outside
// input, and the snap settings window's quantising check box.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/serfile.h"
#include "host/dialogs.h"
#include "host/panel.h"
#include "hostapi/values.h"
#include "support/freepoly_support.h"
#include "support/settings_support.h"

namespace {

constexpr int32_t kIdent = hostapi::FourCC("temp");

/// The host's log lines of the opens of "freepoly.dat".
std::vector<std::string> FileOpens(const host::Host& h) {
  std::vector<std::string> out;
  for (const std::string& line : h.callLog())
    if (line.rfind("Ser_Open ", 0) == 0 && line.find("freepoly.dat mode") != std::string::npos) out.push_back(line);
  return out;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The save opens the file for writing with error mode 1; the load and the
// rewrite after factory values with 2.
TEST(FreePolyDefaultsFile, SetAsDefaultOpensTheFileWithErrorMode1) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_FreePolygon));
  const std::vector<std::string> atLoad = FileOpens(h);
  ASSERT_FALSE(atLoad.empty());
  for (const std::string& line : atLoad) EXPECT_TRUE(EndsWith(line, " errmode 2")) << line;

  host::Panel panel(h);
  panel.build();
  const auto saveBy = [&](const char* how, const auto& press) {
    SCOPED_TRACE(how);
    const size_t before = FileOpens(h).size();
    press();
    const std::vector<std::string> opens = FileOpens(h);
    ASSERT_EQ(opens.size(), before + 1) << "one open for one press";
    EXPECT_TRUE(EndsWith(opens.back(), "freepoly.dat mode 2 errmode 1")) << opens.back();
  };
  saveBy("its own button 3148", [&] { ASSERT_TRUE(panel.press(PolySetAsDefaultButton)) << panel.lastRefusal(); });
  saveBy("the panel's 2094", [&] { ASSERT_TRUE(panel.press(ToolSetAsDefaultButton)) << panel.lastRefusal(); });
  saveBy("command 2094", [&] { ASSERT_TRUE(panel.command(ToolSetAsDefaultButton)); });
  EXPECT_EQ(h.messageBoxes().size(), 3u);
  h.deselectTool();
}

// ===== The factory file ======================================================

/// One key of "freepoly.dat" in file order, with its type and factory value.
struct FactoryKey {
  enum class Type { Int, Real, Bool } type;
  int32_t key;
  double factory;
  /// False: written from the settings as they stand, never read back and
  /// given no factory value (the click mode).
  bool hasFactory = true;
};

// A first start with no file: the tool holds every key of its file with the
// factory value, and the file it writes holds the same keys, in this order,
// with these types and values. The angle step is neither stored nor set.
TEST(FreePolyDefaultsFile, AFirstStartWritesAndHoldsEveryKeysFactoryValue) {
  using T = FactoryKey::Type;
  const FactoryKey keys[] = {
      {T::Int, 3102, 3103},  {T::Int, 3111, 3126}, {T::Real, 3118, 0.0},  {T::Real, 3120, 0.0},
      {T::Real, 3122, 0.0},  {T::Bool, 3117, 1},   {T::Bool, 3119, 1},    {T::Bool, 3121, 1},
      {T::Int, 3123, 3124},  {T::Real, 3114, 100}, {T::Int, 3127, 3128},  {T::Int, 3132, 12},
      {T::Int, 2000, 2002},  {T::Int, 2007, 2009}, {T::Int, 2010, 2011},  {T::Bool, 2058, 0},
      {T::Real, 2057, 100},  {T::Int, 2060, 10},   {T::Int, 2061, 2063},  {T::Int, 2049, 0, false},
      {T::Int, 2097, 2098},  {T::Bool, 2103, 0},   {T::Bool, 2107, 0},    {T::Int, 3149, 3150},
  };
  mvtest::TempPrefs prefs;
  const std::string file = prefs.file("freepoly.dat");
  ASSERT_FALSE(std::filesystem::exists(file));
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  ASSERT_TRUE(h.selectTool(PluginId_FreePolygon));
  HSettings* s = h.toolSettings(PluginId_FreePolygon);

  host::Container written;
  std::string error;
  ASSERT_TRUE(host::readSerFile(file, kIdent, written, &error)) << error;
  ASSERT_EQ(written.entries.size(), std::size(keys) + 1) << "the keys and the version text";
  for (size_t i = 0; i < std::size(keys); ++i) {
    const FactoryKey& k = keys[i];
    SCOPED_TRACE(k.key);
    EXPECT_EQ(written.entries[i].first, k.key) << "position " << i;
    const host::Value& v = written.entries[i].second;
    switch (k.type) {
      case T::Int:
        ASSERT_TRUE(std::holds_alternative<int32_t>(v));
        if (k.hasFactory) {
          EXPECT_EQ(std::get<int32_t>(v), static_cast<int32_t>(k.factory)) << "the file";
          EXPECT_EQ(Cfg_GetInt(s, k.key, -1), static_cast<int32_t>(k.factory)) << "the tool";
        } else {
          EXPECT_EQ(Cfg_GetInt(s, k.key, std::get<int32_t>(v)), std::get<int32_t>(v)) << "written as held";
        }
        break;
      case T::Real:
        ASSERT_TRUE(std::holds_alternative<double>(v));
        EXPECT_EQ(std::get<double>(v), k.factory) << "the file";
        EXPECT_EQ(Cfg_GetFloat(s, k.key, -1), k.factory) << "the tool";
        break;
      case T::Bool:
        ASSERT_TRUE(std::holds_alternative<bool>(v));
        EXPECT_EQ(std::get<bool>(v), k.factory != 0) << "the file";
        EXPECT_EQ(Cfg_GetBool(s, k.key, k.factory == 0), k.factory != 0) << "the tool";
        break;
    }
  }
  EXPECT_EQ(written.entries.back().first, DefaultsVersionKey);
  EXPECT_EQ(written.getText(DefaultsVersionKey), mvtest::ResourceText(10032));
  EXPECT_EQ(Cfg_GetInt(s, ToolViewGridValueA, -1), 100) << "set with the factory values, never stored";
  EXPECT_EQ(written.find(ToolAngleStep), nullptr);
  h.deselectTool();
}

/// Writes the factory file, then stores `key` = `stored` in it (and a strip
/// width of 140, so the test sees the other keys read), loads the module
/// again and answers the tool's value of `key`.
int32_t ReloadedWithStoredInt(int32_t key, int32_t stored) {
  mvtest::TempPrefs prefs;
  const std::string file = prefs.file("freepoly.dat");
  {
    mvtest::LoadedWithPrefs first(prefs);  // writes the factory file
    EXPECT_TRUE(first.loaded());
    EXPECT_TRUE(first.h.selectTool(PluginId_FreePolygon));
    first.h.deselectTool();
  }
  host::Container file_;
  std::string error;
  EXPECT_TRUE(host::readSerFile(file, kIdent, file_, &error)) << error;
  file_.set(key, stored);
  file_.set(StripWidth, 140.0);
  EXPECT_TRUE(host::writeSerFile(file, kIdent, file_, &error)) << error;

  mvtest::LoadedWithPrefs second(prefs);
  EXPECT_TRUE(second.loaded());
  EXPECT_TRUE(second.h.selectTool(PluginId_FreePolygon));
  HSettings* s = second.h.toolSettings(PluginId_FreePolygon);
  EXPECT_EQ(Cfg_GetFloat(s, StripWidth, 0), 140.0) << "the other keys are read";
  const int32_t held = Cfg_GetInt(s, key, 0);
  second.h.deselectTool();
  return held;
}

// A stored WidthAlign outside its three values keeps the factory
// value ("Centere"), even one that lies between two of them; an arc
// subdivision outside the panel's 2..1000 keeps its factory 12, so a file
// cannot ask each arc preview for billions of points.
TEST(FreePolyDefaultsFile, AStoredValueOutsideItsSettingsValuesKeepsTheFactoryValue) {
  struct Case {
    int32_t key;
    int32_t stored;
    int32_t expected;
  };
  const Case cases[] = {
      {WidthAlign, WidthAlignRight, WidthAlignRight},   {WidthAlign, WidthAlignLeft, WidthAlignLeft},
      {WidthAlign, WidthAlignCenter, WidthAlignCenter}, {WidthAlign, 3120, WidthAlignCenter},
      {WidthAlign, AngleReferenceLocal, WidthAlignCenter}, {WidthAlign, 0, WidthAlignCenter},
      {WidthAlign, -3112, WidthAlignCenter},            {WidthAlign, 5000, WidthAlignCenter},
      {ArcSubdivision, 2, 2},                           {ArcSubdivision, 1000, 1000},
      {ArcSubdivision, 1, 12},                          {ArcSubdivision, 1001, 12},
      {ArcSubdivision, 2147483647, 12},                 {ArcSubdivision, -2147483647 - 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " stored as " << c.stored);
    EXPECT_EQ(ReloadedWithStoredInt(c.key, c.stored), c.expected);
  }
}

// ===== The snap settings window =============================================

class FreePolySnapWindow : public mvtest::FreePolyScene {
 protected:
  HVec3 at(const Vector3& p) { return host::views::worldToScreen(view_, ToHost(p)); }

  /// Holds the HUD qualifier at the origin and drags right from the HUD
  /// centre: the snap settings window opens.
  void openSnapWindow() {
    events_.qualifiers(QualifierAngleSnap);
    hover({0, 0, 0});
    hover({0, 0, 0});
    const HVec3 c = at(state().AxisHudCenter);
    host::Gesture g;
    g.steps = {host::GestureStep::by(70, 0)};
    events_.press(c.x, c.y, g);
  }
  /// Lets the qualifier go: the next hover closes the window.
  void closeSnapWindow() {
    events_.qualifiers(0);
    hover({0, 0, 0});
  }

  host::Dialogs dialogs_{host_};
};

// Quantising shows the host's snap mode 431000005, whatever the host's snap
// settings hold under the same number.
TEST_F(FreePolySnapWindow, QuantisingShowsTheHostsSnapMode) {
  select(PolygonModePlane, ShapeTypePlane);
  for (const bool mode : {true, false}) {
    SCOPED_TRACE(mode ? "mode on, setting off" : "mode off, setting on");
    {
      hostapi::Settings host;
      Snap_CopySettings(doc_, -1, host.get());
      Cfg_SetBool(host.get(), hostapi::SnapSetting_QuantizeEnable, !mode);
      Snap_StoreSettings(doc_, host.get(), -1);
    }
    Snap_SwitchMode(mode, doc_, hostapi::SnapSetting_QuantizeEnable);
    openSnapWindow();
    ASSERT_TRUE(dialogs_.shown(PluginId_FreePolygon).has_value());
    const std::optional<host::GadgetInfo> box = dialogs_.gadget(ToolQuantizeEnable);
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(box->hasValue);
    EXPECT_EQ(std::get<bool>(box->value), mode);
    closeSnapWindow();
    EXPECT_FALSE(dialogs_.shown(PluginId_FreePolygon).has_value());
  }
}

}  // namespace
